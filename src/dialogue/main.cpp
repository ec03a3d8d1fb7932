// Program entry: start-up checks, then the dialogue.
#include "dialogue/dialogue.h"
#include "platform/std_handles.h"
#include "services/errors.h"

int main() {
  openClosedStandardDescriptors();
  runStartupChecks();
  runInstaller();
}
