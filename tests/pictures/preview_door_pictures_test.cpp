// The door previews read by other programs: ezdxf reads and audits the DXF of every door case,
// LibreCAD prints one to a page, rsvg-convert renders its SVG in the colours of the answers.
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview_doors.h"
#include "preview_reading.h"
#include "program_run.h"

namespace {

long countWord(const std::string& listing, const std::string& word) {
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, word.size() + 1, word + " ") == 0) return std::stol(line.substr(word.size() + 1));
  return -1;
}

// Every door case's DXF, each written in a folder of its own, read by one start of python3.
TEST(PreviewDoors, EzdxfReadsAuditsEachCleanAndSeesTheSameEntities) {
  REQUIRE_TOOL(python + " -c 'import ezdxf'");
  TempDir dir;
  std::vector<std::string> files;
  for (size_t i = 0; i < doorCases.size(); ++i) {
    const DoorCase& c = doorCases[i];
    std::string folder = dir.file("case" + std::to_string(i));
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string routine = writeRoutineFile(folder, c.answers);
    std::vector<std::string> arguments{routine, "-o", "door"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(runPreview(folder, arguments).status, 0) << c.title;
    files.push_back("case" + std::to_string(i) + "/door.dxf");
  }
  std::string output;
  std::vector<EzdxfListing> seen = readWithEzdxf(dir.path(), files, output);
  ASSERT_EQ(seen.size(), doorCases.size()) << output;
  for (size_t i = 0; i < doorCases.size(); ++i) {
    const DoorCase& c = doorCases[i];
    SCOPED_TRACE(c.title);
    EXPECT_EQ(seen[i].auditErrors, 0) << output;
    EXPECT_EQ(seen[i].auditFixes, 0) << output;
    EXPECT_EQ(seen[i].version, "AC1009");
    expectSameEntities(seen[i].entities, expectedDoor(c), "ezdxf", toleranceFor(c));
  }
}

TEST(PreviewPictures, LibreCadPrintsTheDxfToAPictureThatIsNotBlank) {
  REQUIRE_TOOL("command -v librecad && command -v pdftoppm");
  TempDir dir;
  std::string routine = writeRoutineFile(dir.path(), {"door", "walls", "doors", "arcs", "1", "3", "", "", ""});
  ASSERT_EQ(runPreview(dir.path(), {routine, "-o", "door"}).status, 0);
  std::vector<long> dark = darkPixelsOfPrint(dir.path(), "door", 1);
  ASSERT_EQ(dark.size(), 1u) << "no printed page";
  EXPECT_GT(dark[0], 500) << "the printed page is blank";
}

TEST(PreviewPictures, RsvgRendersTheSvgWithTheColoursOfTheAnswers) {
  REQUIRE_TOOL("command -v rsvg-convert && " + python + " -c 'import zlib'");
  TempDir dir;
  std::string routine = writeRoutineFile(dir.path(), {"door", "walls", "doors", "arcs", "1", "3", "", "", ""});
  ASSERT_EQ(runPreview(dir.path(), {routine}).status, 0);
  Result render = runCapturing(dir.path(), "rsvg-convert", {"-o", "door.png", "DOOR.svg"});
  ASSERT_EQ(render.status, 0) << render.err;
  Result pixels = runCapturing(dir.path(), python, {script("png_pixels.py"), "door.png"});
  ASSERT_EQ(pixels.status, 0) << pixels.err;
  EXPECT_GT(countWord(pixels.out, "OTHER"), 2000) << pixels.out;
  EXPECT_GT(countWord(pixels.out, "RED"), 200) << "leaf and jambs in colour 1\n" << pixels.out;
  EXPECT_GT(countWord(pixels.out, "GREEN"), 200) << "arc in colour 3\n" << pixels.out;
  std::string svg = readFile(dir.file("DOOR.svg"));
  for (const char* group : {"<g id=\"0\"", "<g id=\"DOORS\"", "<g id=\"ARCS\"", "<g id=\"WALLS\""})
    EXPECT_NE(svg.find(group), std::string::npos) << group;
  EXPECT_NE(svg.find("DOOR  -  door width 810 mm, wall 100 mm"), std::string::npos);
}

}  // namespace
