// Test seam of the output channels: what an open channel holds, and the error a critical-error
// report gives. For tests only.
#pragma once
#include "services/errors.h"

// The line width and current column of an open channel.
// Error 52 for a channel that is not open.
int channelWidth(int channel, Place at);
int channelColumn(int channel, Place at);

// The error raised for a critical-error report: the condition code, the extended error of the
// failed call (20h/21h: sharing or lock violation) and whether a character device reported it.
int criticalErrorNumber(int condition, int extendedError, bool onCharDevice);
