// The AnswerSet: the nine answers of the dialogue, which the two writers read.
// A plain record with no calls, so the writers can see it without depending on the dialogue.
#pragma once
#include <string>

// The nine answers as typed (code page 437), with the three defaults applied.
struct AnswerSet {
  std::string routineName;
  std::string wallLayer;
  std::string leafLayer;
  std::string arcLayer;
  std::string leafColour;
  std::string arcColour;
  std::string leafThickness;
  std::string jambThickness;
  std::string menuAnswer;
  std::string routineFileName;  // routineName + ".lsp", set after question 9
};

// True exactly when the menu answer is the whole text "y" or "Y".
inline bool menuWanted(const AnswerSet& answers) {
  return answers.menuAnswer == "y" || answers.menuAnswer == "Y";
}

// The maker's notice: screen line 2, row 4 and the end of row 20 of the routine file.
inline constexpr const char* makersNotice = "Door routine generator for AutoCAD";
