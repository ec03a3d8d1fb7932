// The preview command: options, the routine file, the run, and the two files written only when
// the whole run has succeeded.
#include "preview/preview.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "preview/dxf_writer.h"
#include "preview/lisp_reader.h"
#include "preview/svg_writer.h"

namespace {

const char* usageLine = "usage: hingecut --preview FILE [--width MM] [--wall MM] [-o BASE]";
constexpr long maxRoutineBytes = 256 << 10;  // a routine is under 40 KiB even with the longest answers

struct Options {
  std::string file;
  std::string base;
  Scene scene;
};

int badOption(const std::string& message) {
  std::fprintf(stderr, "hingecut: %s\n%s\n", message.c_str(), usageLine);
  return 2;
}

bool readMillimetres(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(value) && value > 0 && value <= 100000;
}

// 0 when the options read, else the exit status after the message.
int readOptions(const std::vector<std::string>& arguments, Options& options) {
  bool haveFile = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--width" || argument == "--wall" || argument == "-o") {
      if (i + 1 >= arguments.size()) return badOption(argument + " needs a value");
      const std::string& value = arguments[++i];
      if (argument == "-o") {
        if (value.empty()) return badOption("-o needs a file name base");
        options.base = value;
      } else if (!readMillimetres(value, argument == "--width" ? options.scene.width : options.scene.wall)) {
        return badOption(argument + " wants millimetres, more than 0 and up to 100000, not \"" + value + "\"");
      }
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
  if (options.base.empty()) {
    size_t slash = options.file.find_last_of('/');
    std::string name = slash == std::string::npos ? options.file : options.file.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    options.base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    if (options.base.empty()) options.base = "preview";
  }
  return 0;
}

bool readRoutineFile(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    std::fprintf(stderr, "hingecut: %s: cannot read: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
    if (static_cast<long>(text.size()) > maxRoutineBytes) {
      std::fclose(file);
      std::fprintf(stderr, "hingecut: %s: larger than a door routine can be (over 256 KiB)\n", path.c_str());
      return false;
    }
  }
  int failed = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (failed) {
    std::fprintf(stderr, "hingecut: %s: cannot read: %s\n", path.c_str(), std::strerror(failed));
    return false;
  }
  return true;
}

bool writeWhole(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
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
  std::string text;
  if (!readRoutineFile(options.file, text)) return 1;
  Lisp lisp;
  try {
    lisp = previewRoutine(text, options.scene);
  } catch (const PreviewError& error) {
    std::string message = terminalText(error.message);
    if (error.line > 0)
      std::fprintf(stderr, "hingecut: %s:%d:%d: %s\n", options.file.c_str(), error.line, error.column, message.c_str());
    else
      std::fprintf(stderr, "hingecut: %s: %s\n", options.file.c_str(), message.c_str());
    return 1;
  }
  std::string dxfPath = options.base + ".dxf", svgPath = options.base + ".svg";
  if (!writeWhole(dxfPath, dxfText(lisp.drawing)) || !writeWhole(svgPath, svgText(lisp.drawing, captionOf(lisp)))) {
    int failed = errno;
    std::remove(dxfPath.c_str());
    std::remove(svgPath.c_str());
    std::fprintf(stderr, "hingecut: cannot write %s and %s: %s\n", dxfPath.c_str(), svgPath.c_str(), std::strerror(failed));
    return 1;
  }
  printWarnings(options.file, lisp.drawing.warnings);
  std::printf("hingecut: wrote %s and %s\n", dxfPath.c_str(), svgPath.c_str());
  return 0;
}
