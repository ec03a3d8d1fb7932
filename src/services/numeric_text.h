// Numbers in answer texts: the text-to-number rule and the number-to-text form.
// Arithmetic runs in a software model of the 80-bit extended format, so results are the same everywhere.
#pragma once
#include <string>
#include "services/errors.h"

// Reads the number at the start of `text` (CP437 bytes); 0 when there is none.
// Ends the run with error 6 (overflow) or 13 (type-suffix mismatch), reported at `at`.
//   readNumber("40mm", at) == 40.0;  readNumber("&HFFFF", at) == -1.0
double readNumber(const std::string& text, Place at);

// A number as the DOS runtime turns it into text, the form the routine file writes an answer's
// number from: a sign character (blank or "-") and the digits, 2 to 23 characters:
//   formatNumber(0.5) == " .5";  formatNumber(1e16) == " 1D+16"
std::string formatNumber(double value);
