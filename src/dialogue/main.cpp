// Program entry: start-up checks, then the dialogue.
#include "dialogue/command_line.h"
#include "dialogue/dialogue.h"
#include "services/errors.h"

int main(int argc, char** argv) {
  if (int status = handleCommandLine(argc, argv); status >= 0) return status;
  runStartupChecks();
  runInstaller();
}
