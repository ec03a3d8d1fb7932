// The four ends of the run: normal, error report, break, start-up report; and ends by signal.
// Reports go out byte by byte through direct console output, then every channel is closed.
#include "services/errors.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_system.h"
#include "services/console.h"
#include "services/output_files.h"

namespace {

constexpr const char* moduleName = "HINGECUT";
constexpr Place endSequencePlace{0x0004, 0x0000};

enum ExitStatus { exitNormal = 0, exitFailure = 1, exitBreak = 130 };

struct ErrorEntry {
  int number;
  const char* text;
};

const ErrorEntry errorTexts[] = {
    {illegalFunctionCall, "Illegal function call"},
    {overflow, "Overflow"},
    {outOfMemory, "Out of memory"},
    {typeMismatch, "Type mismatch"},
    {deviceTimeout, "Device timeout"},
    {deviceFault, "Device fault"},
    {outOfPaper, "Out of paper"},
    {badFileNameOrNumber, "Bad file name or number"},
    {fileNotFound, "File not found"},
    {badFileMode, "Bad file mode"},
    {fileAlreadyOpen, "File already open"},
    {deviceIoError, "Device I/O error"},
    {diskFull, "Disk full"},
    {inputPastEndOfFile, "Input past end of file"},
    {badFileName, "Bad file name"},
    {tooManyFiles, "Too many files"},
    {deviceUnavailable, "Device unavailable"},
    {permissionDenied, "Permission denied"},
    {diskNotReady, "Disk not ready"},
    {diskMediaError, "Disk-media error"},
    {pathFileAccessError, "Path/File access error"},
    {pathNotFound, "Path not found"},
};

void writeConsoleText(const char* text) {
  for (; *text != '\0'; ++text) writeDirectConsole(static_cast<uint8_t>(*text));
}

void writeConsoleLineEnd() { writeConsoleText("\r\n"); }

// The busy wait before the key prompt: 200 times 1000 countdown steps.
void pauseBeforeKey() {
  volatile int steps = 0;
  for (int outer = 200; outer > 0; outer = outer - 1)
    for (int inner = 1000; inner > 0; inner = inner - 1) steps = steps + 1;
}

// "Hit any key to return to system" and one key, only on an interactive console.
void keyPrompt() {
  if (console.inputRedirected || console.outputRedirected) return;
  writeConsoleLineEnd();
  writeConsoleText("Hit any key to return to system");
  presentScreen();
  pauseBeforeKey();
  flushKeyboard(console.keyboard);
  waitForKey();
  writeConsoleLineEnd();
}

[[noreturn]] void endSequence(int status) {
  consoleEnd();
  std::exit(status);
}

}  // namespace

const char* errorText(int errorNumber) {
  for (const ErrorEntry& entry : errorTexts)
    if (entry.number == errorNumber) return entry.text;
  return "Unprintable error";
}

std::string formatPlace(Place at) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(at.segment), static_cast<unsigned>(at.offset));
  return text;
}

void raiseError(int errorNumber, Place at) {
  writeConsoleLineEnd();
  writeConsoleText(errorText(errorNumber));
  writeConsoleText(" in ");
  writeConsoleText("module ");
  writeConsoleText(moduleName);
  writeConsoleText(" at address ");
  writeConsoleText(formatPlace(at).c_str());
  writeConsoleLineEnd();
  // A channel that fails while closing here raises a fresh report; it was freed first, so this ends.
  closeAllChannels(endSequencePlace);
  keyPrompt();
  endSequence(exitFailure);
}

void reportBreak() {
  flushKeyboard(console.keyboard);
  writeConsoleText("*Break*");
  closeAllChannels(endSequencePlace);
  keyPrompt();
  endSequence(exitBreak);
}

void endProgram() {
  closeAllChannels(endSequencePlace);
  endSequence(exitNormal);
}

void endOnSignal(int signalNumber) {
  closeAllChannels(endSequencePlace);
  consoleEnd();
  _exit(128 + signalNumber);
}

int checkDosVersion(int major, int minor) {
  if (major < 2) return 1;
  if (major == 2 && minor < 10) return 2;
  return 0;
}

void endWithStartupReport(const char* text) {
  writeStandardOutput("\r\n", 2);
  writeStandardOutput(text, std::strlen(text));
  writeStandardOutput("\r\n", 2);
  closeAllChannels(endSequencePlace);
  std::exit(exitFailure);
}

void runStartupChecks() {
  DosVersion version = dosVersion();
  int versionCheck = checkDosVersion(version.major, version.minor);
  if (versionCheck == 1) std::exit(exitFailure);
  // The arithmetic is the program's own model of the extended format whether or not NO87 is set;
  // a non-empty value is echoed once, as the coprocessor switch always did.
  if (const char* no87 = std::getenv("NO87")) {
    while (*no87 == ' ') ++no87;
    if (*no87 != '\0') {
      writeStandardOutput(no87, std::strlen(no87));
      writeStandardOutput("\r\n", 2);
    }
  }
  if (versionCheck == 2) endWithStartupReport("Requires DOS 2.10 or later");
  if (!memoryForDataArea()) endWithStartupReport("Out of memory");
  consoleStart();
}
