// Program entry: the start-up checks and the dialogue, run inside the one handler that catches a
// raised error and runs the end of the run.
#include "dialogue/dialogue.h"
#include "dialogue/run_ends.h"
#include "platform/std_handles.h"

int main() {
  // Before anything opens a file: a closed standard handle must not be taken by a file.
  openClosedStandardDescriptors();
  try {
    runStartupChecks();
    runInstaller();
  } catch (const RaisedError& raised) {
    return endAfter(raised);
  }
  return endNormally();
}
