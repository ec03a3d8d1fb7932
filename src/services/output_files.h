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
void closeChannel(int channel, Place at);
void closeAllChannels(Place at);
// The host paths of the disk files closed so far in the run, in the order they were closed.
const std::vector<std::string>& filesWritten();
