// How a step of the preview ended (the options, reading the routine, running it, writing the
// files): one record for each, printed once, at the top of the run.
#pragma once
#include <string>
#include <utility>

namespace preview {

// Status 0 and no message: the step went well. Otherwise the exit status the run ends with and
// the message for standard error, already printable, shown as "hingecut: MESSAGE"; a refused
// command line (status 2) has the usage line after it. An empty message says nothing (a run that
// an ending signal stopped).
struct StepOutcome {
  int status = 0;
  std::string message;
  bool ok() const { return status == 0; }
};

inline constexpr int refusedCommandLine = 2;

inline StepOutcome fine() { return {}; }
// A failure with a message already made printable.
inline StepOutcome failure(std::string message, int status = 1) { return {status, std::move(message)}; }
// A refused command line: `text` (an argument may be in it) made printable, status 2.
StepOutcome refusal(const std::string& text);

}  // namespace preview
