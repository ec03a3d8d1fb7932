// The installer dialogue: the title block, the nine questions and the order of the files.
#pragma once
#include "dialogue/answer_set.h"

// Steps 1 to 18: the title block and the nine questions, defaults applied.
AnswerSet askAnswers();
// The whole run from step 1 to the normal end. Never returns.
[[noreturn]] void runInstaller();
