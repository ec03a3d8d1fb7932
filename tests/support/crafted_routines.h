// Crafted routine texts for the evaluator bounds: repeated pieces, long strings, many long parameters.
#pragma once

#include <string>

inline std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

inline const std::string longString = "(setq s \"" + std::string(4096, 'a') + "\")\n";

// A defun of 61 parameters of 4090 bytes, run about 3000 times: the names are shared with the
// file's forms, so the run stops at the step budget holding little.
inline std::string manyLongParameters() {
  std::string names;
  for (int i = 0; i < 61; ++i) names += " " + std::string(4087, 'p') + std::to_string(100 + i);
  return "(defun g () (defun h (" + names +
         ") nil))\n"
         "(defun r (n) (if (= n 12) (g) (progn (r (+ n 1)) (r (+ n 1)))))\n"
         "(defun c:door () (r 0))\n";
}
