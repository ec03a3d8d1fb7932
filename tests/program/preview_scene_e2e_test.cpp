// hingecut --preview with the scene's options on the real binary: every placement of the door
// (hinge wall, direction, base point, angle, shift, sizes) against the door computed here from
// its definition in wall coordinates; the sheet of four placements, each a group moved as a
// whole; the options' errors.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview_reading.h"
#include "preview_scene.h"
#include "program_run.h"

namespace {

TEST_F(PreviewScene, EveryPlacementAtEveryAngleAndShiftIsTheDoorOfItsDefinition) {
  for (const Placing& p : everyPlacing({0, 30, 90, -135}, {0, -400, 250, 600})) {
    SCOPED_TRACE(describe(p));
    expectSameEntities(previewOf(p, "door").entities, expectedScene(p));
  }
}

TEST_F(PreviewScene, AnotherWidthAndWallAtAnAngleWithAShift) {
  for (const Placing& p : everyPlacing({30, -135}, {-400, 600}, 910, 150)) {
    SCOPED_TRACE(describe(p));
    expectSameEntities(previewOf(p, "door").entities, expectedScene(p));
  }
}

TEST_F(PreviewScene, TheShiftsAtTheLimitKeepTheOpeningOnTheWall) {
  for (const Placing& p : everyPlacing({-135}, {-900, 900})) {
    SCOPED_TRACE(describe(p));
    expectSameEntities(previewOf(p, "door").entities, expectedScene(p));
  }
}

// The two branches after "Change Basepoint" give the same drawing for the same shift.
TEST_F(PreviewScene, BothBasePointsGiveTheSameDrawing) {
  for (const Placing& hinge : everyPlacing({30}, {250})) {
    if (hinge.farBase) continue;
    Placing far = hinge;
    far.farBase = true;
    SCOPED_TRACE(describe(far));
    expectSameEntities(previewOf(far, "far").entities, previewOf(hinge, "hinge").entities);
  }
}

TEST_F(PreviewScene, TheCaptionNamesTheOptionsThatDifferFromTheDefaults) {
  struct Case {
    Placing p;
    std::string caption;
    std::vector<std::string> more = {};  // options besides the placing's
  };
  const std::vector<Case> cases = {
      {{}, "DOOR  -  door width 810 mm, wall 100 mm"},
      {{2, false, false, 0, 0, 810, 100}, "DOOR  -  door width 810 mm, wall 100 mm, hinge wall 2"},
      {{1, true, true, -135, 250, 910, 150},
       "DOOR  -  door width 910 mm, wall 150 mm, opening back, base point far, angle -135, shift 250 mm"},
      {{1, false, false, 22.5, -400, 810, 100}, "DOOR  -  door width 810 mm, wall 100 mm, angle 22.5, shift -400 mm"},
      {{},
       "DOOR  -  door width 810 mm, wall 100 mm, pick off 20 mm, pick along -450 mm, aperture 10 mm, polyline walls, "
       "plinewid 50 mm",
       {"--pick-off", "20", "--pick-along", "-450", "--aperture", "10", "--walls", "pline", "--plinewid", "50"}},
      {{},
       "DOOR  -  door width 810 mm, wall 100 mm, miss at opposite, Enter at direction, direction off 0 mm, OSMODE 0, "
       "no BLIPMODE",
       {"--miss", "opposite", "--enter-at", "direction", "--direction-off", "0", "--osmode", "0", "--no-blipmode"}},
      // The defaults given are not named.
      {{},
       "DOOR  -  door width 810 mm, wall 100 mm",
       {"--pick-off", "0", "--pick-along", "0", "--aperture", "25", "--walls", "line", "--plinewid", "0", "--osmode",
        "4133"}},
  };
  for (const Case& c : cases) {
    previewOf(c.p, "door", c.more);
    std::string svg = readFile(dir.file("door.svg"));
    EXPECT_NE(svg.find(">" + c.caption + "</text>"), std::string::npos) << c.caption << "\n" << svg;
  }
}

// --- The sheet ---

// The drawing elements (lines, polylines, paths) of an SVG text, in order.
std::vector<std::string> svgElements(const std::string& svg) {
  std::vector<std::string> found;
  for (size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1))
    for (const char* kind : {"<line ", "<polyline ", "<path "})
      if (svg.compare(at, std::string(kind).size(), kind) == 0)
        found.push_back(svg.substr(at, svg.find("/>", at) + 2 - at));
  return found;
}

// The box around the entities' points (the arcs' ends and quarter points included).
void spanOf(const std::vector<DxfEntity>& entities, double& low, double& high) {
  low = INFINITY, high = -INFINITY;
  for (const DxfEntity& e : entities) {
    for (const Pt& q : e.points) low = std::min(low, q.x), high = std::max(high, q.x);
    if (e.type == "ARC")
      for (double d = 0; d < 360; d += 1) {
        bool on = std::fmod(d - e.startAngle + 720, 360) <= std::fmod(e.endAngle - e.startAngle + 720, 360);
        double x = e.points[0].x + e.radius * std::cos(d * M_PI / 180);
        if (on) low = std::min(low, x), high = std::max(high, x);
      }
  }
}

TEST_F(PreviewSheet, EachPlacementIsOneBlockInsertedOnceLeftToRightWithTheWallsLevel) {
  for (const Placing& given :
       {Placing{}, Placing{1, false, true, 30, 250, 810, 100}, Placing{1, false, false, -135, -400, 910, 150}}) {
    SCOPED_TRACE(describe(given));
    Dxf dxf = previewOf(given, "sheet", {"--sheet"});
    std::vector<Placing> four = sheetPlacings(given);
    ASSERT_EQ(dxf.blockNames.size(), 4u);
    std::vector<DxfEntity> inserts;
    for (const DxfEntity& e : dxf.entities)
      if (e.type == "INSERT") inserts.push_back(e);
    ASSERT_EQ(inserts.size(), 4u) << "one insert for each placement, nothing else drawn twice";
    EXPECT_EQ(dxf.entities.size(), 5u) << "the four inserts and the title";
    double right = -INFINITY;
    for (size_t k = 0; k < 4; ++k) {
      SCOPED_TRACE("placement " + std::to_string(k + 1));
      EXPECT_EQ(inserts[k].text, dxf.blockNames[k]);
      expectPlacementBlock(dxf.blocks[dxf.blockNames[k]], four[k]);
      ASSERT_EQ(inserts[k].points.size(), 1u);
      EXPECT_EQ(inserts[k].points[0].y, 0) << "the walls stay level";
      std::vector<DxfEntity> drawn = expectedScene(four[k]);
      double low, high;
      spanOf(drawn, low, high);
      EXPECT_GT(low + inserts[k].points[0].x, right) << "overlaps the placement on its left";
      right = high + inserts[k].points[0].x;
    }
    for (const char* layer : {"0", "DOORS", "ARCS", "WALLS", "PREVIEW_CAPTION"}) {
      bool listed = false;
      for (const auto& l : dxf.layers) listed = listed || l.first == layer;
      EXPECT_TRUE(listed) << layer;
    }
  }
}

TEST_F(PreviewSheet, SvgGroupsHoldTheSinglePreviewsDrawingMovedAsTheDxfMovesIt) {
  Placing given{1, false, false, 90, -400, 810, 100};
  Dxf dxf = previewOf(given, "sheet", {"--sheet"});
  std::string svg = readFile(dir.file("sheet.svg"));
  std::vector<SvgGroup> groups = placementGroups(svg);
  ASSERT_EQ(groups.size(), 4u) << svg;
  std::vector<Placing> four = sheetPlacings(given);
  size_t k = 0;
  for (const DxfEntity& insert : dxf.entities) {
    if (insert.type != "INSERT") continue;
    SCOPED_TRACE("placement " + std::to_string(k + 1));
    EXPECT_NEAR(groups[k].x, insert.points[0].x, 1e-6);
    EXPECT_NEAR(groups[k].y, -insert.points[0].y, 1e-6);
    previewOf(four[k], "single");
    EXPECT_EQ(svgElements(groups[k].body), svgElements(readFile(dir.file("single.svg"))));
    std::string caption = ">";  // appended, as above
    caption += captionOf(four[k]) + "</text>";
    EXPECT_NE(groups[k].body.find(caption), std::string::npos) << groups[k].body;
    ++k;
  }
  EXPECT_EQ(svgElements(svg).size(), 4 * svgElements(groups[0].body).size()) << "drawing outside the groups";
  EXPECT_NE(svg.find(">DOOR  -  door width 810 mm, wall 100 mm</text>"), std::string::npos);
}

// --- Picks as the routine takes them ---

// The door a routine draws from its three picks, in wall coordinates and then turned, by the
// routine's own steps: a1 from the hinge p1 to the direction point p3, a2 from p1 to the opposite
// point p2, the jambs and leaf thrown from them, the arc from p3a to p5 leaving p3a along a2
// reversed; MOVE by the shift, then BREAK of each wall line between the moved points' feet.
struct DoorLook {
  double jamb, leaf;
  std::string leafLayer, arcLayer, wallLayer;
  int leafColour, arcColour;
};

std::vector<DxfEntity> doorFromPicks(const Placing& p, const DoorLook& look, Wall p1, Wall p2, Wall p3) {
  double a = p.width, b = a + 100, end = a + 2100;
  auto polar = [](Wall q, double angle, double d) {
    return Wall{q.u + d * std::cos(angle), q.v + d * std::sin(angle)};
  };
  auto angleOf = [](Wall f, Wall t) { return std::atan2(t.v - f.v, t.u - f.u); };
  auto distance = [](Wall f, Wall t) { return std::hypot(t.u - f.u, t.v - f.v); };
  double a1 = angleOf(p1, p3);
  p3 = polar(p1, a1, b);
  double a2 = angleOf(p1, p2), a4 = angleOf(p3, p1);
  Wall p4 = polar(p3, a2, distance(p1, p2));
  Wall p1a = polar(p1, a1, look.jamb), p2a = polar(p2, a1, look.jamb);
  Wall p3a = polar(p3, a4, look.jamb), p4a = polar(p4, a4, look.jamb);
  Wall p5 = polar(p1a, M_PI + a2, a), p6 = polar(p5, a1, look.leaf), p7 = polar(p1a, a1, look.leaf);
  // The arc's centre: on the normal to its start direction through p3a, and on the chord's
  // perpendicular bisector.
  double dir = M_PI + a2;
  Wall n{-std::sin(dir), std::cos(dir)}, mid{(p3a.u + p5.u) / 2, (p3a.v + p5.v) / 2}, chord{p5.u - p3a.u, p5.v - p3a.v};
  double t = ((mid.u - p3a.u) * chord.u + (mid.v - p3a.v) * chord.v) / (n.u * chord.u + n.v * chord.v);
  Wall centre{p3a.u + t * n.u, p3a.v + t * n.v};
  Wall s{p.shift, 0};
  auto moved = [&](Wall q) { return Wall{q.u + s.u, q.v + s.v}; };
  Turn turn{std::cos(p.angle * M_PI / 180), std::sin(p.angle * M_PI / 180)};
  auto points = [&](std::vector<Wall> walls) {
    std::vector<Pt> out;
    for (Wall q : walls) out.push_back(turn(moved(q)));
    return out;
  };
  DxfEntity arc{"ARC", look.arcLayer, look.arcColour, points({centre}), std::fabs(t) * std::hypot(n.u, n.v), 0, 0, ""};
  double toStart = degreesOf(turn(moved(centre)), turn(moved(p3a))),
         toEnd = degreesOf(turn(moved(centre)), turn(moved(p5)));
  bool counterClockwise = t > 0;  // the centre to the left of the start direction
  arc.startAngle = counterClockwise ? toStart : toEnd;
  arc.endAngle = counterClockwise ? toEnd : toStart;
  // The breaks, at the feet of the moved points on each wall line (u only: the lines run along u).
  double hingeV = p.hingeWall == 1 ? 0 : p.wall, oppositeV = p.wall - hingeV;
  double hingeLow = std::min(p1.u, p3.u) + s.u, hingeHigh = std::max(p1.u, p3.u) + s.u;
  double oppositeLow = std::min(p2.u, p4.u) + s.u, oppositeHigh = std::max(p2.u, p4.u) + s.u;
  auto wallPart = [&](double v, double from, double to) {
    return DxfEntity{"LINE", "0", 256, {turn({from, v}), turn({to, v})}, 0, 0, 0, ""};
  };
  bool firstIsHinge = hingeV == 0;
  return {
      firstIsHinge ? wallPart(0, 0, hingeLow) : wallPart(0, 0, oppositeLow),
      firstIsHinge ? wallPart(p.wall, 0, oppositeLow) : wallPart(p.wall, 0, hingeLow),
      {"POLYLINE", look.leafLayer, look.leafColour, points({p2, p2a, p1a, p5, p6, p7, p1a, p1}), 0, 0, 0, ""},
      {"POLYLINE", look.leafLayer, look.leafColour, points({p4, p4a, p3a, p3}), 0, 0, 0, ""},
      arc,
      {"LINE", look.wallLayer, 256, points({p1, p2}), 0, 0, 0, ""},
      {"LINE", look.wallLayer, 256, points({p3, p4}), 0, 0, 0, ""},
      wallPart(hingeV, hingeHigh, end),
      wallPart(oppositeV, oppositeHigh, end),
  };
}

// Where the scene puts the three picks, in wall coordinates.
struct Picks {
  Wall hinge, opposite, direction;
};

Picks scenePicks(const Placing& p, double off, double along) {
  double hingeU = p.back ? p.width + 1100 : 1000, hingeV = p.hingeWall == 1 ? 0 : p.wall;
  double out = p.hingeWall == 1 ? -1 : 1;
  return {{hingeU, hingeV + out * off},
          {hingeU + along, p.wall - hingeV + out * off},
          {hingeU + (p.back ? -500 : 500), hingeV + out * off}};
}

std::vector<std::string> pickOptions(const Placing& p, double off, double along, const std::vector<std::string>& more) {
  std::vector<std::string> o = optionsOf(p);
  o.insert(o.end(), {"--pick-off", number(off), "--pick-along", number(along)});
  o.insert(o.end(), more.begin(), more.end());
  return o;
}

// Beyond the aperture osnap finds nothing: the routine's fall-backs take the picks as they
// are. The direction pick gives the leaf's direction along the wall, and the opposite pick is
// moved to the foot of the perpendicular from the hinge pick: the door stands 20 mm off.
TEST_F(PreviewScene, PicksBeyondTheApertureAreTakenAsTheyAre) {
  const DoorLook look{jamb, leaf, "DOORS", "ARCS", "WALLS", 1, 3};
  for (const Placing& p : everyPlacing({0, 30}, {0, 250})) {
    if (p.farBase) continue;
    SCOPED_TRACE(describe(p));
    Picks picks = scenePicks(p, 20, 300);
    Wall foot{picks.hinge.u, picks.opposite.v};
    Result r = runPreview(dir.path(), previewArguments(routine, "door", pickOptions(p, 20, 300, {"--aperture", "10"})));
    ASSERT_EQ(r.status, 0) << r.err;
    expectSameEntities(parseDxf(readFile(dir.file("door.dxf"))).entities,
                       doorFromPicks(p, look, picks.hinge, foot, picks.direction));
  }
}

// A routine that takes entsel's points as they come and hands COLOR unset symbols: COLOR is
// left waiting and refuses the next command's name, which AutoCAD is then expected to do too.
// With its COLOR rows quoted by hand it draws the skewed door its raw picks give.
TEST_F(PreviewScene, RawPicksDrawTheSkewedDoorAndUnquotedColoursStop) {
  std::string raw = golden("preview/raw_picks.lsp");
  writeFile(dir.file("RAW.LSP"), raw);
  Result stopped = runPreview(dir.path(), {"RAW.LSP"});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.err,
            "hingecut: RAW.LSP:58:18: COLOR: \"pline\" names no colour (the nil sent at line 56 before it "
            "sent nothing)\n");
  auto replaceAll = [](std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    return text;
  };
  // bylayer quoted; col, nil for the BYLAYER wall, written as the BYLAYER it stands for.
  std::string quoted = replaceAll(raw, "(command \"color\" bylayer)", "(command \"color\" \"bylayer\")");
  quoted = replaceAll(quoted, "(command \"color\" col)", "(command \"color\" \"bylayer\")");
  writeFile(dir.file("QUOTED.LSP"), quoted);
  const DoorLook look{50, 40, "0", "0", "0", 256, 256};
  for (const Placing& p : everyPlacing({0, 30, -135}, {0, 250})) {
    if (p.farBase) continue;
    SCOPED_TRACE(describe(p));
    Result r = runPreview(dir.path(), previewArguments("QUOTED.LSP", "quoted", pickOptions(p, 20, 300, {})));
    ASSERT_EQ(r.status, 0) << r.err;
    // The direction pick is the one the routine snaps to the hinge-side line.
    Picks picks = scenePicks(p, 20, 300);
    Wall direction{picks.direction.u, p.hingeWall == 1 ? 0 : p.wall};
    std::vector<DxfEntity> skewed = doorFromPicks(p, look, picks.hinge, picks.opposite, direction);
    expectSameEntities(parseDxf(readFile(dir.file("quoted.dxf"))).entities, skewed);
    // The wall end at the hinge runs from the hinge pick to the opposite one: 300 mm along the wall.
    const std::vector<Pt>& end = skewed[5].points;
    double turn = p.angle * M_PI / 180;
    EXPECT_NEAR((end[1].x - end[0].x) * std::cos(turn) + (end[1].y - end[0].y) * std::sin(turn), 300, 1e-9);
  }
}

// --plinewid is the width PLINE draws: the door's two polylines carry it in the DXF and in the
// SVG's stroke; the scene's wall polylines, drawn before, have none.
TEST_F(PreviewScene, PlinewidWidensThePolylinesThePlineCommandDraws) {
  Dxf dxf = previewOf({}, "wide", {"--plinewid", "50", "--walls", "pline"});
  std::vector<double> widths;
  for (const DxfEntity& e : dxf.entities)
    if (e.type == "POLYLINE") widths.push_back(e.radius);
  EXPECT_EQ(widths, (std::vector<double>{0, 0, 50, 50, 0, 0})) << "the walls, the door's two, the walls' far parts";
  int starts = 0, ends = 0;  // each door polyline's start width (40) and end width (41)
  for (const auto& [code, value] : groupPairs(readFile(dir.file("wide.dxf")))) {
    starts += code == 40 && value == "50";
    ends += code == 41 && value == "50";
  }
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(ends, 2);
  std::string svg = readFile(dir.file("wide.svg"));
  std::vector<std::string> wide, thin;
  for (const std::string& element : svgElements(svg))
    if (element.starts_with("<polyline "))
      (element.find(" stroke-width=\"50\"") != std::string::npos ? wide : thin).push_back(element);
  EXPECT_EQ(wide.size(), 2u) << svg;
  EXPECT_EQ(thin.size(), 4u) << svg;
  for (const std::string& element : wide)
    EXPECT_NE(element.find("stroke-linecap=\"butt\""), std::string::npos) << element;
}

// --- What the user does at the prompts, and the settings the routine leaves ---

std::string wroteLine(const std::string& base) { return "hingecut: wrote " + base + ".dxf and " + base + ".svg\n"; }

// The 1-based line of `routine`'s file in `directory` that first holds `text`.
int lineHolding(const std::string& path, const std::string& text) {
  std::string file = readFile(path);
  size_t at = file.find(text);
  return at == std::string::npos
             ? 0
             : 1 + static_cast<int>(std::count(file.begin(), file.begin() + static_cast<long>(at), '\n'));
}

// Esc at each prompt the routine issues, a pick on nothing and an Enter at each prompt that may
// get one, each with the settings a user may have: the routine leaves them all as it found them,
// and a cancelled run writes its drawing and says where Esc was pressed.
TEST_F(PreviewScene, TheRoutineLeavesEverySettingAsFoundWhateverTheUserDoes) {
  std::vector<std::string> withMenu = answers;
  withMenu[0] = "menudoor", withMenu[8] = "y";
  const std::vector<std::string> routines = {routine, writeRoutineFile(dir.path(), withMenu)};
  struct Action {
    std::vector<std::string> options;
    const char* cancelledAt;  // the prompt's name, or nullptr
    const char* promptText;   // what the line of that prompt holds
  };
  const std::vector<Action> actions = {
      {{"--cancel-at", "width"}, "width", "Select width of door"},
      {{"--cancel-at", "hinge"}, "hinge", "Select hinge point of door"},
      {{"--cancel-at", "opposite"}, "opposite", "Pick opposite wall"},
      {{"--cancel-at", "direction"}, "direction", "Pick direction for opening"},
      {{"--cancel-at", "basepoint"}, "basepoint", "Change Basepoint"},
      {{"--cancel-at", "move"}, "move", "(command \"move\" ss \"\" p1 pause)"},
      {{"--miss", "hinge"}, nullptr, ""},
      {{"--miss", "opposite"}, nullptr, ""},
      {{"--enter-at", "width"}, nullptr, ""},
      {{"--enter-at", "direction"}, nullptr, ""},
  };
  const std::vector<std::vector<std::string>> userSettings = {
      {}, {"--no-blipmode"}, {"--osmode", "0"}, {"--osmode", "16383", "--no-blipmode"}};
  const std::string asFound = settingsAsFound.substr(std::string("hingecut: ").size());
  for (const std::string& file : routines)
    for (const Action& action : actions)
      for (const std::vector<std::string>& settings : userSettings) {
        std::vector<std::string> options = action.options;
        options.insert(options.end(), settings.begin(), settings.end());
        std::string shown = file;
        for (const std::string& o : options) shown += " " + o;
        SCOPED_TRACE(shown);
        Result r = runPreview(dir.path(), previewArguments(file, "user", options));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::string line = settingsAsFound;
        if (action.cancelledAt) {
          int at = lineHolding(dir.file(file), action.promptText);
          ASSERT_GT(at, 0);
          line = "hingecut: cancelled by Esc at the " + std::string(action.cancelledAt) + " prompt (line " +
                 std::to_string(at) + "); " + asFound;
        }
        EXPECT_EQ(r.out, wroteLine("user") + line);
      }
}

// A cancelled run writes the drawing as Esc left it: nothing drawn at the width; at MOVE's pause
// the door where it was drawn, unmoved, and the walls not broken. The caption says so.
TEST_F(PreviewScene, ACancelledRunWritesTheDrawingAsEscLeftIt) {
  Result atWidth = runPreview(dir.path(), previewArguments(routine, "width", {"--cancel-at", "width"}));
  ASSERT_EQ(atWidth.status, 0) << atWidth.err;
  std::vector<DxfEntity> walls = parseDxf(readFile(dir.file("width.dxf"))).entities;
  ASSERT_EQ(walls.size(), 2u);
  for (const DxfEntity& e : walls) EXPECT_EQ(e.layer, "0");
  Result atMove = runPreview(dir.path(), previewArguments(routine, "move", {"--cancel-at", "move", "--shift", "250"}));
  ASSERT_EQ(atMove.status, 0) << atMove.err;
  auto doorParts = [](const std::vector<DxfEntity>& all, bool door) {
    std::vector<DxfEntity> parts;
    for (const DxfEntity& e : all)
      if ((e.layer != "0") == door) parts.push_back(e);
    return parts;
  };
  std::vector<DxfEntity> cancelled = parseDxf(readFile(dir.file("move.dxf"))).entities;
  std::vector<DxfEntity> full = expectedScene({});
  expectSameEntities(doorParts(cancelled, true), doorParts(full, true));
  expectSameEntities(doorParts(cancelled, false), walls);
  EXPECT_NE(readFile(dir.file("move.svg")).find(", shift 250 mm, Esc at move</text>"), std::string::npos);
}

// The routine of before under the same actions: Esc leaves what it changed, and a miss or an
// Enter stops it with an error.
TEST_F(PreviewScene, TheRoutineOfBeforeLeavesTheSettingsChangedOrStops) {
  writeFile(dir.file("OLD.LSP"), golden("preview/unguarded.lsp"));
  writeFile(dir.file("OLDMENU.LSP"), golden("preview/unguarded_menu.lsp"));
  struct Case {
    std::string file;
    std::vector<std::string> options;
    int status;
    std::string out, err;
  };
  const std::string escAtHinge = "settings left changed: CMDECHO 1 -> 0, HIGHLIGHT 1 -> 0, OSMODE 4133 -> 512";
  // clang-format off
  const std::vector<Case> cases = {
      {"OLD.LSP", {"--cancel-at", "hinge"}, 0,
       "hingecut: cancelled by Esc at the hinge prompt (line 23); " + escAtHinge +
           "; as found: BLIPMODE, CECOLOR, CLAYER, screen menu\n",
       ""},
      {"OLDMENU.LSP", {"--cancel-at", "hinge"}, 0,
       "hingecut: cancelled by Esc at the hinge prompt (line 24); " + escAtHinge +
           ", screen menu * -> DOORSIZE; as found: BLIPMODE, CECOLOR, CLAYER\n",
       ""},
      {"OLD.LSP", {}, 0,
       "hingecut: settings left changed: OSMODE 4133 -> 0, BLIPMODE 0 -> 1; as found: CMDECHO, HIGHLIGHT, CECOLOR, "
       "CLAYER, screen menu\n",
       ""},
      {"OLD.LSP", {"--miss", "hinge"}, 1, "", "hingecut: OLD.LSP:26:28: bad argument to entget: an entity name wanted, got nil\n"},
      {"OLD.LSP", {"--enter-at", "width"}, 1, "", "hingecut: OLD.LSP:21:24: bad argument to +: a number wanted, got nil\n"},
      {"OLD.LSP", {"--enter-at", "direction"}, 1, "", "hingecut: OLD.LSP:37:32: bad argument to osnap: a point wanted, got nil\n"},
      {"OLD.LSP", {"--no-blipmode"}, 1, "",
       "hingecut: OLD.LSP:41:9: setvar: AutoCAD rejects the setting: this release has no system variable BLIPMODE\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.options.empty() ? "" : " " + c.options[0]));
    Result r = runPreview(dir.path(), previewArguments(c.file, "old", c.options));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out.empty() ? "" : wroteLine("old") + c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// A missed pick, an Enter and a direction pick up to 100 mm beside the hinge wall line all draw
// the full door of the scene: on LINE walls square to the wall line, whatever the direction pick.
TEST_F(PreviewScene, MissesEntersAndADirectionPickBesideTheWallDrawTheWholeSquareDoor) {
  // clang-format off
  const std::vector<std::vector<std::string>> actions = {
      {"--miss", "hinge"},          {"--miss", "opposite"},         {"--enter-at", "width"},
      {"--enter-at", "direction"},  {"--direction-off", "10"},      {"--direction-off", "26"},
      {"--direction-off", "60"},    {"--direction-off", "100"}};
  // clang-format on
  for (const Placing& p : everyPlacing({0, 30}, {250}))
    for (const std::vector<std::string>& action : actions) {
      SCOPED_TRACE(describe(p) + " " + action[0] + " " + action[1]);
      expectSameEntities(previewOf(p, "door", action).entities, expectedScene(p));
    }
}

// On polyline walls entget gives POLYLINE, and the routine keeps the direction pick's angle: a
// miss, an Enter and a pick within the aperture (snapped to the line) draw the door of the
// default run; a pick 100 mm beside the line, beyond the aperture, turns the whole door by
// atan(100 / 500), the pick being 500 mm along the wall from the hinge.
TEST_F(PreviewScene, OnPolylineWallsADirectionPickBeyondTheApertureTurnsTheDoor) {
  const std::vector<std::string> pline = {"--walls", "pline"};
  for (const Placing& p : everyPlacing({0, 30}, {0})) {
    if (p.farBase) continue;
    SCOPED_TRACE(describe(p));
    std::vector<DxfEntity> square = previewOf(p, "square", pline).entities;
    for (std::vector<std::string> action : std::vector<std::vector<std::string>>{{"--miss", "hinge"},
                                                                                 {"--miss", "opposite"},
                                                                                 {"--enter-at", "width"},
                                                                                 {"--enter-at", "direction"},
                                                                                 {"--direction-off", "20"}}) {
      action.insert(action.end(), pline.begin(), pline.end());
      expectSameEntities(previewOf(p, "door", action).entities, square, action[0]);
    }
    std::vector<DxfEntity> turned = previewOf(p, "turned", {"--walls", "pline", "--direction-off", "100"}).entities;
    ASSERT_EQ(turned.size(), square.size());
    // The wall end at the hinge, the first LINE on the wall-end layer, turns with the door.
    auto wallEnd = [](const std::vector<DxfEntity>& all) {
      for (const DxfEntity& e : all)
        if (e.type == "LINE" && e.layer == "WALLS") return e;
      return DxfEntity{};
    };
    DxfEntity a = wallEnd(square), b = wallEnd(turned);
    ASSERT_EQ(b.points.size(), 2u);
    double turn = angleGap(std::atan2(a.points[1].y - a.points[0].y, a.points[1].x - a.points[0].x) * 180 / M_PI,
                           std::atan2(b.points[1].y - b.points[0].y, b.points[1].x - b.points[0].x) * 180 / M_PI);
    EXPECT_NEAR(turn, std::atan2(100, 500) * 180 / M_PI, 1e-9);
  }
}

// The sheet with the new options: each placement's caption names them, and one line tells of
// the settings of all four runs.
TEST_F(PreviewScene, TheSheetNamesTheUsersActionsInEachCaption) {
  Result r = runPreview(dir.path(), previewArguments(routine, "sheet",
                                                     {"--sheet", "--cancel-at", "move", "--no-blipmode", "--osmode",
                                                      "0", "--direction-off", "60"}));
  ASSERT_EQ(r.status, 0) << r.err;
  int at = lineHolding(dir.file(routine), "(command \"move\" ss \"\" p1 pause)");
  EXPECT_EQ(r.out, wroteLine("sheet") + "hingecut: cancelled by Esc at the move prompt (line " + std::to_string(at) +
                       "); " + settingsAsFound.substr(10));
  std::string svg = readFile(dir.file("sheet.svg"));
  for (const char* placement : {"hinge wall 1, opening ahead", "hinge wall 1, opening back",
                                "hinge wall 2, opening ahead", "hinge wall 2, opening back"})
    EXPECT_NE(
        svg.find(std::string(">") + placement + ", Esc at move, direction off 60 mm, OSMODE 0, no BLIPMODE</text>"),
        std::string::npos)
        << placement << "\n"
        << svg;
}

// --- The options' errors ---

TEST_F(PreviewScene, BadSceneOptionsExit2NamingTheOptionAndWriteNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--angle", "400"}, "--angle wants degrees from -360 to 360, not \"400\""},
      {{"--angle", "0x10"}, "--angle wants degrees from -360 to 360, not \"0x10\""},
      {{"--angle", " 5"}, "--angle wants degrees from -360 to 360, not \" 5\""},
      {{"--angle", "nan"}, "--angle wants degrees from -360 to 360, not \"nan\""},
      {{"--angle", "-inf"}, "--angle wants degrees from -360 to 360, not \"-inf\""},
      {{"--angle"}, "--angle needs a value"},
      {{"--shift", "900.5"}, "--shift wants millimetres from -900 to 900, not \"900.5\""},
      {{"--shift", "-1e3"}, "--shift wants millimetres from -900 to 900, not \"-1e3\""},
      {{"--shift", "+-5"}, "--shift wants millimetres from -900 to 900, not \"+-5\""},
      {{"--hinge-wall", "3"}, "--hinge-wall wants 1 or 2, not \"3\""},
      {{"--hinge-wall", "one"}, "--hinge-wall wants 1 or 2, not \"one\""},
      {{"--direction", "Ahead"}, "--direction wants ahead or back, not \"Ahead\""},
      {{"--direction", ""}, "--direction wants ahead or back, not \"\""},
      {{"--basepoint", "Y"}, "--basepoint wants hinge or far, not \"Y\""},
      {{"--sheet", "--hinge-wall", "2"}, "--sheet draws both hinge walls; leave out --hinge-wall"},
      {{"--direction", "back", "--sheet"}, "--sheet draws both directions; leave out --direction"},
      {{"--sheets"}, "unknown option --sheets"},
      {{"--pick-off", "-1"}, "--pick-off wants millimetres from 0 to 100, not \"-1\""},
      {{"--pick-off", "100.5"}, "--pick-off wants millimetres from 0 to 100, not \"100.5\""},
      {{"--pick-off", "50"}, "--pick-off 50 wants a wall wider than twice it, not --wall 100"},
      {{"--wall", "150", "--pick-off", "80"}, "--pick-off 80 wants a wall wider than twice it, not --wall 150"},
      {{"--pick-along", "901"}, "--pick-along wants millimetres from -900 to 900, not \"901\""},
      {{"--pick-along", "-9e2x"}, "--pick-along wants millimetres from -900 to 900, not \"-9e2x\""},
      {{"--aperture", "0"}, "--aperture wants millimetres from 1 to 1000, not \"0\""},
      {{"--aperture", "1000.1"}, "--aperture wants millimetres from 1 to 1000, not \"1000.1\""},
      {{"--aperture", "+5"}, "--aperture wants millimetres from 1 to 1000, not \"+5\""},
      {{"--walls", "polyline"}, "--walls wants line or pline, not \"polyline\""},
      {{"--walls"}, "--walls needs a value"},
      {{"--plinewid", "-0.5"}, "--plinewid wants millimetres from 0 to 1000, not \"-0.5\""},
      {{"--plinewid", "1e4"}, "--plinewid wants millimetres from 0 to 1000, not \"1e4\""},
      {{"--cancel-at", "esc"}, "--cancel-at wants width, hinge, opposite, direction, basepoint or move, not \"esc\""},
      {{"--cancel-at"}, "--cancel-at needs a value"},
      {{"--miss", "width"}, "--miss wants hinge or opposite, not \"width\""},
      {{"--enter-at", "hinge"}, "--enter-at wants width or direction, not \"hinge\""},
      {{"--enter-at", "Width"}, "--enter-at wants width or direction, not \"Width\""},
      {{"--direction-off", "100.5"}, "--direction-off wants millimetres from 0 to 100, not \"100.5\""},
      {{"--direction-off", "-1"}, "--direction-off wants millimetres from 0 to 100, not \"-1\""},
      {{"--osmode", "32768"}, "--osmode wants a whole number from 0 to 32767, not \"32768\""},
      {{"--osmode", "1.5"}, "--osmode wants a whole number from 0 to 32767, not \"1.5\""},
      {{"--osmode", "1e3"}, "--osmode wants a whole number from 0 to 32767, not \"1e3\""},
      {{"--osmode", "-1"}, "--osmode wants a whole number from 0 to 32767, not \"-1\""},
      {{"--no-blipmode", "--osmode"}, "--osmode needs a value"},
  };
  std::vector<std::string> before = listDirectory(dir.path());
  for (const Case& c : cases) {
    std::vector<std::string> arguments{routine};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    Result r = runPreview(dir.path(), arguments);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "hingecut: " + c.message + "\n");
    EXPECT_NE(r.err.find("\nusage: hingecut --preview FILE [--width MM] [--wall MM] [--angle DEG]"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(listDirectory(dir.path()), before);
}

}  // namespace
