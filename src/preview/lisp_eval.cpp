// Evaluation with AutoLISP's rules: symbols are unset (nil) until set, integers stay 32-bit
// integers until a real joins them, functions are the values of their symbols, and a user
// function binds its parameters and locals dynamically for the length of the call.
#include "preview/lisp_eval.h"

#include <cmath>
#include <span>
#include <numbers>

#include "platform/cp437.h"

namespace {

enum class Builtin {
  setq, defun, if_, or_, progn,  // special forms: arguments not evaluated first
  equal, plus, car, cdr, assoc, strcase, substr, angle, polar, distance, null, setvar, getvar,
  ssadd, entlast, entsel, entget, getdist, getpoint, getstring, osnap, menucmd, princ, prin1, command,
};

struct BuiltinEntry {
  const char* name;
  Builtin builtin;
  int minArguments;
  int maxArguments;  // -1: any number
};

const BuiltinEntry builtins[] = {
    {"setq", Builtin::setq, 0, -1},        {"defun", Builtin::defun, 2, -1},
    {"if", Builtin::if_, 2, 3},            {"or", Builtin::or_, 0, -1},
    {"progn", Builtin::progn, 0, -1},      {"=", Builtin::equal, 1, -1},
    {"+", Builtin::plus, 0, -1},           {"car", Builtin::car, 1, 1},
    {"cdr", Builtin::cdr, 1, 1},           {"assoc", Builtin::assoc, 2, 2},
    {"strcase", Builtin::strcase, 1, 2},   {"substr", Builtin::substr, 2, 3},
    {"angle", Builtin::angle, 2, 2},       {"polar", Builtin::polar, 3, 3},
    {"distance", Builtin::distance, 2, 2}, {"null", Builtin::null, 1, 1},
    {"setvar", Builtin::setvar, 2, 2},     {"getvar", Builtin::getvar, 1, 1},
    {"ssadd", Builtin::ssadd, 0, 2},       {"entlast", Builtin::entlast, 0, 0},
    {"entsel", Builtin::entsel, 0, 1},     {"entget", Builtin::entget, 1, 2},
    {"getdist", Builtin::getdist, 0, 2},   {"getpoint", Builtin::getpoint, 0, 2},
    {"getstring", Builtin::getstring, 0, 2}, {"osnap", Builtin::osnap, 2, 2},
    {"menucmd", Builtin::menucmd, 1, 1},   {"princ", Builtin::princ, 0, 2},
    {"prin1", Builtin::prin1, 0, 2},       {"command", Builtin::command, 0, -1},
};

const BuiltinEntry* findBuiltin(const std::string& name) {
  for (const BuiltinEntry& entry : builtins)
    if (name == entry.name) return &entry;
  return nullptr;
}

// A call being evaluated: the form, the function's name and its arguments with their forms.
struct Call {
  const Value& form;
  std::string name;
  std::vector<Value> arguments;
  std::vector<const Value*> argumentForms;
};

using Forms = std::span<const Value>;

[[noreturn]] void badArgument(const Call& call, size_t index, const char* wanted) {
  const Value& where = index < call.argumentForms.size() ? *call.argumentForms[index] : call.form;
  std::string got = index < call.arguments.size() ? printValue(call.arguments[index]) : "nothing";
  failAt(where.line ? where : call.form, "bad argument to " + call.name + ": " + wanted + " wanted, got " + got);
}

void countStep(Lisp& lisp, const Value& where) {
  if (++lisp.steps + lisp.drawing.work > maxSteps)
    failAt(where, "the routine runs too long (more than " + std::to_string(maxSteps) + " steps)");
}

Value lookup(const Lisp& lisp, const std::string& name) {
  auto found = lisp.symbols.find(name);
  return found == lisp.symbols.end() ? nilValue() : found->second;
}

void assign(Lisp& lisp, const std::string& name, const Value& value) {
  Value stored = value;
  stored.line = stored.column = 0;
  if (isNil(stored))
    lisp.symbols.erase(name);
  else
    lisp.symbols[name] = std::move(stored);
}

double numberArgument(const Call& call, size_t index) {
  if (!isNumber(call.arguments[index])) badArgument(call, index, "a number");
  return numberOf(call.arguments[index]);
}

const std::string& stringArgument(const Call& call, size_t index) {
  if (call.arguments[index].kind != Kind::string) badArgument(call, index, "a string");
  return call.arguments[index].text;
}

int integerArgument(const Call& call, size_t index) {
  if (call.arguments[index].kind != Kind::integer) badArgument(call, index, "an integer");
  return call.arguments[index].integer;
}

// A point: a list of two or three numbers. `dimensions` gets 2 or 3.
Point pointArgument(const Call& call, size_t index, int* dimensions = nullptr) {
  const Value& v = call.arguments[index];
  int n = listLength(v);
  if (n != 2 && n != 3) badArgument(call, index, "a point");
  std::vector<Value> items = listItems(v);
  for (const Value& item : items)
    if (!isNumber(item)) badArgument(call, index, "a point");
  if (dimensions) *dimensions = n;
  return {numberOf(items[0]), numberOf(items[1]), n == 3 ? numberOf(items[2]) : 0.0};
}

Value pointResult(const Call& call, Point p, int dimensions) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
    failAt(call.form, call.name + ": the result is not a finite point");
  if (dimensions == 2) return listValue({realValue(p.x), realValue(p.y)});
  return pointValue(p.x, p.y, p.z);
}

int entityArgument(const Lisp& lisp, const Call& call, size_t index) {
  const Value& v = call.arguments[index];
  if (v.kind != Kind::entity || v.integer < 0 || static_cast<size_t>(v.integer) >= lisp.drawing.entities.size())
    badArgument(call, index, "an entity name");
  return v.integer;
}

Value callUser(Lisp& lisp, const UserFunction& function, const Call& call);

// --- The special forms ---

Value evaluateSetq(Lisp& lisp, const Value& form, Forms parts) {
  if (parts.size() % 2 == 0) failAt(form, "setq: a symbol without a value");
  Value result;
  for (size_t i = 1; i + 1 < parts.size(); i += 2) {
    if (parts[i].kind != Kind::symbol) failAt(parts[i].line ? parts[i] : form, "setq: " + printValue(parts[i]) + " is not a symbol");
    result = evaluate(lisp, parts[i + 1]);
    assign(lisp, parts[i].text, result);
  }
  return result;
}

// (defun name (parameters / locals) body...): returns the name.
Value evaluateDefun(Lisp& lisp, const Value& form, Forms parts) {
  const Value& name = parts[1];
  if (name.kind != Kind::symbol) failAt(name.line ? name : form, "defun: the name " + printValue(name) + " is not a symbol");
  const Value& list = parts[2];
  if (!isNil(list) && listLength(list) < 0) failAt(list.line ? list : form, "defun: the parameter list is not a list");
  UserFunction function;
  function.name = name.text;
  bool locals = false;
  for (const Value& item : listItems(list)) {
    countStep(lisp, item.line ? item : form);
    if (item.kind != Kind::symbol) failAt(item.line ? item : form, "defun: parameter " + printValue(item) + " is not a symbol");
    if (item.text == "/" && !locals) {
      locals = true;
      continue;
    }
    (locals ? function.locals : function.parameters).push_back(item.text);
  }
  if (parts.size() > 3) {
    function.body = form;
    function.body.offset += 3;
  }
  lisp.functions.push_back(std::make_shared<const UserFunction>(std::move(function)));
  assign(lisp, name.text, handleValue(Kind::usubr, static_cast<int32_t>(lisp.functions.size() - 1)));
  if (name.text.compare(0, 2, "c:") == 0) lisp.commandName = name.text;
  return name;
}

Value evaluateSpecial(Lisp& lisp, Builtin which, const Value& form, Forms parts) {
  switch (which) {
    case Builtin::setq: return evaluateSetq(lisp, form, parts);
    case Builtin::defun: return evaluateDefun(lisp, form, parts);
    case Builtin::if_:
      if (!isNil(evaluate(lisp, parts[1]))) return evaluate(lisp, parts[2]);
      return parts.size() > 3 ? evaluate(lisp, parts[3]) : nilValue();
    case Builtin::or_:
      for (size_t i = 1; i < parts.size(); ++i)
        if (!isNil(evaluate(lisp, parts[i]))) return trueValue();
      return nilValue();
    case Builtin::progn: {
      Value result;
      for (size_t i = 1; i < parts.size(); ++i) result = evaluate(lisp, parts[i]);
      return result;
    }
    default: return nilValue();
  }
}

// --- The functions ---

Value add(const Call& call) {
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
  if (!std::isfinite(realSum)) failAt(call.form, "+: the sum is too large");
  return realValue(realSum);
}

Value equalNumbersOrTexts(const Call& call) {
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

Value assocOf(Lisp& lisp, const Call& call) {
  const Value& list = call.arguments[1];
  if (!isNil(list) && listLength(list) < 0) badArgument(call, 1, "a list");
  for (const Value& item : listItems(list)) {
    countStep(lisp, call.form);
    if (item.kind == Kind::list && equalValues(carOf(item), call.arguments[0])) return item;
  }
  return nilValue();
}

Value substrOf(const Call& call) {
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

Value polarOf(const Call& call) {
  int dimensions;
  Point p = pointArgument(call, 0, &dimensions);
  double angle = numberArgument(call, 1);
  double distance = numberArgument(call, 2);
  return pointResult(call, {p.x + distance * std::cos(angle), p.y + distance * std::sin(angle), p.z}, dimensions);
}

Value distanceOf(const Call& call) {
  int d1, d2;
  Point a = pointArgument(call, 0, &d1), b = pointArgument(call, 1, &d2);
  double dz = d1 == 3 && d2 == 3 ? b.z - a.z : 0;
  return realValue(std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + dz * dz));
}

bool onOff(const Call& call) {
  int n = integerArgument(call, 1);
  if (n != 0 && n != 1) badArgument(call, 1, "0 or 1");
  return n;
}

Value setvarOf(Lisp& lisp, const Call& call) {
  Drawing& d = lisp.drawing;
  std::string name = lowerCaseAscii(stringArgument(call, 0));
  const Value& v = call.arguments[1];
  if (name == "cmdecho") d.cmdecho = onOff(call);
  else if (name == "highlight") d.highlight = onOff(call);
  else if (name == "blipmode") d.blipmode = onOff(call);
  else if (name == "osmode") {
    int n = integerArgument(call, 1);
    if (n < 0 || n > 2047) badArgument(call, 1, "snap mode bits 0 to 2047");
    d.osmode = n;
  } else if (name == "lastpoint") d.lastPoint = pointArgument(call, 1);
  else if (name == "clayer") {
    std::string layer = upperCaseAscii(stringArgument(call, 1));
    if (findLayer(d, layer) < 0) badArgument(call, 1, "the name of an existing layer");
    d.currentLayer = layer;
  } else if (name == "cecolor") {
    stringArgument(call, 1);
    d.currentColour = colourFromToken(d, Token{v, call.argumentForms[1]->line, call.argumentForms[1]->column, ""});
  } else {
    badArgument(call, 0, "a system variable the preview models (cmdecho, highlight, blipmode, osmode, lastpoint, clayer, cecolor)");
  }
  return v;
}

Value getvarOf(Lisp& lisp, const Call& call) {
  const Drawing& d = lisp.drawing;
  std::string name = lowerCaseAscii(stringArgument(call, 0));
  if (name == "cmdecho") return integerValue(d.cmdecho);
  if (name == "highlight") return integerValue(d.highlight);
  if (name == "blipmode") return integerValue(d.blipmode);
  if (name == "osmode") return integerValue(d.osmode);
  if (name == "lastpoint") return pointValue(d.lastPoint.x, d.lastPoint.y, d.lastPoint.z);
  if (name == "clayer") return stringValue(d.currentLayer);
  if (name == "cecolor") return stringValue(colourText(d.currentColour));
  badArgument(call, 0, "a system variable the preview models (cmdecho, highlight, blipmode, osmode, lastpoint, clayer, cecolor)");
}

Value ssaddOf(Lisp& lisp, const Call& call) {
  Drawing& d = lisp.drawing;
  if (call.arguments.empty() || (call.arguments.size() == 1 && isNil(call.arguments[0]))) {
    d.selectionSets.emplace_back();
    if (d.selectionSets.size() > maxEntities) failAt(call.form, "too many selection sets");
    return handleValue(Kind::pickset, static_cast<int32_t>(d.selectionSets.size() - 1));
  }
  int entity = entityArgument(lisp, call, 0);
  int set;
  if (call.arguments.size() == 2) {
    const Value& s = call.arguments[1];
    if (s.kind != Kind::pickset) badArgument(call, 1, "a selection set");
    set = s.integer;
  } else {
    d.selectionSets.emplace_back();
    if (d.selectionSets.size() > maxEntities) failAt(call.form, "too many selection sets");
    set = static_cast<int>(d.selectionSets.size() - 1);
  }
  std::vector<int>& members = d.selectionSets[set];
  d.work += static_cast<long>(members.size());
  bool present = false;
  for (int member : members) present = present || member == entity;
  if (!present) members.push_back(entity);
  return handleValue(Kind::pickset, set);
}

Value entlastOf(const Lisp& lisp) {
  const std::vector<Entity>& all = lisp.drawing.entities;
  for (size_t i = all.size(); i-- > 0;)
    if (!all[i].erased) return handleValue(Kind::entity, static_cast<int32_t>(i));
  return nilValue();
}

Value entgetOf(Lisp& lisp, const Call& call) {
  int index = entityArgument(lisp, call, 0);
  const Entity& e = lisp.drawing.entities[index];
  if (e.erased) return nilValue();
  static const char* names[] = {"LINE", "POLYLINE", "ARC"};
  std::vector<Value> groups = {pairValue(integerValue(-1), handleValue(Kind::entity, index)),
                               pairValue(integerValue(0), stringValue(names[static_cast<int>(e.kind)])),
                               pairValue(integerValue(8), stringValue(e.layer))};
  if (e.colour != colourByLayer) groups.push_back(pairValue(integerValue(62), integerValue(e.colour)));
  auto point = [](int code, Point p) { return listValue({integerValue(code), realValue(p.x), realValue(p.y), realValue(p.z)}); };
  if (e.kind == EntityKind::line) {
    groups.push_back(point(10, e.points[0]));
    groups.push_back(point(11, e.points[1]));
  } else if (e.kind == EntityKind::polyline) {
    groups.push_back(pairValue(integerValue(66), integerValue(1)));
    groups.push_back(point(10, Point{}));
    groups.push_back(pairValue(integerValue(70), integerValue(0)));
  } else {
    groups.push_back(point(10, e.centre));
    groups.push_back(pairValue(integerValue(40), realValue(e.radius)));
    groups.push_back(pairValue(integerValue(50), realValue(e.startAngle)));
    groups.push_back(pairValue(integerValue(51), realValue(e.endAngle)));
  }
  return listValue(std::move(groups));
}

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
  failAt(call.form, call.name + ": the scene has no answer for the prompt \"" + prompt + "\"");
}

// The scene's picks: the hinge-side wall line at (1000, 0), the opposite one at (1000, wall).
Value entselOf(Lisp& lisp, const Call& call) {
  std::string prompt = promptOf(call, 0);
  int entity;
  Point pick;
  if (promptSays(prompt, "hinge point")) {
    entity = 0;
    pick = {1000, 0, 0};
  } else if (promptSays(prompt, "opposite wall")) {
    entity = 1;
    pick = {1000, lisp.scene.wall, 0};
  } else {
    noSceneAnswer(call, prompt);
  }
  if (lisp.drawing.entities[entity].erased) failAt(call.form, call.name + ": the scene's wall line is gone");
  return listValue({handleValue(Kind::entity, entity), pointValue(pick.x, pick.y, pick.z)});
}

void checkBasePoint(const Call& call) {
  if (call.arguments.size() == 2 || (!call.arguments.empty() && call.arguments[0].kind != Kind::string &&
                                     !isNil(call.arguments[0])))
    pointArgument(call, 0);
}

Value getdistOf(Lisp& lisp, const Call& call) {
  checkBasePoint(call);
  std::string prompt = promptOf(call, 0);
  if (!promptSays(prompt, "width")) noSceneAnswer(call, prompt);
  return realValue(lisp.scene.width);
}

Value getpointOf(const Call& call) {
  checkBasePoint(call);
  std::string prompt = promptOf(call, 0);
  if (!promptSays(prompt, "direction")) noSceneAnswer(call, prompt);
  return pointValue(1500, 0, 0);
}

Value getstringOf(const Call& call) {
  std::string prompt = call.arguments.size() == 2 ? promptOf(call, 1) : promptOf(call, 0);
  if (!promptSays(prompt, "basepoint")) noSceneAnswer(call, prompt);
  return stringValue("");
}

Value osnapOf(Lisp& lisp, const Call& call) {
  Point pick = pointArgument(call, 0);
  const std::string& mode = stringArgument(call, 1);
  Point found;
  if (!snapPoint(lisp.drawing, mode, pick, lisp.drawing.lastPoint, found)) return nilValue();
  return pointValue(found.x, found.y, found.z);
}

Value princOf(Lisp& lisp, const Call& call) {
  if (call.arguments.empty()) return symbolValue("");
  const Value& v = call.arguments[0];
  if (lisp.printed.size() < 4096) lisp.printed += v.kind == Kind::string && call.name == "princ" ? v.text : printValue(v);
  return v;
}

Value commandOf(Lisp& lisp, const Call& call) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    const Value& form = *call.argumentForms[i];
    Token t{call.arguments[i], form.line ? form.line : call.form.line, form.line ? form.column : call.form.column, ""};
    if (form.kind == Kind::symbol) t.symbol = form.text;
    tokens.push_back(std::move(t));
  }
  giveCommand(lisp.drawing, tokens);
  return nilValue();
}

Value callBuiltin(Lisp& lisp, Builtin which, const Call& call) {
  switch (which) {
    case Builtin::equal: return equalNumbersOrTexts(call);
    case Builtin::plus: return add(call);
    case Builtin::car: return listPart(call, true);
    case Builtin::cdr: return listPart(call, false);
    case Builtin::assoc: return assocOf(lisp, call);
    case Builtin::strcase: {
      std::string text = stringArgument(call, 0);
      bool lower = call.arguments.size() == 2 && !isNil(call.arguments[1]);
      return stringValue(lower ? lowerCaseAscii(text) : upperCaseAscii(text));
    }
    case Builtin::substr: return substrOf(call);
    case Builtin::angle: return realValue(angleBetween(pointArgument(call, 0), pointArgument(call, 1)));
    case Builtin::polar: return polarOf(call);
    case Builtin::distance: return distanceOf(call);
    case Builtin::null: return truth(isNil(call.arguments[0]));
    case Builtin::setvar: return setvarOf(lisp, call);
    case Builtin::getvar: return getvarOf(lisp, call);
    case Builtin::ssadd: return ssaddOf(lisp, call);
    case Builtin::entlast: return entlastOf(lisp);
    case Builtin::entsel: return entselOf(lisp, call);
    case Builtin::entget: return entgetOf(lisp, call);
    case Builtin::getdist: return getdistOf(lisp, call);
    case Builtin::getpoint: return getpointOf(call);
    case Builtin::getstring: return getstringOf(call);
    case Builtin::osnap: return osnapOf(lisp, call);
    case Builtin::menucmd: stringArgument(call, 0); return stringValue("");
    case Builtin::princ:
    case Builtin::prin1: return princOf(lisp, call);
    case Builtin::command: return commandOf(lisp, call);
    default: return nilValue();
  }
}

void checkArgumentCount(const Call& call, size_t given, int minimum, int maximum) {
  if (static_cast<int>(given) < minimum) failAt(call.form, call.name + ": too few arguments");
  if (maximum >= 0 && static_cast<int>(given) > maximum) failAt(call.form, call.name + ": too many arguments");
}

// Binds parameters and locals (locals to nil), runs the body, and restores what they held.
Value callUser(Lisp& lisp, const UserFunction& function, const Call& call) {
  checkArgumentCount(call, call.arguments.size(), static_cast<int>(function.parameters.size()),
                     static_cast<int>(function.parameters.size()));
  std::vector<std::pair<std::string, Value>> saved;
  for (const std::string& name : function.parameters) saved.emplace_back(name, lookup(lisp, name));
  for (const std::string& name : function.locals) saved.emplace_back(name, lookup(lisp, name));
  for (size_t i = 0; i < saved.size(); ++i) countStep(lisp, call.form);
  for (size_t i = 0; i < function.parameters.size(); ++i) assign(lisp, function.parameters[i], call.arguments[i]);
  for (const std::string& name : function.locals) assign(lisp, name, nilValue());
  Value result;
  const Value& body = function.body;
  for (size_t i = body.offset; body.kind == Kind::list && i < body.items->size(); ++i)
    result = evaluate(lisp, (*body.items)[i]);
  for (size_t i = saved.size(); i-- > 0;) assign(lisp, saved[i].first, saved[i].second);
  return result;
}

Value evaluateCall(Lisp& lisp, const Value& form) {
  if (listLength(form) < 0) failAt(form, "a dotted pair cannot be evaluated");
  Forms parts(form.items->data() + form.offset, form.items->size() - form.offset);
  const Value& head = parts[0];
  Value function;
  std::string name;
  if (head.kind == Kind::symbol) {
    name = head.text;
    function = lookup(lisp, name);
  } else {
    function = evaluate(lisp, head);
    name = printValue(head);
  }
  const BuiltinEntry* entry = function.kind == Kind::subr ? findBuiltin(function.text) : nullptr;
  if (!entry && function.kind != Kind::usubr)
    failAt(form, "no function definition: " + upperCaseAscii(name) +
                     (isNil(function) ? " (the preview knows only the functions door routines use)" : ""));
  Call call{form, entry ? entry->name : name, {}, {}};
  if (entry && entry->builtin <= Builtin::progn) {
    checkArgumentCount(call, parts.size() - 1, entry->minArguments, entry->maxArguments);
    return evaluateSpecial(lisp, entry->builtin, form, parts);
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    call.arguments.push_back(evaluate(lisp, parts[i]));
    call.argumentForms.push_back(&parts[i]);
  }
  if (!entry) {
    std::shared_ptr<const UserFunction> user = lisp.functions[function.integer];  // kept while a defun grows the table
    return callUser(lisp, *user, call);
  }
  checkArgumentCount(call, call.arguments.size(), entry->minArguments, entry->maxArguments);
  return callBuiltin(lisp, entry->builtin, call);
}

}  // namespace

Value evaluate(Lisp& lisp, const Value& form) {
  countStep(lisp, form);
  if (form.kind == Kind::symbol) return lookup(lisp, form.text);
  if (form.kind != Kind::list) {
    Value v = form;
    v.line = v.column = 0;
    return v;
  }
  if (lisp.depth >= maxDepth) failAt(form, "calls nested deeper than " + std::to_string(maxDepth));
  lisp.depth++;
  Value result = evaluateCall(lisp, form);
  lisp.depth--;
  return result;
}

Lisp newLisp(const Scene& scene) {
  Lisp lisp;
  lisp.scene = scene;
  for (const BuiltinEntry& entry : builtins) {
    Value subr;
    subr.kind = Kind::subr;
    subr.text = entry.name;
    lisp.symbols[entry.name] = subr;
  }
  lisp.symbols["t"] = trueValue();
  lisp.symbols["pi"] = realValue(std::numbers::pi);
  lisp.symbols["pause"] = stringValue("\\");
  double length = scene.width + 2100;
  addLine(lisp.drawing, {0, 0, 0}, {length, 0, 0});
  addLine(lisp.drawing, {0, scene.wall, 0}, {length, scene.wall, 0});
  return lisp;
}

void loadForms(Lisp& lisp, const std::vector<Value>& forms) {
  for (const Value& form : forms) {
    lisp.depth = 0;
    evaluate(lisp, form);
  }
}

void runDefinedCommand(Lisp& lisp) {
  if (lisp.commandName.empty()) failAt(1, 1, "not a door routine: the file defines no command (defun c:NAME ...)");
  Value function = lookup(lisp, lisp.commandName);
  if (function.kind != Kind::usubr) failAt(1, 1, "the command " + upperCaseAscii(lisp.commandName) + " is no longer a function");
  std::shared_ptr<const UserFunction> user = lisp.functions[function.integer];
  const UserFunction& defined = *user;
  Value form = listValue({symbolValue(lisp.commandName)});
  Call call{form, defined.name, {}, {}};
  if (!defined.parameters.empty()) failAt(1, 1, "the command " + upperCaseAscii(lisp.commandName) + " takes arguments");
  lisp.depth = 0;
  callUser(lisp, defined, call);
  checkNoCommandWaiting(lisp.drawing);
}
