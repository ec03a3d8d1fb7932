// The error numbers with their report texts, the place of a failing call, and raising: a failing
// service throws a RaisedError, and only the top of the run catches it and ends the run.
#pragma once
#include <cstdint>
#include <string>

// Where in the program's own steps a service was called; reported as "SSSS:OOOO" after " at address ".
// Scheme (fixed, the same in every build): segment names the program unit, offset the call site in it.
//   0001:ssp0  dialogue step ss (hex), call p within the step   e.g. question 1 (step 6)  -> 0001:0060;
//              0001:0151 the files of the run taking their names, after the routine file's close
//   0002:rrrp  routine file, template row rrr (hex), piece p (from 0)  e.g. row 47, piece 1 -> 0002:02F1
//              row 0 is the open, row 108 (06C) the close; rows 109 and 110 (06D, 06E) are
//              written after rows 37 and 42, rows 111 to 120 (06F to 078) where the template
//              places them; 16 pieces at most in a row
//   0003:llp0  menu file, line ll (hex); line 0 the open, 15 the close
struct Place {
  uint16_t segment;
  uint16_t offset;
};

namespace error {

// The error numbers this program raises; errorText gives each its report text.
enum Number : uint16_t {
  none = 0,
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

// Codes above the ordinary numbers share the raising path: the break key, the start-up reports
// and the end by a signal from outside (signalEnd + the signal's number).
constexpr uint16_t breakKey = 0x0100;
constexpr uint16_t requiresNewerDos = 0x0101;
constexpr uint16_t noMemoryAtStart = 0x0102;
constexpr uint16_t dosBelowTwo = 0x0103;  // ends at once, with no message
constexpr uint16_t signalEnd = 0x0200;

}  // namespace error

// What raiseError throws. `code` is an error number or one of the codes above; `fileName` is the
// output name as the user gave it when a file operation failed, else empty; `answer` the answer
// text a number error was raised on, else empty.
struct RaisedError {
  uint16_t code;
  Place place;
  std::string fileName;
  std::string answer;
};

// Ends the run with the report of errorNumber at place `at`: throws RaisedError.
[[noreturn]] void raiseError(int errorNumber, Place at);
// The same, naming the output file the failing operation was working on.
[[noreturn]] void raiseFileError(int errorNumber, Place at, const std::string& fileName);
// The same for a number error, naming the answer text it was raised on.
[[noreturn]] void raiseNumberError(int errorNumber, Place at, const std::string& answer);
// The break key during a line entry.
[[noreturn]] void raiseBreak();
// A start-up check failed: code is error::requiresNewerDos or error::noMemoryAtStart.
[[noreturn]] void raiseStartupFailure(uint16_t code);
// A signal from outside ends the run.
[[noreturn]] void raiseSignalEnd(int signalNumber);

// The report text of an error number ("Unprintable error" for a number without text).
const char* errorText(int errorNumber);
// "0002:02F1" for Place{2, 0x2F1}.
std::string formatPlace(Place at);
