// SVG output. Coordinates are the drawing's with y negated, so the picture has y upwards; a
// sheet puts each placement in a group of its own, moved by one translation.
#include "preview/svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/cp437.h"
#include "preview/decimal_number.h"
#include "preview/geometry.h"

namespace preview {

namespace {

// The colours 1 to 9 by name, 250 to 255 as greys; 10 to 249 in 24 hues of 15 degrees, each in
// five shades and, on the odd numbers, a paler form of it.
void colourIndexComponents(int colour, int& r, int& g, int& b) {
  static const int first[10][3] = {{0, 0, 0},   {255, 0, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},
                                   {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
  static const int greys[6] = {51, 91, 132, 173, 214, 255};
  if (colour >= 0 && colour <= 9) {
    r = first[colour][0], g = first[colour][1], b = first[colour][2];
    return;
  }
  if (colour >= 250 && colour <= 255) {
    r = g = b = greys[colour - 250];
    return;
  }
  static const double values[5] = {255, 165, 127, 76, 38};
  double hue = (colour / 10 - 1) * 15.0;
  double value = values[(colour % 10) / 2];
  double low = colour % 2 ? value / 2 : 0;
  double sector = hue / 60;
  int i = static_cast<int>(sector);
  double f = sector - i;
  double rising = low + (value - low) * f, falling = value - (value - low) * f;
  double rgb[6][3] = {{value, rising, low},  {falling, value, low}, {low, value, rising},
                      {low, falling, value}, {rising, low, value},  {value, low, falling}};
  r = static_cast<int>(rgb[i % 6][0]);
  g = static_cast<int>(rgb[i % 6][1]);
  b = static_cast<int>(rgb[i % 6][2]);
}

// "#RRGGBB" for colour index 1 to 255 (7 as white: the background is dark).
std::string colourIndexRgb(int colour) {
  int r, g, b;
  colourIndexComponents(colour, r, g, b);
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", r & 0xFF, g & 0xFF, b & 0xFF);
  return text;
}

std::string xmlText(const std::string& cp437) {
  std::string out;
  for (unsigned char byte : cp437) {
    if (byte == '&')
      out += "&amp;";
    else if (byte == '<')
      out += "&lt;";
    else if (byte == '>')
      out += "&gt;";
    else if (byte == '"')
      out += "&quot;";
    else if (byte < 0x20 || byte == 0x7F)
      out += '?';
    else
      appendGlyphUtf8(out, byte);
  }
  return out;
}

// A number as the SVG writes it: decimalNumber's rule at 6 places.
std::string svgNumber(double x) { return decimalNumber(x, 6); }
std::string svgPoint(Point p) { return svgNumber(p.x) + "," + svgNumber(-p.y); }

int shownColour(const Drawing& d, const Entity& e) {
  if (e.colour == colourByLayer) {
    int layer = findLayer(d, e.layer);
    return layer >= 0 ? d.layers[layer].colour : 7;
  }
  return e.colour == colourByBlock ? 7 : e.colour;
}

void writeEntity(std::string& out, const std::string& indent, const Drawing& d, const Entity& e) {
  std::string stroke = " stroke=\"" + colourIndexRgb(shownColour(d, e)) + "\"";
  switch (e.kind) {
    case EntityKind::line:
      out += indent + "<line x1=\"" + svgNumber(e.points[0].x) + "\" y1=\"" + svgNumber(-e.points[0].y) + "\" x2=\"" +
             svgNumber(e.points[1].x) + "\" y2=\"" + svgNumber(-e.points[1].y) + "\"" + stroke + "/>\n";
      break;
    case EntityKind::polyline: {
      out += indent + "<polyline points=\"";
      for (size_t i = 0; i < e.points.size(); ++i) {
        if (i > 0) out += ' ';
        out += svgPoint(e.points[i]);
      }
      // A wide polyline as AutoCAD draws it: the width across, square ends, mitred corners.
      std::string width = e.width == 0 ? ""
                                       : " stroke-width=\"" + svgNumber(e.width) +
                                             "\" stroke-linecap=\"butt\" stroke-linejoin=\"miter\"";
      out += "\"" + stroke + width + "/>\n";
      break;
    }
    case EntityKind::arc: {
      bool large = arcSpan(e.startAngle, e.endAngle) > std::numbers::pi;
      // Counter-clockwise with y upwards is sweep 0 once y points down.
      out += indent + "<path d=\"M " + svgPoint(arcPoint(e.centre, e.radius, e.startAngle)) + " A " +
             svgNumber(e.radius) + " " + svgNumber(e.radius) + " 0 " + (large ? "1" : "0") + " 0 " +
             svgPoint(arcPoint(e.centre, e.radius, e.endAngle)) + "\"" + stroke + "/>\n";
      break;
    }
  }
}

// The XML declaration, the svg element `pixelsWide` wide for the box given (y downwards), and
// the background.
void writeOpening(std::string& out, double x, double y, double width, double height, int pixelsWide) {
  int pixelsHigh = static_cast<int>(std::lround(pixelsWide * height / width));
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(pixelsWide) +
         "\" height=\"" + std::to_string(pixelsHigh) + "\" viewBox=\"" + svgNumber(x) + " " + svgNumber(y) + " " +
         svgNumber(width) + " " + svgNumber(height) + "\">\n";
  out += "  <rect x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" width=\"" + svgNumber(width) + "\" height=\"" +
         svgNumber(height) + "\" fill=\"#2B3440\"/>\n";
}

// One group for each layer that has entities, in the layer table's order, ids `idPrefix` and the name.
void writeLayerGroups(std::string& out, const Drawing& d, const std::string& indent, const std::string& idPrefix,
                      double strokeWidth) {
  for (const Layer& layer : d.layers) {
    // Written in place, and taken back when the layer has no entity.
    size_t start = out.size();
    out += indent + "<g id=\"" + xmlText(idPrefix + layer.name) + "\" fill=\"none\" stroke-width=\"" +
           svgNumber(strokeWidth) + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    size_t bodyStart = out.size();
    for (const Entity& e : d.entities)
      if (!e.erased && e.layer == layer.name) writeEntity(out, indent + "  ", d, e);
    if (out.size() == bodyStart)
      out.resize(start);
    else
      out += indent + "</g>\n";
  }
}

// A caption whose base line starts at `at` (drawing coordinates, y upwards).
void writeCaption(std::string& out, const std::string& indent, Point at, double size, const std::string& text) {
  out += indent + "<text x=\"" + svgNumber(at.x) + "\" y=\"" + svgNumber(-at.y) +
         "\" font-family=\"sans-serif\" font-size=\"" + svgNumber(size) + "\" fill=\"#E8E8E8\">" + xmlText(text) +
         "</text>\n";
}

// A number below 1e16 in magnitude: a sign, 16 digits, the point and 6 decimals.
constexpr long numberBytes = 1 + 16 + 1 + 6;
constexpr long indentBytes = 6;  // inside a sheet's placement and layer groups
constexpr long strokeBytes = sizeof " stroke=\"#RRGGBB\"" - 1;
// The opening, the background, the captions and the placements' groups.
constexpr long frameBytes = 64L << 10;

long layersAndEntitiesBytesAtMost(const std::vector<Layer>& layers, const std::vector<Entity>& entities) {
  long bytes = 0;
  for (const Layer& layer : layers) bytes += svgLayerBytesAtMost(layer);
  for (const Entity& e : entities) bytes += svgEntityBytesAtMost(e);
  return bytes;
}

}  // namespace

long svgEntityBytesAtMost(const Entity& e) {
  long point = 2 * numberBytes + 1;
  long bytes = indentBytes + strokeBytes + sizeof "/>\n" - 1;
  switch (e.kind) {
    case EntityKind::line: return bytes + sizeof "<line x1=\"\" y1=\"\" x2=\"\" y2=\"\"" - 1 + 4 * numberBytes;
    case EntityKind::polyline:
      bytes += sizeof "<polyline points=\"\" stroke-width=\"\" stroke-linecap=\"butt\" stroke-linejoin=\"miter\"" - 1;
      return bytes + numberBytes + static_cast<long>(e.points.size()) * (point + 1);
    case EntityKind::arc: return bytes + sizeof "<path d=\"M  A   0 1 0 \"" - 1 + 2 * point + 2 * numberBytes;
  }
  return bytes;
}

long svgLayerBytesAtMost(const Layer& layer) {
  // The name as XML text: at most 6 bytes for a byte ("&quot;").
  return 2 * indentBytes + static_cast<long>(sizeof "placement-99-") + 6 * static_cast<long>(layer.name.size()) +
         static_cast<long>(sizeof "<g id=\"\" fill=\"none\" stroke-width=\"\" stroke-linecap=\"round\" "
                                  "stroke-linejoin=\"round\">\n</g>\n") +
         numberBytes;
}

std::string svgText(const Drawing& d, const std::string& caption) {
  Point low, high;
  drawingBounds(d, low, high);
  double width = high.x - low.x, height = high.y - low.y;
  double extent = std::max({width, height, 1.0});
  double margin = extent * 0.06;
  // The caption fits in the drawing's width.
  double fontSize =
      std::min(extent * 0.035, (width + margin) / (captionGlyphWidth * std::max<size_t>(caption.size(), 1)));
  double captionRoom = fontSize * 2;
  double boxX = low.x - margin, boxY = -high.y - margin;
  double boxWidth = width + 2 * margin, boxHeight = height + 2 * margin + captionRoom;
  std::string out;
  // Room for the whole text at once: a text that grew by doubling would need up to twice its size.
  out.reserve(static_cast<size_t>(frameBytes + 6 * static_cast<long>(caption.size()) +
                                  layersAndEntitiesBytesAtMost(d.layers, d.entities)));
  writeOpening(out, boxX, boxY, boxWidth, boxHeight, 960);
  writeLayerGroups(out, d, "  ", "", extent / 350);
  writeCaption(out, "  ", Point{low.x, low.y - margin - captionRoom * 0.6, 0}, fontSize, caption);
  out += "</svg>\n";
  return out;
}

std::string svgSheetText(const Sheet& sheet) {
  double width = sheet.high.x - sheet.low.x, height = sheet.high.y - sheet.low.y;
  double margin = std::max(width, height) * 0.02;
  std::string out;
  long room = frameBytes + 6 * static_cast<long>(sheet.title.size());
  for (const Placement& p : sheet.placements)
    room += frameBytes + 6 * static_cast<long>(p.caption.size()) +
            layersAndEntitiesBytesAtMost(p.drawing.layers, p.drawing.entities);
  out.reserve(static_cast<size_t>(room));
  writeOpening(out, sheet.low.x - margin, -sheet.high.y - margin, width + 2 * margin, height + 2 * margin, 1920);
  for (size_t i = 0; i < sheet.placements.size(); ++i) {
    const Placement& p = sheet.placements[i];
    std::string id = "placement-" + std::to_string(i + 1);
    out += "  <g id=\"" + id + "\" transform=\"translate(" + svgNumber(p.offset.x) + "," + svgNumber(-p.offset.y) +
           ")\">\n";
    writeLayerGroups(out, p.drawing, "    ", id + "-", sheet.extent / 350);
    writeCaption(out, "    ", p.captionAt, sheet.captionHeight, p.caption);
    out += "  </g>\n";
  }
  if (!sheet.title.empty()) writeCaption(out, "  ", sheet.titleAt, sheet.captionHeight, sheet.title);
  out += "</svg>\n";
  return out;
}

}  // namespace preview
