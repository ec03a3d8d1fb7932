// The preview's scene and sheet as functions: the turn exact at quarter turns, the options'
// numbers read strictly, and the sheet's layout keeping each drawing whole and apart.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview/preview_testing.h"
#include "preview/scene.h"
#include "preview/scene_testing.h"
#include "preview/sheet.h"
#include "preview/sheet_testing.h"

namespace {

using namespace preview;

TEST(SceneTurn, QuarterTurnsAreExactAndOtherAnglesTurnCounterClockwise) {
  struct Case {
    double angle, x, y;
  };
  // The point (1000, 100) in wall coordinates.
  for (const Case& c : std::vector<Case>{{0, 1000, 100},
                                         {90, -100, 1000},
                                         {180, -1000, -100},
                                         {270, 100, -1000},
                                         {-90, 100, -1000},
                                         {360, 1000, 100},
                                         {-360, 1000, 100},
                                         {-270, -100, 1000}}) {
    Scene scene;
    scene.angle = c.angle;
    Point p = scenePoint(scene, 1000, 100);
    EXPECT_EQ(p.x, c.x) << c.angle;
    EXPECT_EQ(p.y, c.y) << c.angle;
  }
  for (double angle : {30.0, -135.0, 22.5, 359.0}) {
    Scene scene;
    scene.angle = angle;
    Point p = scenePoint(scene, 1000, 100);
    double r = angle * M_PI / 180;
    EXPECT_NEAR(p.x, 1000 * std::cos(r) - 100 * std::sin(r), 1e-9) << angle;
    EXPECT_NEAR(p.y, 1000 * std::sin(r) + 100 * std::cos(r), 1e-9) << angle;
  }
}

// Where each answer is, in wall coordinates: the point turned back by the scene's angle.
void wallCoordinates(const Scene& scene, Point p, double& u, double& v) {
  double r = scene.angle * M_PI / 180;
  u = p.x * std::cos(r) + p.y * std::sin(r);
  v = -p.x * std::sin(r) + p.y * std::cos(r);
}

TEST(SceneAnswers, PicksAndThePauseAreWhereTheSceneSaysAtAnyAngle) {
  for (double angle : {0.0, 30.0, -135.0})
    for (int hingeWall : {1, 2})
      for (bool back : {false, true}) {
        Scene scene;
        scene.angle = angle, scene.hingeWall = hingeWall, scene.back = back, scene.shift = -400, scene.width = 910;
        SCOPED_TRACE(std::to_string(angle) + " " + std::to_string(hingeWall) + (back ? " back" : " ahead"));
        double hingeU = back ? 2010 : 1000, hingeV = hingeWall == 1 ? 0 : 100, u, v;
        wallCoordinates(scene, hingePick(scene), u, v);
        EXPECT_NEAR(u, hingeU, 1e-9);
        EXPECT_NEAR(v, hingeV, 1e-9);
        wallCoordinates(scene, oppositePick(scene), u, v);
        EXPECT_NEAR(u, hingeU, 1e-9);
        EXPECT_NEAR(v, 100 - hingeV, 1e-9);
        wallCoordinates(scene, directionPick(scene), u, v);
        EXPECT_NEAR(u, hingeU + (back ? -500 : 500), 1e-9);
        EXPECT_NEAR(v, hingeV, 1e-9);
        wallCoordinates(scene, pausePoint(scene, scenePoint(scene, 1234, 56)), u, v);
        EXPECT_NEAR(u, 1234 - 400, 1e-9);
        EXPECT_NEAR(v, 56, 1e-9);
        Point to = wallVertices(scene, hingeWall).back();
        wallCoordinates(scene, to, u, v);
        EXPECT_NEAR(u, 910 + 2100, 1e-9);
        EXPECT_NEAR(v, hingeV, 1e-9);
        EXPECT_EQ(hingeLineIndex(scene), hingeWall - 1);
        EXPECT_EQ(oppositeLineIndex(scene), 2 - hingeWall);
      }
}

// Off the lines, the hinge and direction picks lie outside the wall and the opposite pick
// inside it, the opposite pick pickAlong along the wall; polyline walls have their vertex at 50.
TEST(SceneAnswers, PicksOffTheLinesLieOutsideAndInsideTheWall) {
  for (int hingeWall : {1, 2})
    for (bool back : {false, true}) {
      Scene scene;
      scene.angle = 30, scene.hingeWall = hingeWall, scene.back = back, scene.pickOff = 20, scene.pickAlong = -450;
      SCOPED_TRACE(std::to_string(hingeWall) + (back ? " back" : " ahead"));
      double hingeU = back ? 1910 : 1000, outside = hingeWall == 1 ? -20 : 120, inside = hingeWall == 1 ? 80 : 20, u, v;
      wallCoordinates(scene, hingePick(scene), u, v);
      EXPECT_NEAR(u, hingeU, 1e-9);
      EXPECT_NEAR(v, outside, 1e-9);
      wallCoordinates(scene, oppositePick(scene), u, v);
      EXPECT_NEAR(u, hingeU - 450, 1e-9);
      EXPECT_NEAR(v, inside, 1e-9);
      wallCoordinates(scene, directionPick(scene), u, v);
      EXPECT_NEAR(u, hingeU + (back ? -500 : 500), 1e-9);
      EXPECT_NEAR(v, outside, 1e-9);
      scene.polylineWalls = true;
      std::vector<Point> wall = wallVertices(scene, hingeWall);
      ASSERT_EQ(wall.size(), 3u);
      wallCoordinates(scene, wall[1], u, v);
      EXPECT_NEAR(u, 50, 1e-9);
    }
}

TEST(SceneOptions, DecimalNumbersOnly) {
  struct Case {
    const char* text;
    bool reads;
    double value;
  };
  for (const Case& c :
       std::vector<Case>{{"30", true, 30},    {"-135", true, -135}, {"+5", true, 5},    {"22.5", true, 22.5},
                         {".5", true, 0.5},   {"5.", true, 5},      {"1e2", true, 100}, {"-1E-1", true, -0.1},
                         {"", false, 0},      {"-", false, 0},      {".", false, 0},    {"0x10", false, 0},
                         {" 5", false, 0},    {"5 ", false, 0},     {"inf", false, 0},  {"nan", false, 0},
                         {"1e", false, 0},    {"1e+", false, 0},    {"--5", false, 0},  {"+-5", false, 0},
                         {"1e400", false, 0}, {"1.2.3", false, 0},  {"5mm", false, 0},  {"\xef\xbc\x95", false, 0}}) {
    double value = 0;
    EXPECT_EQ(readOptionNumber(c.text, true, value), c.reads) << '"' << c.text << '"';
    if (c.reads) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    bool signedText = c.text[0] == '+' || c.text[0] == '-';
    EXPECT_EQ(readOptionNumber(c.text, false, value), c.reads && !signedText) << "no sign: \"" << c.text << '"';
  }
}

TEST(SceneOptions, RangesAtTheirEdgesAndTheLastValueGiven) {
  SceneChoice choice;
  EXPECT_EQ(readSceneOption(choice, "--shift", "900").message, "");
  EXPECT_EQ(readSceneOption(choice, "--shift", "-900").message, "");
  EXPECT_EQ(choice.scene.shift, -900);
  EXPECT_NE(readSceneOption(choice, "--shift", "900.000001").message, "");
  EXPECT_EQ(readSceneOption(choice, "--angle", "-360").message, "");
  EXPECT_EQ(readSceneOption(choice, "--angle", "-0").message, "");
  EXPECT_FALSE(std::signbit(choice.scene.angle)) << "-0 would show in a caption";
  EXPECT_NE(readSceneOption(choice, "--width", "0").message, "");
  EXPECT_EQ(readSceneOption(choice, "--width", "100000").message, "");
  EXPECT_EQ(choice.scene.width, 100000);
  EXPECT_EQ(readSceneOption(choice, "--hinge-wall", "2").message, "");
  EXPECT_EQ(readSceneOption(choice, "--direction", "back").message, "");
  EXPECT_EQ(readSceneOption(choice, "--basepoint", "far").message, "");
  EXPECT_EQ(choice.scene.hingeWall, 2);
  EXPECT_TRUE(choice.scene.back);
  EXPECT_TRUE(choice.scene.farBase);
  EXPECT_EQ(basePointAnswer(choice.scene), "Y");
  for (const char* edge : {"0", "100"}) EXPECT_EQ(readSceneOption(choice, "--pick-off", edge).message, "") << edge;
  for (const char* edge : {"-900", "900"}) EXPECT_EQ(readSceneOption(choice, "--pick-along", edge).message, "") << edge;
  for (const char* edge : {"1", "1000"}) EXPECT_EQ(readSceneOption(choice, "--aperture", edge).message, "") << edge;
  for (const char* edge : {"0", "1000"}) EXPECT_EQ(readSceneOption(choice, "--plinewid", edge).message, "") << edge;
  for (const char* beyond : {"-0.001", "100.001"})
    EXPECT_NE(readSceneOption(choice, "--pick-off", beyond).message, "") << beyond;
  for (const char* beyond : {"0.999", "1000.001"})
    EXPECT_NE(readSceneOption(choice, "--aperture", beyond).message, "") << beyond;
  EXPECT_EQ(readSceneOption(choice, "--walls", "pline").message, "");
  EXPECT_TRUE(choice.scene.polylineWalls);
  EXPECT_EQ(choice.scene.plinewid, 1000);
  // Half the wall or more would put the opposite pick nearer the hinge-side line.
  choice.scene.wall = 100;
  choice.scene.pickOff = 49.999;
  EXPECT_EQ(checkSceneChoice(choice).message, "");
  choice.scene.pickOff = 50;
  EXPECT_EQ(checkSceneChoice(choice).message, "--pick-off 50 wants a wall wider than twice it, not --wall 100");
  EXPECT_EQ(sceneOptionValues("--sheet"), 0);
  EXPECT_EQ(sceneOptionValues("--angle"), 1);
  EXPECT_EQ(sceneOptionValues("-o"), -1);
}

// The routine's own prompts get the scene's answers: the text at "Change Basepoint" (which
// decides the branch, whose drawing is the same either way), the picks and MOVE's pause.
TEST(SceneAnswers, TheRoutineGetsEachAnswerOfTheScene) {
  const std::string probe =
      "(defun c:probe ()\n"
      " (princ (getstring \"\\nChange Basepoint:<N> \")) (princ \"|\")\n"
      " (princ (car (cdr (entsel \"\\nSelect hinge point of door: \")))) (princ \"|\")\n"
      " (princ (car (cdr (entsel \"\\nPick opposite wall: \")))) (princ \"|\")\n"
      " (princ (setq d (getpoint \"\\nPick direction for opening: \"))) (princ \"|\")\n"
      " (command \"move\" (entlast) \"\" d pause)\n"
      " (princ (getvar \"lastpoint\")))\n";
  Scene scene;
  scene.farBase = true, scene.hingeWall = 2, scene.back = true, scene.shift = -400, scene.angle = 90;
  scene.osmode = 0;
  Lisp lisp;
  try {
    lisp = previewRoutine(probe, scene);
  } catch (const PreviewError& error) {
    FAIL() << error.line << ":" << error.column << ": " << error.message;
  }
  // At 90 degrees u runs up the y axis and v towards -x: the hinge at u = 1910 on line 2.
  EXPECT_EQ(lisp.printed, "Y|(-100.0 1910.0 0.0)|(0.0 1910.0 0.0)|(-100.0 1410.0 0.0)|(-100.0 1010.0 0.0)");
  scene.farBase = false;
  EXPECT_EQ(previewRoutine(probe, scene).printed.substr(0, 1), "|") << "Enter: an empty text";
}

// A drawing of one line from `from` to `to`, on a layer of its own.
Drawing oneLine(Point from, Point to, const std::string& layer) {
  Drawing d;
  d.layers.push_back({layer, 3});
  d.currentLayer = layer;
  addLine(d, from, to);
  return d;
}

TEST(SheetLayout, DrawingsStayWholeLevelInOrderAndApartWithCaptionsUnderThem) {
  std::vector<Drawing> drawings = {oneLine({-500, -800}, {2000, 100}, "A"), oneLine({3000, 0}, {3100, 2900}, "B"),
                                   oneLine({0, 0}, {10, 10}, "A")};
  std::vector<std::string> captions = {"first", "a caption much longer than its drawing is wide", "third"};
  Sheet sheet = composeSheet(drawings, captions, "title");
  ASSERT_EQ(sheet.placements.size(), 3u);
  double right = -INFINITY;
  for (size_t i = 0; i < 3; ++i) {
    const Placement& p = sheet.placements[i];
    SCOPED_TRACE(i);
    ASSERT_EQ(p.drawing.entities.size(), 1u);
    EXPECT_EQ(p.drawing.entities[0].points[0].x, drawings[i].entities[0].points[0].x) << "moved by the offset only";
    EXPECT_EQ(p.offset.y, 0) << "the wall lines stay level";
    EXPECT_EQ(p.caption, captions[i]);
    Point low, high;
    drawingBounds(p.drawing, low, high);
    EXPECT_GT(low.x + p.offset.x, right) << "overlaps the one on its left";
    EXPECT_GE(p.columnWidth, captionWidth(p.caption, sheet.captionHeight));
    right = std::max(high.x, low.x + p.columnWidth) + p.offset.x;
    EXPECT_LT(p.captionAt.y + sheet.captionHeight, -800) << "the caption is under every drawing";
    EXPECT_GE(low.x + p.offset.x, sheet.low.x);
    EXPECT_LE(high.x + p.offset.x, sheet.high.x);
    EXPECT_LE(high.y, sheet.high.y);
  }
  EXPECT_NEAR(right, sheet.high.x, 1e-9) << "the sheet ends at the last column, with no gap after it";
  // The long caption under the narrow drawing shrinks every caption, but to no less than 1.2% of
  // the tallest drawing (2900 mm).
  EXPECT_NEAR(sheet.captionHeight, 0.012 * 2900, 1e-9);
  EXPECT_LT(sheet.titleAt.y, sheet.placements[0].captionAt.y - sheet.captionHeight);
  EXPECT_GE(sheet.titleAt.y - sheet.captionHeight, sheet.low.y - sheet.captionHeight);
  std::vector<Layer> layers = sheetLayers(sheet);
  ASSERT_EQ(layers.size(), 4u);
  EXPECT_EQ(layers[0].name, "0");
  EXPECT_EQ(layers[1].name, "A");
  EXPECT_EQ(layers[2].name, "B");
  EXPECT_EQ(layers[3].name, captionLayer);
}

}  // namespace
