// Test seam of the numbers in answer texts: the text-to-number rule without the error end. For
// tests and fuzz targets only.
#pragma once
#include <string>

// readNumber without the error end: returns 0 and sets `value`, or returns the error number
// (6 overflow, 13 type-suffix mismatch) and sets `value` to 0.
//   double v; readNumberStatus("1E400%", v) == 13
int readNumberStatus(const std::string& text, double& value);
