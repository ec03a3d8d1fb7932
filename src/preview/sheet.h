// A sheet of drawings side by side: each placement keeps the drawing the routine made and is
// moved as a whole, with a caption under it; the writers put each in a group of its own.
#pragma once
#include <string>
#include <vector>

#include "preview/drawing.h"

namespace preview {

// The layer the captions are written on; no routine the program writes uses it.
inline constexpr const char* captionLayer = "PREVIEW_CAPTION";
// A caption letter's width against its height: a sans-serif glyph is at most about 0.6 em wide
// on average, and a caption is one glyph for each byte.
inline constexpr double captionGlyphWidth = 0.6;

struct Placement {
  Drawing drawing;      // as the routine left it, in its own coordinates
  std::string caption;  // code page 437
  Point offset;         // the whole placement is moved by this on the sheet
  Point captionAt;      // start of the caption's base line, in the placement's own coordinates
  double columnWidth = 0;
};

struct Sheet {
  std::vector<Placement> placements;
  double captionHeight = 0;  // every caption's, in millimetres
  std::string title;         // under the row, code page 437
  Point titleAt;             // on the sheet
  Point low, high;           // around every placement and caption, as placed
  double extent = 1;         // the widest or tallest drawing's size, at least 1: sizes are shares of it
};

// Lays the drawings out left to right in their order, the wall lines kept level (each is moved
// along x only), a gap between them and a caption under each; `title` goes under the captions.
Sheet composeSheet(std::vector<Drawing> drawings, const std::vector<std::string>& captions, const std::string& title);
// The layers of every placement, each once in the order first met, then the caption layer.
std::vector<Layer> sheetLayers(const Sheet& sheet);

}  // namespace preview
