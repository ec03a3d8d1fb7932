// Test seam of the keyboard: the wait for the rest of a begun key sequence, which tests make
// longer so that a sequence split over two reads stays one key on a loaded machine.
#pragma once

// Sets the wait after a lone Esc (25 ms in the program) / gives it.
void setEscapeWaitForTesting(int milliseconds);
int escapeWaitForTesting();
