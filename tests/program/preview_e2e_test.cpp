// hingecut --preview on routines the real program writes: the entities of the DXF against the
// door computed here from its definition, the SVG against the DXF, and the command line's errors
// and exit statuses.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview_reading.h"
#include "preview_doors.h"
#include "program_run.h"

namespace {

class PreviewDoor : public testing::TestWithParam<DoorCase> {};

TEST_P(PreviewDoor, DxfEntitiesAreTheDoorOfTheAnswers) {
  const DoorCase& c = GetParam();
  TempDir dir;
  std::string routine = writeRoutineFile(dir.path(), c.answers);
  std::vector<std::string> arguments{routine};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  Result r = runPreview(dir.path(), arguments);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string base = routine.substr(0, routine.size() - 4);
  EXPECT_EQ(r.out, "hingecut: wrote " + base + ".dxf and " + base + ".svg\n" + settingsAsFound);
  Dxf dxf = parseDxf(readFile(dir.file(base + ".dxf")));
  EXPECT_EQ(dxf.version, "AC1009");
  std::vector<DxfEntity> want = expectedDoor(c);
  expectSameEntities(dxf.entities, want, "own reader", toleranceFor(c));
  EXPECT_EQ(dxf.partsOffLayer, std::vector<std::string>{});
  for (const DxfEntity& e : want) {
    bool listed = false;
    for (const auto& layer : dxf.layers) listed = listed || layer.first == e.layer;
    EXPECT_TRUE(listed) << "layer " << e.layer << " missing from the LAYER table";
  }
  // A colour answered as a word (BYBLOCK) and a thickness of 0 or below are the only warnings a
  // routine of the program gets; each names a line of the routine that gives the COLOR command
  // or moves a point by a thickness, and the answer it holds.
  EXPECT_EQ(r.err.empty(), c.leafColour != 0 && c.arcColour != 0 && c.jamb > 0 && c.leaf > 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(readFile(dir.file(routine)));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::istringstream warnings(r.err);
  for (std::string warning; std::getline(warnings, warning);) {
    std::string prefix = "hingecut: " + routine + ":";
    ASSERT_EQ(warning.compare(0, prefix.size(), prefix), 0) << warning;
    size_t number = std::stoul(warning.substr(prefix.size()));
    ASSERT_GE(number, 1u);
    ASSERT_LE(number, lines.size());
    const std::string& row = lines[number - 1];
    EXPECT_TRUE(row.find("(command \"color\"") != std::string::npos || row.find("(polar") != std::string::npos)
        << warning;
    EXPECT_NE(warning.find(" (question "), std::string::npos) << warning;
  }
}

// The routine snaps entsel's crosshair points onto the wall lines and moves the opposite pick
// to the foot of the perpendicular from the hinge: picks off the lines, and along the wall,
// draw exactly the door that picks on the lines draw, at any angle, with either kind of wall.
TEST_P(PreviewDoor, PicksOffTheLinesDrawTheDoorOfPicksOnThem) {
  const DoorCase& c = GetParam();
  TempDir dir;
  std::string routine = writeRoutineFile(dir.path(), c.answers);
  auto drawing = [&](const std::vector<std::string>& scene) {
    std::vector<std::string> arguments{routine, "-o", "door"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), scene.begin(), scene.end());
    Result r = runPreview(dir.path(), arguments);
    EXPECT_EQ(r.status, 0) << r.err;
    return parseDxf(readFile(dir.file("door.dxf"))).entities;
  };
  for (const char* walls : {"line", "pline"})
    for (const char* angle : {"0", "30", "-135"}) {
      std::vector<std::string> scene{"--walls", walls, "--angle", angle};
      std::vector<DxfEntity> onTheLines = drawing(scene);
      ASSERT_EQ(onTheLines.size(), 9u) << walls << " " << angle;
      for (const char* off : {"0", "20"})
        for (const char* along : {"0", "300", "-450"}) {
          SCOPED_TRACE(std::string("--walls ") + walls + " --angle " + angle + " --pick-off " + off + " --pick-along " +
                       along);
          std::vector<std::string> picks = scene;
          picks.insert(picks.end(), {"--pick-off", off, "--pick-along", along});
          expectSameEntities(drawing(picks), onTheLines, "picks off the lines", toleranceFor(c));
        }
    }
}

// --- The SVG read back: per layer group, lines, polylines and arcs in SVG coordinates ---

struct SvgArc {
  Pt from, to;
  double rx = 0, ry = 0;
  int large = -1, sweep = -1;
};

struct SvgEntity {
  std::string type, layer;  // type as the DXF names it
  std::vector<Pt> points;   // LINE and POLYLINE vertices, y as the SVG has it
  SvgArc arc;
};

struct Svg {
  double box[4] = {0, 0, 0, 0};  // viewBox x, y, width, height
  std::vector<SvgEntity> entities;
  Pt caption;  // where the caption's base line starts, y as the SVG has it
  double captionSize = 0;
};

Svg parseSvg(const std::string& text) {
  Svg svg;
  std::string layer;
  static const std::regex element("<(svg|g|line|polyline|path|text)( [^>]*)>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[1], body = (*it)[2];
    SvgEntity e;
    e.layer = layer;
    if (name == "svg") {
      std::vector<double> box = numbersIn(attribute(body, "viewBox"));
      for (size_t i = 0; i < 4 && i < box.size(); ++i) svg.box[i] = box[i];
      continue;
    }
    if (name == "g") {
      layer = attribute(body, "id");
      continue;
    }
    if (name == "text") {
      svg.caption = {std::stod(attribute(body, "x")), std::stod(attribute(body, "y"))};
      svg.captionSize = std::stod(attribute(body, "font-size"));
      continue;
    }
    if (name == "line") {
      e.type = "LINE";
      e.points = {{std::stod(attribute(body, "x1")), std::stod(attribute(body, "y1"))},
                  {std::stod(attribute(body, "x2")), std::stod(attribute(body, "y2"))}};
    } else if (name == "polyline") {
      e.type = "POLYLINE";
      std::vector<double> n = numbersIn(attribute(body, "points"));
      for (size_t i = 0; i + 1 < n.size(); i += 2) e.points.push_back({n[i], n[i + 1]});
    } else {
      std::string d = attribute(body, "d");
      std::vector<double> n = numbersIn(d);
      EXPECT_EQ(n.size(), 9u) << d;
      EXPECT_EQ(d.compare(0, 2, "M "), 0) << d;
      if (n.size() != 9) continue;
      e.type = "ARC";
      e.arc = {{n[0], n[1]}, {n[7], n[8]}, n[2], n[3], static_cast<int>(n[5]), static_cast<int>(n[6])};
      EXPECT_EQ(n[4], 0) << "x-axis rotation";
    }
    svg.entities.push_back(e);
  }
  return svg;
}

// The centre of an SVG circular arc and its middle point, by the SVG rules for arc flags:
// of the two circles through both ends, the centre is on the side that fA != fS chooses, and the
// arc runs from the start in the direction of increasing angle when fS is 1 (y downwards).
void svgArcCentreAndMiddle(const SvgArc& a, Pt& centre, Pt& middle) {
  double hx = (a.from.x - a.to.x) / 2, hy = (a.from.y - a.to.y) / 2;
  double r = a.rx, h2 = hx * hx + hy * hy;
  double factor = std::sqrt(std::max(0.0, (r * r - h2) / h2)) * (a.large != a.sweep ? 1 : -1);
  centre = {factor * hy + (a.from.x + a.to.x) / 2, -factor * hx + (a.from.y + a.to.y) / 2};
  double start = std::atan2(a.from.y - centre.y, a.from.x - centre.x);
  double end = std::atan2(a.to.y - centre.y, a.to.x - centre.x);
  double delta = end - start;
  if (a.sweep == 1 && delta < 0) delta += 2 * M_PI;
  if (a.sweep == 0 && delta > 0) delta -= 2 * M_PI;
  double half = start + delta / 2;
  middle = {centre.x + r * std::cos(half), centre.y + r * std::sin(half)};
}

Pt arcPoint(const DxfEntity& arc, double degrees) {
  double radians = degrees * M_PI / 180;
  return {arc.points[0].x + arc.radius * std::cos(radians), arc.points[0].y + arc.radius * std::sin(radians)};
}

// The counter-clockwise sweep of a DXF arc in degrees, (0, 360].
double arcSweep(const DxfEntity& arc) {
  double sweep = std::fmod(arc.endAngle - arc.startAngle + 720, 360.0);
  return sweep == 0 ? 360 : sweep;
}

void expectSvgPoint(Pt svg, Pt dxf, const std::string& what, double tolerance) {
  EXPECT_NEAR(svg.x, dxf.x, tolerance) << what;
  EXPECT_NEAR(svg.y, -dxf.y, tolerance) << what;
}

// How far apart the same point may be written: SVG numbers have 6 decimals, DXF angles 9 (of a
// degree, which is about 2e-11 of the radius); both are doubles, so 1e-10 of the drawing's size.
double toleranceFor(const Dxf& dxf) {
  double size = 0;
  for (const DxfEntity& e : dxf.entities)
    for (Pt p : e.points) size = std::max({size, std::fabs(p.x), std::fabs(p.y), e.radius});
  return 1e-6 + 1e-10 * size;
}

// The SVG's entities are the DXF's, group by group in the order of the layer table.
void expectSvgShowsTheDxf(const Svg& svg, const Dxf& dxf) {
  std::vector<const DxfEntity*> byLayer;
  for (const auto& layer : dxf.layers)
    for (const DxfEntity& e : dxf.entities)
      if (e.layer == layer.first) byLayer.push_back(&e);
  ASSERT_EQ(svg.entities.size(), byLayer.size());
  const double tolerance = toleranceFor(dxf);
  for (size_t i = 0; i < byLayer.size(); ++i) {
    const DxfEntity& want = *byLayer[i];
    const SvgEntity& got = svg.entities[i];
    SCOPED_TRACE("SVG entity " + std::to_string(i) + " " + want.type + " on " + want.layer);
    ASSERT_EQ(got.type, want.type);
    EXPECT_EQ(got.layer, want.layer);
    if (want.type != "ARC") {
      ASSERT_EQ(got.points.size(), want.points.size());
      for (size_t k = 0; k < want.points.size(); ++k)
        expectSvgPoint(got.points[k], want.points[k], "vertex " + std::to_string(k), tolerance);
      continue;
    }
    EXPECT_NEAR(got.arc.rx, want.radius, tolerance);
    EXPECT_NEAR(got.arc.ry, want.radius, tolerance);
    expectSvgPoint(got.arc.from, arcPoint(want, want.startAngle), "arc start", tolerance);
    expectSvgPoint(got.arc.to, arcPoint(want, want.endAngle), "arc end", tolerance);
    // The centre found from the ends moves by their error times the radius over the half chord,
    // and for a half circle by the square root of the error times the radius.
    double halfChord = std::hypot(got.arc.from.x - got.arc.to.x, got.arc.from.y - got.arc.to.y) / 2;
    double centreTolerance =
        std::max(tolerance * std::max(1.0, want.radius / halfChord), std::sqrt(4 * tolerance * want.radius));
    Pt centre, middle;
    svgArcCentreAndMiddle(got.arc, centre, middle);
    expectSvgPoint(centre, want.points[0], "arc centre by the flags", centreTolerance);
    expectSvgPoint(middle, arcPoint(want, want.startAngle + arcSweep(want) / 2), "arc middle: the sweep direction",
                   centreTolerance);
  }
}

TEST_P(PreviewDoor, SvgDrawsWhatTheDxfHoldsAndBothFitTheDoorsBounds) {
  const DoorCase& c = GetParam();
  TempDir dir;
  std::string routine = writeRoutineFile(dir.path(), c.answers);
  std::vector<std::string> arguments{routine, "-o", "door"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  ASSERT_EQ(runPreview(dir.path(), arguments).status, 0);
  std::string dxfText = readFile(dir.file("door.dxf"));
  Dxf dxf = parseDxf(dxfText);
  Svg svg = parseSvg(readFile(dir.file("door.svg")));
  expectSvgShowsTheDxf(svg, dxf);

  // The bounds of the door as computed here: every point, and each arc walked in small steps.
  Pt low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
  auto include = [&](Pt p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  };
  for (const DxfEntity& e : expectedDoor(c)) {
    if (e.type != "ARC") {
      for (Pt p : e.points) include(p);
      continue;
    }
    for (int step = 0; step <= 36000; ++step) include(arcPoint(e, e.startAngle + arcSweep(e) * step / 36000));
  }
  std::vector<double> extents;
  const std::vector<std::pair<int, std::string>> groups = groupPairs(dxfText);
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i].first == 9 && (groups[i].second == "$EXTMIN" || groups[i].second == "$EXTMAX"))
      for (size_t k = i + 1; k <= i + 3 && k < groups.size(); ++k) extents.push_back(std::stod(groups[k].second));
  ASSERT_EQ(extents.size(), 6u);
  const double near = 1e-5 + toleranceFor(dxf);  // the arc walked in steps of 0.01 degree
  EXPECT_NEAR(extents[0], low.x, near);
  EXPECT_NEAR(extents[1], low.y, near);
  EXPECT_NEAR(extents[3], high.x, near);
  EXPECT_NEAR(extents[4], high.y, near);
  // The viewBox leaves one margin left, right and above the door, and more below for the caption.
  double left = low.x - svg.box[0], right = svg.box[0] + svg.box[2] - high.x, top = -high.y - svg.box[1];
  EXPECT_GT(left, 0);
  EXPECT_NEAR(right, left, near);
  EXPECT_NEAR(top, left, near);
  EXPECT_GT(svg.box[1] + svg.box[3] - -low.y, left);
  // The caption starts under the door's left end, more than a margin below it, and the viewBox
  // goes on below its base line far enough for the descenders.
  EXPECT_NEAR(svg.caption.x, low.x, near);
  EXPECT_GT(svg.caption.y - -low.y, left);
  EXPECT_GT(svg.box[1] + svg.box[3] - svg.caption.y, 0.25 * svg.captionSize);

  // Numbers without float noise: at most 9 decimals, no exponent, no trailing zero, no -0.
  static const std::regex clean("-?(0|[1-9][0-9]*)(\\.[0-9]{0,8}[1-9])?");
  for (const auto& [number, value] : groups) {
    if ((number >= 10 && number <= 59) && !std::regex_match(value, clean)) ADD_FAILURE() << "DXF number " << value;
    if (value == "-0") ADD_FAILURE() << "DXF -0 at code " << number;
  }
}

INSTANTIATE_TEST_SUITE_P(AnswerSets, PreviewDoor, testing::ValuesIn(doorCases),
                         [](const testing::TestParamInfo<DoorCase>& info) {
                           std::string name;
                           for (const char* p = info.param.title; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// --- The command line ---

TEST(PreviewCommandLine, BadOptionsExit2WithAUsageLineAndWriteNothing) {
  TempDir dir;
  writeFile(dir.file("DOOR.LSP"), golden("all_enter.lsp"));
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"DOOR.LSP", "--width"},
      {"DOOR.LSP", "--width", "wide"},
      {"DOOR.LSP", "--width", "0"},
      {"DOOR.LSP", "--wall", "-100"},
      {"DOOR.LSP", "--wall", "1e400"},
      {"DOOR.LSP", "-o"},
      {"DOOR.LSP", "--colour", "1"},
      {"DOOR.LSP", "OTHER.LSP"},
  };
  for (const auto& arguments : cases) {
    std::string shown;
    for (const auto& a : arguments) shown += a + " ";
    Result r = runPreview(dir.path(), arguments);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_NE(
        r.err.find(
            "\nusage: hingecut --preview FILE [--width MM] [--wall MM] [--angle DEG] [--hinge-wall 1|2]\n"
            "                [--direction ahead|back] [--basepoint hinge|far] [--shift MM] [--sheet] [-o BASE]\n"
            "                [--pick-off MM] [--pick-along MM] [--aperture MM] [--walls line|pline] [--plinewid MM]\n"),
        std::string::npos)
        << shown << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"DOOR.LSP"});
}

TEST(PreviewCommandLine, OutputBaseAndDefaultBaseInTheCurrentDirectory) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("in").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.file("out").c_str(), 0700), 0);
  writeFile(dir.file("in/DOOR.LSP"), golden("all_enter.lsp"));
  Result r = runPreview(dir.path(), {"in/DOOR.LSP"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "hingecut: wrote DOOR.dxf and DOOR.svg\n" + settingsAsFound);
  EXPECT_TRUE(fileExists(dir.file("DOOR.dxf")));
  EXPECT_TRUE(fileExists(dir.file("DOOR.svg")));
  r = runPreview(dir.path(), {"-o", "out/plan", "in/DOOR.LSP"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(listDirectory(dir.file("out")), (std::vector<std::string>{"plan.dxf", "plan.svg"}));
}

// How a message names a question of the dialogue, up to the answer.
const std::string question1 = "question 1 \"Enter a Name for the LISP File\": answer ";
const std::string question2 = "question 2 \"Enter LAYER Name for Walls\": answer ";
const std::string question3 = "question 3 \"Enter LAYER Name for Door Leaf and Jambs\": answer ";
const std::string question4 = "question 4 \"Enter LAYER Name for Door Swing Arc\": answer ";
const std::string question5 = "question 5 \"Enter COLOUR Number for Door Leaf and Jambs\": answer ";
const std::string question6 = "question 6 \"Enter COLOUR Number for Door Swing Arc\": answer ";
const std::string question7 = "question 7 \"Enter Thickness of Door Leaf\": answer ";
const std::string question8 = "question 8 \"Enter Thickness of Door Jamb\": answer ";

struct BrokenRoutine {
  const char* title;
  std::vector<std::string> answers;  // a routine written by the program; empty: `text` below
  const char* text;
  std::string expected;  // the line on standard error
};

TEST(PreviewCommandLine, RoutineErrorsGiveOneLineWithLineAndColumnAndExit1) {
  // clang-format off
  const std::vector<BrokenRoutine> cases = {
      // The apostrophe ends the symbol c:a and quotes b.
      {"name with an apostrophe", {"a'b", "", "", "", "", "", "", "", ""}, "",
       "hingecut: A'B.LSP:7:19: quote (') is not used in door routines (" + question1 + "`a'b`)\n"},
      // ";|" in one layer and "|;" in the other make rows 57 to 65 one command of row 57.
      {"layers holding an inline comment", {"cmt", "", "A\";|", "|;\"B", "", "", "", "", ""}, "",
       "hingecut: CMT.LSP:72:33: LAYER option \"B\" is not one the preview knows (m, s, n) (" + question3 +
           "`A\";|` at 65:31; " + question4 + "`|;\"B`)\n"},
      {"a real without a digit before the point", {}, "(defun c:door ()\r\n  (setq a (polar p1 a1 .5 )))",
       "hingecut: DOOR.LSP:2:24: misplaced dot on input\n"},
      // A door of 1E20 mm lies beyond the bound on coordinates: an error at the first polyline.
      {"thickness 1E20", {"huge", "", "", "", "", "", "1E20", "1E20", ""}, "",
       "hingecut: HUGE.LSP:67:18: PLINE gives a coordinate, length or angle that is not finite or beyond 1e15 mm (" +
           question7 + "read as 1E+20 at 60:31; " + question8 + "read as 1E+20 at 55:32)\n"},
      {"name with a blank", {"my door", "", "", "", "", "", "", "", ""}, "",
       "hingecut: MY DOOR.LSP:7:21: defun: the parameter list is not a list (" + question1 + "`my door`)\n"},
      // The quote in the layer name shifts every string after it; the last one is left open.
      {"layer with a quote", {"quoted", "", "a\"b", "", "", "", "", "", ""}, "",
       "hingecut: QUOTED.LSP:108:25: string not closed (" + question3 + "`a\"b` at 65:31)\n"},
      {"not a routine", {}, "(princ \"hello\")\r\n", "hingecut: DOOR.LSP:1:1: not a door routine: the file defines no command (defun c:NAME ...)\n"},
      {"cut short", {}, "(defun c:door ()\r\n  (setq a (getdist \"\\nSelect width of door: \"))\r\n",
       "hingecut: DOOR.LSP:1:1: ( not closed\n"},
      {"unknown function", {}, "(defun c:door ()\r\n  (command \"line\" (rtos \"1,2\") \"\"))\r\n",
       "hingecut: DOOR.LSP:2:19: no function definition: RTOS (the preview knows only the functions door routines use)\n"},
      {"no scene answer", {}, "(defun c:door () (getdist \"\\nHow far? \"))",
       "hingecut: DOOR.LSP:1:18: getdist: the scene has no answer for the prompt \"\\nHow far? \"\n"},
      {"code page 437 in a message", {}, "(defun c:door () (getdist \"\x8e\"))",
       "hingecut: DOOR.LSP:1:18: getdist: the scene has no answer for the prompt \"\xc3\x84\"\n"},
      {"quote", {}, "(defun c:door () (command \"line\" '(0 0)))",
       "hingecut: DOOR.LSP:1:34: quote (') is not used in door routines\n"},
      {"command left waiting", {}, "(defun c:door ()\r\n (command \"line\" (getvar \"lastpoint\")))",
       "hingecut: DOOR.LSP:2:11: the routine ends while LINE still waits for input\n"},
  };
  // clang-format on
  for (const BrokenRoutine& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    std::string routine = "DOOR.LSP";
    if (c.answers.empty())
      writeFile(dir.file(routine), c.text);
    else
      routine = writeRoutineFile(dir.path(), c.answers);
    std::vector<std::string> before = listDirectory(dir.path());
    Result r = runPreview(dir.path(), {routine});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.expected);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listDirectory(dir.path()), before) << "files written after an error";
  }
}

TEST(PreviewCommandLine, WarningsOnlyWhereTheAnswersLeadSomewhereUnwanted) {
  TempDir dir;
  // The program's own routine draws without a word.
  writeFile(dir.file("HINGECUT.LSP"), golden("all_enter.lsp"));
  Result r = runPreview(dir.path(), {"HINGECUT.LSP"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // A colour answered as a word is written as 0: BYBLOCK, at both COLOR lines that use it.
  TempDir wordsDir;
  std::string words = writeRoutineFile(wordsDir.path(), {"words", "WALL", "LEAF", "ARC", "red", "green", "", "", ""});
  r = runPreview(wordsDir.path(), {words});
  ASSERT_EQ(r.status, 0);
  const std::string byblock =
      " warning: COLOR 0 is BYBLOCK: AutoCAD draws these objects in white, or in the colour of "
      "a block they are put in (a colour answered as a word, such as red, is written as 0)";
  EXPECT_EQ(r.err, "hingecut: WORDS.LSP:66:" + byblock + " (" + question5 + "read as 0)\n" +
                       "hingecut: WORDS.LSP:73:" + byblock + " (" + question6 + "read as 0)\n");
  // A routine name with a path in it makes a command that cannot be typed (its backslash printed
  // as \\, as in every name a message prints).
  ASSERT_EQ(mkdir(dir.file("SUB").c_str(), 0700), 0);
  ASSERT_EQ(runProgram(dir.path(), answersFile(answersFor("sub\\door"))).exitStatus, 0);
  r = runPreview(dir.path(), {"SUB/DOOR.LSP", "-o", "sub"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "hingecut: SUB/DOOR.LSP: warning: the command SUB\\\\DOOR cannot be typed at AutoCAD's Command: "
            "prompt (a blank, \\, / or : in its name)\n");
}

// A message at a row that carries an answer names the question and the answer; an answer that
// changes how the rest of the file reads is named wherever the reading then fails, and a
// thickness too large to draw at the command row that draws with it. Thicknesses of 0 or below
// warn.
TEST(PreviewCommandLine, MessagesAtAnAnswersRowNameTheQuestionAndTheAnswer) {
  struct Case {
    const char* title;
    std::vector<std::string> answers;
    int status;
    std::string expected;  // standard error, each line after "hingecut: FILE:"
  };
  const std::string jambWarning = "55: warning: a jamb thickness ";
  const std::string leafWarning = "60: warning: a leaf thickness ";
  const std::string bound = "67:18: PLINE gives a coordinate, length or angle that is not finite or beyond 1e15 mm (";
  // clang-format off
  const std::vector<Case> cases = {
      {"jamb 0 and leaf -5", {"thin", "", "", "", "", "", "-5", "0", ""}, 0,
       jambWarning + "of 0 draws no jambs (" + question8 + "read as 0)\n" + leafWarning +
           "below 0 draws the leaf on the wrong side, towards the hinge-side jamb (" + question7 + "read as -5)\n"},
      {"jamb -5 and leaf 0", {"thin", "", "", "", "", "", "0", "-5", ""}, 0,
       jambWarning + "below 0 draws the jambs outside the opening, in the wall (" + question8 + "read as -5)\n" +
           leafWarning + "of 0 draws the leaf as a line (" + question7 + "read as 0)\n"},
      {"blanks as the jamb", {"thin", "", "", "", "", "", "", "   ", ""}, 0,
       jambWarning + "of 0 draws no jambs (" + question8 + "read as 0)\n"},
      {"a wall layer of one blank", {"blank", " ", "", "", "", "", "", "", ""}, 0,
       "74: warning: layer name of blanks: a blank answers the prompt as Enter, the current layer stays (" + question2 +
           "` `)\n"},
      {"a leaf layer beyond ASCII", {"accent", "", "caf\x82", "", "", "", "", "", ""}, 0,
       "65: warning: layer name \"caf\xc3\xa9\" holds a character beyond ASCII: AutoCAD 2021 and later read a routine "
       "file as Unicode or in the Windows code page, so the name may arrive as other letters (" + question3 +
           "`caf\xc3\xa9`)\n"},
      {"leaf colour 300", {"c300", "", "", "", "300", "", "", "", ""}, 1,
       "65:27: COLOR: 300 is not a colour number 0 to 256 (" + question5 + "read as 300)\n"},
      {"arc colour -1", {"cneg", "", "", "", "", "-1", "", "", ""}, 1,
       "71:27: COLOR: -1 is not a colour number 0 to 256 (" + question6 + "read as -1)\n"},
      {"a leaf layer AutoCAD refuses", {"clt", "", "a<b", "", "", "", "", "", ""}, 1,
       "65:30: layer name \"a<b\" is not valid: up to 255 characters, none of them a control character or < > / \\\\ \" "
       ": ; ? * | , = ` (" + question3 + "`a<b`)\n"},
      // The quote shifts every string after it: the reading fails 33 lines later.
      {"a wall layer with a quote", {"wl", "WALL\"S", "", "", "", "", "", "", ""}, 1,
       "108:25: string not closed (" + question2 + "`WALL\"S` at 74:31)\n"},
      // The backslash takes the closing quote into the layer's string.
      {"a leaf layer ending in a backslash", {"bs", "", "A\\", "", "", "", "", "", ""}, 1,
       "108:25: string not closed (" + question3 + "`A\\\\` at 65:31)\n"},
      {"a name with (", {"p(a", "", "", "", "", "", "", "", ""}, 1,
       "7:9: ( not closed (" + question1 + "`p(a`)\n"},
      // The definition ends at the name's parenthesis, and the end row's one is left over.
      {"a name with )", {"p)a", "", "", "", "", "", "", "", ""}, 1,
       "110:1: ) with no ( before it (" + question1 + "`p)a` at 7:18)\n"},
      {"a jamb of 1E20", {"jhuge", "", "", "", "", "", "", "1E20", ""}, 1,
       bound + question8 + "read as 1E+20 at 55:32)\n"},
      {"a leaf of 1E20", {"lhuge", "", "", "", "", "", "1E20", "", ""}, 1,
       bound + question7 + "read as 1E+20 at 60:31)\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    std::string routine = writeRoutineFile(dir.path(), c.answers);
    Result r = runPreview(dir.path(), {routine});
    EXPECT_EQ(r.status, c.status);
    std::string expected;
    std::istringstream lines(c.expected);
    for (std::string line; std::getline(lines, line);) expected += "hingecut: " + routine + ":" + line + "\n";
    EXPECT_EQ(r.err, expected);
  }
}

// The same rows in a file that does not open as the program's routines do give the messages of
// any routine, and rows added between the answers' rows move only the lines the messages give.
TEST(PreviewCommandLine, OnlyTheProgramsRoutinesGetAnswersNamed) {
  TempDir dir;
  std::string quoted = readFile(dir.file(writeRoutineFile(dir.path(), {"wl", "WALL\"S", "", "", "", "", "", "", ""})));
  std::string thin = readFile(dir.file(writeRoutineFile(dir.path(), {"thin", "", "", "", "", "", "", "0", ""})));
  auto withoutHead = [](const std::string& text) {
    size_t at = 0;
    for (int i = 0; i < 5; ++i) at = text.find("\r\n", at) + 2;
    return text.substr(at);
  };
  writeFile(dir.file("QUOTED.LSP"), withoutHead(quoted));
  Result r = runPreview(dir.path(), {"QUOTED.LSP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hingecut: QUOTED.LSP:103:25: string not closed\n");
  writeFile(dir.file("THIN.LSP"), withoutHead(thin));
  r = runPreview(dir.path(), {"THIN.LSP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Two rows after the definition and one before the wall layer's row.
  std::string added = quoted;
  added.insert(added.find("\r\n", added.find("(defun c:wl()")) + 2,
               "        (setq extra 1)\r\n        (setq extra 2)\r\n");
  added.insert(added.find("        (command \"layer\""), "        (setq extra 3)\r\n");
  writeFile(dir.file("ADDED.LSP"), added);
  r = runPreview(dir.path(), {"ADDED.LSP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hingecut: ADDED.LSP:111:25: string not closed (" + question2 + "`WALL\"S` at 77:31)\n");
  // An answer edited to hold control characters (the line entry takes none) is shown escaped.
  std::string edited = thin;
  edited.insert(edited.find(";   EXECUTE AUTOCAD COMMANDS TO DRAW DOOR"),
                "        (command \"layer\" \"m\" \"\x1b]0;x\x07\" \"\")\r\n");
  writeFile(dir.file("EDITED.LSP"), edited);
  r = runPreview(dir.path(), {"EDITED.LSP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "hingecut: EDITED.LSP:63:30: layer name \"\\e]0;x\\007\" is not valid: up to 255 characters, none "
            "of them a control character or < > / \\\\ \" : ; ? * | , = ` (" +
                question3 + "`\\e]0;x\\007`)\n");
}

// A routine full of warnings shows the first 50, and one line says how many more there were;
// each is shown once though a sheet runs the routine four times.
TEST(PreviewCommandLine, WarningsAreShownOnceEachAndAtMost50) {
  struct Case {
    int colourCommands;
    bool sheet;
    size_t shown;
    std::string last;  // the line after the warnings, if any
  };
  const std::string leftOut = "hingecut: MANY.LSP: 10 more warnings not shown (only the first 50 are)";
  for (const Case& c : {Case{60, false, 50, leftOut}, Case{60, true, 50, leftOut},
                        Case{51, false, 50, "hingecut: MANY.LSP: 1 more warning not shown (only the first 50 are)"},
                        Case{50, false, 50, ""}, Case{20, true, 20, ""}}) {
    SCOPED_TRACE(std::to_string(c.colourCommands) + (c.sheet ? " in a sheet" : ""));
    TempDir dir;
    std::string routine = "(defun c:many ()\n (setq o (getvar \"lastpoint\"))\n";
    for (int i = 0; i < c.colourCommands; ++i) routine += " (command \"color\" 0)\n";
    writeFile(dir.file("MANY.LSP"), routine + " (command \"line\" o (polar o 0 100) \"\"))\n");
    std::vector<std::string> arguments{"MANY.LSP"};
    if (c.sheet) arguments.push_back("--sheet");
    Result r = runPreview(dir.path(), arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.shown + (c.last.empty() ? 0 : 1)) << r.err;
    for (size_t i = 0; i < c.shown; ++i) {
      std::string start = "hingecut: MANY.LSP:" + std::to_string(i + 3) + ": warning: COLOR 0 is BYBLOCK";
      EXPECT_EQ(lines[i].compare(0, start.size(), start), 0) << lines[i];
    }
    if (!c.last.empty()) {
      EXPECT_EQ(lines.back(), c.last);
    }
  }
}

TEST(PreviewCommandLine, MissingOrUnreadableFileExits1) {
  TempDir dir;
  Result r = runPreview(dir.path(), {"NOSUCH.LSP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hingecut: NOSUCH.LSP: cannot read: No such file or directory\n");
  ASSERT_EQ(mkdir(dir.file("DIR.LSP").c_str(), 0700), 0);
  r = runPreview(dir.path(), {"DIR.LSP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hingecut: DIR.LSP: cannot read: Is a directory\n");
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"DIR.LSP"});
}

}  // namespace
