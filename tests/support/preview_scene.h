// The scene's placements of the door, the door each draws in wall coordinates, the sheet's four
// placements and its SVG groups, and the fixture that writes one routine for a test: shared by
// the program tier and the pictures tier.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "preview_reading.h"
#include "program_run.h"

// The answers every case here uses: each part of the door on a layer and colour of its own,
// a jamb of 60 and a leaf of 40 so that the two thicknesses cannot be mistaken for each other.
inline const std::vector<std::string> answers = {"door", "walls", "doors", "arcs", "1", "3", "40", "60", ""};

inline constexpr double jamb = 60, leaf = 40;

struct Placing {
  int hingeWall = 1;
  bool back = false, farBase = false;
  double angle = 0, shift = 0, width = 810, wall = 100;
};

inline std::string number(double x) {
  std::ostringstream out;
  out << x;
  return out.str();
}

// The command-line options for `p`, each given only when it differs from the default.
inline std::vector<std::string> optionsOf(const Placing& p, bool placementOptions = true) {
  std::vector<std::string> o;
  if (placementOptions && p.hingeWall != 1) o.insert(o.end(), {"--hinge-wall", "2"});
  if (placementOptions && p.back) o.insert(o.end(), {"--direction", "back"});
  if (p.farBase) o.insert(o.end(), {"--basepoint", "far"});
  if (p.angle != 0) o.insert(o.end(), {"--angle", number(p.angle)});
  if (p.shift != 0) o.insert(o.end(), {"--shift", number(p.shift)});
  if (p.width != 810) o.insert(o.end(), {"--width", number(p.width)});
  if (p.wall != 100) o.insert(o.end(), {"--wall", number(p.wall)});
  return o;
}

inline std::string describe(const Placing& p) {
  std::string text =
      "hinge wall " + std::to_string(p.hingeWall) + (p.back ? " back" : " ahead") + (p.farBase ? " far" : " hinge");
  for (const std::string& o : optionsOf(p, false)) text += " " + o;
  return text;
}

// --- The door from its definition, in wall coordinates (u along, v across), then turned ---

struct Wall {
  double u = 0, v = 0;
};

struct Turn {
  double c, s;
  Pt operator()(Wall p) const { return {p.u * c - p.v * s, p.u * s + p.v * c, 0}; }
};

inline double degreesOf(Pt from, Pt to) {
  double d = std::atan2(to.y - from.y, to.x - from.x) * 180 / M_PI;
  return d < 0 ? d + 360 : d;
}

// The swing arc from `start` to `end` whose tangent at `start` is `tangent` (all in wall
// coordinates, the tangent across the wall): its centre is on the wall line through `start`.
inline DxfEntity swingArc(const Turn& turn, Wall start, Wall end, Wall tangent) {
  double cu = (start.u * start.u - end.u * end.u - (end.v - start.v) * (end.v - start.v)) / (2 * (start.u - end.u));
  Wall centre{cu, start.v};
  Pt c = turn(centre), s = turn(start), e = turn(end), t = turn(tangent);
  DxfEntity arc{"ARC", "ARCS", 3, {c}, std::fabs(start.u - cu), 0, 0, ""};
  bool counterClockwise = (s.x - c.x) * t.y - (s.y - c.y) * t.x > 0;
  arc.startAngle = degreesOf(c, counterClockwise ? s : e);
  arc.endAngle = degreesOf(c, counterClockwise ? e : s);
  return arc;
}

// Every entity in the order the routine leaves them: the two wall lines as the breaks left
// their first parts, the five door objects moved by the shift, then the breaks' far parts of
// the hinge-side line and of the opposite line.
inline std::vector<DxfEntity> expectedScene(const Placing& p) {
  double a = p.width, w = p.wall, b = a + 100, end = a + 2100, s = p.shift;
  double along = p.back ? -1 : 1;  // the opening's direction along u
  double hingeU = p.back ? a + 1100 : 1000;
  double hingeV = p.hingeWall == 1 ? 0 : w, oppositeV = w - hingeV;
  double across = oppositeV > hingeV ? 1 : -1;  // from the hinge line to the opposite one
  Turn turn{std::cos(p.angle * M_PI / 180), std::sin(p.angle * M_PI / 180)};
  auto at = [&](double u, double v) { return Wall{u + s, v}; };  // a door point, moved
  Wall p1 = at(hingeU, hingeV), p2 = at(hingeU, oppositeV);
  Wall p3 = at(hingeU + along * b, hingeV), p4 = at(hingeU + along * b, oppositeV);
  Wall p1a{p1.u + along * jamb, p1.v}, p2a{p2.u + along * jamb, p2.v};
  Wall p3a{p3.u - along * jamb, p3.v}, p4a{p4.u - along * jamb, p4.v};
  Wall p5{p1a.u, p1a.v - across * a}, p6{p5.u + along * leaf, p5.v}, p7{p1a.u + along * leaf, p1a.v};
  auto points = [&](std::vector<Wall> walls) {
    std::vector<Pt> out;
    for (Wall q : walls) out.push_back(turn(q));
    return out;
  };
  double cutLow = std::min(p1.u, p3.u), cutHigh = std::max(p1.u, p3.u);
  std::string hingeLayer = "0", oppositeLayer = "0";
  std::vector<DxfEntity> first{
      {"LINE", "0", 256, points({{0, 0}, {cutLow, 0}}), 0, 0, 0, ""},
      {"LINE", "0", 256, points({{0, w}, {cutLow, w}}), 0, 0, 0, ""},
      {"POLYLINE", "DOORS", 1, points({p2, p2a, p1a, p5, p6, p7, p1a, p1}), 0, 0, 0, ""},
      {"POLYLINE", "DOORS", 1, points({p4, p4a, p3a, p3}), 0, 0, 0, ""},
      swingArc(turn, p3a, p5, {0, -across}),
      {"LINE", "WALLS", 256, points({p1, p2}), 0, 0, 0, ""},
      {"LINE", "WALLS", 256, points({p3, p4}), 0, 0, 0, ""},
      {"LINE", "0", 256, points({{cutHigh, hingeV}, {end, hingeV}}), 0, 0, 0, ""},
      {"LINE", "0", 256, points({{cutHigh, oppositeV}, {end, oppositeV}}), 0, 0, 0, ""},
  };
  return first;
}

// Every hinge wall x direction x base point, each at the angles and shifts given.
inline std::vector<Placing> everyPlacing(const std::vector<double>& angles, const std::vector<double>& shifts,
                                         double width = 810, double wall = 100) {
  std::vector<Placing> all;
  for (int hingeWall : {1, 2})
    for (bool back : {false, true})
      for (bool farBase : {false, true})
        for (double angle : angles)
          for (double shift : shifts) all.push_back({hingeWall, back, farBase, angle, shift, width, wall});
  return all;
}

// The preview's arguments: routine file `file` drawn into BASE `base`, with `options` after.
inline std::vector<std::string> previewArguments(const std::string& file, const std::string& base,
                                                 const std::vector<std::string>& options) {
  std::vector<std::string> arguments{file, "-o", base};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return arguments;
}

// One routine written by the real dialogue, shared by the cases of a test.
class PreviewScene : public testing::Test {
 protected:
  void SetUp() override { routine = writeRoutineFile(dir.path(), answers); }
  // Runs the preview for `p` into BASE `base`; the DXF's entities.
  Dxf previewOf(const Placing& p, const std::string& base, const std::vector<std::string>& more = {}) {
    std::vector<std::string> options = optionsOf(p);
    options.insert(options.end(), more.begin(), more.end());
    Result r = runPreview(dir.path(), previewArguments(routine, base, options));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hingecut: wrote " + base + ".dxf and " + base + ".svg\n" + settingsAsFound);
    return parseDxf(readFile(dir.file(base + ".dxf")));
  }
  TempDir dir;
  std::string routine;
};

// The four placements of the sheet, in its order, with the other options of `given`.
inline std::vector<Placing> sheetPlacings(const Placing& given) {
  std::vector<Placing> four;
  for (int hingeWall : {1, 2})
    for (bool back : {false, true}) {
      Placing p = given;
      p.hingeWall = hingeWall;
      p.back = back;
      four.push_back(p);
    }
  return four;
}

inline std::string captionOf(const Placing& p) {
  std::string text = "hinge wall " + std::to_string(p.hingeWall) + (p.back ? ", opening back" : ", opening ahead");
  if (p.farBase) text += ", base point far";
  if (p.angle != 0) text += ", angle " + number(p.angle);
  if (p.shift != 0) text += ", shift " + number(p.shift) + " mm";
  return text;
}

// The text between `open` and the next `close` after `from`, or "" when there is none; `end`
// is set past the close.
inline std::string between(const std::string& text, size_t from, const std::string& open, const std::string& close,
                           size_t& end) {
  size_t start = text.find(open, from);
  size_t stop = start == std::string::npos ? start : text.find(close, start + open.size());
  if (stop == std::string::npos) {
    end = std::string::npos;
    return "";
  }
  end = stop + close.size();
  return text.substr(start + open.size(), stop - start - open.size());
}

struct SvgGroup {
  double x = 0, y = 0;
  std::string body;
};

// The placement groups of a sheet's SVG, in order: each translation and what the group holds.
inline std::vector<SvgGroup> placementGroups(const std::string& svg) {
  std::vector<SvgGroup> groups;
  size_t at = 0;
  while (true) {
    std::string head = "\n  <g id=\"placement-" + std::to_string(groups.size() + 1) + "\" transform=\"translate(";
    std::string x = between(svg, at, head, ",", at);
    if (at == std::string::npos) break;
    std::string y = between(svg, at - 1, ",", ")\">\n", at);
    std::string body = between(svg, at - 1, "\n", "\n  </g>\n", at);
    groups.push_back({std::stod(x), std::stod(y), body});
    if (at == std::string::npos) break;
    at -= 1;  // the line end that closes the group starts the next one
  }
  EXPECT_EQ(svg.find("placement-" + std::to_string(groups.size() + 1) + "\""), std::string::npos)
      << "a placement group out of order or unlike the others";
  return groups;
}

// What a block holds, as the single preview draws it plus its caption.
inline void expectPlacementBlock(const std::vector<DxfEntity>& block, const Placing& p, Pt by = {}) {
  ASSERT_FALSE(block.empty());
  std::vector<DxfEntity> drawn(block.begin(), block.end() - 1);
  expectSameEntities(drawn, expectedScene(p), "", 1e-9, by);
  const DxfEntity& caption = block.back();
  EXPECT_EQ(caption.type, "TEXT");
  EXPECT_EQ(caption.layer, "PREVIEW_CAPTION");
  EXPECT_EQ(caption.text, captionOf(p));
  EXPECT_GT(caption.radius, 0) << "text height";
}

class PreviewSheet : public PreviewScene {};
