// Program entry: start-up checks, then the dialogue.
#include "dialogue/dialogue.h"
#include "services/errors.h"

int main() {
  runStartupChecks();
  runInstaller();
}
