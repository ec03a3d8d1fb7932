// Evaluation with AutoLISP's rules: symbols are unset (nil) until set, integers stay 32-bit
// integers until a real joins them, functions are the values of their symbols, and a user
// function binds its parameters and locals dynamically for the length of the call.
//
// The divisions of this file, in order:
//   a call and the places of its parts;
//   the budget of steps and memory;
//   symbols;
//   the arguments of a call;
//   the special forms;
//   the functions: numbers, lists and strings; geometry; system variables; selection sets and
//     entities; the scene's answers, and osnap; printing and the command line;
//   the table of built-ins;
//   calls: argument counts, user functions, the call of a form, nesting;
//   the evaluator's entry points, and the test seam of lisp_eval_testing.h.
#include "preview/lisp_eval.h"
#include "preview/lisp_eval_testing.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <string_view>

#include "platform/cp437.h"
#include "preview/commands.h"
#include "preview/dxf_writer.h"
#include "preview/svg_writer.h"

namespace preview {

// ---- A call and the places of its parts ----

// A call being evaluated: the form, where it was written, the function's name and the arguments
// (none for a special form, which evaluates what it needs of the form itself).
struct Call {
  const Value& form;
  SourcePlace place;
  std::string_view name;
  std::vector<Value> arguments;
};

namespace {

using Forms = std::span<const Value>;

// Where item `index` of `form` was written; the fallback when the reader did not make the form.
SourcePlace itemPlace(const Value& form, size_t index, SourcePlace fallback) {
  SourcePlace place = placeOfItem(form, index);
  return place.line ? place : fallback;
}

// Where argument `index` of the call was written.
SourcePlace argumentPlace(const Call& call, size_t index) { return itemPlace(call.form, index + 1, call.place); }

std::string nameOf(const Call& call) { return std::string(call.name); }

[[noreturn]] void badArgument(const Call& call, size_t index, const char* wanted) {
  SourcePlace where = index < call.arguments.size() ? argumentPlace(call, index) : call.place;
  std::string got = index < call.arguments.size() ? printValue(call.arguments[index]) : "nothing";
  failAt(where, "bad argument to " + nameOf(call) + ": " + wanted + " wanted, got " + got);
}

// ---- The budget of steps and memory ----

// An entity, with the most its text in the DXF and the SVG file can take: both files are
// composed in memory before they are written.
long entityBytes(const Entity& e) {
  return static_cast<long>(sizeof e + e.points.capacity() * sizeof(Point)) + heapBytes(e.layer) +
         dxfEntityBytesAtMost(e) + svgEntityBytesAtMost(e);
}

long layerBytes(const Layer& layer) {
  return static_cast<long>(sizeof(Layer)) + heapBytes(layer.name) + dxfLayerBytesAtMost(layer) +
         svgLayerBytesAtMost(layer);
}

// Adds to the budget what the drawing made since it was last counted: entities, layers and
// warnings only grow, and none of them grows once made.
void countDrawing(Lisp& lisp) {
  const Drawing& d = lisp.drawing;
  DrawingCount& counted = lisp.counted;
  for (; counted.entities < d.entities.size(); ++counted.entities)
    lisp.heldBytes += entityBytes(d.entities[counted.entities]);
  for (; counted.layers < d.layers.size(); ++counted.layers) lisp.heldBytes += layerBytes(d.layers[counted.layers]);
  for (; counted.warnings < d.warnings.size(); ++counted.warnings)
    lisp.heldBytes += static_cast<long>(sizeof(Warning)) + heapBytes(d.warnings[counted.warnings].text);
}

// The answers that wait for a command, counted again whenever a command is given.
void countWaitingAnswers(Lisp& lisp) {
  long bytes = static_cast<long>(lisp.drawing.pending.capacity() * sizeof(Token));
  for (const Token& t : lisp.drawing.pending) bytes += heapBytes(t.symbol);
  lisp.counted.waiting = bytes;
}

// Counts what the drawing made and fails when the routine holds more than the budget.
void checkBytesHeld(Lisp& lisp, SourcePlace where) {
  countDrawing(lisp);
  if (bytesHeld(lisp) > maxBytes)
    failAt(where, "the routine needs more than " + std::to_string(maxBytes >> 20) + " MiB");
}

void countStep(Lisp& lisp, SourcePlace where) {
  if (++lisp.steps + lisp.drawing.work > maxSteps)
    failAt(where, "the routine runs too long (more than " + std::to_string(maxSteps) + " steps)");
  checkBytesHeld(lisp, where);
}

// ---- Symbols ----

Value lookup(const Lisp& lisp, const Value& symbol) {
  auto found = lisp.symbols.find(symbol.text());
  return found == lisp.symbols.end() ? nilValue() : found->second;
}

// Sets a symbol. Its entry stays when it is set to nil, so that restoring a binding never
// allocates; the entries are bounded by the names the file holds.
void assign(Lisp& lisp, const Value& symbol, const Value& value) {
  const std::string& name = symbol.text();
  auto found = lisp.symbols.find(name);
  if (found != lisp.symbols.end()) {
    found->second = value;
    return;
  }
  if (isNil(value)) return;
  // An entry: its node (key, value, next pointer, hash) and a bucket.
  lisp.heldBytes += static_cast<long>(sizeof(SymbolTable::value_type) + 3 * sizeof(void*)) + heapBytes(name);
  lisp.symbols.emplace(name, value);
}

// ---- The arguments of a call ----

double numberArgument(const Call& call, size_t index) {
  if (!isNumber(call.arguments[index])) badArgument(call, index, "a number");
  return numberOf(call.arguments[index]);
}

const std::string& stringArgument(const Call& call, size_t index) {
  if (call.arguments[index].kind != Kind::string) badArgument(call, index, "a string");
  return call.arguments[index].text();
}

int integerArgument(const Call& call, size_t index) {
  if (call.arguments[index].kind != Kind::integer) badArgument(call, index, "an integer");
  return call.arguments[index].integer;
}

// A point: a list of two or three numbers. `dimensions` gets 2 or 3.
Point pointArgument(const Call& call, size_t index, int* dimensions = nullptr) {
  Point p;
  if (!readPoint(call.arguments[index], p, dimensions)) badArgument(call, index, "a point");
  return p;
}

Value pointResult(const Call& call, Point p, int dimensions) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
    failAt(call.place, nameOf(call) + ": the result is not a finite point");
  if (dimensions == 2) return listValue({realValue(p.x), realValue(p.y)});
  return pointValue(p.x, p.y, p.z);
}

int entityArgument(const Lisp& lisp, const Call& call, size_t index) {
  const Value& v = call.arguments[index];
  if (v.kind != Kind::entity || v.integer < 0 || static_cast<size_t>(v.integer) >= lisp.drawing.entities.size())
    badArgument(call, index, "an entity name");
  return v.integer;
}

Value evaluateAt(Lisp& lisp, const Value& form, SourcePlace place);

// ---- The special forms ----

Value evaluateSetq(Lisp& lisp, const Call& call) {
  Forms parts = itemsOf(call.form);
  if (parts.size() % 2 == 0) failAt(call.place, "setq: a symbol without a value");
  Value result;
  for (size_t i = 1; i + 1 < parts.size(); i += 2) {
    if (parts[i].kind != Kind::symbol)
      failAt(itemPlace(call.form, i, call.place), "setq: " + printValue(parts[i]) + " is not a symbol");
    result = evaluateAt(lisp, parts[i + 1], itemPlace(call.form, i + 1, call.place));
    assign(lisp, parts[i], result);
  }
  return result;
}

long functionBytes(const UserFunction& function) {
  // The function, its shared pointer's control block and its slot in the table.
  return static_cast<long>(sizeof function + 2 * sizeof(std::shared_ptr<const UserFunction>) +
                           (function.parameters.capacity() + function.locals.capacity()) * sizeof(Value));
}

// (defun name (parameters / locals) body...): returns the name.
Value evaluateDefun(Lisp& lisp, const Call& call) {
  Forms parts = itemsOf(call.form);
  const Value& name = parts[1];
  if (name.kind != Kind::symbol)
    failAt(itemPlace(call.form, 1, call.place), "defun: the name " + printValue(name) + " is not a symbol");
  const Value& list = parts[2];
  if (!isNil(list) && listLength(list) < 0)
    failAt(itemPlace(call.form, 2, call.place), "defun: the parameter list is not a list");
  UserFunction function;
  function.name = name;
  bool locals = false;
  Forms items = itemsOf(list);
  for (size_t i = 0; i < items.size(); ++i) {
    const Value& item = items[i];
    SourcePlace where = itemPlace(list, i, call.place);
    countStep(lisp, where);
    if (item.kind != Kind::symbol) failAt(where, "defun: parameter " + printValue(item) + " is not a symbol");
    if (item.text() == "/" && !locals) {
      locals = true;
      continue;
    }
    (locals ? function.locals : function.parameters).push_back(item);
  }
  if (parts.size() > 3) {
    function.body = call.form;
    function.body.offset += 3;
  }
  lisp.heldBytes += functionBytes(function);
  lisp.functions.push_back(std::make_shared<const UserFunction>(std::move(function)));
  assign(lisp, name, handleValue(Kind::usubr, static_cast<int32_t>(lisp.functions.size() - 1)));
  if (name.text().compare(0, 2, "c:") == 0) lisp.commandName = name.text();
  return name;
}

// (cond (test result ...) ...): the results of the first clause whose test is not nil, the
// value of its last one; a clause of a test alone gives the test's value; nil when none holds.
Value evaluateCond(Lisp& lisp, const Call& call) {
  Forms parts = itemsOf(call.form);
  for (size_t i = 1; i < parts.size(); ++i) {
    const Value& clause = parts[i];
    SourcePlace clausePlace = itemPlace(call.form, i, call.place);
    if (!isNil(clause) && listLength(clause) < 0)
      failAt(clausePlace, "cond: the clause " + printValue(clause) + " is not a list");
    Forms items = itemsOf(clause);
    if (items.empty()) continue;
    Value result = evaluateAt(lisp, items[0], itemPlace(clause, 0, clausePlace));
    if (isNil(result)) continue;
    for (size_t j = 1; j < items.size(); ++j) result = evaluateAt(lisp, items[j], itemPlace(clause, j, clausePlace));
    return result;
  }
  return nilValue();
}

// Item `index` of the special form's call, evaluated.
Value evaluatePart(Lisp& lisp, const Call& call, size_t index) {
  return evaluateAt(lisp, itemsOf(call.form)[index], itemPlace(call.form, index, call.place));
}

// (if test then [else]).
Value evaluateIf(Lisp& lisp, const Call& call) {
  if (!isNil(evaluatePart(lisp, call, 1))) return evaluatePart(lisp, call, 2);
  return itemsOf(call.form).size() > 3 ? evaluatePart(lisp, call, 3) : nilValue();
}

// (or form ...): T at the first form that is not nil, which ends it; nil when none is.
Value evaluateOr(Lisp& lisp, const Call& call) {
  for (size_t i = 1, n = itemsOf(call.form).size(); i < n; ++i)
    if (!isNil(evaluatePart(lisp, call, i))) return trueValue();
  return nilValue();
}

// (while test form ...): the forms again and again while the test is not nil; the value of the
// last form evaluated, nil when none was.
Value evaluateWhile(Lisp& lisp, const Call& call) {
  Value result;
  size_t n = itemsOf(call.form).size();
  while (!isNil(evaluatePart(lisp, call, 1)))
    for (size_t i = 2; i < n; ++i) result = evaluatePart(lisp, call, i);
  return result;
}

// (progn form ...): the value of the last form.
Value evaluateProgn(Lisp& lisp, const Call& call) {
  Value result;
  for (size_t i = 1, n = itemsOf(call.form).size(); i < n; ++i) result = evaluatePart(lisp, call, i);
  return result;
}

// ---- The functions: numbers, lists and strings ----

Value add(Lisp&, const Call& call) {
  bool real = false;
  uint32_t integerSum = 0;
  double realSum = 0;
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    double x = numberArgument(call, i);
    if (!real && call.arguments[i].kind == Kind::integer) {
      integerSum += static_cast<uint32_t>(call.arguments[i].integer);  // 32-bit, wrapping as AutoLISP's do
      continue;
    }
    if (!real) realSum = static_cast<int32_t>(integerSum);
    real = true;
    realSum += x;
  }
  if (!real) return integerValue(static_cast<int32_t>(integerSum));
  if (!std::isfinite(realSum)) failAt(call.place, "+: the sum is too large");
  return realValue(realSum);
}

// Whether every argument is an integer; each must be a number.
bool allIntegers(const Call& call) {
  bool integers = true;
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    numberArgument(call, i);
    integers = integers && call.arguments[i].kind == Kind::integer;
  }
  return integers;
}

// (/ n d ...): the first number divided by the product of the others, the one number itself,
// or 0 with none. Integers only: a 32-bit integer quotient, truncated towards zero (dividing in
// turn by each is the same and keeps the product from overflowing); with a real among them, reals.
Value divide(Lisp&, const Call& call) {
  size_t count = call.arguments.size();
  if (count == 0) return integerValue(0);
  bool integers = allIntegers(call);
  for (size_t i = 1; i < count; ++i)
    if (numberOf(call.arguments[i]) == 0) failAt(argumentPlace(call, i), "/: divide by zero");
  if (integers) {
    int64_t quotient = call.arguments[0].integer;
    for (size_t i = 1; i < count; ++i) quotient /= call.arguments[i].integer;
    return integerValue(static_cast<int32_t>(static_cast<uint32_t>(quotient)));  // wraps as AutoLISP's + does
  }
  double divisor = 1;
  for (size_t i = 1; i < count; ++i) divisor *= numberOf(call.arguments[i]);
  double quotient = numberOf(call.arguments[0]) / divisor;
  if (!std::isfinite(quotient)) failAt(call.place, "/: the quotient is too large");
  return realValue(quotient);
}

// (- n ...): the first number less the others, the number negated when it is alone, 0 with
// none; 32-bit integers wrap as +'s do, and a real among them makes the result real.
Value subtract(Lisp&, const Call& call) {
  size_t count = call.arguments.size();
  if (count == 0) return integerValue(0);
  bool integers = allIntegers(call);
  if (integers) {
    uint32_t first = static_cast<uint32_t>(call.arguments[0].integer);
    if (count == 1) return integerValue(static_cast<int32_t>(0u - first));
    for (size_t i = 1; i < count; ++i) first -= static_cast<uint32_t>(call.arguments[i].integer);
    return integerValue(static_cast<int32_t>(first));
  }
  double result = count == 1 ? -numberOf(call.arguments[0]) : numberOf(call.arguments[0]);
  for (size_t i = 1; i < count; ++i) result -= numberOf(call.arguments[i]);
  if (!std::isfinite(result)) failAt(call.place, "-: the difference is too large");
  return realValue(result);
}

// Whether two arguments are the same number (an integer and a real may be) or equal otherwise.
bool sameNumberOrText(const Value& a, const Value& b) {
  return isNumber(a) && isNumber(b) ? numberOf(a) == numberOf(b) : equalValues(a, b);
}

// (/= a b ...): T when no argument equals the one after it.
Value notEqual(Lisp&, const Call& call) {
  for (size_t i = 1; i < call.arguments.size(); ++i)
    if (sameNumberOrText(call.arguments[i - 1], call.arguments[i])) return nilValue();
  return trueValue();
}

// (< a b ...): T when each argument is less than the one after it: numbers, or strings by their bytes.
Value lessThan(Lisp&, const Call& call) {
  for (size_t i = 1; i < call.arguments.size(); ++i) {
    const Value& a = call.arguments[i - 1];
    const Value& b = call.arguments[i];
    bool less;
    if (a.kind == Kind::string && b.kind == Kind::string) {
      less = a.text() < b.text();
    } else {
      less = numberArgument(call, i - 1) < numberArgument(call, i);
    }
    if (!less) return nilValue();
  }
  return trueValue();
}

Value cosOf(Lisp&, const Call& call) { return realValue(std::cos(numberArgument(call, 0))); }

// (strcat text ...): the texts one after another; "" with none.
Value strcatOf(Lisp& lisp, const Call& call) {
  std::string text;
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    text += stringArgument(call, i);
    if (static_cast<long>(text.size()) > maxBytes) failAt(call.place, "strcat: the text is too long");
    countStep(lisp, call.place);
  }
  return stringValue(std::move(text));
}

Value equalNumbersOrTexts(Lisp&, const Call& call) {
  const Value& first = call.arguments[0];
  for (size_t i = 1; i < call.arguments.size(); ++i) {
    const Value& other = call.arguments[i];
    bool same = isNumber(first) && isNumber(other) ? numberOf(first) == numberOf(other) : equalValues(first, other);
    if (!same) return nilValue();
  }
  return trueValue();
}

Value listPart(const Call& call, bool first) {
  const Value& v = call.arguments[0];
  if (!isNil(v) && v.kind != Kind::list) badArgument(call, 0, "a list");
  return first ? carOf(v) : cdrOf(v);
}

// (cadr list): the second item, as (car (cdr list)); nil for a list shorter than two.
Value secondItem(Lisp&, const Call& call) {
  const Value& v = call.arguments[0];
  if (!isNil(v) && v.kind != Kind::list) badArgument(call, 0, "a list");
  Value rest = cdrOf(v);
  if (!isNil(rest) && rest.kind != Kind::list) badArgument(call, 0, "a list of two items or more");
  return carOf(rest);
}

Value assocOf(Lisp& lisp, const Call& call) {
  const Value& list = call.arguments[1];
  if (!isNil(list) && listLength(list) < 0) badArgument(call, 1, "a list");
  for (const Value& item : itemsOf(list)) {
    countStep(lisp, call.place);
    if (item.kind == Kind::list && equalValues(carOf(item), call.arguments[0])) return item;
  }
  return nilValue();
}

// (strcase text [lower]): the text in capitals, or with lower not nil in small letters.
Value strcaseOf(Lisp&, const Call& call) {
  std::string text = stringArgument(call, 0);
  bool lower = call.arguments.size() == 2 && !isNil(call.arguments[1]);
  return stringValue(lower ? lowerCaseAscii(text) : upperCaseAscii(text));
}

Value substrOf(Lisp&, const Call& call) {
  const std::string& text = stringArgument(call, 0);
  int start = integerArgument(call, 1);
  if (start < 1) badArgument(call, 1, "a start position of 1 or more");
  long length = static_cast<long>(text.size());
  if (call.arguments.size() == 3 && !isNil(call.arguments[2])) {
    length = integerArgument(call, 2);
    if (length < 0) badArgument(call, 2, "a length of 0 or more");
  }
  if (static_cast<size_t>(start) > text.size()) return stringValue("");
  return stringValue(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
}

// ---- The functions: geometry ----

// (angle from to): the angle of the line from the first point to the second, in [0, 2 pi).
Value angleOf(Lisp&, const Call& call) {
  return realValue(angleBetween(pointArgument(call, 0), pointArgument(call, 1)));
}

Value polarOf(Lisp&, const Call& call) {
  int dimensions;
  Point p = pointArgument(call, 0, &dimensions);
  double angle = numberArgument(call, 1);
  double distance = numberArgument(call, 2);
  return pointResult(call, {p.x + distance * std::cos(angle), p.y + distance * std::sin(angle), p.z}, dimensions);
}

Value distanceOf(Lisp&, const Call& call) {
  int d1, d2;
  Point a = pointArgument(call, 0, &d1), b = pointArgument(call, 1, &d2);
  double dz = d1 == 3 && d2 == 3 ? b.z - a.z : 0;
  return realValue(std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + dz * dz));
}

// (inters p1 p2 p3 p4 [onseg]): where the line through p1 and p2 meets the one through p3 and p4.
// With onseg nil the lines are unbounded; without it, or with any other value, the point has to
// lie on both segments. nil for parallel lines (and a line of no length), for lines in 3D that
// do not meet, and for a point off a segment. Four 3D points are met in 3D, else in the plane.
Value intersOf(Lisp&, const Call& call) {
  int dimensions[4];
  Point p[4];
  for (size_t i = 0; i < 4; ++i) p[i] = pointArgument(call, i, &dimensions[i]);
  bool space = dimensions[0] == 3 && dimensions[1] == 3 && dimensions[2] == 3 && dimensions[3] == 3;
  if (!space)
    for (Point& q : p) q.z = 0;
  bool onSegments = call.arguments.size() < 5 || !isNil(call.arguments[4]);
  Point at;
  if (!linesMeet(p[0], p[1], p[2], p[3], onSegments, at)) return nilValue();
  return pointResult(call, at, space ? 3 : 2);
}

// (trans point from to [displacement]): the preview draws in the world UCS, so between 0 (the WCS)
// and 1 (the current UCS) a point is itself; a 2D point gets z 0. Other systems fail.
Value transOf(Lisp&, const Call& call) {
  Point p = pointArgument(call, 0);
  for (size_t i = 1; i <= 2; ++i)
    if (call.arguments[i].kind != Kind::integer || (call.arguments[i].integer != 0 && call.arguments[i].integer != 1))
      badArgument(call, i, "0 (world) or 1 (the current UCS), the coordinate systems the preview models");
  return pointResult(call, p, 3);
}

// ---- The functions: system variables ----

bool onOff(const Call& call) {
  int n = integerArgument(call, 1);
  if (n != 0 && n != 1) badArgument(call, 1, "0 or 1");
  return n;
}

void setOnOff(int& variable, const Call& call) { variable = onOff(call); }

// The system variables the preview models: what getvar gives and what setvar does.
struct SystemVariable {
  const char* name;
  Value (*get)(const Drawing& d);
  void (*set)(Drawing& d, const Call& call);
};

const SystemVariable systemVariables[] = {
    {"cmdecho", [](const Drawing& d) { return integerValue(d.cmdecho); },
     [](Drawing& d, const Call& call) { setOnOff(d.cmdecho, call); }},
    {"highlight", [](const Drawing& d) { return integerValue(d.highlight); },
     [](Drawing& d, const Call& call) { setOnOff(d.highlight, call); }},
    {"blipmode", [](const Drawing& d) { return integerValue(d.blipmode); },
     [](Drawing& d, const Call& call) { setOnOff(d.blipmode, call); }},
    {"osmode", [](const Drawing& d) { return integerValue(d.osmode); },
     [](Drawing& d, const Call& call) {
       int n = integerArgument(call, 1);
       if (n < 0 || n > 32767) badArgument(call, 1, "snap mode bits 0 to 32767");
       d.osmode = n;
     }},
    {"lastpoint", [](const Drawing& d) { return pointValue(d.lastPoint.x, d.lastPoint.y, d.lastPoint.z); },
     [](Drawing& d, const Call& call) { d.lastPoint = pointArgument(call, 1); }},
    {"clayer", [](const Drawing& d) { return stringValue(d.currentLayer); },
     [](Drawing& d, const Call& call) {
       std::string layer = upperCaseAscii(stringArgument(call, 1));
       if (findLayer(d, layer) < 0) badArgument(call, 1, "the name of an existing layer");
       d.currentLayer = layer;
     }},
    {"cecolor", [](const Drawing& d) { return stringValue(colourText(d.currentColour)); },
     [](Drawing& d, const Call& call) {
       stringArgument(call, 1);
       SourcePlace where = argumentPlace(call, 1);
       d.currentColour = colourFromToken(d, Token{call.arguments[1], where.line, where.column, ""});
     }},
};

const SystemVariable& systemVariableArgument(const Call& call) {
  std::string name = lowerCaseAscii(stringArgument(call, 0));
  for (const SystemVariable& variable : systemVariables)
    if (name == variable.name) return variable;
  std::string names;
  for (const SystemVariable& variable : systemVariables)
    names += (names.empty() ? "" : ", ") + std::string(variable.name);
  std::string wanted = "a system variable the preview models (" + names + ")";
  badArgument(call, 0, wanted.c_str());
}

// Whether the variable is BLIPMODE in a release that has none.
bool missingVariable(const Lisp& lisp, const SystemVariable& variable) {
  return !lisp.drawing.hasBlipmode && std::string_view(variable.name) == "blipmode";
}

// A variable the release lacks is an error, as any variable setvar cannot set.
Value setvarOf(Lisp& lisp, const Call& call) {
  const SystemVariable& variable = systemVariableArgument(call);
  if (missingVariable(lisp, variable))
    failAt(call.place,
           "setvar: AutoCAD rejects the setting: this release has no system variable " + upperCaseAscii(variable.name));
  variable.set(lisp.drawing, call);
  return call.arguments[1];
}

// nil for a variable the release lacks.
Value getvarOf(Lisp& lisp, const Call& call) {
  const SystemVariable& variable = systemVariableArgument(call);
  return missingVariable(lisp, variable) ? nilValue() : variable.get(lisp.drawing);
}

// ---- The functions: selection sets and entities ----

void newSelectionSet(Lisp& lisp, const Call& call) {
  std::vector<std::vector<int>>& sets = lisp.drawing.selectionSets;
  if (sets.size() >= maxEntities) failAt(call.place, "too many selection sets");
  sets.emplace_back();
  lisp.heldBytes += static_cast<long>(sizeof sets[0]);
}

Value ssaddOf(Lisp& lisp, const Call& call) {
  Drawing& d = lisp.drawing;
  if (call.arguments.empty() || (call.arguments.size() == 1 && isNil(call.arguments[0]))) {
    newSelectionSet(lisp, call);
    return handleValue(Kind::pickset, static_cast<int32_t>(d.selectionSets.size() - 1));
  }
  int entity = entityArgument(lisp, call, 0);
  int set;
  if (call.arguments.size() == 2) {
    const Value& s = call.arguments[1];
    if (s.kind != Kind::pickset) badArgument(call, 1, "a selection set");
    set = s.integer;
  } else {
    newSelectionSet(lisp, call);
    set = static_cast<int>(d.selectionSets.size() - 1);
  }
  std::vector<int>& members = d.selectionSets[set];
  d.work += static_cast<long>(members.size());
  bool present = false;
  for (int member : members) present = present || member == entity;
  if (!present) {
    lisp.heldBytes -= static_cast<long>(members.capacity() * sizeof(int));
    members.push_back(entity);
    lisp.heldBytes += static_cast<long>(members.capacity() * sizeof(int));
  }
  return handleValue(Kind::pickset, set);
}

Value entlastOf(Lisp& lisp, const Call&) {
  const std::vector<Entity>& all = lisp.drawing.entities;
  for (size_t i = all.size(); i-- > 0;)
    if (!all[i].erased) return handleValue(Kind::entity, static_cast<int32_t>(i));
  return nilValue();
}

Value entgetOf(Lisp& lisp, const Call& call) {
  int index = entityArgument(lisp, call, 0);
  const Entity& e = lisp.drawing.entities[index];
  if (e.erased) return nilValue();
  std::vector<Value> groups = {pairValue(integerValue(-1), handleValue(Kind::entity, index)),
                               pairValue(integerValue(0), stringValue(entityName(e.kind))),
                               pairValue(integerValue(8), stringValue(e.layer))};
  if (e.colour != colourByLayer) groups.push_back(pairValue(integerValue(62), integerValue(e.colour)));
  auto point = [](int code, Point p) {
    return listValue({integerValue(code), realValue(p.x), realValue(p.y), realValue(p.z)});
  };
  if (e.kind == EntityKind::line) {
    groups.push_back(point(10, e.points[0]));
    groups.push_back(point(11, e.points[1]));
  } else if (e.kind == EntityKind::polyline) {
    groups.push_back(pairValue(integerValue(66), integerValue(1)));
    groups.push_back(point(10, Point{}));
    groups.push_back(pairValue(integerValue(70), integerValue(0)));
    groups.push_back(pairValue(integerValue(40), realValue(e.width)));
    groups.push_back(pairValue(integerValue(41), realValue(e.width)));
  } else {
    groups.push_back(point(10, e.centre));
    groups.push_back(pairValue(integerValue(40), realValue(e.radius)));
    groups.push_back(pairValue(integerValue(50), realValue(e.startAngle)));
    groups.push_back(pairValue(integerValue(51), realValue(e.endAngle)));
  }
  return listValue(std::move(groups));
}

// ---- The functions: the scene's answers, and osnap ----

// The prompt of a get- function: its last argument, which has to be a string when given.
std::string promptOf(const Call& call, size_t firstPromptIndex) {
  if (call.arguments.size() <= firstPromptIndex) return "";
  size_t last = call.arguments.size() - 1;
  if (isNil(call.arguments[last])) return "";
  return stringArgument(call, last);
}

bool promptSays(const std::string& prompt, const char* words) {
  return lowerCaseAscii(prompt).find(words) != std::string::npos;
}

[[noreturn]] void noSceneAnswer(const Call& call, const std::string& prompt) {
  failAt(call.place, nameOf(call) + ": the scene has no answer for the prompt \"" + prompt + "\"");
}

// Esc, when the scene gives it at this prompt: the routine is cancelled here (once: a prompt of
// *error* itself gets the scene's answer).
void cancelIfAsked(const Lisp& lisp, const Call& call, Prompt prompt) {
  if (lisp.scene.cancelAt == prompt && lisp.cancelled.prompt.empty())
    throw Cancelled{call.place.line, call.place.column, promptName(prompt)};
}

// initget's bits for this user-input call; they go with it.
int takeInitgetBits(Lisp& lisp) {
  int bits = lisp.initgetBits;
  lisp.initgetBits = 0;
  return bits;
}

constexpr int refuseEnter = 1, refuseZero = 2, refuseNegative = 4;

// Whether the scene's Enter is the answer now: once, at the prompt it is given at. With initget's
// bit 1 AutoCAD refuses it and asks again, and the scene's own answer follows.
bool enterAnswers(Lisp& lisp, Prompt prompt, int bits) {
  if (lisp.scene.enterAt != prompt || lisp.enterGiven) return false;
  lisp.enterGiven = true;
  return (bits & refuseEnter) == 0;
}

// The scene's picks: the hinge-side wall line at the hinge, the opposite one across from it.
Value entselOf(Lisp& lisp, const Call& call) {
  std::string prompt = promptOf(call, 0);
  int entity;
  Point pick;
  Prompt asked;
  if (promptSays(prompt, "hinge point")) {
    asked = Prompt::hinge;
    entity = hingeLineIndex(lisp.scene);
    pick = hingePick(lisp.scene);
  } else if (promptSays(prompt, "opposite wall")) {
    asked = Prompt::opposite;
    entity = oppositeLineIndex(lisp.scene);
    pick = oppositePick(lisp.scene);
  } else {
    noSceneAnswer(call, prompt);
  }
  takeInitgetBits(lisp);  // entsel takes initget's keywords only: a pick on nothing is nil whatever the bits
  cancelIfAsked(lisp, call, asked);
  if (lisp.scene.missAt == asked && !lisp.missGiven) {
    lisp.missGiven = true;
    return nilValue();
  }
  if (lisp.drawing.entities[entity].erased) failAt(call.place, nameOf(call) + ": the scene's wall line is gone");
  return listValue({handleValue(Kind::entity, entity), pointValue(pick.x, pick.y, pick.z)});
}

// The base point the call gives first (checked to be a point), or `otherwise` when it gives none.
Point basePointOr(const Call& call, Point otherwise) {
  if (call.arguments.size() == 2 ||
      (!call.arguments.empty() && call.arguments[0].kind != Kind::string && !isNil(call.arguments[0])))
    return pointArgument(call, 0);
  return otherwise;
}

Value getdistOf(Lisp& lisp, const Call& call) {
  basePointOr(call, Point{});  // the width is the answer, whatever the base point; it has to be a point
  std::string prompt = promptOf(call, 0);
  if (!promptSays(prompt, "width")) noSceneAnswer(call, prompt);
  int bits = takeInitgetBits(lisp);
  cancelIfAsked(lisp, call, Prompt::width);
  if (enterAnswers(lisp, Prompt::width, bits)) return nilValue();
  double width = lisp.scene.width;
  if (((bits & refuseZero) && width == 0) || ((bits & refuseNegative) && width < 0))
    failAt(call.place, "getdist: initget " + std::to_string(bits) + " refuses the scene's width " +
                           captionNumber(width) + ", and AutoCAD asks again: the scene has no other answer");
  return realValue(width);
}

// The scene's direction pick, moved by the running snaps when one finds geometry within the
// aperture; PERpendicular is drawn from the base point (the last point without one).
Value getpointOf(Lisp& lisp, const Call& call) {
  Point from = basePointOr(call, lisp.drawing.lastPoint);
  std::string prompt = promptOf(call, 0);
  if (!promptSays(prompt, "direction")) noSceneAnswer(call, prompt);
  int bits = takeInitgetBits(lisp);
  cancelIfAsked(lisp, call, Prompt::direction);
  if (enterAnswers(lisp, Prompt::direction, bits)) return nilValue();
  Point pick = directionPick(lisp.scene);
  constexpr int runningSnapsOff = 16384;  // OSMODE's bit for running snaps switched off
  int running = lisp.drawing.osmode & runningSnapsOff ? 0 : lisp.drawing.osmode;
  if (std::string mode = unmodelledSnap(running); !mode.empty())
    failAt(call.place, "getpoint: the running snap " + upperCaseAscii(mode) + " is one the preview does not model");
  if (running != 0) snapPoint(lisp.drawing, running, pick, from, pick);
  return pointValue(pick.x, pick.y, pick.z);
}

Value getstringOf(Lisp& lisp, const Call& call) {
  std::string prompt = call.arguments.size() == 2 ? promptOf(call, 1) : promptOf(call, 0);
  if (!promptSays(prompt, "basepoint")) noSceneAnswer(call, prompt);
  cancelIfAsked(lisp, call, Prompt::basepoint);
  return stringValue(basePointAnswer(lisp.scene));
}

// (osnap point modes): the point the modes find on geometry within the aperture, or nil.
Value osnapOf(Lisp& lisp, const Call& call) {
  Point pick = pointArgument(call, 0);
  int bits;
  std::string unknown = readSnapModes(stringArgument(call, 1), bits);
  if (!unknown.empty()) failAt(argumentPlace(call, 1), "osnap: unknown snap mode \"" + unknown + "\"");
  if (std::string mode = unmodelledSnap(bits); !mode.empty())
    failAt(argumentPlace(call, 1), "osnap: the preview does not model the snap mode " + upperCaseAscii(mode));
  Point found;
  if (!snapPoint(lisp.drawing, bits, pick, lisp.drawing.lastPoint, found)) return nilValue();
  return pointValue(found.x, found.y, found.z);
}

// (initget [bits] [keywords]): bits for the next user-input call; the preview's answers are no
// keywords, so the keywords are only checked to be a text.
Value initgetOf(Lisp& lisp, const Call& call) {
  size_t next = 0;
  int bits = 0;
  if (!call.arguments.empty() && call.arguments[0].kind != Kind::string) {
    bits = integerArgument(call, 0);
    if (bits < 0 || bits > 2047) badArgument(call, 0, "bits from 0 to 2047");
    next = 1;
  }
  if (next < call.arguments.size()) stringArgument(call, next);
  lisp.initgetBits = bits;
  return nilValue();
}

// (menucmd "s=NAME"): shows screen submenu NAME, s=* the main screen menu; the other menu areas
// change nothing the preview draws.
Value menucmdOf(Lisp& lisp, const Call& call) {
  const std::string& text = stringArgument(call, 0);
  if (text.size() >= 2 && (text[0] == 's' || text[0] == 'S') && text[1] == '=')
    lisp.drawing.screenMenu = upperCaseAscii(text.substr(2));
  return stringValue("");
}

// ---- The functions: printing and the command line ----

Value princOf(Lisp& lisp, const Call& call) {
  if (call.arguments.empty()) return symbolValue("");
  const Value& v = call.arguments[0];
  if (lisp.printed.size() < 4096)
    lisp.printed += v.kind == Kind::string && call.name == "princ" ? v.text() : printValue(v);
  return v;
}

Value commandOf(Lisp& lisp, const Call& call) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    const Value& form = itemsOf(call.form)[i + 1];
    SourcePlace where = argumentPlace(call, i);
    Token t{call.arguments[i], where.line, where.column, ""};
    if (form.kind == Kind::symbol) t.symbol = form.text();
    tokens.push_back(std::move(t));
  }
  giveCommand(lisp.drawing, tokens);
  countWaitingAnswers(lisp);
  checkBytesHeld(lisp, call.place);  // the objects of the routine's last command too
  return nilValue();
}

// ---- The table of built-ins ----

// The built-in functions by name, each row with the procedure that carries it out, the numbers
// of arguments it takes and whether it is a special form. newLisp sets a symbol of each name to
// a subr value that points to its row.
constexpr bool special = true;
const Builtin builtins[] = {
    {"setq", evaluateSetq, 0, -1, special},
    {"defun", evaluateDefun, 2, -1, special},
    {"if", evaluateIf, 2, 3, special},
    {"or", evaluateOr, 0, -1, special},
    {"progn", evaluateProgn, 0, -1, special},
    {"while", evaluateWhile, 1, -1, special},
    {"cond", evaluateCond, 0, -1, special},
    {"=", equalNumbersOrTexts, 1, -1, false},
    {"+", add, 0, -1, false},
    {"/", divide, 0, -1, false},
    {"-", subtract, 0, -1, false},
    {"/=", notEqual, 1, -1, false},
    {"<", lessThan, 1, -1, false},
    {"cos", cosOf, 1, 1, false},
    {"strcat", strcatOf, 0, -1, false},
    {"car", [](Lisp&, const Call& call) { return listPart(call, true); }, 1, 1, false},
    {"cdr", [](Lisp&, const Call& call) { return listPart(call, false); }, 1, 1, false},
    {"cadr", secondItem, 1, 1, false},
    {"assoc", assocOf, 2, 2, false},
    {"strcase", strcaseOf, 1, 2, false},
    {"substr", substrOf, 2, 3, false},
    {"angle", angleOf, 2, 2, false},
    {"polar", polarOf, 3, 3, false},
    {"distance", distanceOf, 2, 2, false},
    {"inters", intersOf, 4, 5, false},
    {"null", [](Lisp&, const Call& call) { return truth(isNil(call.arguments[0])); }, 1, 1, false},
    {"not", [](Lisp&, const Call& call) { return truth(isNil(call.arguments[0])); }, 1, 1, false},
    {"trans", transOf, 3, 4, false},
    {"setvar", setvarOf, 2, 2, false},
    {"getvar", getvarOf, 1, 1, false},
    {"ssadd", ssaddOf, 0, 2, false},
    {"entlast", entlastOf, 0, 0, false},
    {"entsel", entselOf, 0, 1, false},
    {"entget", entgetOf, 1, 2, false},
    {"getdist", getdistOf, 0, 2, false},
    {"getpoint", getpointOf, 0, 2, false},
    {"getstring", getstringOf, 0, 2, false},
    {"initget", initgetOf, 0, 2, false},
    {"osnap", osnapOf, 2, 2, false},
    {"menucmd", menucmdOf, 1, 1, false},
    {"princ", princOf, 0, 2, false},
    {"prin1", princOf, 0, 2, false},
    {"command", commandOf, 0, -1, false},
};

// ---- Calls ----

void checkArgumentCount(const Call& call, size_t given, int minimum, int maximum) {
  if (static_cast<int>(given) < minimum) failAt(call.place, nameOf(call) + ": too few arguments");
  if (maximum >= 0 && static_cast<int>(given) > maximum) failAt(call.place, nameOf(call) + ": too many arguments");
}

// Restores, when the call ends or an error passes through it, what a call's parameters and
// locals held before it bound them.
struct SavedBindings {
  Lisp& lisp;
  std::vector<std::pair<const Value*, Value>> saved;  // the symbol, shared with the function, and its value
  long bytes = 0;
  ~SavedBindings() {
    for (size_t i = saved.size(); i-- > 0;) assign(lisp, *saved[i].first, saved[i].second);
    lisp.heldBytes -= bytes;
  }
};

// Binds parameters and locals (locals to nil), runs the body, and restores what they held.
Value callUser(Lisp& lisp, const UserFunction& function, const Call& call) {
  checkArgumentCount(call, call.arguments.size(), static_cast<int>(function.parameters.size()),
                     static_cast<int>(function.parameters.size()));
  SavedBindings bindings{lisp, {}};
  bindings.saved.reserve(function.parameters.size() + function.locals.size());
  for (const Value& name : function.parameters) bindings.saved.emplace_back(&name, lookup(lisp, name));
  for (const Value& name : function.locals) bindings.saved.emplace_back(&name, lookup(lisp, name));
  bindings.bytes = static_cast<long>(bindings.saved.capacity() * sizeof bindings.saved[0]);
  lisp.heldBytes += bindings.bytes;
  for (size_t i = 0; i < bindings.saved.size(); ++i) countStep(lisp, call.place);
  for (size_t i = 0; i < function.parameters.size(); ++i) assign(lisp, function.parameters[i], call.arguments[i]);
  for (const Value& name : function.locals) assign(lisp, name, nilValue());
  Value result;
  Forms body = itemsOf(function.body);
  for (size_t i = 0; i < body.size(); ++i) result = evaluateAt(lisp, body[i], itemPlace(function.body, i, call.place));
  return result;
}

Value evaluateCall(Lisp& lisp, const Value& form, SourcePlace place) {
  if (listLength(form) < 0) failAt(place, "a dotted pair cannot be evaluated");
  Forms parts = itemsOf(form);
  const Value& head = parts[0];
  Value function;
  std::string printedHead;
  std::string_view name;
  if (head.kind == Kind::symbol) {
    name = head.text();
    function = lookup(lisp, head);
  } else {
    function = evaluateAt(lisp, head, itemPlace(form, 0, place));
    printedHead = printValue(head);
    name = printedHead;
  }
  const Builtin* builtin = function.kind == Kind::subr ? function.builtin : nullptr;
  if (!builtin && function.kind != Kind::usubr)
    failAt(place, "no function definition: " + upperCaseAscii(std::string(name)) +
                      (isNil(function) ? " (the preview knows only the functions door routines use)" : ""));
  Call call{form, place, builtin ? std::string_view(builtin->name) : name, {}};
  if (builtin && builtin->special) {
    checkArgumentCount(call, parts.size() - 1, builtin->minArguments, builtin->maxArguments);
    return builtin->call(lisp, call);
  }
  call.arguments.reserve(parts.size() - 1);
  for (size_t i = 1; i < parts.size(); ++i)
    call.arguments.push_back(evaluateAt(lisp, parts[i], itemPlace(form, i, place)));
  if (!builtin) {
    std::shared_ptr<const UserFunction> user = lisp.functions[function.integer];  // kept while a defun grows the table
    return callUser(lisp, *user, call);
  }
  checkArgumentCount(call, call.arguments.size(), builtin->minArguments, builtin->maxArguments);
  return builtin->call(lisp, call);
}

// One level of nesting, given back when the evaluation ends or an error passes through it.
struct Nesting {
  int& depth;
  explicit Nesting(int& d) : depth(d) { ++depth; }
  ~Nesting() { --depth; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
};

Value evaluateAt(Lisp& lisp, const Value& form, SourcePlace place) {
  countStep(lisp, place);
  if (form.kind == Kind::symbol) return lookup(lisp, form);
  if (form.kind != Kind::list) return form;
  if (lisp.depth >= maxDepth) failAt(place, "calls nested deeper than " + std::to_string(maxDepth));
  Nesting nested(lisp.depth);
  return evaluateCall(lisp, form, place);
}

}  // namespace

// ---- The evaluator's entry points, and the test seam of lisp_eval_testing.h ----

long bytesHeld(const Lisp& lisp) {
  return liveValueBytes() - lisp.valueBytesAtStart + lisp.heldBytes + lisp.counted.waiting;
}

Value evaluate(Lisp& lisp, const Value& form) { return evaluateAt(lisp, form, placeOf(form)); }

Lisp newLisp(const Scene& scene) {
  Lisp lisp;
  lisp.valueBytesAtStart = liveValueBytes();
  lisp.scene = scene;
  lisp.symbols.reserve(256);  // the built-ins and a routine's names without a rehash
  for (const Builtin& row : builtins) assign(lisp, symbolValue(row.name), builtinValue(row));
  assign(lisp, symbolValue("t"), trueValue());
  assign(lisp, symbolValue("pi"), realValue(std::numbers::pi));
  assign(lisp, symbolValue("pause"), stringValue("\\"));
  for (int line = 1; line <= sceneWallLines; ++line) {
    std::vector<Point> vertices = wallVertices(scene, line);
    if (scene.polylineWalls)
      addPolyline(lisp.drawing, std::move(vertices), 0);
    else
      addLine(lisp.drawing, vertices[0], vertices[1]);
  }
  lisp.drawing.aperture = scene.aperture;
  lisp.drawing.plinewid = scene.plinewid;
  lisp.drawing.pauseShift = pausePoint(scene, Point{});
  lisp.drawing.osmode = scene.osmode;
  lisp.drawing.hasBlipmode = !scene.noBlipmode;
  lisp.drawing.cancelAtPause = scene.cancelAt == Prompt::move;
  lisp.found = settingsOf(lisp.drawing);
  return lisp;
}

void loadForms(Lisp& lisp, const std::vector<Value>& forms) {
  for (const Value& form : forms) {
    lisp.depth = 0;
    evaluate(lisp, form);
  }
}

namespace {

// What AutoCAD does at an error or Esc: the command that waits is cancelled, and a user's *error*
// is called with the message (the routine is over). An error inside *error* ends it there, with
// a warning at the line of the call that failed.
void endByError(Lisp& lisp, const std::string& message) {
  lisp.drawing.pending.clear();
  lisp.drawing.cancelAtPause = false;
  Value handler = lookup(lisp, symbolValue("*error*"));
  if (handler.kind != Kind::usubr) return;
  std::shared_ptr<const UserFunction> user = lisp.functions[handler.integer];
  Value form = listValue({symbolValue("*error*"), stringValue(message)});
  Call call{form, {}, "*error*", {stringValue(message)}};
  lisp.depth = 0;
  try {
    callUser(lisp, *user, call);
  } catch (const PreviewError& error) {
    lisp.drawing.warnings.push_back({error.line, "*error* stops at an error of its own: " + error.message});
  } catch (const Cancelled&) {
  }
}

}  // namespace

void runDefinedCommand(Lisp& lisp) {
  if (lisp.commandName.empty()) failAt(1, 1, "not a door routine: the file defines no command (defun c:NAME ...)");
  Value command = symbolValue(lisp.commandName);
  Value function = lookup(lisp, command);
  if (function.kind != Kind::usubr)
    failAt(1, 1, "the command " + upperCaseAscii(lisp.commandName) + " is no longer a function");
  std::shared_ptr<const UserFunction> user = lisp.functions[function.integer];
  const UserFunction& defined = *user;
  Value form = listValue({command});
  Call call{form, {}, defined.name.text(), {}};
  if (!defined.parameters.empty()) failAt(1, 1, "the command " + upperCaseAscii(lisp.commandName) + " takes arguments");
  lisp.depth = 0;
  try {
    callUser(lisp, defined, call);
  } catch (const Cancelled& cancel) {
    lisp.cancelled = cancel;
    endByError(lisp, "Function cancelled");
    return;
  } catch (const PreviewError& error) {
    endByError(lisp, error.message);
    throw;
  }
  checkNoCommandWaiting(lisp.drawing);
}

}  // namespace preview
