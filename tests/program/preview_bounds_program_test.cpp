// The evaluator bounds on the real binary: a crafted routine stopped within an address-space
// limit, and the output texts counted so the whole process stays under 128 MiB.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview/lisp_eval.h"
#include "preview/lisp_eval_testing.h"
#include "preview_evaluation.h"
#include "program_run.h"
#include "crafted_routines.h"

using namespace preview;

namespace {

TEST(PreviewBounds, TheBinaryStopsACraftedRoutineWithinItsAddressSpaceLimit) {
  TempDir dir;
  std::string path = dir.path() + "/CRAFTED.LSP";
  const std::string routines[] = {manyLongParameters(),
                                  longString + "(defun c:door () (= 1" + repeated(" (substr s 1)", 18000) + "))\n"};
  for (const std::string& routine : routines) {
    writeFile(path, routine);
    ASSERT_LT(routine.size(), 256u << 10);
    RunOptions limited;
    limited.arguments = {"--preview", "CRAFTED.LSP"};
    if (!addressSanitizer) limited.addressSpaceLimit = 300000L * 1024;  // as `ulimit -v 300000`
    ProgramRun run = runProgram(dir.path(), "", limited);
    ASSERT_FALSE(run.killedBySignal) << "signal " << run.exitStatus - 128;
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_FALSE(fileExists(dir.path() + "/CRAFTED.dxf"));
  }
}

// 95000 vertices of far coordinates on a layer of 255 characters, which the DXF repeats on every
// vertex: 33 MB of DXF for one drawing, four times that for a sheet. The texts of the two files
// count in the budget, so the whole process stays under 128 MiB; the sheet is refused.
std::string pointsOnALongLayer() {
  std::string pline = "(command \"pline\"" + repeated(" p q", 9500) + " \"\")\n";
  return "(defun c:door ()\n (command \"layer\" \"m\" \"" + std::string(255, 'L') +
         "\" \"\")\n"
         " (setq p (polar (getvar \"lastpoint\") 1 123456789012.123456)) (setq q (polar p 2 1.5))\n" +
         repeated(pline, 5) + ")\n";
}

TEST(PreviewBounds, TheOutputTextsCountSoTheWholeProcessStaysUnder128MiB) {
  struct Case {
    bool sheet;
    int status;
    std::string errors;
  };
  const Case cases[] = {{false, 0, ""}, {true, 1, "hingecut: LAYER.LSP:5:1: the routine needs more than 64 MiB\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet ? "--sheet" : "one drawing");
    TempDir dir;
    std::string routine = pointsOnALongLayer();
    ASSERT_LT(routine.size(), 256u << 10);
    writeFile(dir.file("LAYER.LSP"), routine);
    RunOptions options;
    options.arguments = {"--preview", "LAYER.LSP"};
    if (c.sheet) options.arguments.push_back("--sheet");
    ProgramRun run = runProgram(dir.path(), "", options);
    EXPECT_EQ(run.exitStatus, c.status) << run.errors;
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(fileExists(dir.file("LAYER.dxf")), c.status == 0);
    // The sanitizer's shadow memory is not the program's.
    if (!addressSanitizer) {
      EXPECT_LT(run.peakResidentKiB, 128L << 10);
    }
  }
}

}  // namespace
