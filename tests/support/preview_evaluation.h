// Test helper for the evaluator in the process: a routine's text read and evaluated form by form.
#pragma once
#include <string>

#include "preview/lisp_eval.h"

struct Outcome {
  std::string value;  // printed value of the last form, or "error L:C message"
  preview::Lisp lisp;
};

// Every form of `text` evaluated in a fresh evaluator of the default scene.
Outcome evaluateText(const std::string& text);
