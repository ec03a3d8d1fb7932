// Numbered output channels: DOS-style names, the service's own devices, 512-byte buffers, CR LF lines.
// Every failure ends the run through raiseError.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include "platform/dos_files.h"
#include "services/errors.h"

// Every failure raises its error (with the output name the channel was opened with).
void openOutputFile(const std::string& name, int channel, Place at);
void writeChannelText(int channel, const std::string& text, Place at);
void writeChannelLine(int channel, const std::string& text, Place at);
void closeChannel(int channel, Place at);
void closeAllChannels(Place at);

// The line width and current column of an open channel.
// Error 52 for a channel that is not open.
int channelWidth(int channel, Place at);
int channelColumn(int channel, Place at);

// Builds the DOS full path of a file name; pure, no file system access. Returns 0 and sets
// fullPath, or returns the error number (64, 68). currentDirectory is that of currentDrive as
// function 47h gives it (no drive letter, no leading backslash), or none when it cannot be read.
// A relative name on any other drive has no directory to go on: 68, as on Linux, where no other
// drive exists.
//   buildFullPath("..\\door.lsp", 'C', "WORK", p) == 0, p == "C:\\DOOR.LSP"
int buildFullPath(const std::string& name, char currentDrive, const std::optional<std::string>& currentDirectory,
                  std::string& fullPath);

// The error raised for a critical-error report: the condition code, the extended error of the
// failed call (20h/21h: sharing or lock violation) and whether a character device reported it.
int criticalErrorNumber(int condition, int extendedError, bool onCharDevice);
