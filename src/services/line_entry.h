// The line entry: writes a prompt and runs the line editor (overwrite/insert, word moves, 255 limit),
// from the keyboard or from a redirected standard input.
#pragma once
#include <string>
#include "services/errors.h"

// Writes prompt at the cursor, reads one line (0 to 255 bytes, no line end), ends the line.
// Ends the run with "Input past end of file" (62, at `at`) or through the break.
std::string readLine(const std::string& prompt, Place at);
