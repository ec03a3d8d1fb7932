// R12 ASCII DXF: pairs of lines, a group code and its value. LINE, POLYLINE (with its width)
// with its VERTEX entities and SEQEND, and ARC, each with its layer (8) and colour number (62, 256 for BYLAYER);
// for a sheet, each placement a BLOCK with a TEXT caption, placed by an INSERT.
#include "preview/dxf_writer.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "preview/decimal_number.h"

namespace preview {

namespace {

// A number as the DXF writes it: decimalNumber's rule at 9 places.
std::string dxfNumber(double x) { return decimalNumber(x, 9); }

void group(std::string& out, int code, const std::string& value) {
  char text[8];
  std::snprintf(text, sizeof text, "%3d", code);
  out += text;
  out += "\r\n";
  out += value;
  out += "\r\n";
}

void group(std::string& out, int code, int value) { group(out, code, std::to_string(value)); }
void groupNumber(std::string& out, int code, double value) { group(out, code, dxfNumber(value)); }

// A point as codes 10/20/30 (or 11/21/31 with base 11).
void groupPoint(std::string& out, int base, Point p) {
  groupNumber(out, base, p.x);
  groupNumber(out, base + 10, p.y);
  groupNumber(out, base + 20, p.z);
}

void writeHeader(std::string& out, Point low, Point high) {
  group(out, 0, "SECTION");
  group(out, 2, "HEADER");
  group(out, 9, "$ACADVER");
  group(out, 1, "AC1009");
  group(out, 9, "$DWGCODEPAGE");
  group(out, 3, "dos437");
  group(out, 9, "$INSBASE");
  groupPoint(out, 10, Point{});
  group(out, 9, "$EXTMIN");
  groupPoint(out, 10, low);
  group(out, 9, "$EXTMAX");
  groupPoint(out, 10, high);
  group(out, 9, "$LUNITS");
  group(out, 70, 2);
  group(out, 9, "$MEASUREMENT");  // metric
  group(out, 70, 1);
  group(out, 9, "$INSUNITS");  // millimetres
  group(out, 70, 4);
  group(out, 0, "ENDSEC");
}

void writeTables(std::string& out, const std::vector<Layer>& layers) {
  group(out, 0, "SECTION");
  group(out, 2, "TABLES");
  group(out, 0, "TABLE");
  group(out, 2, "LTYPE");
  group(out, 70, 1);
  group(out, 0, "LTYPE");
  group(out, 2, "CONTINUOUS");
  group(out, 70, 0);
  group(out, 3, "Solid line");
  group(out, 72, 65);
  group(out, 73, 0);
  groupNumber(out, 40, 0);
  group(out, 0, "ENDTAB");
  group(out, 0, "TABLE");
  group(out, 2, "LAYER");
  group(out, 70, static_cast<int>(layers.size()));
  for (const Layer& layer : layers) {
    group(out, 0, "LAYER");
    group(out, 2, layer.name);
    group(out, 70, 0);
    group(out, 62, layer.colour);
    group(out, 6, "CONTINUOUS");
  }
  group(out, 0, "ENDTAB");
  group(out, 0, "ENDSEC");
}

// An angle in degrees in [0, 360), rounded as it is written, so that 359.9999999999 is 0.
double degrees(double radians) {
  double d = std::fmod(radians * 180 / std::numbers::pi, 360.0);
  if (d < 0) d += 360;
  d = std::round(d * 1e9) / 1e9;
  return d >= 360 ? d - 360 : d;
}

void writeEntity(std::string& out, const Entity& e) {
  group(out, 0, entityName(e.kind));
  group(out, 8, e.layer);
  group(out, 62, e.colour);
  switch (e.kind) {
    case EntityKind::line:
      groupPoint(out, 10, e.points[0]);
      groupPoint(out, 11, e.points[1]);
      break;
    case EntityKind::polyline:
      group(out, 66, 1);
      groupPoint(out, 10, Point{});
      group(out, 70, 0);
      if (e.width != 0) {  // the default start and end widths of every segment
        groupNumber(out, 40, e.width);
        groupNumber(out, 41, e.width);
      }
      for (Point p : e.points) {
        group(out, 0, "VERTEX");
        group(out, 8, e.layer);
        groupPoint(out, 10, p);
        group(out, 70, 0);
      }
      group(out, 0, "SEQEND");
      group(out, 8, e.layer);
      break;
    case EntityKind::arc:
      groupPoint(out, 10, e.centre);
      groupNumber(out, 40, e.radius);
      groupNumber(out, 50, degrees(e.startAngle));
      groupNumber(out, 51, degrees(e.endAngle));
      break;
  }
}

// A TEXT's value: control bytes as '?', and '%' as "%%%", which AutoCAD shows as one '%'
// (a "%%" would start a control code).
std::string textValue(const std::string& cp437) {
  std::string out;
  for (unsigned char byte : cp437) {
    if (byte == '%')
      out += "%%%";
    else
      out += byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte);
  }
  return out;
}

void writeText(std::string& out, Point at, double height, const std::string& text) {
  group(out, 0, "TEXT");
  group(out, 8, captionLayer);
  group(out, 62, colourByLayer);
  groupPoint(out, 10, at);
  groupNumber(out, 40, height);
  group(out, 1, textValue(text));
}

std::string blockName(size_t index) { return "PLACEMENT_" + std::to_string(index + 1); }

// Each placement as a block of its own: its entities as drawn, and its caption.
void writeBlocks(std::string& out, const Sheet& sheet) {
  group(out, 0, "SECTION");
  group(out, 2, "BLOCKS");
  for (size_t i = 0; i < sheet.placements.size(); ++i) {
    const Placement& p = sheet.placements[i];
    group(out, 0, "BLOCK");
    group(out, 8, "0");
    group(out, 2, blockName(i));
    group(out, 70, 0);
    groupPoint(out, 10, Point{});
    group(out, 3, blockName(i));
    for (const Entity& e : p.drawing.entities)
      if (!e.erased) writeEntity(out, e);
    writeText(out, p.captionAt, sheet.captionHeight, p.caption);
    group(out, 0, "ENDBLK");
    group(out, 8, "0");
  }
  group(out, 0, "ENDSEC");
}

// The most a group can take: its code line and its value line.
constexpr long groupBytes(long valueBytes) { return 3 + 2 + valueBytes + 2; }
// A number below 1e16 in magnitude: a sign, 16 digits, the point and 9 decimals.
constexpr long numberBytes = groupBytes(1 + 16 + 1 + 9);
constexpr long pointBytes = 3 * numberBytes;
// The header, the line type, the captions and what surrounds the entities.
constexpr long frameBytes = 64L << 10;

long layersAndEntitiesBytesAtMost(const std::vector<Layer>& layers, const std::vector<Entity>& entities) {
  long bytes = 0;
  for (const Layer& layer : layers) bytes += dxfLayerBytesAtMost(layer);
  for (const Entity& e : entities) bytes += dxfEntityBytesAtMost(e);
  return bytes;
}

}  // namespace

long dxfEntityBytesAtMost(const Entity& e) {
  long layer = groupBytes(static_cast<long>(e.layer.size()));
  long bytes = groupBytes(8) + layer + groupBytes(3);
  switch (e.kind) {
    case EntityKind::line: return bytes + 2 * pointBytes;
    case EntityKind::polyline:
      bytes += groupBytes(1) + pointBytes + groupBytes(1) + 2 * numberBytes;
      bytes += static_cast<long>(e.points.size()) * (groupBytes(6) + layer + pointBytes + groupBytes(1));
      return bytes + groupBytes(6) + layer;
    case EntityKind::arc: return bytes + pointBytes + 3 * numberBytes;
  }
  return bytes;
}

long dxfLayerBytesAtMost(const Layer& layer) {
  return groupBytes(5) + groupBytes(static_cast<long>(layer.name.size())) + groupBytes(1) + groupBytes(3) +
         groupBytes(10);
}

std::string dxfText(const Drawing& d) {
  Point low, high;
  drawingBounds(d, low, high);
  std::string out;
  // Room for the whole text at once: a text that grew by doubling would need up to twice its size.
  out.reserve(static_cast<size_t>(frameBytes + layersAndEntitiesBytesAtMost(d.layers, d.entities)));
  writeHeader(out, low, high);
  writeTables(out, d.layers);
  group(out, 0, "SECTION");
  group(out, 2, "BLOCKS");
  group(out, 0, "ENDSEC");
  group(out, 0, "SECTION");
  group(out, 2, "ENTITIES");
  for (const Entity& e : d.entities)
    if (!e.erased) writeEntity(out, e);
  group(out, 0, "ENDSEC");
  group(out, 0, "EOF");
  return out;
}

std::string dxfSheetText(const Sheet& sheet) {
  std::string out;
  std::vector<Layer> layers = sheetLayers(sheet);
  long room = frameBytes * static_cast<long>(1 + sheet.placements.size());
  for (const Placement& p : sheet.placements) room += layersAndEntitiesBytesAtMost({}, p.drawing.entities);
  out.reserve(static_cast<size_t>(room + layersAndEntitiesBytesAtMost(layers, {})));
  writeHeader(out, sheet.low, sheet.high);
  writeTables(out, layers);
  writeBlocks(out, sheet);
  group(out, 0, "SECTION");
  group(out, 2, "ENTITIES");
  for (size_t i = 0; i < sheet.placements.size(); ++i) {
    group(out, 0, "INSERT");
    group(out, 8, "0");
    group(out, 2, blockName(i));
    groupPoint(out, 10, sheet.placements[i].offset);
  }
  if (!sheet.title.empty()) writeText(out, sheet.titleAt, sheet.captionHeight, sheet.title);
  group(out, 0, "ENDSEC");
  group(out, 0, "EOF");
  return out;
}

}  // namespace preview
