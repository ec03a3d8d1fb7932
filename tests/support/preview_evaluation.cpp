// Evaluating a routine's text for the evaluator's tests.
#include "preview_evaluation.h"

#include "preview/lisp_eval_testing.h"
#include "preview/lisp_reader.h"

using namespace preview;

Outcome evaluateText(const std::string& text) {
  Outcome outcome{"", newLisp(Scene{})};
  try {
    Value last;
    for (const Value& form : readForms(text)) last = evaluate(outcome.lisp, form);
    outcome.value = printValue(last);
  } catch (const PreviewError& e) {
    outcome.value = "error " + std::to_string(e.line) + ":" + std::to_string(e.column) + " " + e.message;
  }
  return outcome;
}
