// The evaluator's bounds on crafted routines: the step and object bounds at their exact values,
// the step budget with the drawing's work in it, the selection-set bound and the memory budget
// (functions included), in the process and on the real binary.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview/lisp_eval.h"
#include "preview/lisp_eval_testing.h"
#include "preview_evaluation.h"
#include "program_run.h"

namespace {

using namespace preview;

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const std::string points = "(setq p (getvar \"lastpoint\")) (setq q (polar p 0 100))\n";

// Each routine evaluates far fewer forms than the budget allows; the drawing's work (snapping
// against every line, selection sets searched and moved, answers read again while a command
// waits) is what runs it over.
TEST(PreviewBounds, DrawingWorkCountsAgainstTheStepBudget) {
  struct WorkCase {
    const char* what;
    std::string text;
  };
  const WorkCase cases[] = {
      {"osnap against 1000 lines",
       points + "(command \"line\" " + repeated("p q ", 500) + "\"\")\n" + repeated("(osnap p \"nea\")\n", 70)},
      {"ssadd to a growing set",
       points + "(setq s (ssadd))\n" + repeated("(command \"line\" p q \"\") (ssadd (entlast) s)\n", 700)},
      {"move of a set of 300",
       points + "(setq s (ssadd))\n" + repeated("(command \"line\" p q \"\") (ssadd (entlast) s)\n", 300) +
           repeated("(command \"move\" s \"\" p q)\n", 800)},
      {"answers waiting for LINE", points + "(command \"line\" p)\n" + repeated("(command p)\n", 700)},
      {"one move given a set of 300, 700 times",
       points + "(setq s (ssadd))\n" + repeated("(command \"line\" p q \"\") (ssadd (entlast) s)\n", 300) +
           "(command \"move\"" + repeated(" s", 700) + " \"\" p q)\n(princ)\n"},
  };
  for (const WorkCase& c : cases) {
    Outcome out = evaluateText(c.text);
    EXPECT_NE(out.value.find("the routine runs too long (more than 200000 steps)"), std::string::npos)
        << c.what << ": " << out.value;
    EXPECT_LT(out.lisp.steps, maxSteps / 4) << c.what;
    EXPECT_GT(out.lisp.drawing.work, maxSteps / 2) << c.what;
  }
}

// The budgets hold at their exact values: a routine that needs all of one runs to its end, and
// one step or one object more stops it.
TEST(PreviewBounds, TheStepAndObjectBoundsAllowExactlyTheirLimit) {
  auto evaluations = [](long n) { return "(progn" + repeated(" 1", static_cast<int>(n) - 1) + ")"; };
  Outcome allowed = evaluateText(evaluations(maxSteps));
  EXPECT_EQ(allowed.value, "1");
  EXPECT_EQ(allowed.lisp.steps, maxSteps);
  Outcome over = evaluateText(evaluations(maxSteps + 1));
  EXPECT_EQ(over.value.substr(0, 8), "error 1:");
  EXPECT_NE(over.value.find(" the routine runs too long (more than 200000 steps)"), std::string::npos);

  // The scene's two wall lines and two LINE commands of 9999 segments each make 20000 objects.
  std::string lines = points + repeated("(command \"line\"" + repeated(" p q", 5000) + " \"\")\n", 2);
  Outcome full = evaluateText(lines + "(entlast)");
  EXPECT_EQ(full.value, "<Entity 20000>");
  EXPECT_EQ(full.lisp.drawing.entities.size(), maxEntities);
  Outcome beyond = evaluateText(lines + "(command \"line\" p q \"\")");
  EXPECT_EQ(beyond.value, "error 4:19 the routine draws more than 20000 objects");
}

TEST(PreviewBounds, SelectionSetsAreBounded) {
  const char* makers[] = {"(ssadd)\n", "(ssadd e)\n"};
  for (const char* maker : makers) {
    std::string text = "(setq e (entlast))\n" + repeated(maker, static_cast<int>(maxEntities));
    Outcome allowed = evaluateText(text);
    EXPECT_EQ(allowed.value, "<Selection set 20000>") << maker;
    Outcome over = evaluateText(text + maker);
    EXPECT_EQ(over.value, "error 20002:1 too many selection sets") << maker;
    EXPECT_EQ(over.lisp.drawing.selectionSets.size(), maxEntities) << maker;
  }
}

const std::string longString = "(setq s \"" + std::string(4096, 'a') + "\")\n";

TEST(PreviewBounds, MemoryBudgetStopsARoutineThatHoldsTooMuch) {
  std::string parameters, arguments;
  for (int i = 0; i < 200; ++i) parameters += " a" + std::to_string(i);
  arguments = repeated(" (substr s 1)", 200);
  struct MemoryCase {
    const char* what;
    std::string text;
    int firstLine, lastLine;  // where the budget runs out: the form that needs the byte too many
  };
  const MemoryCase cases[] = {
      // 17000 copies of 4 KiB waiting as the arguments of one call, one to a line.
      {"arguments", longString + "(= 1\n" + repeated("(substr s 1)\n", 17000) + ")", 15000, 16500},
      // 200 copies bound at each of 90 levels of recursion.
      {"bindings",
       longString + "(defun f (n" + parameters + ") (if (= n 90) nil (f (+ n 1)" + arguments + ")))\n(f 0" + arguments + ")",
       2, 2},
  };
  for (const MemoryCase& c : cases) {
    Outcome out = evaluateText(c.text);
    size_t colon = out.value.find(':');
    ASSERT_EQ(out.value.substr(0, 6), "error ") << c.what << ": " << out.value;
    int line = std::stoi(out.value.substr(6, colon - 6));
    EXPECT_GE(line, c.firstLine) << c.what << ": " << out.value;
    EXPECT_LE(line, c.lastLine) << c.what << ": " << out.value;
    EXPECT_NE(out.value.find(" the routine needs more than 64 MiB"), std::string::npos) << c.what << ": " << out.value;
    // The error gave back what the calls held: the file's forms and a few values stay.
    EXPECT_LT(bytesHeld(out.lisp), 4 << 20) << c.what;
  }
  // Functions count too: 100000 defined first leave room for fewer copies, by at least the
  // functions' records.
  std::string copies = "(= 1\n" + repeated("(substr s 1)\n", 17000) + ")";
  std::string functions = "(defun g ()" + repeated(" (defun h ())", 1000) + ")\n" + repeated("(g)", 100) + "\n";
  auto copiesHeld = [](const Outcome& out, int firstLine) {
    EXPECT_NE(out.value.find(" the routine needs more than 64 MiB"), std::string::npos) << out.value.substr(0, 200);
    return std::stol(out.value.substr(6)) - firstLine;
  };
  Outcome alone = evaluateText(longString + copies), afterFunctions = evaluateText(longString + functions + copies);
  EXPECT_EQ(afterFunctions.lisp.functions.size(), 100001u);
  EXPECT_GT((copiesHeld(alone, 2) - copiesHeld(afterFunctions, 4)) * 4096,
            100000L * static_cast<long>(sizeof(UserFunction)));
  // What a call held is given back when it returns: three calls of 40 MiB each run to the end.
  Outcome again = evaluateText(longString + "(defun g () (= 1" + repeated(" (substr s 1)", 10000) + "))\n(g) (g) (g)");
  EXPECT_EQ(again.value, "nil");
  EXPECT_LT(bytesHeld(again.lisp), 4 << 20);
}

// A defun of 61 parameters of 4090 bytes, run about 3000 times: the names are shared with the
// file's forms, so the run stops at the step budget holding little.
std::string manyLongParameters() {
  std::string names;
  for (int i = 0; i < 61; ++i) names += " " + std::string(4087, 'p') + std::to_string(100 + i);
  return "(defun g () (defun h (" + names + ") nil))\n"
         "(defun r (n) (if (= n 12) (g) (progn (r (+ n 1)) (r (+ n 1)))))\n"
         "(defun c:door () (r 0))\n";
}

TEST(PreviewBounds, LongParameterNamesAreSharedNotCopied) {
  Outcome out = evaluateText(manyLongParameters() + "(c:door)");
  EXPECT_NE(out.value.find("the routine runs too long"), std::string::npos) << out.value.substr(0, 200);
  EXPECT_GT(out.lisp.functions.size(), 2000u);
  EXPECT_LT(bytesHeld(out.lisp), 8 << 20);
}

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
  return "(defun c:door ()\n (command \"layer\" \"m\" \"" + std::string(255, 'L') + "\" \"\")\n"
         " (setq p (polar (getvar \"lastpoint\") 1 123456789012.123456)) (setq q (polar p 2 1.5))\n" +
         repeated(pline, 5) + ")\n";
}

TEST(PreviewBounds, TheOutputTextsCountSoTheWholeProcessStaysUnder128MiB) {
  struct Case {
    bool sheet;
    int status;
    std::string errors;
  };
  const Case cases[] = {{false, 0, ""},
                        {true, 1, "hingecut: LAYER.LSP:5:1: the routine needs more than 64 MiB\n"}};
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
