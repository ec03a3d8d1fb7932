// Numbers as the preview's writers put them in their files: fixed decimals, shortest form.
#pragma once
#include <string>

namespace preview {

// A coordinate or size as the DXF and SVG files hold it: rounded to `places` decimals (printf's
// fixed form), with no trailing zeros and no "-0"; the DXF writes with 9 places, the SVG with 6
// (dxfNumber and svgNumber). The only number-to-text rule of the two writers:
//   decimalNumber(1059.9999999999998, 9) == "1060"; decimalNumber(3.2e-13, 9) == "0"
std::string decimalNumber(double x, int places);

}  // namespace preview
