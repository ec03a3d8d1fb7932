// The program's command line: --help, --version, --preview and the refusal of anything else.
#include "dialogue/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/message_text.h"
#include "preview/preview.h"

namespace {

// The help text: the synopsis, with the preview's between these lines, and then the rest.
const char usageStart[] =
    "Usage: hingecut\n"
    "       hingecut < ANSWERS > TRANSCRIPT\n"
    "       ";
const char usageRest[] =
    "\n"
    "       hingecut --help | --version\n"
    "\n"
    "Asks nine questions on a text screen (routine name, three layers, two colours, two\n"
    "thicknesses, screen menu y/n) and writes an AutoLISP door routine for AutoCAD:\n"
    "  NAME.LSP      the routine, defining the command NAME (HINGECUT.LSP for an empty name)\n"
    "  DOORSIZE.MNU  a screen menu of door widths, in the current directory, for the answer y or Y\n"
    "\n"
    "Answers are typed at the terminal. When standard input is not a terminal, each line of it\n"
    "answers one question, in order; every line, the ninth too, needs its line end.\n"
    "\n"
    "  --preview FILE  write BASE.dxf and BASE.svg drawing the door that the routine file FILE draws\n"
    "    --width MM        width of the door drawn (default 810)\n"
    "    --wall MM         distance between the two wall lines (default 100)\n"
    "    --angle DEG       walls turned DEG degrees counter-clockwise, -360 to 360 (default 0)\n"
    "    --hinge-wall N    hinge on wall line 1 or 2 (default 1)\n"
    "    --direction D     opening ahead along the wall or back (default ahead)\n"
    "    --basepoint B     hinge (Enter) or far (Y) at \"Change Basepoint\" (default hinge)\n"
    "    --shift MM        MOVE's point: the base point moved MM along the wall, -900 to 900\n"
    "    --pick-off MM     each pick MM off its wall line, 0 to 100 (default 0)\n"
    "    --pick-along MM   the opposite pick MM along the wall from across the hinge, -900 to 900\n"
    "    --aperture MM     osnap finds geometry within MM of the point, 1 to 1000 (default 25)\n"
    "    --walls W         wall lines drawn as line or pline objects (default line)\n"
    "    --plinewid MM     the drawing's PLINEWID, the width PLINE draws, 0 to 1000 (default 0)\n"
    "    --cancel-at P     Esc at prompt P: width, hinge, opposite, direction, basepoint or move\n"
    "    --miss P          the first pick at P (hinge or opposite) hits nothing\n"
    "    --enter-at P      Enter first at P (width or direction), then the scene's answer\n"
    "    --direction-off MM  the direction pick alone MM off the hinge wall line, 0 to 100\n"
    "    --osmode N        OSMODE when the routine starts, 0 to 32767 (default 4133)\n"
    "    --no-blipmode     a release without BLIPMODE: getvar gives nil, setvar fails\n"
    "    --sheet           the four placements of hinge wall and direction side by side\n"
    "    -o BASE           name of the drawings (default: FILE's name without its extension)\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 files written, 1 an error report, 2 a bad command line,\n"
    "130 the break key (Ctrl+C), 128+n ended by signal n.\n"
    "Full documentation: man hingecut\n";

bool isArgument(const char* argument, const char* name) { return std::strcmp(argument, name) == 0; }

// Writes `text` to standard output; false when it cannot be written in full.
bool printToStandardOutput(const char* text) {
  bool written = std::fputs(text, stdout) >= 0;
  return std::fflush(stdout) == 0 && written;
}

int printOrFail(const char* text) {
  if (printToStandardOutput(text)) return 0;
  std::fputs("hingecut: cannot write to standard output\n", stderr);
  return 1;
}

}  // namespace

int handleCommandLine(int argc, char** argv) {
  if (argc <= 1) return -1;
  if (isArgument(argv[1], "--preview")) return preview::runPreview(std::vector<std::string>(argv + 2, argv + argc));
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    if (isArgument(argv[i], "--help")) {
      help = true;
    } else if (!isArgument(argv[i], "--version")) {
      std::fprintf(stderr, "hingecut: unrecognized argument '%s'; try 'hingecut --help'\n",
                   printableText(argv[i]).c_str());
      return 2;
    }
  }
  if (help) return printOrFail((std::string(usageStart) + preview::previewSynopsis + usageRest).c_str());
  return printOrFail("hingecut " HINGECUT_VERSION "\n");
}
