// The installer dialogue: title block, nine questions, defaults, then the menu and routine files.
#include "dialogue/dialogue.h"

#include "services/console.h"
#include "services/errors.h"
#include "services/line_entry.h"
#include "writers/menu_file.h"
#include "writers/routine_file.h"

namespace {

// Place of a call in dialogue step `step` (see errors.h).
constexpr Place stepPlace(int step) { return Place{0x0001, static_cast<uint16_t>(step << 4)}; }

// One question: the prompt, the typed line, and the default for an empty answer if there is one.
std::string ask(int step, const char* prompt, const char* defaultAnswer = nullptr) {
  std::string answer = readLine(prompt, stepPlace(step));
  if (answer.empty() && defaultAnswer != nullptr) answer = defaultAnswer;
  return answer;
}

void writeEmptyLine() { writeText("", true); }

}  // namespace

AnswerSet askAnswers() {
  AnswerSet answers;
  clearScreen();
  writeText("HINGECUT.LSP - Installation Program.", true);
  writeText(makersNotice, true);
  writeText(repeatChar(79, "\xC4", stepPlace(4)), true);
  writeEmptyLine();
  answers.routineName = ask(6, "Enter a Name for the LISP File: <HINGECUT>: ", "HINGECUT");
  writeEmptyLine();
  answers.wallLayer = ask(8, "Enter LAYER Name for Walls:                <CURRENT>: ");
  answers.leafLayer = ask(9, "Enter LAYER Name for Door Leaf and Jambs:  <CURRENT>: ");
  answers.arcLayer = ask(10, "Enter LAYER Name for Door Swing Arc:       <CURRENT>: ");
  writeEmptyLine();
  answers.leafColour = ask(12, "Enter COLOUR Number for Door Leaf and Jambs: <BYLAYER>: ");
  answers.arcColour = ask(13, "Enter COLOUR Number for Door Swing Arc:      <BYLAYER>: ");
  writeEmptyLine();
  answers.leafThickness = ask(15, "Enter Thickness of Door Leaf: <40mm>: ", "40");
  answers.jambThickness = ask(16, "Enter Thickness of Door Jamb: <50mm>: ", "50");
  writeEmptyLine();
  answers.menuAnswer = ask(18, "Do you want a Screen Menu Created for Door Sizes: <Y/N>: ");
  return answers;
}

void runInstaller() {
  AnswerSet answers = askAnswers();
  if (menuWanted(answers)) writeMenuFile();
  answers.routineFileName = answers.routineName + ".lsp";
  writeRoutineFile(answers);
  clearScreen();
  endProgram();
}
