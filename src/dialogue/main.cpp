// Program entry: start-up checks, then the dialogue.
#include "dialogue/dialogue.h"
#include "services/errors.h"
#include "preview/preview.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--preview") return runPreview({argv + 2, argv + argc});
  runStartupChecks();
  runInstaller();
}
