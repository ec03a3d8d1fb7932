// The drawing as an R12 ASCII DXF text: header (millimetres), line types and layers, entities.
#pragma once
#include <string>

#include "preview/drawing.h"

// The whole DXF file, CR LF line ends, layer names in code page 437.
std::string dxfText(const Drawing& drawing);
// A number as the DXF writes it: the shortest text that reads back as the same double.
std::string dxfNumber(double x);
