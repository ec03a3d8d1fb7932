// The scene's previews read by other programs: ezdxf audits every placement, pick and wall
// option and the sheet, LibreCAD prints the sheet, rsvg-convert renders each of its placements.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview_reading.h"
#include "preview_scene.h"
#include "program_run.h"

namespace {

// sheet.dxf in `directory` printed by LibreCAD has drawing in each quarter of the page.
void expectEveryQuarterPrinted(const std::string& directory) {
  std::vector<long> dark = darkPixelsOfPrint(directory, "sheet", 4);
  ASSERT_EQ(dark.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_GT(dark[k], 300) << "quarter " << k + 1 << " of the printed sheet is blank";
}

TEST_F(PreviewScene, EzdxfAuditsEveryPlacementCleanAndReadsTheSameEntities) {
  REQUIRE_TOOL(python + " -c 'import ezdxf'");
  std::vector<Placing> all = everyPlacing({30, -135}, {-400, 600});
  std::vector<std::string> files;
  for (size_t i = 0; i < all.size(); ++i) {
    std::string base = "p";  // appended, not "p" + ...: GCC 12 -O3 warns falsely (-Wrestrict) there
    base += std::to_string(i);
    files.push_back(base + ".dxf");
    previewOf(all[i], base);
  }
  std::string output;
  std::vector<EzdxfListing> seen = readWithEzdxf(dir.path(), files, output);
  ASSERT_EQ(seen.size(), all.size()) << output;
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(describe(all[i]));
    EXPECT_EQ(seen[i].auditErrors, 0);
    EXPECT_EQ(seen[i].auditFixes, 0);
    expectSameEntities(seen[i].entities, expectedScene(all[i]));
  }
}

// The drawings of the newer scene options: ezdxf audits each clean and reads its every entity.
TEST_F(PreviewScene, EzdxfAuditsTheDrawingsOfEveryPickAndWallOptionClean) {
  REQUIRE_TOOL(python + " -c 'import ezdxf'");
  const std::vector<std::vector<std::string>> scenes = {
      {"--walls", "pline"},
      {"--plinewid", "50"},
      {"--pick-off", "20", "--pick-along", "-450", "--angle", "30"},
      {"--aperture", "10", "--pick-off", "20", "--pick-along", "300"},
      {"--walls", "pline", "--plinewid", "50", "--angle", "-135", "--shift", "250", "--basepoint", "far"},
  };
  std::vector<std::string> files;
  std::vector<Dxf> own;
  for (size_t i = 0; i < scenes.size(); ++i) {
    std::string base = "s";
    base += std::to_string(i);
    own.push_back(previewOf({}, base, scenes[i]));
    files.push_back(base + ".dxf");
  }
  std::string output;
  std::vector<EzdxfListing> seen = readWithEzdxf(dir.path(), files, output);
  ASSERT_EQ(seen.size(), scenes.size()) << output;
  for (size_t i = 0; i < scenes.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(seen[i].auditErrors, 0) << output;
    EXPECT_EQ(seen[i].auditFixes, 0) << output;
    std::vector<DxfEntity> flat = own[i].entities;
    for (DxfEntity& e : flat)
      if (e.type == "POLYLINE") e.radius = 0;  // the listing leaves the width out
    expectSameEntities(seen[i].entities, flat, "ezdxf");
  }
}

TEST_F(PreviewSheet, EzdxfAuditsTheSheetCleanAndPlacesEachBlockWhereItsInsertSays) {
  REQUIRE_TOOL(python + " -c 'import ezdxf'");
  Placing given{1, false, true, 30, 600, 810, 100};
  previewOf(given, "sheet", {"--sheet"});
  std::string output;
  std::vector<EzdxfListing> seen = readWithEzdxf(dir.path(), {"sheet.dxf"}, output);
  ASSERT_EQ(seen.size(), 1u) << output;
  EXPECT_EQ(seen[0].auditErrors, 0) << output;
  // ezdxf 0.18 loses the owner of a POLYLINE's SEQEND inside a block on reading (its own R12
  // files with a polyline in a block get the same fix): that fix, once per polyline, and no other.
  EXPECT_EQ(seen[0].fixes, std::vector<std::string>(8, "202 SEQEND")) << output;
  std::vector<Placing> four = sheetPlacings(given);
  size_t k = 0;
  for (size_t i = 0; i < seen[0].entities.size(); ++i) {
    if (seen[0].entities[i].type != "INSERT") continue;
    ASSERT_LT(k, 4u);
    SCOPED_TRACE("placement " + std::to_string(k + 1));
    expectPlacementBlock(seen[0].placed[i], four[k], seen[0].entities[i].points[0]);
    ++k;
  }
  EXPECT_EQ(k, 4u);
}

// Polyline walls, picks off the lines and a PLINEWID: ezdxf audits the sheet with no error,
// LibreCAD prints every placement and rsvg-convert renders it.
TEST_F(PreviewSheet, APolylineWallSheetIsReadPrintedAndRendered) {
  REQUIRE_TOOL(python + " -c 'import ezdxf' && command -v librecad && command -v pdftoppm && command -v rsvg-convert");
  Placing given{1, false, false, 90, 250, 810, 100};
  const std::vector<std::string> more{"--sheet",      "--walls", "pline",      "--pick-off", "20",
                                      "--pick-along", "300",     "--plinewid", "30"};
  Dxf dxf = previewOf(given, "sheet", more);
  ASSERT_EQ(dxf.blockNames.size(), 4u);
  for (const std::string& name : dxf.blockNames) {
    size_t polylines = 0;
    for (const DxfEntity& e : dxf.blocks[name]) polylines += e.type == "POLYLINE";
    EXPECT_EQ(polylines, 6u) << name << ": four wall parts and the door's two";
  }
  std::string output;
  std::vector<EzdxfListing> seen = readWithEzdxf(dir.path(), {"sheet.dxf"}, output);
  ASSERT_EQ(seen.size(), 1u) << output;
  EXPECT_EQ(seen[0].auditErrors, 0) << output;
  // The one fix ezdxf 0.18 makes to any R12 polyline in a block (see above), for each of the 24.
  EXPECT_EQ(seen[0].fixes, std::vector<std::string>(24, "202 SEQEND")) << output;
  ASSERT_NO_FATAL_FAILURE(expectEveryQuarterPrinted(dir.path()));
  Result render = runCapturing(dir.path(), "rsvg-convert", {"-w", "800", "-o", "sheet.png", "sheet.svg"});
  EXPECT_EQ(render.status, 0) << render.err;
  EXPECT_GT(readFile(dir.file("sheet.png")).size(), 1000u);
}

TEST_F(PreviewSheet, LibreCadPrintsTheSheet) {
  REQUIRE_TOOL("command -v librecad && command -v pdftoppm");
  previewOf({1, false, false, 90, 0, 810, 100}, "sheet", {"--sheet"});
  // Fitted to the page, the four placements (as wide as each other at 90 degrees) fill its four
  // quarters from left to right.
  expectEveryQuarterPrinted(dir.path());
}

TEST_F(PreviewSheet, RsvgRendersEachPlacementWithTheColoursOfTheAnswers) {
  REQUIRE_TOOL("command -v rsvg-convert && " + python + " -c 'import zlib'");
  previewOf({1, false, false, 90, 0, 810, 100}, "sheet", {"--sheet"});
  Result render = runCapturing(dir.path(), "rsvg-convert", {"-w", "800", "-o", "sheet.png", "sheet.svg"});
  ASSERT_EQ(render.status, 0) << render.err;
  std::string svg = readFile(dir.file("sheet.svg"));
  size_t end;
  std::istringstream box(between(svg, 0, "viewBox=\"", "\"", end));
  double pixels = 800, left = 0, top = 0, wide = 0;  // rendered 800 pixels wide
  ASSERT_TRUE(box >> left >> top >> wide);
  std::vector<SvgGroup> groups = placementGroups(svg);
  ASSERT_EQ(groups.size(), 4u);
  std::vector<std::string> arguments{script("png_pixels.py"), "sheet.png"};
  // Each placement's column starts where its caption does: from there to the next one's.
  std::vector<double> starts;
  for (const SvgGroup& g : groups) {
    std::string x = between(g.body, 0, "<text x=\"", "\"", end);
    ASSERT_NE(end, std::string::npos) << g.body;
    starts.push_back(g.x + std::stod(x) - left);
  }
  for (size_t k = 0; k < 4; ++k) {
    double from = starts[k], to = k + 1 < 4 ? starts[k + 1] : wide;
    arguments.push_back(std::to_string(static_cast<long>(from / wide * pixels)) + ":" +
                        std::to_string(static_cast<long>(to / wide * pixels)));
  }
  Result counts = runCapturing(dir.path(), python, arguments);
  ASSERT_EQ(counts.status, 0) << counts.err;
  std::istringstream in(counts.out);
  int columns = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    long index = 0, other = 0, red = 0, green = 0;
    if (!(words >> kind) || kind != "COLUMN") continue;
    words >> index >> other >> red >> green;
    SCOPED_TRACE(line);
    EXPECT_GT(red, 100) << "leaf and jambs in colour 1";
    EXPECT_GT(green, 100) << "arc in colour 3";
    ++columns;
  }
  EXPECT_EQ(columns, 4) << counts.out;
}

}  // namespace
