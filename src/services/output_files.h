// Numbered output channels: DOS-style names, the service's own devices, 512-byte buffers, CR LF lines.
// Every failure ends the run through raiseError.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include "platform/dos_files.h"
#include "services/errors.h"

// One open output channel, kept in the channel table from openOutputFile to closeChannel.
struct ChannelRecord {
  uint8_t mode = 0;          // 2: opened for output
  DosFileHandle osHandle;    // the DOS file handle; not used by the service's own devices
  int8_t deviceKind = 0;     // 0: reached through the file system; negative: own device (-1 KYBD ... -9 PIPE)
  uint8_t width = 255;       // longest line before an item moves to a new line; 255: no limit
  bool isCharDevice = false;
  bool isConsoleInput = false;
  bool isConsoleOutput = false;
  bool truncatePending = false;
  uint16_t bufferSize = 0;   // 512 for a disk file, 1 for a character device
  uint16_t fillCount = 0;
  uint8_t column = 0;        // printable bytes since the last carriage return
  uint8_t* buffer = nullptr;
  std::string fullPath;      // the DOS full path; empty for the service's own devices
};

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
