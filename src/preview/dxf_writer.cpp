// R12 ASCII DXF: pairs of lines, a group code and its value. LINE, POLYLINE with its VERTEX
// entities and SEQEND, and ARC, each with its layer (8) and colour number (62, 256 for BYLAYER).
#include "preview/dxf_writer.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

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

void writeHeader(std::string& out, const Drawing& d) {
  Point low, high;
  if (!drawingBounds(d, low, high)) low = high = Point{};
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
  group(out, 9, "$INSUNITS");     // millimetres
  group(out, 70, 4);
  group(out, 0, "ENDSEC");
}

void writeTables(std::string& out, const Drawing& d) {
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
  group(out, 70, static_cast<int>(d.layers.size()));
  for (const Layer& layer : d.layers) {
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
  static const char* names[] = {"LINE", "POLYLINE", "ARC"};
  group(out, 0, names[static_cast<int>(e.kind)]);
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

}  // namespace

std::string decimalNumber(double x, int places) {
  char text[64];
  int length = std::snprintf(text, sizeof text, "%.*f", places, x);
  if (length <= 0 || length >= static_cast<int>(sizeof text)) return "0";  // beyond any drawing's bounds
  std::string out(text, static_cast<size_t>(length));
  if (out.find('.') != std::string::npos) {
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.') out.pop_back();
  }
  return out == "-0" ? "0" : out;
}

std::string dxfNumber(double x) { return decimalNumber(x, 9); }

std::string dxfText(const Drawing& d) {
  std::string out;
  writeHeader(out, d);
  writeTables(out, d);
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
