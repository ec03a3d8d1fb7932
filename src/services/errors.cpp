// The report texts of the error numbers, the place form, and the raising of a RaisedError.
#include "services/errors.h"

#include <cstdio>

namespace {

struct ErrorEntry {
  int number;
  const char* text;
};

// clang-format off
const ErrorEntry errorTexts[] = {
    {error::illegalFunctionCall, "Illegal function call"},
    {error::overflow,            "Overflow"},
    {error::outOfMemory,         "Out of memory"},
    {error::typeMismatch,        "Type mismatch"},
    {error::deviceTimeout,       "Device timeout"},
    {error::deviceFault,         "Device fault"},
    {error::outOfPaper,          "Out of paper"},
    {error::badFileNameOrNumber, "Bad file name or number"},
    {error::fileNotFound,        "File not found"},
    {error::badFileMode,         "Bad file mode"},
    {error::fileAlreadyOpen,     "File already open"},
    {error::deviceIoError,       "Device I/O error"},
    {error::diskFull,            "Disk full"},
    {error::inputPastEndOfFile,  "Input past end of file"},
    {error::badFileName,         "Bad file name"},
    {error::tooManyFiles,        "Too many files"},
    {error::deviceUnavailable,   "Device unavailable"},
    {error::permissionDenied,    "Permission denied"},
    {error::diskNotReady,        "Disk not ready"},
    {error::diskMediaError,      "Disk-media error"},
    {error::pathFileAccessError, "Path/File access error"},
    {error::pathNotFound,        "Path not found"},
};
// clang-format on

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

void raiseError(int errorNumber, Place at) { throw RaisedError{static_cast<uint16_t>(errorNumber), at, {}, {}}; }

void raiseFileError(int errorNumber, Place at, const std::string& fileName) {
  throw RaisedError{static_cast<uint16_t>(errorNumber), at, fileName, {}};
}

void raiseNumberError(int errorNumber, Place at, const std::string& answer) {
  throw RaisedError{static_cast<uint16_t>(errorNumber), at, {}, answer};
}

void raiseBreak() { throw RaisedError{error::breakKey, Place{0, 0}, {}, {}}; }

void raiseStartupFailure(uint16_t code) { throw RaisedError{code, Place{0, 0}, {}, {}}; }

void raiseSignalEnd(int signalNumber) {
  throw RaisedError{static_cast<uint16_t>(error::signalEnd + signalNumber), Place{0, 0}, {}, {}};
}
