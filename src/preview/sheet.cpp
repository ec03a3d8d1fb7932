// The sheet's layout: where each drawing goes, how tall the captions are and where they stand.
#include "preview/sheet.h"
#include "preview/sheet_testing.h"

#include <algorithm>
#include <cmath>

namespace preview {

namespace {

constexpr double captionShare = 0.025;   // caption height against the largest drawing's extent
constexpr double smallestShare = 0.012;  // never smaller than this, however narrow a drawing
constexpr double gapShare = 0.12;        // the room between two placements

struct Box {
  Point low, high;
};

Box boundsOf(const Drawing& drawing) {
  Box box;
  drawingBounds(drawing, box.low, box.high);
  return box;
}

// The caption height: the common size shrunk so that every caption fits under its drawing,
// but not below the smallest share.
double captionHeightFor(const std::vector<Box>& boxes, const std::vector<std::string>& captions, double extent) {
  // With an extent of 1000 the common height is 25 and the floor 12. A 40-byte caption under a
  // drawing 300 wide gives 300 / (0.6 * 40) = 12.5, which stands; 60 bytes give 8.3, which the
  // floor raises to 12, so that caption is wider than its drawing.
  double height = captionShare * extent;
  for (size_t i = 0; i < boxes.size(); ++i) {
    double width = boxes[i].high.x - boxes[i].low.x;
    if (!captions[i].empty())
      height = std::min(height, width / (captionGlyphWidth * static_cast<double>(captions[i].size())));
  }
  return std::max(height, smallestShare * extent);
}

}  // namespace

double captionWidth(const std::string& text, double height) {
  return captionGlyphWidth * height * static_cast<double>(text.size());
}

Sheet composeSheet(std::vector<Drawing> drawings, const std::vector<std::string>& captions, const std::string& title) {
  std::vector<Box> boxes;
  // Starting at 1 keeps the heights and gaps above zero for an empty or tiny drawing; starting at
  // 0 keeps y = 0 within the sheet.
  double extent = 1, lowest = 0, highest = 0;
  for (const Drawing& drawing : drawings) {
    boxes.push_back(boundsOf(drawing));
    const Box& box = boxes.back();
    extent = std::max({extent, box.high.x - box.low.x, box.high.y - box.low.y});
    lowest = std::min(lowest, box.low.y);
    highest = std::max(highest, box.high.y);
  }
  std::vector<std::string> texts = captions;
  // One text for each drawing: missing captions become empty, surplus ones are dropped.
  texts.resize(drawings.size());
  Sheet sheet;
  sheet.title = title;
  sheet.extent = extent;
  sheet.captionHeight = captionHeightFor(boxes, texts, extent);
  double h = sheet.captionHeight, gap = gapShare * extent;
  // Measured from the lowest point of all drawings, so the captions share one base line. With
  // lowest 0 and h 25 they stand at -40 and the title at -100.
  double captionLine = lowest - 1.6 * h, titleLine = captionLine - 2.4 * h;
  double cursor = 0;
  for (size_t i = 0; i < drawings.size(); ++i) {
    Placement placement;
    // The drawing is moved from here, so the rest of the loop relies on the bounds measured
    // earlier.
    placement.drawing = std::move(drawings[i]);
    placement.caption = texts[i];
    placement.offset = {cursor - boxes[i].low.x, 0, 0};
    placement.captionAt = {boxes[i].low.x, captionLine, 0};
    // A caption wider than its drawing widens the column, so it can't run into the next one.
    placement.columnWidth = std::max(boxes[i].high.x - boxes[i].low.x, captionWidth(texts[i], h));
    cursor += placement.columnWidth + gap;
    sheet.placements.push_back(std::move(placement));
  }
  // Takes off the gap after the last column; without drawings this may be negative, which
  // sheet.high clamps to 0.
  double right = std::max(cursor - gap, title.empty() ? 0.0 : captionWidth(title, h));
  sheet.titleAt = {0, titleLine, 0};
  sheet.low = {0, (title.empty() ? captionLine : titleLine) - 0.4 * h, 0};
  sheet.high = {std::max(right, 0.0), highest, 0};
  return sheet;
}

std::vector<Layer> sheetLayers(const Sheet& sheet) {
  std::vector<Layer> layers;
  // Looks at the list as it grows, so the first layer met under a name keeps its colour.
  auto known = [&](const std::string& name) {
    return std::any_of(layers.begin(), layers.end(), [&](const Layer& l) { return l.name == name; });
  };
  for (const Placement& placement : sheet.placements)
    for (const Layer& layer : placement.drawing.layers)
      if (!known(layer.name)) layers.push_back(layer);
  if (!known(captionLayer)) layers.push_back({captionLayer, 7});
  return layers;
}

}  // namespace preview
