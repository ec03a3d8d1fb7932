// Program entry: the start-up checks and the dialogue, run inside the one handler that catches a
// raised error and runs the end of the run.
#include "dialogue/dialogue.h"
#include "dialogue/run_ends.h"

int main() {
  try {
    runStartupChecks();
    runInstaller();
  } catch (const RaisedError& raised) {
    return endAfter(raised);
  }
  return endNormally();
}
