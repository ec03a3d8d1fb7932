// The installer dialogue: title block, nine questions, defaults, then the menu and routine files.
#include "dialogue/dialogue.h"

#include <iterator>

#include "services/console.h"
#include "services/line_entry.h"
#include "services/output_files.h"
#include "writers/menu_file.h"
#include "writers/routine_file.h"

namespace {

// Place of a call in dialogue step `step` (see errors.h).
constexpr Place stepPlace(int step) { return Place{0x0001, static_cast<uint16_t>(step << 4)}; }

constexpr int ruleLineStep = 4;  // steps 1 to 4: the clear, the title block and the rule line
// After the routine file's close in step 21: the menu and routine files take their names.
constexpr Place placingPlace{0x0001, static_cast<uint16_t>(21 << 4 | 1)};

// Steps 5 to 18: the nine questions, each with its step; the empty lines before the groups are
// steps 5, 7, 11, 14 and 17.
struct Question {
  int step;
  bool emptyLineBefore;
  const char* prompt;
  const char* defaultAnswer;  // nullptr: an empty answer stays empty
  std::string AnswerSet::*answer;
};

// clang-format off
const Question questions[] = {
    { 6, true,  "Enter a Name for the LISP File: <HINGECUT>: ",                 "HINGECUT", &AnswerSet::routineName},
    { 8, true,  "Enter LAYER Name for Walls:                <CURRENT>: ",       nullptr,    &AnswerSet::wallLayer},
    { 9, false, "Enter LAYER Name for Door Leaf and Jambs:  <CURRENT>: ",       nullptr,    &AnswerSet::leafLayer},
    {10, false, "Enter LAYER Name for Door Swing Arc:       <CURRENT>: ",       nullptr,    &AnswerSet::arcLayer},
    {12, true,  "Enter COLOUR Number for Door Leaf and Jambs: <BYLAYER>: ",     nullptr,    &AnswerSet::leafColour},
    {13, false, "Enter COLOUR Number for Door Swing Arc:      <BYLAYER>: ",     nullptr,    &AnswerSet::arcColour},
    {15, true,  "Enter Thickness of Door Leaf: <40mm>: ",                       "40",       &AnswerSet::leafThickness},
    {16, false, "Enter Thickness of Door Jamb: <50mm>: ",                       "50",       &AnswerSet::jambThickness},
    {18, true,  "Do you want a Screen Menu Created for Door Sizes: <Y/N>: ",    nullptr,    &AnswerSet::menuAnswer},
};
// clang-format on

// One question: the prompt, the typed line, and the default for an empty answer if there is one.
std::string ask(const Question& question) {
  std::string answer = readLine(question.prompt, stepPlace(question.step));
  if (answer.empty() && question.defaultAnswer != nullptr) answer = question.defaultAnswer;
  return answer;
}

void writeEmptyLine() { writeText("", true); }

// Steps 1 to 18: the title block and the nine questions, defaults applied.
AnswerSet askAnswers() {
  AnswerSet answers;
  clearScreen();
  writeText("HINGECUT.LSP - Installation Program.", true);
  writeText(makersNotice, true);
  writeText(repeatChar(79, "\xC4", stepPlace(ruleLineStep)), true);
  for (const Question& question : questions) {
    if (question.emptyLineBefore) writeEmptyLine();
    answers.*question.answer = ask(question);
  }
  return answers;
}

}  // namespace

void runInstaller() {
  AnswerSet answers = askAnswers();
  if (menuWanted(answers)) writeMenuFile();
  answers.routineFileName = answers.routineName + ".lsp";
  writeRoutineFile(answers);
  placeOutputFiles(placingPlace);
  clearScreen();
}

AskedQuestion questionOfNumberAt(Place at) {
  std::string AnswerSet::*field = numberAnswerAt(at);
  for (size_t i = 0; field != nullptr && i < std::size(questions); ++i) {
    if (questions[i].answer != field) continue;
    std::string prompt = questions[i].prompt;
    return AskedQuestion{static_cast<int>(i + 1), prompt.substr(0, prompt.find(':'))};
  }
  return AskedQuestion{0, ""};
}
