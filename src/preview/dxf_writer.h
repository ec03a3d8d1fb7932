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

// The most bytes an entity, or a layer in the layer table, can take in the DXF text, for a
// drawing whose numbers are within +-1e16 (the preview keeps them within 1e15).
long dxfEntityBytesAtMost(const Entity& entity);
long dxfLayerBytesAtMost(const Layer& layer);

}  // namespace preview
