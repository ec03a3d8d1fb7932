// The door routine file: the 109-row AutoLISP template filled in from the answers.
#pragma once
#include <string>

#include "services/errors.h"
#include "writers/answer_set.h"

// The maker's notice: screen line 2 of the dialogue, row 4 and the end of row 20 of the routine file.
inline constexpr const char* makersNotice = "Door routine generator for AutoCAD";

// Creates or replaces answers.routineFileName on channel 1 and writes the routine row by row.
void writeRoutineFile(const AnswerSet& answers);
// The answer whose number item the routine file writes at error place `at`; nullptr when it
// writes none there.
std::string AnswerSet::*numberAnswerAt(Place at);
