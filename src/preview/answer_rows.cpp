// Finds the dialogue's answers in a routine by the fixed text around each (the rows the dialogue
// writes keep their shape whatever rows stand between them), and words the notes and warnings
// that name them.
#include "preview/answer_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace preview {

namespace {

// The dialogue's questions as a message names them: each prompt's words, without the default.
const char* const questionWords[] = {
    "",
    "Enter a Name for the LISP File",
    "Enter LAYER Name for Walls",
    "Enter LAYER Name for Door Leaf and Jambs",
    "Enter LAYER Name for Door Swing Arc",
    "Enter COLOUR Number for Door Leaf and Jambs",
    "Enter COLOUR Number for Door Swing Arc",
    "Enter Thickness of Door Leaf",
    "Enter Thickness of Door Jamb",
};
constexpr int nameQuestion = 1, leafQuestion = 7, jambQuestion = 8;

enum class Slot { name, layer, colour, thickness };

// A row that carries an answer: the literal text before and after it. A layer or colour row's
// question is that of the drawing row after it.
struct RowShape {
  std::string_view before;
  std::string_view after;
  Slot slot;
  int question;
};

const RowShape rowShapes[] = {
    {";                           ", ".LSP", Slot::name, nameQuestion},  // the second line only
    {"        (defun c:", "()", Slot::name, nameQuestion},
    {") ; End of ", ".LSP", Slot::name, nameQuestion},
    {"        (command \"layer\" \"m\" \"", "\" \"\")", Slot::layer, 0},
    {"        (command \"color\" ", ")", Slot::colour, 0},
    {"        (setq p1a (polar p1 a1", "))", Slot::thickness, jambQuestion},
    {"        (setq p2a (polar p2 a1", "))", Slot::thickness, jambQuestion},
    {"        (setq p3a (polar p3 a4", "))", Slot::thickness, jambQuestion},
    {"        (setq p4a (polar p4 a4", "))", Slot::thickness, jambQuestion},
    {"        (setq p6 (polar p5 a1", "))", Slot::thickness, leafQuestion},
    {"        (setq p7 (polar p1a a1", "))", Slot::thickness, leafQuestion},
};
const RowShape& headNameRow = rowShapes[0];
const RowShape& definitionRow = rowShapes[1];
const RowShape& endRow = rowShapes[2];

// The rows that draw: the layer and colour rows before each set its objects' layer and colour,
// and the points it draws with come from these thickness questions.
struct DrawingRow {
  std::string_view text;
  int layerQuestion, colourQuestion;
  std::vector<int> drawnWith;
};

const DrawingRow drawingRows[] = {
    {"        (command \"pline\" p2 p2a p1a p5 p6 p7 p1a p1 \"\")", 3, 5, {leafQuestion, jambQuestion}},
    {"        (command \"pline\" p4 p4a p3a p3 \"\")", 3, 5, {jambQuestion}},
    {"        (command \"arc\" p3a \"e\" p5 \"d\" (polar p3a (+ pi a2) a))", 4, 6, {jambQuestion}},
    {"        (command \"line\" p1 p2 \"\")", 2, 0, {}},
};

constexpr std::string_view ruleRow = ";----------------------------------------------------------------------------";
constexpr std::string_view titleRow = ";                     Parametric Door Generation";
constexpr std::string_view widthRow = "        (setq a (getdist \"\\nSelect width of door: \"))";

// The door's own sizes stay below 1e6 mm: a thickness beyond this is what takes a point past the
// drawing's bound of 1e15 mm.
constexpr double farThickness = 1e14;

// The lines as the reader counts them: ended by CR LF, LF or a CR alone.
std::vector<std::string_view> fileLines(const std::string& text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.data() + start, i - start);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.emplace_back(text.data() + start, text.size() - start);
  return lines;
}

// The text between the shape's two literals, or false when the line has another shape.
bool answerIn(std::string_view line, const RowShape& shape, std::string& answer) {
  std::string_view before = shape.before, after = shape.after;
  if (line.size() < before.size() + after.size() || !line.starts_with(before) || !line.ends_with(after)) return false;
  answer = line.substr(before.size(), line.size() - before.size() - after.size());
  return true;
}

// A number item as the routine writes one: a blank, the number (digits, sign, point, E), a blank.
bool readNumberItem(const std::string& item, std::string& number, double& value) {
  if (item.size() < 3 || item.front() != ' ' || item.back() != ' ') return false;
  number = item.substr(1, item.size() - 2);
  if (number.find_first_not_of("0123456789+-.E") != std::string::npos) return false;
  char* end = nullptr;
  value = std::strtod(number.c_str(), &end);
  return end == number.c_str() + number.size();
}

// A name in the command's definition reads as one symbol only without these.
bool breaksSymbol(const std::string& name) { return name.find_first_of(" \t\f()'\";") != std::string::npos; }

// Whether a row whose parentheses balance, read as the reader reads it, leaves a string or a
// ";|" comment open at its end or its parentheses unbalanced: then the rows after it read
// otherwise too. A quote in a layer answer does this when the quotes after it do not pair up
// again within the row, a backslash when it takes the closing quote.
bool spillsOver(std::string_view row) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < row.size(); ++i) {
    char byte = row[i];
    if (inString) {
      if (byte == '\\') ++i;
      inString = byte != '"';
    } else if (byte == '"') {
      inString = true;
    } else if (byte == ';') {
      if (i + 1 < row.size() && row[i + 1] == '|') {
        size_t close = row.find("|;", i + 2);
        if (close == std::string_view::npos) return true;
        i = close + 1;
      } else {
        break;  // the rest of the line is a comment
      }
    } else if (byte == '(' || byte == ')') {
      depth += byte == '(' ? 1 : -1;
    }
  }
  return inString || depth != 0;
}

const DrawingRow* drawingRowOf(std::string_view line) {
  for (const DrawingRow& row : drawingRows)
    if (line == row.text) return &row;
  return nullptr;
}

// The answer on `line` (numbered from 1) in the given shape, when it holds one; `next` is the
// first drawing row after it.
bool placeAnswer(std::string_view row, int line, const RowShape& shape, const DrawingRow* next, AnswerPlace& place) {
  std::string answer;
  if (!answerIn(row, shape, answer)) return false;
  place = AnswerPlace{shape.question, line, static_cast<int>(shape.before.size()) + 1, answer};
  switch (shape.slot) {
    case Slot::name: place.breaksText = &shape == &definitionRow && breaksSymbol(answer); return true;
    case Slot::layer: place.breaksText = spillsOver(row); break;
    case Slot::colour:
    case Slot::thickness:
      place.number = true;
      if (!readNumberItem(answer, place.text, place.value)) return false;
      ++place.column;
      break;
  }
  if (shape.slot == Slot::layer || shape.slot == Slot::colour)
    place.question = !next ? 0 : shape.slot == Slot::layer ? next->layerQuestion : next->colourQuestion;
  return place.question != 0;
}

// The head and the end of the dialogue's routines: the rule, the name and the title rows, and
// one name in the comment, the definition and the end row.
bool dialogueFrame(const std::vector<std::string_view>& lines) {
  if (lines.size() < 7 || lines[0] != ruleRow || lines[2] != titleRow || lines[4] != ruleRow) return false;
  std::string head, name;
  if (!answerIn(lines[1], headNameRow, head)) return false;
  bool defined = false, ended = false;
  for (std::string_view line : lines) {
    defined = defined || (answerIn(line, definitionRow, name) && name == head);
    ended = ended || (answerIn(line, endRow, name) && name == head);
  }
  return defined && ended;
}

std::string questionNote(const AnswerPlace& answer, bool withPlace) {
  std::string note = "question " + std::to_string(answer.question) + " \"" + questionWords[answer.question] + "\": ";
  note += answer.number ? "answer read as " + answer.text : "answer `" + answer.text + "`";
  if (withPlace) note += " at " + std::to_string(answer.line) + ":" + std::to_string(answer.column);
  return note;
}

const AnswerPlace* firstAnswerOf(const AnswerRows& rows, int question) {
  for (const AnswerPlace& answer : rows.answers)
    if (answer.question == question) return &answer;
  return nullptr;
}

}  // namespace

AnswerRows findAnswerRows(const std::string& text) {
  AnswerRows rows;
  std::vector<std::string_view> lines = fileLines(text);
  if (!dialogueFrame(lines)) return rows;
  rows.dialogue = true;
  // From the end up, so that each row knows the first drawing row after it in one pass.
  int widthLine = 0, definitionLine = 0;
  const DrawingRow* next = nullptr;
  for (size_t i = lines.size() - 1; i >= 1; --i) {
    int line = static_cast<int>(i) + 1;
    if (const DrawingRow* drawing = drawingRowOf(lines[i])) {
      if (!drawing->drawnWith.empty()) rows.drawnRows.push_back({line, drawing->drawnWith});
      next = drawing;
      continue;
    }
    for (const RowShape& shape : rowShapes) {
      AnswerPlace place;
      if ((&shape != &headNameRow || i == 1) && placeAnswer(lines[i], line, shape, next, place)) {
        rows.answers.push_back(place);
        break;
      }
    }
    std::string name;
    if (lines[i] == widthRow) widthLine = line;
    if (answerIn(lines[i], definitionRow, name)) definitionLine = line;
  }
  std::reverse(rows.answers.begin(), rows.answers.end());
  std::reverse(rows.drawnRows.begin(), rows.drawnRows.end());
  rows.widthLine = widthLine ? widthLine : definitionLine;
  return rows;
}

std::string answerNote(const AnswerRows& rows, int line) {
  if (!rows.dialogue || line <= 0) return "";
  std::vector<std::string> notes;
  std::vector<int> named;
  auto add = [&](const AnswerPlace& answer, bool withPlace) {
    for (int q : named)
      if (q == answer.question) return;
    named.push_back(answer.question);
    notes.push_back(questionNote(answer, withPlace));
  };
  // An answer that changed how the rest reads comes first: it made the text the message is about.
  for (const AnswerPlace& answer : rows.answers)
    if (answer.breaksText && answer.line < line) {
      add(answer, true);
      break;
    }
  for (const AnswerPlace& answer : rows.answers)
    if (answer.line == line) add(answer, false);
  for (const DrawnRow& drawn : rows.drawnRows) {
    if (drawn.line != line) continue;
    for (int question : drawn.questions) {
      const AnswerPlace* thickness = firstAnswerOf(rows, question);
      if (thickness && !(std::fabs(thickness->value) <= farThickness)) add(*thickness, true);
    }
  }
  if (notes.empty()) return "";
  std::string text = " (";
  for (size_t i = 0; i < notes.size(); ++i) text += (i ? "; " : "") + notes[i];
  return text + ")";
}

std::vector<Warning> answerWarnings(const AnswerRows& rows, double doorWidth) {
  std::vector<Warning> warnings;
  if (!rows.dialogue) return warnings;
  if (const AnswerPlace* jamb = firstAnswerOf(rows, jambQuestion)) {
    if (jamb->value == 0) warnings.push_back({jamb->line, "a jamb thickness of 0 draws no jambs"});
    if (jamb->value < 0)
      warnings.push_back({jamb->line, "a jamb thickness below 0 draws the jambs outside the opening, in the wall"});
  }
  if (const AnswerPlace* leaf = firstAnswerOf(rows, leafQuestion)) {
    if (leaf->value == 0) warnings.push_back({leaf->line, "a leaf thickness of 0 draws the leaf as a line"});
    if (leaf->value < 0)
      warnings.push_back(
          {leaf->line, "a leaf thickness below 0 draws the leaf on the wrong side, towards the hinge-side jamb"});
  }
  if (doorWidth <= 0 && rows.widthLine > 0)
    warnings.push_back({rows.widthLine, "a door width of 0 draws a leaf and a swing arc of no length"});
  return warnings;
}

}  // namespace preview
