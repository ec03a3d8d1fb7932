// The preview command: the options (a table, one row each), the run of the routine, its
// warnings, and the two drawings handed to the file writer once the whole run has succeeded.
#include "preview/preview.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/cp437.h"
#include "preview/dxf_writer.h"
#include "preview/lisp_reader.h"
#include "preview/preview_files.h"
#include "preview/svg_writer.h"

namespace {

const char* usageLine = "usage: hingecut --preview FILE [--width MM] [--wall MM] [-o BASE]";
constexpr long maxRoutineBytes = 256 << 10;  // a routine is under 40 KiB even with the longest answers

struct Options {
  std::string file;
  std::string base;  // as -o gives it; empty: none
  Scene scene;
};

// The options that take a value: what the value is and, for a number, the scene field it sets.
enum class OptionKind { millimetres, outputBase };
struct OptionRow {
  const char* name;
  OptionKind kind;
  double Scene::*field;
};
const OptionRow optionRows[] = {
    {"--width", OptionKind::millimetres, &Scene::width},
    {"--wall", OptionKind::millimetres, &Scene::wall},
    {"-o", OptionKind::outputBase, nullptr},
};

int badOption(const std::string& message) {
  std::fprintf(stderr, "hingecut: %s\n%s\n", message.c_str(), usageLine);
  return 2;
}

// Digits with at most one point among them, then an optional exponent: no sign, blank or base prefix.
bool isDecimalText(const std::string& text) {
  size_t at = 0, digits = 0;
  auto skipDigits = [&] {
    size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - from;
  };
  digits += skipDigits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits += skipDigits();
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (skipDigits() == 0) return false;
  }
  return at == text.size();
}

bool readMillimetres(const std::string& text, double& value) {
  if (!isDecimalText(text)) return false;
  double read = 0;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), read);
  if (failure != std::errc() || end != text.data() + text.size() || !(read > 0 && read <= 100000)) return false;
  value = read;
  return true;
}

// 0 when the option and its value read, else the exit status after the message.
int readOptionValue(const OptionRow& row, const std::string& value, Options& options) {
  switch (row.kind) {
    case OptionKind::outputBase:
      if (value.empty()) return badOption(std::string(row.name) + " needs a file name base");
      options.base = value;
      return 0;
    case OptionKind::millimetres:
      if (readMillimetres(value, options.scene.*row.field)) return 0;
      return badOption(std::string(row.name) + " wants millimetres, more than 0 and up to 100000, not \"" + value + "\"");
  }
  return 0;
}

const OptionRow* findOption(const std::string& argument) {
  for (const OptionRow& row : optionRows)
    if (argument == row.name) return &row;
  return nullptr;
}

// 0 when the options read, else the exit status after the message.
int readOptions(const std::vector<std::string>& arguments, Options& options) {
  bool haveFile = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (const OptionRow* row = findOption(argument)) {
      if (i + 1 >= arguments.size()) return badOption(argument + " needs a value");
      if (int status = readOptionValue(*row, arguments[++i], options)) return status;
    } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
      return badOption("unknown option " + argument);
    } else if (haveFile) {
      return badOption("one routine file only");
    } else {
      options.file = argument;
      haveFile = true;
    }
  }
  if (!haveFile) return badOption("no routine file given");
  return 0;
}

// A message for the terminal: code page 437 letters as UTF-8, control characters as the
// backslash escapes of the routine language, so that a message stays on one line.
std::string terminalText(const std::string& cp437) {
  std::string out;
  for (unsigned char byte : cp437) {
    if (byte >= 0x80) {
      appendGlyphUtf8(out, byte);
    } else if (byte >= 0x20 && byte != 0x7F) {
      out += static_cast<char>(byte);
    } else {
      const char* named = byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : byte == '\t' ? "\\t" : byte == 0x1B ? "\\e" : nullptr;
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      out += named ? named : octal;
    }
  }
  return out;
}

std::string millimetres(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", x);
  return text;
}

std::string captionOf(const Lisp& lisp) {
  std::string name = upperCaseAscii(lisp.commandName.substr(2));
  return name + "  -  door width " + millimetres(lisp.scene.width) + " mm, wall " + millimetres(lisp.scene.wall) + " mm";
}

void printWarnings(const std::string& file, const std::vector<Warning>& warnings) {
  std::vector<const Warning*> shown;
  for (const Warning& w : warnings) {
    bool repeated = false;
    for (const Warning* s : shown) repeated = repeated || (s->line == w.line && s->text == w.text);
    if (repeated) continue;
    shown.push_back(&w);
    std::fprintf(stderr, "hingecut: %s:%d: warning: %s\n", file.c_str(), w.line, terminalText(w.text).c_str());
    if (shown.size() >= 50) break;
  }
}

// AutoCAD's command line ends a word at a blank, and a name with a path in it (the routine of
// an answer such as sub\door) is a command no one can type.
void warnOfUntypableCommand(const std::string& file, const std::string& commandName) {
  std::string name = commandName.substr(2);
  if (name.find_first_of(" \\/:") == std::string::npos) return;
  std::fprintf(stderr,
               "hingecut: %s: warning: the command %s cannot be typed at AutoCAD's Command: prompt (a blank, "
               "\\, / or : in its name)\n",
               file.c_str(), terminalText(upperCaseAscii(name)).c_str());
}

void reportRoutineError(const std::string& file, const PreviewError& error) {
  std::string message = terminalText(error.message);
  if (error.line > 0)
    std::fprintf(stderr, "hingecut: %s:%d:%d: %s\n", file.c_str(), error.line, error.column, message.c_str());
  else
    std::fprintf(stderr, "hingecut: %s: %s\n", file.c_str(), message.c_str());
}

// Whether the routine added any object to the scene's own.
bool drawsSomething(const Lisp& lisp) {
  return lisp.drawing.entities.size() > newLisp(lisp.scene).drawing.entities.size();
}

// The line naming the files on standard output; a failed write there is an error too.
int reportWritten(const std::string& svgPath, const std::string& dxfPath) {
  std::printf("hingecut: wrote %s and %s\n", dxfPath.c_str(), svgPath.c_str());
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "hingecut: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

// The run after the options: read, evaluate, write. 0, or the exit status after its message.
int previewFile(const Options& options) {
  RoutineFile routine;
  if (!readRoutineFile(options.file, maxRoutineBytes, routine)) return previewEndingSignal() ? 128 + previewEndingSignal() : 1;
  Lisp lisp;
  try {
    lisp = previewRoutine(routine.text, options.scene);
  } catch (const PreviewError& error) {
    reportRoutineError(options.file, error);
    return 1;
  }
  if (int signalNumber = previewEndingSignal()) return 128 + signalNumber;
  if (!drawsSomething(lisp)) {
    std::fprintf(stderr, "hingecut: %s: the routine draws nothing\n", options.file.c_str());
    return 1;
  }
  std::string base = outputBase(options.base, options.file);
  // The smaller SVG first: a limit on file size is then met by the DXF, after the SVG is complete.
  std::vector<OutputFile> files = {{base + ".svg", svgText(lisp.drawing, captionOf(lisp))},
                                   {base + ".dxf", dxfText(lisp.drawing)}};
  if (int status = writeOutputFiles(files, routine)) return status;
  printWarnings(options.file, lisp.drawing.warnings);
  warnOfUntypableCommand(options.file, lisp.commandName);
  if (int signalNumber = previewEndingSignal()) return 128 + signalNumber;
  return reportWritten(files[0].path, files[1].path);
}

}  // namespace

Lisp previewRoutine(const std::string& text, const Scene& scene) {
  std::vector<Value> forms = readForms(text);
  Lisp lisp = newLisp(scene);
  loadForms(lisp, forms);
  runDefinedCommand(lisp);
  return lisp;
}

int runPreview(const std::vector<std::string>& arguments) {
  Options options;
  if (int status = readOptions(arguments, options)) return status;
  watchPreviewSignals();
  try {
    return previewFile(options);
  } catch (const std::bad_alloc&) {
    removeOwnTemporaryFiles();
    std::fprintf(stderr, "hingecut: %s: out of memory\n", options.file.c_str());
    return 1;
  }
}
