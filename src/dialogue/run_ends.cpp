// The start-up checks and the ends of the run. Reports go out byte by byte through direct console
// output; a failure while the channels close is caught here and reported in turn, in a loop.
#include "dialogue/run_ends.h"
#include "dialogue/run_ends_testing.h"

#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/dos_system.h"
#include "platform/message_text.h"
#include "platform/std_handles.h"
#include "services/console.h"
#include "services/output_files.h"

namespace {

constexpr const char* moduleName = "HINGECUT";
constexpr Place endSequencePlace{0x0004, 0x0000};

void writeConsoleText(const char* text) {
  for (; *text != '\0'; ++text) writeDirectConsole(static_cast<uint8_t>(*text));
}

void writeConsoleLineEnd() { writeConsoleText("\r\n"); }

// When standard output is not a terminal, a report line is repeated on standard error, so that
// a failed batch run shows. Names are code page 437 inside and UTF-8 there.
void copyToStandardError(const std::string& line, const std::string& fileName) {
  if (standardOutputIsTerminal()) return;
  std::string copy = "hingecut: " + line;
  if (!fileName.empty()) {
    copy += " (file \"";
    for (char byte : fileName) appendGlyphUtf8(copy, static_cast<uint8_t>(byte));
    copy += "\")";
  }
  copy += '\n';
  writeStandardError(copy.data(), copy.size());
}

void writeErrorReport(const RaisedError& raised) {
  std::string line = std::string(errorText(raised.code)) + " in " + "module " + moduleName + " at address " +
                     formatPlace(raised.place);
  writeConsoleLineEnd();
  writeConsoleText(line.c_str());
  writeConsoleLineEnd();
  copyToStandardError(line, raised.fileName);
}

void writeStartupReport(const char* text) {
  writeStandardOutput("\r\n", 2);
  writeStandardOutput(text, std::strlen(text));
  writeStandardOutput("\r\n", 2);
  copyToStandardError(text, "");
}

bool isSignalEnd(uint16_t code) { return code > error::signalEnd && code < error::signalEnd + 128; }

// Writes the report of a raised code and gives the exit status of its end. An end by a signal
// from outside writes none; its status is the signal's, given at the exit (exitStatusOfRun).
int reportRaised(const RaisedError& raised) {
  switch (raised.code) {
    case error::breakKey:
      discardTypedKeys();
      writeConsoleText("*Break*");
      return exitAfterBreak;
    case error::dosBelowTwo:
      return exitAfterReport;
    case error::requiresNewerDos:
      writeStartupReport("Requires DOS 2.10 or later");
      return exitAfterReport;
    case error::noMemoryAtStart:
      writeStartupReport("Out of memory");
      return exitAfterReport;
    default:
      if (isSignalEnd(raised.code)) return exitNormal;
      writeErrorReport(raised);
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

// The end sequence: the console restored, then the run's exit status: `status`, or 128 + n when
// a signal from outside ended the run (during it or its end).
int endSequence(int status) {
  consoleEnd();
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
  try {
    closeAllChannels(endSequencePlace);
  } catch (const RaisedError& failed) {
    return endAfter(failed);
  }
  int status = endSequence(exitNormal);
  if (status == exitNormal) tellFilesWritten();
  return status;
}

int endAfter(const RaisedError& raised) {
  noteRunEnding();
  bool bySignal = isSignalEnd(raised.code);
  int status = reportRaised(raised);
  bool promptWanted = wantsKeyPrompt(raised.code);
  // The channel whose close failed was freed before its error was raised, so each channel can
  // fail only once and the loop ends. The last report gives the status; an end by a signal
  // has no key prompt, whatever is reported after it.
  for (;;) {
    try {
      closeAllChannels(endSequencePlace);
      break;
    } catch (const RaisedError& failed) {
      status = reportRaised(failed);
      promptWanted = !bySignal && wantsKeyPrompt(failed.code);
    }
  }
  if (promptWanted) keyPrompt();
  return endSequence(status);
}
