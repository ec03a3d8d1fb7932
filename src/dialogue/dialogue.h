// The installer dialogue: the title block, the nine questions and the order of the files.
#pragma once
#include "writers/answer_set.h"

// The whole dialogue from step 1 to the last clear; the normal end follows. A failure raises its error.
void runInstaller();
