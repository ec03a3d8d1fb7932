// The drawing as an R12 ASCII DXF text: header (millimetres), line types and layers, entities.
#pragma once
#include <string>

#include "preview/drawing.h"
#include "preview/sheet.h"

// The whole DXF file, CR LF line ends, layer names in code page 437.
std::string dxfText(const Drawing& drawing);
// The sheet: each placement a block of its entities and caption, inserted where the sheet puts
// it; the title a TEXT under the row.
std::string dxfSheetText(const Sheet& sheet);
// A number as the DXF writes it: rounded to 1e-9, no trailing zeros, no "-0".
//   dxfNumber(1059.9999999999998) == "1060"; dxfNumber(3.2e-13) == "0"; dxfNumber(-40.5) == "-40.5"
std::string dxfNumber(double x);
// The same rounded to `places` decimals.
std::string decimalNumber(double x, int places);
