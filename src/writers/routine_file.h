// The door routine file: the 107-row AutoLISP template filled in from the answers.
#pragma once
#include "dialogue/answer_set.h"

// Creates or replaces answers.routineFileName on channel 1 and writes the routine row by row.
void writeRoutineFile(const AnswerSet& answers);
