// The start-up checks and the ends of the run. Reports go out byte by byte through direct console
// output; their copy on standard error waits until the terminal is given back. An end other than
// the good one discards the files of the run, so that their names keep what they held.
#include "dialogue/run_ends.h"
#include "dialogue/run_ends_testing.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dialogue/dialogue.h"
#include "platform/cp437.h"
#include "platform/dos_system.h"
#include "platform/message_text.h"
#include "platform/signals.h"
#include "platform/std_handles.h"
#include "services/console.h"
#include "services/output_files.h"

namespace {

constexpr const char* moduleName = "HINGECUT";

void writeConsoleText(const char* text) {
  for (; *text != '\0'; ++text) writeDirectConsole(static_cast<uint8_t>(*text));
}

void writeConsoleLineEnd() { writeConsoleText("\r\n"); }

// What goes to standard error at the end, once the terminal has been given back, so that it never
// lands in the middle of the dialogue drawn there.
std::string heldErrorLines;

// A code page 437 text in UTF-8, within double quotes, escaped as every printed name is (its
// glyphs hold no control character, so only a backslash is escaped, as \\).
std::string quotedUtf8(const std::string& text) {
  std::string glyphs;
  for (char byte : text) appendGlyphUtf8(glyphs, static_cast<uint8_t>(byte));
  std::string quoted = "\"";  // appended, clear of a GCC 12 -O3 false -Wrestrict on "\"" + ...
  quoted += printableText(glyphs);
  return quoted + '"';
}

// When standard output is not a terminal, a report line is repeated on standard error, so that
// a failed batch run shows, naming the file of a file error, and the question and the answer of
// a number error. Texts are code page 437 inside and UTF-8 there. True when it is repeated.
bool copyToStandardError(const std::string& line, const RaisedError& raised) {
  if (standardOutputIsTerminal()) return false;
  std::string copy = "hingecut: " + line;
  if (!raised.fileName.empty()) {
    copy += " (file " + quotedUtf8(raised.fileName) + ")";
  } else if (!raised.answer.empty()) {
    AskedQuestion question = questionOfNumberAt(raised.place);
    copy += " (";
    if (question.number != 0) copy += "question " + std::to_string(question.number) + " \"" + question.prompt + "\", ";
    copy += "answer " + quotedUtf8(raised.answer) + ")";
  }
  heldErrorLines += copy + '\n';
  return true;
}

// After a copied report: the files the run had begun are gone, and the earlier ones are kept.
void copyDiscardedFiles(const std::vector<DiscardedFile>& discarded) {
  if (discarded.empty()) return;
  std::string kept;
  for (const DiscardedFile& file : discarded)
    if (file.earlierFileKept) kept += (kept.empty() ? "" : ", ") + quotedUtf8(file.givenName);
  heldErrorLines += "hingecut: no file was written";
  if (!kept.empty()) heldErrorLines += "; kept as they were: " + kept;
  heldErrorLines += '\n';
}

// Returns whether the report was repeated on standard error.
bool writeErrorReport(const RaisedError& raised) {
  std::string line = std::string(errorText(raised.code)) + " in " + "module " + moduleName + " at address " +
                     formatPlace(raised.place);
  writeConsoleLineEnd();
  writeConsoleText(line.c_str());
  writeConsoleLineEnd();
  return copyToStandardError(line, raised);
}

void writeStartupReport(const char* text) {
  writeStandardOutput("\r\n", 2);
  writeStandardOutput(text, std::strlen(text));
  writeStandardOutput("\r\n", 2);
  copyToStandardError(text, RaisedError{0, Place{0, 0}, {}, {}});
}

bool isSignalEnd(uint16_t code) { return code > error::signalEnd && code < error::signalEnd + 128; }

// Writes the report of a raised code and gives the exit status of its end. An end by a signal
// from outside writes none; its status is the signal's.
// `copied`: an error report was repeated on standard error.
int reportRaised(const RaisedError& raised, bool& copied) {
  copied = false;
  switch (raised.code) {
    case error::breakKey:
      discardTypedKeys();
      writeConsoleText("*Break*");
      return exitAfterBreak;
    case error::dosBelowTwo: return exitAfterReport;
    case error::requiresNewerDos: writeStartupReport("Requires DOS 2.10 or later"); return exitAfterReport;
    case error::noMemoryAtStart: writeStartupReport("Out of memory"); return exitAfterReport;
    default:
      if (isSignalEnd(raised.code)) return statusAfterSignal(raised.code - error::signalEnd);
      copied = writeErrorReport(raised);
      return exitAfterReport;
  }
}

// Only after an error report or the break, and only on an interactive console.
bool wantsKeyPrompt(uint16_t code) {
  bool reportOrBreak = code == error::breakKey || code < error::breakKey;
  return reportOrBreak && !inputRedirected() && !outputRedirected();
}

// The busy wait before the key prompt: 200 times 1000 countdown steps.
void pauseBeforeKey() {
  volatile int steps = 0;
  for (int outer = 200; outer > 0; outer = outer - 1)
    for (int inner = 1000; inner > 0; inner = inner - 1) steps = steps + 1;
}

// "Hit any key to return to system" and one key. A signal from outside ends the wait.
void keyPrompt() {
  writeConsoleLineEnd();
  writeConsoleText("Hit any key to return to system");
  presentScreen();
  pauseBeforeKey();
  discardTypedKeys();
  waitForKey();
  writeConsoleLineEnd();
}

// The end sequence: the console restored, what waited for standard error, the transcript held
// while the dialogue was drawn (after the lines on standard error, so that a tee of it does not
// come between them), then the run's exit status: `status`, or 128 + n when a signal from
// outside ended the run (during it or its end). A transcript that standard output did not take
// is said on standard error and makes a good end a failed one.
int endSequence(int status) {
  consoleEnd();
  writeStandardError(heldErrorLines.data(), heldErrorLines.size());
  heldErrorLines.clear();
  writeHeldOutput();
  if (int failed = standardOutputFailure()) {
    std::string said = "hingecut: cannot write to standard output: " + std::string(std::strerror(failed)) + '\n';
    writeStandardError(said.data(), said.size());
    if (status == exitNormal) status = exitAfterReport;
  }
  return exitStatusOfRun(status);
}

// At a terminal, after it is given back: the line naming the files the run wrote, with their
// directories, as the preview's "wrote ... and ..." does. Standard output and the files are left
// as they are; without a terminal on standard error nothing is said.
void tellFilesWritten() {
  const std::vector<std::string>& files = filesWritten();
  if (files.empty() || !standardErrorIsTerminal()) return;
  std::string line = "hingecut: wrote ";
  for (size_t i = 0; i < files.size(); ++i)
    line += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + printableText(files[i]);
  line += '\n';
  writeStandardError(line.data(), line.size());
}

}  // namespace

// The test seam of run_ends_testing.h, declared there for tests only.
int checkDosVersion(int major, int minor) {
  if (major < 2) return 1;
  if (major == 2 && minor < 10) return 2;
  return 0;
}

void runStartupChecks() {
  DosVersion version = dosVersion();
  int versionCheck = checkDosVersion(version.major, version.minor);
  if (versionCheck == 1) raiseStartupFailure(error::dosBelowTwo);
  // The arithmetic is the program's own model of the extended format whether or not NO87 is set;
  // a non-empty value is echoed once, as the coprocessor switch always did.
  if (const char* no87 = std::getenv("NO87")) {
    while (*no87 == ' ') ++no87;
    if (*no87 != '\0') {
      writeStandardOutput(no87, std::strlen(no87));
      writeStandardOutput("\r\n", 2);
    }
  }
  if (versionCheck == 2) raiseStartupFailure(error::requiresNewerDos);
  if (!memoryForDataArea()) raiseStartupFailure(error::noMemoryAtStart);
  consoleStart();
}

int endNormally() {
  noteRunEnding();
  // The dialogue placed its files; a channel still open or a file not placed is not the run's.
  discardOutputFiles();
  int status = endSequence(exitNormal);
  if (status == exitNormal) tellFilesWritten();
  return status;
}

int endAfter(const RaisedError& raised) {
  noteRunEnding();
  bool copied = false;
  int status = reportRaised(raised, copied);
  std::vector<DiscardedFile> discarded = discardOutputFiles();
  if (copied) copyDiscardedFiles(discarded);
  if (wantsKeyPrompt(raised.code)) keyPrompt();
  return endSequence(status);
}
