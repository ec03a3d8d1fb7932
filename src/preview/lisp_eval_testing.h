// Test seam of the evaluator: one form evaluated on its own. For tests only.
#pragma once
#include "preview/lisp_value.h"

namespace preview {

struct Lisp;  // lisp_eval.h

// Evaluates one form, its place the one the reader found it at.
Value evaluate(Lisp& lisp, const Value& form);

}  // namespace preview
