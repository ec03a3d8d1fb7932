// The DOS full path of an output name, built by DOS's own rules without touching the file system:
// drive, current directory, upper case, "." and ".." parts, 8+3 name counting, refused bytes.
#pragma once
#include <optional>
#include <string>

// Builds the DOS full path of a file name; pure, no file system access. Returns 0 and sets
// fullPath, or returns the error number (64, 68). currentDirectory is that of currentDrive as
// function 47h gives it (no drive letter, no leading backslash), or none when it cannot be read.
// A relative name on any other drive has no directory to go on: 68, as on Linux, where no other
// drive exists.
//   buildFullPath("..\\door.lsp", 'C', "WORK", p) == 0, p == "C:\\DOOR.LSP"
int buildFullPath(const std::string& name, char currentDrive, const std::optional<std::string>& currentDirectory,
                  std::string& fullPath);
