// The evaluator: loads the forms of a routine file and runs its command against the scene,
// giving the commands it calls to the drawing.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "preview/drawing.h"
#include "preview/lisp_value.h"
#include "preview/scene.h"

namespace preview {

struct UserFunction {
  Value name;                     // the symbol it was defined as
  std::vector<Value> parameters;  // symbols, shared with the file's forms
  std::vector<Value> locals;
  Value body;  // the forms after the parameter list: a list that shares the file's forms
};

// Bounds that keep a crafted file from running long, deep or large.
inline constexpr long maxSteps = 200000;     // evaluations plus units of drawing work
inline constexpr int maxDepth = 200;         // nested evaluations
inline constexpr long maxBytes = 64L << 20;  // bytes of values, bindings, functions and drawing objects

using SymbolTable = std::unordered_map<std::string, Value>;

// How much of the drawing the memory budget has counted.
struct DrawingCount {
  size_t entities = 0, layers = 0, warnings = 0;  // counted once each: none grows once made
  long waiting = 0;                               // bytes of the answers that wait for a command, as last counted
};

struct Lisp {
  SymbolTable symbols;  // a symbol once set keeps its entry (nil when unset again)
  std::vector<std::shared_ptr<const UserFunction>> functions;
  std::string commandName;  // the last "c:" function defined
  Scene scene;
  Drawing drawing;
  long steps = 0;
  int depth = 0;
  std::string printed;  // what princ and prin1 wrote to the command line
  int initgetBits = 0;  // initget's bits for the next user-input call (entsel, getdist, getpoint)
  bool missGiven = false, enterGiven = false;  // the scene's one miss and one Enter are given
  Settings found;                              // the settings when the routine was loaded
  Cancelled cancelled;                         // where Esc cancelled the routine; prompt empty when it was not
  // The memory budget: cells of values made since the start, plus what the evaluator holds
  // besides (symbol entries, functions, saved bindings, entities, selection sets, waiting answers,
  // and what the earlier runs of the same preview still hold).
  long valueBytesAtStart = 0;
  long heldBytes = 0;
  DrawingCount counted;
};

// A fresh evaluator: built-in functions, pi, t, pause; the scene's two wall lines on layer 0.
Lisp newLisp(const Scene& scene);
// Evaluates the top-level forms in order (defining the command).
void loadForms(Lisp& lisp, const std::vector<Value>& forms);
// Runs the command the file defined, with no arguments; fails when it defined none.
void runDefinedCommand(Lisp& lisp);
// Bytes the routine holds now, counted against maxBytes.
long bytesHeld(const Lisp& lisp);

}  // namespace preview
