// The door cases of the preview tests, nine answers each, and the entities the door of each is
// drawn as: shared by the program tier (the own reader) and the pictures tier (ezdxf).
#pragma once
#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "preview_reading.h"

// --- The door as its definition gives it, for the scene's wall and picks ---

struct DoorCase {
  const char* title;
  std::vector<std::string> answers;  // the nine answers
  double jamb, leaf;                 // the thicknesses the answers stand for
  int leafColour, arcColour;         // expected colour numbers (256 BYLAYER, 0 BYBLOCK)
  std::vector<std::string> options;  // after the file name
  double width = 810, wall = 100;
};

inline std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The expected entities in drawing order. The hinge is at (1000, 0), the opposite wall at
// y = wall, the opening runs towards +x, and the leaf opens away from the opposite wall.
inline std::vector<DxfEntity> expectedDoor(const DoorCase& c) {
  double a = c.width, w = c.wall, J = c.jamb, L = c.leaf, b = a + 100;
  const std::vector<std::string>& s = c.answers;
  std::string leafLayer = s[2].empty() ? "0" : upper(s[2]);
  std::string arcLayer = s[3].empty() ? leafLayer : upper(s[3]);
  std::string wallLayer = s[1].empty() ? arcLayer : upper(s[1]);
  double end = a + 2100;
  Pt p1{1000, 0}, p2{1000, w}, p3{1000 + b, 0}, p4{1000 + b, w};
  Pt p1a{1000 + J, 0}, p2a{1000 + J, w}, p3a{1000 + b - J, 0}, p4a{1000 + b - J, w};
  Pt p5{1000 + J, -a}, p6{1000 + J + L, -a}, p7{1000 + J + L, 0};
  // The arc leaves p3a straight down (towards -y) and ends at p5: its centre is on y = 0.
  double cx = (p3a.x * p3a.x - p5.x * p5.x - a * a) / (2 * (p3a.x - p5.x));
  double radius = std::fabs(p3a.x - cx);
  double toEnd = std::atan2(p5.y, p5.x - cx) * 180 / M_PI;
  DxfEntity arc{"ARC", arcLayer, c.arcColour, {{cx, 0}}, radius, 0, 0, ""};
  if (cx < p3a.x) {  // centre to the left: clockwise from p3a, so counter-clockwise from p5
    arc.startAngle = toEnd;
    arc.endAngle = 0;
  } else {
    arc.startAngle = 180;
    arc.endAngle = toEnd;
  }
  return {
      {"LINE", "0", 256, {{0, 0}, p1}, 0, 0, 0, ""},
      {"LINE", "0", 256, {{0, w}, p2}, 0, 0, 0, ""},
      {"POLYLINE", leafLayer, c.leafColour, {p2, p2a, p1a, p5, p6, p7, p1a, p1}, 0, 0, 0, ""},
      {"POLYLINE", leafLayer, c.leafColour, {p4, p4a, p3a, p3}, 0, 0, 0, ""},
      arc,
      {"LINE", wallLayer, 256, {p1, p2}, 0, 0, 0, ""},
      {"LINE", wallLayer, 256, {p3, p4}, 0, 0, 0, ""},
      {"LINE", "0", 256, {p3, {end, 0}}, 0, 0, 0, ""},
      {"LINE", "0", 256, {p4, {end, w}}, 0, 0, 0, ""},
  };
}

// How far a coordinate or radius may stray: a little more than the rounding of doubles at the
// door's largest size, its thicknesses included.
inline double toleranceFor(const DoorCase& c) { return 1e-9 + 1e-12 * std::max(std::fabs(c.jamb), std::fabs(c.leaf)); }

// clang-format off
inline const std::vector<DoorCase> doorCases = {
    {"defaults", {"", "", "", "", "", "", "", "", ""}, 50, 40, 256, 256, {}},
    {"every field given", {"door", "walls", "doors", "arcs", "1", "3", "40", "50", "y"}, 50, 40, 1, 3, {}},
    {"empty layers, number colours", {"plain", "", "", "", "2", "5", "40", "50", "n"}, 50, 40, 2, 5, {}},
    {"colours as words", {"words", "WALL", "LEAF", "ARC", "red", "green", "", "", "Y"}, 50, 40, 0, 0, {}},
    {"leaf layer only", {"leafonly", "", "doors", "", "", "6", "", "", ""}, 50, 40, 256, 6, {}},
    {"thickness 0", {"thin", "", "", "", "", "", "0", "0", ""}, 0, 0, 256, 256, {}},
    {"thickness 40 and 50.5", {"half", "W1", "L1", "A1", "7", "8", "50.5", "40", "N"}, 40, 50.5, 7, 8, {}},
    {"thickness 1E3", {"thick", "", "", "", "", "", "1E3", "1E3", "y"}, 1000, 1000, 256, 256, {}},
    // Thicknesses whose number items need a 0 before the point, an exponent or a sign of their own.
    {"thickness 0.5", {"halfmm", "", "", "", "", "", "0.5", "0.5", ""}, 0.5, 0.5, 256, 256, {}},
    {"thickness minus 0.5", {"neghalf", "", "", "", "", "", "-0.5", "-0.5", ""}, -0.5, -0.5, 256, 256, {}},
    {"thickness minus 5", {"neg", "", "", "", "", "", "-5", "-5", ""}, -5, -5, 256, 256, {}},
    {"thickness 1E minus 20", {"tiny", "", "", "", "", "", "1E-20", "1E-20", ""}, 1e-20, 1e-20, 256, 256, {}},
    {"jamb 1e12", {"jamb12", "", "", "", "", "", "", "1e12", ""}, 1e12, 40, 256, 256, {}},
    {"other width and wall", {"wide", "", "", "", "", "", "", "", ""}, 50, 40, 256, 256,
     {"--width", "910", "--wall", "150"}, 910, 150},
};
// clang-format on

inline void PrintTo(const DoorCase& c, std::ostream* os) { *os << c.title; }
