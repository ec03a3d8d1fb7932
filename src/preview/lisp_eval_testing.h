// Test seam of the evaluator: one form evaluated on its own, and the memory the budget counts.
// For tests only.
#pragma once
#include "preview/lisp_eval.h"

// Evaluates one form, its place the one the reader found it at.
Value evaluate(Lisp& lisp, const Value& form);
// Bytes the routine holds now, counted against maxBytes.
long bytesHeld(const Lisp& lisp);
