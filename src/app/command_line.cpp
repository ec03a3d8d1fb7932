// The program's command line: --help (or -h), --version, --preview and the refusal of anything
// else; "--" ends the options.
#include "app/command_line.h"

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
    "    --lock-wait S     wait at most S seconds, 1 to 3600, for another run's lock (default 10)\n"
    "  -h, --help      show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "A value follows its option as the next argument or after \"=\" (--width=910, -oBASE);\n"
    "\"--\" ends the options, so that a FILE may begin with \"-\".\n"
    "\n"
    "Exit status: 0 files written, 1 an error report, 2 a bad command line,\n"
    "130 the break key (Ctrl+C), 128+n ended by signal n.\n"
    "Full documentation: man hingecut (in the source tree: man -l hingecut.1)\n";

bool isArgument(const char* argument, const char* name) { return std::strcmp(argument, name) == 0; }

// `argument` is `name` given a value ("--help=x"): the value, else nullptr.
const char* valueGiven(const char* argument, const char* name) {
  size_t length = std::strlen(name);
  return std::strncmp(argument, name, length) == 0 && argument[length] == '=' ? argument + length + 1 : nullptr;
}

// The refusal of `argument` when it gives --help or --version a value; empty when it does not.
std::string flagValueRefusal(const char* argument) {
  for (const char* flag : {"--help", "--version"})
    if (const char* value = valueGiven(argument, flag))
      return std::string(flag) + " takes no value, not '" + printableText(value) + "'";
  return "";
}

int refuseArgument(const std::string& message) {
  std::fprintf(stderr, "hingecut: %s; try 'hingecut --help'\n", message.c_str());
  return 2;
}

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
  std::vector<std::string> rest(argv + 2, argv + argc);
  if (isArgument(argv[1], "--preview")) return preview::runPreview(rest);
  if (const char* file = valueGiven(argv[1], "--preview")) return preview::runPreview(rest, file);
  bool help = false, version = false, optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (!optionsEnded && isArgument(argument, "--")) {
      optionsEnded = true;
    } else if (!optionsEnded && (isArgument(argument, "--help") || isArgument(argument, "-h"))) {
      help = true;
    } else if (!optionsEnded && isArgument(argument, "--version")) {
      version = true;
    } else if (std::string refusal = optionsEnded ? "" : flagValueRefusal(argument); !refusal.empty()) {
      return refuseArgument(refusal);
    } else {
      return refuseArgument("unrecognized argument '" + printableText(argument) + "'");
    }
  }
  if (help) return printOrFail((std::string(usageStart) + preview::previewSynopsis + usageRest).c_str());
  if (version) return printOrFail("hingecut " HINGECUT_VERSION "\n");
  return -1;  // "hingecut --": no options, the dialogue
}
