// The installer dialogue: the title block, the nine questions and the order of the files.
#pragma once
#include <string>

#include "services/errors.h"
#include "writers/answer_set.h"

// The whole dialogue from step 1 to the last clear; the normal end follows. A failure raises its error.
// The menu and routine files take their names together once both are written whole.
void runInstaller();

// The question whose answer the routine file reads as a number at error place `at`: its number
// (1 to 9) and its prompt up to the first colon; number 0 when it reads none there.
struct AskedQuestion {
  int number;
  std::string prompt;
};
AskedQuestion questionOfNumberAt(Place at);
