// The outcome of a preview step: the one that a refused command line gives.
#include "preview/step_outcome.h"

#include "platform/message_text.h"

namespace preview {

StepOutcome refusal(const std::string& text) { return {refusedCommandLine, printableText(text)}; }

}  // namespace preview
