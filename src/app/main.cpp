// Program entry: the command line, then the start-up checks and the dialogue, run inside the one
// handler that catches a raised error and runs the end of the run.
#include "app/command_line.h"
#include "dialogue/dialogue.h"
#include "dialogue/run_ends.h"
#include "platform/std_handles.h"

int main(int argc, char** argv) {
  // Before anything opens a file: a closed standard handle must not be taken by a file.
  openClosedStandardDescriptors();
  if (int status = handleCommandLine(argc, argv); status >= 0) return status;
  try {
    runStartupChecks();
    runInstaller();
  } catch (const RaisedError& raised) {
    return endAfter(raised);
  }
  return endNormally();
}
