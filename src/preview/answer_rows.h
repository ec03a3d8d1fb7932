// The dialogue's answers in a routine it wrote, found by the fixed text of the rows around them,
// so that a message at such a row names the question and the answer the user would change.
#pragma once
#include <string>
#include <vector>

#include "preview/drawing.h"

namespace preview {

// One answer where a row of the routine carries it.
struct AnswerPlace {
  int question = 0;          // 1 to 8, as the dialogue asks them
  int line = 0, column = 0;  // where the answer's text starts in the file
  std::string text;          // a name or layer as typed; a number as the routine holds it ("1E+20")
  bool number = false;
  bool breaksText = false;  // the rows after it read otherwise: a quote in a layer name, a blank in the name
  double value = 0;         // a number's value
};

// A command row that draws with the points the thickness answers give.
struct DrawnRow {
  int line = 0;
  std::vector<int> questions;
};

struct AnswerRows {
  bool dialogue = false;             // the file opens and ends as the dialogue's routines do
  std::vector<AnswerPlace> answers;  // in the order of the file
  std::vector<DrawnRow> drawnRows;
  int widthLine = 0;  // the row that asks for the door width, or the command's definition
};

// The answer rows of a routine text; `dialogue` false (and nothing found) for any other file.
AnswerRows findAnswerRows(const std::string& text);

// What a message at `line` adds, in code page 437 as the routine's text: the answers it names,
// each as `question 2 "Enter LAYER Name for Walls": answer `WALL"S` at 67:31` (a number as
// "answer read as 1E+20"; the place when it is not `line`), joined by "; " in parentheses after
// a blank. They are an earlier answer that changed how the rest of the file reads, the answer
// `line` carries, and a thickness beyond the drawing's reach that the command at `line` drew
// with; "" for none.
std::string answerNote(const AnswerRows& rows, int line);

// The warnings of degenerate doors: a thickness answer of 0 or below, a door width of 0.
std::vector<Warning> answerWarnings(const AnswerRows& rows, double doorWidth);

}  // namespace preview
