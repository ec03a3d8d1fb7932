// The AnswerSet: the nine answers of the dialogue, which the two writers read.
// A plain record; the dialogue fills it in and owns it for the run.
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
inline bool menuWanted(const AnswerSet& answers) { return answers.menuAnswer == "y" || answers.menuAnswer == "Y"; }
