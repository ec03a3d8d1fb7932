// Numbered output channels: DOS-style names, the service's own devices, 512-byte buffers, CR LF lines.
// Every failure ends the run through raiseError.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/dos_files.h"
#include "services/errors.h"

// Every failure raises its error (with the output name the channel was opened with).
void openOutputFile(const std::string& name, int channel, Place at);
void writeChannelText(int channel, const std::string& text, Place at);
void writeChannelLine(int channel, const std::string& text, Place at);
// A disk file's text goes to a temporary file; closed, the file waits, written whole, for
// placeOutputFiles. Devices are written as they go.
void closeChannel(int channel, Place at);
void closeAllChannels(Place at);
// The host paths of the disk files placed so far in the run, in the order they were closed.
const std::vector<std::string>& filesWritten();
// Gives every disk file closed since the last placing its name, all together: when one cannot
// take its name, those placed are taken back, every one is discarded and its error raised.
void placeOutputFiles(Place at);

// A disk file thrown away by discardOutputFiles: the name it was opened with, and whether the
// name held a file, which is kept as it was.
struct DiscardedFile {
  std::string givenName;
  bool earlierFileKept;
};
// Every end of the run but a good one: open channels are closed without writing out what they
// hold, and no disk file written in the run takes its name. Never fails.
std::vector<DiscardedFile> discardOutputFiles();
