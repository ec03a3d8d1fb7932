// The evaluator's bounds on crafted routines in the process: the step and object bounds at their
// exact values, the step budget with the drawing's work in it, the selection-set bound and the
// memory budget (functions included).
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

const std::string points = "(setq p (getvar \"lastpoint\")) (setq q (polar p 0 100))\n";

// Each routine evaluates far fewer forms than the budget allows; the drawing's work (snapping
// against every line, selection sets searched and moved, answers read again while a command
// waits) is what runs it over.
TEST(PreviewBounds, DrawingWorkCountsAgainstTheStepBudget) {
  struct WorkCase {
    const char* what;
    std::string text;
  };
  // clang-format off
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
  // clang-format on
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

TEST(PreviewBounds, MemoryBudgetStopsARoutineThatHoldsTooMuch) {
  std::string parameters, arguments;
  for (int i = 0; i < 200; ++i) parameters += " a" + std::to_string(i);
  arguments = repeated(" (substr s 1)", 200);
  struct MemoryCase {
    const char* what;
    std::string text;
    int firstLine, lastLine;  // where the budget runs out: the form that needs the byte too many
  };
  // clang-format off
  const MemoryCase cases[] = {
      // 17000 copies of 4 KiB waiting as the arguments of one call, one to a line.
      {"arguments", longString + "(= 1\n" + repeated("(substr s 1)\n", 17000) + ")", 15000, 16500},
      // 200 copies bound at each of 90 levels of recursion.
      {"bindings",
       longString + "(defun f (n" + parameters + ") (if (= n 90) nil (f (+ n 1)" + arguments + ")))\n(f 0" + arguments + ")",
       2, 2},
  };
  // clang-format on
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

TEST(PreviewBounds, LongParameterNamesAreSharedNotCopied) {
  Outcome out = evaluateText(manyLongParameters() + "(c:door)");
  EXPECT_NE(out.value.find("the routine runs too long"), std::string::npos) << out.value.substr(0, 200);
  EXPECT_GT(out.lisp.functions.size(), 2000u);
  EXPECT_LT(bytesHeld(out.lisp), 8 << 20);
}

}  // namespace
