// The dialogue's answers found in the routines the real program writes: every row that carries
// one, whatever rows stand between them and whatever the line ends; none in other files; and the
// warnings of degenerate doors.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview/answer_rows.h"
#include "program_run.h"

namespace {

using namespace preview;

struct Found {
  int question, line, column;
  std::string text;
  bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* os) {
  *os << "question " << f.question << " at " << f.line << ":" << f.column << " `" << f.text << "`";
}

std::vector<Found> foundIn(const std::string& text) {
  std::vector<Found> found;
  for (const AnswerPlace& a : findAnswerRows(text).answers) found.push_back({a.question, a.line, a.column, a.text});
  return found;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Every answer of a routine written with answers that occur nowhere else in it is found at each
// row that holds it, and at no other: the rows the writer fills in and the table of their shapes
// agree.
TEST(AnswerPlaces, EveryRowThatCarriesAnAnswerIsFoundWhereItStands) {
  const std::vector<std::vector<std::string>> answerSets = {
      {"qx", "WALLQ", "LEAFQ", "ARCQ", "17", "13", "41", "52", "y"},
      {"qx", "", "", "", "", "", "41", "52", ""},
      {"qx", "WALLQ", "", "ARCQ", "", "13", "-41.5", "1E20", "n"},
  };
  for (const std::vector<std::string>& answers : answerSets) {
    std::string routine = batchRoutine(answers, "QX.LSP");
    ASSERT_FALSE(routine.empty());
    std::vector<Found> expected;
    std::vector<std::string> lines = linesOf(routine);
    for (size_t i = 0; i < lines.size(); ++i)
      for (int question = 1; question <= 8; ++question) {
        const std::string& answer = answers[question - 1];
        if (answer.empty()) continue;
        bool number = question >= 5;
        std::string shown = answer == "1E20" ? "1E+20" : answer;
        size_t at = lines[i].find(number ? " " + shown + " " : shown);
        if (at != std::string::npos)
          expected.push_back({question, static_cast<int>(i) + 1, static_cast<int>(at) + 1 + number, shown});
      }
    SCOPED_TRACE(answers[1] + " " + answers[4] + " " + answers[6]);
    EXPECT_EQ(foundIn(routine), expected);
    EXPECT_TRUE(findAnswerRows(routine).dialogue);
  }
}

std::string lfLineEnds(std::string text) {
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

TEST(AnswerPlaces, AddedRowsAndOtherLineEndsMoveOnlyTheLines) {
  std::string routine = batchRoutine({"qx", "WALLQ", "LEAFQ", "ARCQ", "11", "13", "41", "52", ""}, "QX.LSP");
  std::vector<Found> before = foundIn(routine);
  ASSERT_EQ(before.size(), 14u);
  EXPECT_EQ(foundIn(lfLineEnds(routine)), before);
  // Rows such as an error handler's after the definition, and one more before the drawing.
  std::string added = routine;
  added.insert(added.find("\r\n", added.find("(defun c:qx()")) + 2,
               "        (setq olderr *error*)\r\n        (defun *error* (msg) (princ msg))\r\n");
  size_t drawing = added.find(";   EXECUTE AUTOCAD COMMANDS TO DRAW DOOR");
  int drawingLine = 1 + static_cast<int>(std::count(added.begin(), added.begin() + static_cast<long>(drawing), '\n'));
  added.insert(drawing, "        (setq extra 1)\r\n");
  std::vector<Found> after = foundIn(added);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    Found moved = before[i];
    if (moved.line > 7) moved.line += 2;
    if (moved.line >= drawingLine) moved.line += 1;
    EXPECT_EQ(after[i], moved);
  }
}

// A layer or colour row names the question of the drawing row after it: with the leaf's rows
// left out, the first layer row is the arc's.
TEST(AnswerPlaces, LayerAndColourRowsTakeTheQuestionOfTheObjectsTheyDraw) {
  std::string routine = batchRoutine({"qx", "", "", "ARCQ", "", "13", "", "", ""}, "QX.LSP");
  std::vector<int> questions;
  for (const AnswerPlace& a : findAnswerRows(routine).answers) questions.push_back(a.question);
  EXPECT_EQ(questions, (std::vector<int>{1, 1, 8, 8, 8, 8, 7, 7, 4, 6, 1}));
}

TEST(AnswerPlaces, FilesThatDoNotOpenAndEndAsTheProgramsRoutinesHaveNone) {
  std::string routine = batchRoutine({"qx", "WALLQ", "", "", "", "", "", "0", ""}, "QX.LSP");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = routine;
    return text.replace(text.find(from), from.size(), to);
  };
  const std::vector<std::string> others = {
      "",
      "(defun c:qx () (command \"layer\" \"m\" \"WALLQ\" \"\"))\r\n",
      replaced("Parametric Door Generation", "Parametric Door"),
      replaced(";                           qx.LSP", ";                           qy.LSP"),
      replaced("(defun c:qx()", "(defun c:qy()"),
      replaced(") ; End of qx.LSP", ") ; End of qy.LSP"),
      routine.substr(routine.find("\r\n") + 2),
  };
  for (const std::string& text : others) {
    AnswerRows rows = findAnswerRows(text);
    EXPECT_FALSE(rows.dialogue);
    EXPECT_TRUE(rows.answers.empty());
    EXPECT_EQ(answerNote(rows, 48), "");
    EXPECT_TRUE(answerWarnings(rows, 0).empty());
  }
}

TEST(AnswerWarnings, ThicknessesOfZeroOrBelowAndAWidthOfZeroWarnAtTheirRows) {
  struct Case {
    std::string leaf, jamb;
    double width;
    std::vector<int> lines;  // of the warnings, in order
  };
  const std::vector<Case> cases = {
      {"40", "50", 810, {}},     {"1E-20", "0.5", 810, {}},  {"0", "50", 810, {60}},
      {"40", "-0.5", 810, {55}}, {"-5", "0", 810, {55, 60}}, {"40", "50", 0, {24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf + " " + c.jamb + " " + std::to_string(c.width));
    AnswerRows rows = findAnswerRows(batchRoutine({"qx", "", "", "", "", "", c.leaf, c.jamb, ""}, "QX.LSP"));
    std::vector<int> lines;
    for (const Warning& w : answerWarnings(rows, c.width)) {
      lines.push_back(w.line);
      // A thickness's warning stands at its row, which the note then names; the width is no answer.
      EXPECT_EQ(answerNote(rows, w.line).empty(), c.width == 0) << w.text;
    }
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
