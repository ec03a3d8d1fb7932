// The drawing as an SVG picture: y upwards, fitted with a margin, one group per layer, strokes
// in the colours of the AutoCAD colour index, and a caption line under the drawing.
#pragma once
#include <string>

#include "preview/drawing.h"
#include "preview/sheet.h"

namespace preview {

// `caption` is in code page 437; the SVG is UTF-8.
std::string svgText(const Drawing& drawing, const std::string& caption);
// The sheet, 1920 pixels wide: each placement a group moved by one translation, holding the
// layer groups of its drawing and its caption; the title under the row.
std::string svgSheetText(const Sheet& sheet);

// The most bytes an entity, or the group of a layer, can take in the SVG text (of a sheet too),
// for a drawing whose numbers are within +-1e16 (the preview keeps them within 1e15).
long svgEntityBytesAtMost(const Entity& entity);
long svgLayerBytesAtMost(const Layer& layer);

}  // namespace preview
