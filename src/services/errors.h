// Error reports and the ends of the run: every way out of the program goes through here.
// A failing service calls raiseError, which reports, closes every channel, restores the console and exits.
#pragma once
#include <cstdint>
#include <string>

// Where in the program's own steps a service was called; reported as "SSSS:OOOO" after " at address ".
// Scheme (fixed, the same in every build): segment names the program unit, offset the call site in it.
//   0001:ssp0  dialogue step ss (hex), call p within the step   e.g. question 1 (step 6)  -> 0001:0060
//   0002:rrrp  routine file, template row rrr (hex), piece p (from 0)  e.g. row 47, piece 1 -> 0002:02F1
//              row 0 is the open, row 108 (06C) the close
//   0003:llp0  menu file, line ll (hex); line 0 the open, 15 the close
//   0004:0000  the end sequence itself (a channel that fails while the run is ending)
struct Place {
  uint16_t segment;
  uint16_t offset;
};

// The error numbers this program raises; errorText gives each its report text.
enum ErrorNumber : int {
  illegalFunctionCall = 5,
  overflow = 6,
  outOfMemory = 7,
  typeMismatch = 13,
  deviceTimeout = 24,
  deviceFault = 25,
  outOfPaper = 27,
  badFileNameOrNumber = 52,
  fileNotFound = 53,
  badFileMode = 54,
  fileAlreadyOpen = 55,
  deviceIoError = 57,
  diskFull = 61,
  inputPastEndOfFile = 62,
  badFileName = 64,
  tooManyFiles = 67,
  deviceUnavailable = 68,
  permissionDenied = 70,
  diskNotReady = 71,
  diskMediaError = 72,
  pathFileAccessError = 75,
  pathNotFound = 76,
};

// Ends the run with the report of errorNumber at place `at`. Never returns; exit status 1.
[[noreturn]] void raiseError(int errorNumber, Place at);
// Ends the run after the break key: "*Break*", key prompt, exit status 130.
[[noreturn]] void reportBreak();
// The normal end: channels closed, console restored, exit status 0.
[[noreturn]] void endProgram();
// Ends the run when a terminating signal arrives from outside: channels closed, console restored,
// exit status 128 + signalNumber.
[[noreturn]] void endOnSignal(int signalNumber);

// The report text of an error number ("Unprintable error" for a number without text).
const char* errorText(int errorNumber);
// "0002:02F1" for Place{2, 0x2F1}.
std::string formatPlace(Place at);

// Start-up checks before the dialogue: DOS version, NO87, handlers, memory, consoleStart.
// A failed check ends the run with its start-up report (exit status 1).
void runStartupChecks();
// The version rule alone, for a given DOS version (major, minor): 0 = go on, 1 = end silently,
// 2 = "Requires DOS 2.10 or later".
int checkDosVersion(int major, int minor);
// Start-up report: CR LF, text, CR LF on standard output; channels closed; exit status 1.
[[noreturn]] void endWithStartupReport(const char* text);
