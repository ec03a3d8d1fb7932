// Test seam of the output channels: what an open channel holds. For tests only.
#pragma once
#include "services/output_files.h"

// The line width and current column of an open channel.
// Error 52 for a channel that is not open.
int channelWidth(int channel, Place at);
int channelColumn(int channel, Place at);
