// The preview command: the options (the scene's table, and -o), the runs of the routine (one, or
// four for a sheet), their warnings, and the two drawings handed to the file writer once every
// run has succeeded.
#include "preview/preview.h"
#include "preview/preview_testing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <set>
#include <tuple>

#include "platform/cp437.h"
#include "platform/message_text.h"
#include "platform/signals.h"
#include "preview/answer_rows.h"
#include "preview/dxf_writer.h"
#include "preview/lisp_eval.h"
#include "preview/lisp_reader.h"
#include "preview/step_outcome.h"
#include "preview/preview_files.h"
#include "preview/sheet.h"
#include "preview/svg_writer.h"

namespace preview {

const char previewSynopsis[] =
    "hingecut --preview FILE [--width MM] [--wall MM] [--angle DEG] [--hinge-wall 1|2]\n"
    "                [--direction ahead|back] [--basepoint hinge|far] [--shift MM] [--sheet] [-o BASE]\n"
    "                [--pick-off MM] [--pick-along MM] [--aperture MM] [--walls line|pline] [--plinewid MM]\n"
    "                [--cancel-at width|hinge|opposite|direction|basepoint|move] [--miss hinge|opposite]\n"
    "                [--enter-at width|direction] [--direction-off MM] [--osmode N] [--no-blipmode]\n"
    "                [--lock-wait SECONDS]";

namespace {

constexpr long maxRoutineBytes = 256 << 10;  // a routine is under 40 KiB even with the longest answers

struct Options {
  std::string file;
  std::string base;          // as -o gives it; empty: none
  int lockWaitSeconds = 10;  // --lock-wait: how long to wait for another run's lock on the directory
  SceneChoice choice;
};

constexpr int longestLockWait = 3600;
const std::string lockWaitOption = "--lock-wait";

// Reads the option and its value: fine, or the refusal of the command line.
StepOutcome readOptionValue(const std::string& name, const std::string& value, Options& options) {
  if (name == "-o") {
    if (value.empty()) return refusal(name + " needs a file name base");
    options.base = value;
    return fine();
  }
  if (name == lockWaitOption) {
    size_t digits = value.find_first_not_of("0123456789");
    int seconds = value.empty() || digits != std::string::npos || value.size() > 4 ? 0 : std::stoi(value);
    if (seconds < 1 || seconds > longestLockWait)
      return refusal(name + " wants whole seconds, 1 to " + std::to_string(longestLockWait) + ", not \"" + value +
                     "\"");
    options.lockWaitSeconds = seconds;
    return fine();
  }
  return readSceneOption(options.choice, name, value);
}

// One option as written: "--name=value" and "-oBASE" carry their value, any other its name only.
struct WrittenOption {
  std::string name;
  std::optional<std::string> value;
};

WrittenOption splitOption(const std::string& argument) {
  size_t equals = argument.find('=');
  if (argument.rfind("--", 0) == 0 && equals != std::string::npos)
    return {argument.substr(0, equals), argument.substr(equals + 1)};
  if (argument.size() > 2 && argument.rfind("-o", 0) == 0) return {"-o", argument.substr(2)};
  return {argument, std::nullopt};
}

bool isOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// Reads the options: fine, or the refusal of the command line.
StepOutcome readOptions(const std::vector<std::string>& arguments, Options& options) {
  bool haveFile = !options.file.empty();
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && isOption(argument)) {
      WrittenOption option = splitOption(argument);
      int values = option.name == "-o" || option.name == lockWaitOption ? 1 : sceneOptionValues(option.name);
      if (values < 0) return refusal("unknown option " + argument);
      if (values == 0 && option.value) return refusal(option.name + " takes no value, not \"" + *option.value + "\"");
      if (values == 0) {
        readSceneOption(options.choice, option.name, "");
        continue;
      }
      if (!option.value) {
        if (i + 1 >= arguments.size()) return refusal(argument + " needs a value");
        option.value = arguments[++i];
      }
      if (StepOutcome read = readOptionValue(option.name, *option.value, options); !read.ok()) return read;
    } else if (haveFile) {
      return refusal("one routine file only");
    } else {
      options.file = argument;
      haveFile = true;
    }
  }
  if (!haveFile) return refusal("no routine file given");
  return checkSceneChoice(options.choice);
}

// The routine's text for a message: code page 437 letters as UTF-8, control characters escaped.
std::string terminalText(const std::string& cp437) {
  std::string utf8;
  for (unsigned char byte : cp437) {
    if (byte >= 0x80)
      appendGlyphUtf8(utf8, byte);
    else
      utf8 += static_cast<char>(byte);
  }
  return printableText(utf8);
}

// The routine's name and the scene's sizes, then (for a single drawing) the options given.
std::string captionOf(const Lisp& lisp, bool withOptions) {
  std::string name = upperCaseAscii(lisp.commandName.substr(2));
  std::string caption = name + "  -  door width " + captionNumber(lisp.scene.width) + " mm, wall " +
                        captionNumber(lisp.scene.wall) + " mm";
  std::string options = withOptions ? sceneOptionsText(lisp.scene, false) : "";
  return options.empty() ? caption : caption + ", " + options;
}

}  // namespace

Lisp previewRoutine(const std::string& text, const Scene& scene, long heldByEarlierRuns) {
  std::vector<Value> forms = readForms(text);
  Lisp lisp = newLisp(scene);
  lisp.heldBytes += heldByEarlierRuns;
  loadForms(lisp, forms);
  runDefinedCommand(lisp);
  return lisp;
}

std::vector<Scene> sheetScenes(const Scene& given) {
  std::vector<Scene> scenes;
  for (int hingeWall : {1, 2})
    for (bool back : {false, true}) {
      Scene scene = given;
      scene.hingeWall = hingeWall;
      scene.back = back;
      scenes.push_back(scene);
    }
  return scenes;
}

Sheet sheetOfRuns(std::vector<Lisp> runs) {
  std::vector<Drawing> drawings;
  std::vector<std::string> captions;
  std::string title = runs.empty() ? "" : captionOf(runs[0], false);
  for (Lisp& run : runs) {
    captions.push_back(sceneOptionsText(run.scene, true));
    drawings.push_back(std::move(run.drawing));
  }
  return composeSheet(std::move(drawings), captions, title);
}

namespace {

constexpr size_t mostWarningsShown = 50;

// Each warning once, the first 50 of them; one line then says how many more there were.
void printWarnings(const std::string& file, const std::vector<Warning>& warnings, const AnswerRows& answers) {
  auto before = [](const Warning* a, const Warning* b) {
    return std::tie(a->line, a->text) < std::tie(b->line, b->text);
  };
  std::set<const Warning*, decltype(before)> seen(before);
  size_t leftOut = 0;
  for (const Warning& w : warnings) {
    if (!seen.insert(&w).second) continue;
    if (seen.size() > mostWarningsShown) {
      ++leftOut;
      continue;
    }
    std::fprintf(stderr, "hingecut: %s:%d: warning: %s\n", printableText(file).c_str(), w.line,
                 terminalText(w.text + answerNote(answers, w.line)).c_str());
  }
  if (leftOut > 0)
    std::fprintf(stderr, "hingecut: %s: %zu more warning%s not shown (only the first %zu are)\n",
                 printableText(file).c_str(), leftOut, leftOut == 1 ? "" : "s", mostWarningsShown);
}

// AutoCAD's command line ends a word at a blank, and a name with a path in it (the routine of
// an answer such as sub\door) is a command no one can type.
void warnOfUntypableCommand(const std::string& file, const std::string& commandName) {
  std::string name = commandName.substr(2);
  if (name.find_first_of(" \\/:") == std::string::npos) return;
  std::fprintf(stderr,
               "hingecut: %s: warning: the command %s cannot be typed at AutoCAD's Command: prompt (a blank, "
               "\\, / or : in its name)\n",
               printableText(file).c_str(), terminalText(upperCaseAscii(name)).c_str());
}

// The routine's error as the run reports it: FILE:LINE:COLUMN: MESSAGE, or FILE: MESSAGE for one
// without a place.
StepOutcome routineFailure(const std::string& file, const PreviewError& error, const AnswerRows& answers) {
  std::string message = terminalText(error.message + answerNote(answers, error.line));
  std::string place = error.line > 0 ? ":" + std::to_string(error.line) + ":" + std::to_string(error.column) : "";
  return failure(printableText(file) + place + ": " + message);
}

// Runs the routine in each scene: fine, or the error that stopped a run. The evaluator's errors
// are thrown low and caught here, the one place they end a run.
StepOutcome runRoutine(const std::string& file, const std::string& text, const std::vector<Scene>& scenes,
                       const AnswerRows& answers, std::vector<Lisp>& runs) {
  try {
    // The runs stay alive until the files are written, so they share one memory budget: each
    // starts with what those before it hold.
    for (const Scene& scene : scenes)
      runs.push_back(previewRoutine(text, scene, runs.empty() ? 0 : bytesHeld(runs.back())));
  } catch (const PreviewError& error) {
    return routineFailure(file, error, answers);
  }
  return fine();
}

// Whether the routine added any object to the scene's own; a cancelled run may have drawn nothing.
bool drawsSomething(const Lisp& lisp) {
  return lisp.drawing.entities.size() > static_cast<size_t>(sceneWallLines) || !lisp.cancelled.prompt.empty();
}

// The two files of the runs: one drawing, or the sheet of the four placements.
// The texts are moved into place, never copied: each is counted once in the memory budget.
std::vector<OutputFile> drawingFiles(std::vector<Lisp> runs, bool sheet, const std::string& base) {
  // The smaller SVG first: a limit on file size is then met by the DXF, after the SVG is complete.
  std::vector<OutputFile> files(2);
  files[0].path = base + ".svg";
  files[1].path = base + ".dxf";
  if (!sheet) {
    files[0].bytes = svgText(runs[0].drawing, captionOf(runs[0], true));
    files[1].bytes = dxfText(runs[0].drawing);
    return files;
  }
  Sheet composed = sheetOfRuns(std::move(runs));
  files[0].bytes = svgSheetText(composed);
  files[1].bytes = dxfSheetText(composed);
  return files;
}

// Every run's warnings, in the order of the runs (printWarnings shows a repeated one once),
// taken out of the runs.
std::vector<Warning> warningsOf(std::vector<Lisp>& runs) {
  std::vector<Warning> all;
  for (Lisp& run : runs) {
    std::move(run.drawing.warnings.begin(), run.drawing.warnings.end(), std::back_inserter(all));
    run.drawing.warnings.clear();
  }
  return all;
}

// The line naming the files and the lines on the settings, on standard output; a failed write
// there is an error too.
StepOutcome reportWritten(const std::string& svgPath, const std::string& dxfPath,
                          const std::vector<std::string>& settings) {
  std::printf("hingecut: wrote %s and %s\n", printableText(dxfPath).c_str(), printableText(svgPath).c_str());
  for (const std::string& line : settings) std::printf("hingecut: %s\n", terminalText(line).c_str());
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return fine();
  return failure(std::string("cannot write to standard output: ") + std::strerror(errno));
}

}  // namespace

std::string settingsReport(const Settings& before, const Settings& after, const std::string& cancelledAt, int line) {
  std::string changed, kept;
  auto compare = [&](const char* name, const std::string& was, const std::string& is) {
    if (was == is)
      kept += (kept.empty() ? "" : ", ") + std::string(name);
    else
      changed += (changed.empty() ? "" : ", ") + std::string(name) + " " + was + " -> " + is;
  };
  auto number = [](int n) { return std::to_string(n); };
  auto blipmode = [&](const Settings& s) { return s.hasBlipmode ? number(s.blipmode) : std::string("(none)"); };
  compare("CMDECHO", number(before.cmdecho), number(after.cmdecho));
  compare("HIGHLIGHT", number(before.highlight), number(after.highlight));
  compare("OSMODE", number(before.osmode), number(after.osmode));
  compare("BLIPMODE", blipmode(before), blipmode(after));
  compare("CECOLOR", before.cecolor, after.cecolor);
  compare("CLAYER", before.clayer, after.clayer);
  compare("screen menu", before.screenMenu, after.screenMenu);
  std::string text = cancelledAt.empty()
                         ? ""
                         : "cancelled by Esc at the " + cancelledAt + " prompt (line " + std::to_string(line) + "); ";
  if (changed.empty()) return text + "settings as found: " + kept;
  return text + "settings left changed: " + changed + (kept.empty() ? "" : "; as found: " + kept);
}

namespace {

// The lines on what each run left of the settings it found: one when every run gives the same,
// else one for each placement of the sheet.
std::vector<std::string> settingsReportLines(const std::vector<Lisp>& runs) {
  std::vector<std::string> reports;
  for (const Lisp& run : runs)
    reports.push_back(settingsReport(run.found, settingsOf(run.drawing), run.cancelled.prompt, run.cancelled.line));
  bool same = std::all_of(reports.begin(), reports.end(), [&](const std::string& r) { return r == reports[0]; });
  if (same) return {reports[0]};
  std::vector<std::string> lines;
  for (size_t i = 0; i < reports.size(); ++i)
    lines.push_back(sceneOptionsText(runs[i].scene, true) + ": " + reports[i]);
  return lines;
}

// The run after the options: read, evaluate, write.
StepOutcome previewFile(const Options& options) {
  RoutineFile routine;
  if (StepOutcome read = readRoutineFile(options.file, maxRoutineBytes, routine); !read.ok()) {
    int status = endingSignalStatus();
    return {status ? status : read.status, read.message};
  }
  const Scene& given = options.choice.scene;
  AnswerRows answers = findAnswerRows(routine.text);
  std::vector<Lisp> runs;
  std::vector<Scene> scenes = options.choice.sheet ? sheetScenes(given) : std::vector<Scene>{given};
  if (StepOutcome ran = runRoutine(options.file, routine.text, scenes, answers, runs); !ran.ok()) return ran;
  if (int status = endingSignalStatus()) return {status, ""};
  for (const Lisp& run : runs)
    if (!drawsSomething(run)) return failure(printableText(options.file) + ": the routine draws nothing");
  std::vector<Warning> warnings = answerWarnings(answers, given.width);
  for (const Warning& w : warningsOf(runs)) warnings.push_back(w);
  std::string commandName = runs[0].commandName;
  std::vector<std::string> settingsLines = settingsReportLines(runs);
  std::vector<OutputFile> files =
      drawingFiles(std::move(runs), options.choice.sheet, outputBase(options.base, options.file));
  if (StepOutcome written = writeOutputFiles(files, routine, options.lockWaitSeconds); !written.ok()) return written;
  printWarnings(options.file, warnings, answers);
  warnOfUntypableCommand(options.file, commandName);
  if (int status = endingSignalStatus()) return {status, ""};
  return reportWritten(files[0].path, files[1].path, settingsLines);
}

// The options, then the run.
StepOutcome optionsAndRun(const std::vector<std::string>& arguments, const std::optional<std::string>& file) {
  Options options;
  if (file && file->empty()) return refusal("--preview= needs a routine file");
  options.file = file.value_or("");
  if (StepOutcome read = readOptions(arguments, options); !read.ok()) return read;
  installRunSignals(false);
  try {
    return previewFile(options);
  } catch (const std::bad_alloc&) {
    removeOwnTemporaryFiles();
    return failure(printableText(options.file) + ": out of memory");
  }
}

// The one place the preview reports how it ended: the message, the usage after a refused
// command line, and the exit status.
int printOutcome(const StepOutcome& outcome) {
  if (!outcome.message.empty()) std::fprintf(stderr, "hingecut: %s\n", outcome.message.c_str());
  if (outcome.status == refusedCommandLine) std::fprintf(stderr, "usage: %s\n", previewSynopsis);
  return outcome.status;
}

}  // namespace

int runPreview(const std::vector<std::string>& arguments, const std::optional<std::string>& file) {
  return exitStatusOfRun(printOutcome(optionsAndRun(arguments, file)));
}

}  // namespace preview
