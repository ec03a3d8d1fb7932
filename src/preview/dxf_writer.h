// The drawing as an R12 ASCII DXF text: header (millimetres), line types and layers, entities.
#pragma once
#include <string>

#include "preview/drawing.h"
#include "preview/sheet.h"

namespace preview {

// The whole DXF file, CR LF line ends, layer names in code page 437.
std::string dxfText(const Drawing& drawing);
// The sheet: each placement a block of its entities and caption, inserted where the sheet puts
// it; the title a TEXT under the row.
std::string dxfSheetText(const Sheet& sheet);
// A number rounded to `places` decimals, with no trailing zeros and no "-0"; the DXF writes
// with 9 places:
//   decimalNumber(1059.9999999999998, 9) == "1060"; decimalNumber(3.2e-13, 9) == "0"
std::string decimalNumber(double x, int places);

}  // namespace preview
