// The door routine file: the 107-row AutoLISP template filled in from the answers.
#pragma once
#include <string>

#include "writers/answer_set.h"

// The maker's notice: screen line 2 of the dialogue, row 4 and the end of row 20 of the routine file.
inline constexpr const char* makersNotice = "Door routine generator for AutoCAD";

// The number item of a routine file for `value`: a blank, the number in AutoLISP's syntax and a
// blank. It is formatNumber's text with a 0 before a leading point and E for the exponent letter,
// and a negative number keeps the blank in front of its sign:
//   routineNumberItem(0.5) == " 0.5 ";  routineNumberItem(-5) == " -5 ";  routineNumberItem(1e20) == " 1E+20 "
std::string routineNumberItem(double value);

// Creates or replaces answers.routineFileName on channel 1 and writes the routine row by row.
void writeRoutineFile(const AnswerSet& answers);
