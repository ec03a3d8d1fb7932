// Values of the routine language as the preview holds them: atoms, lists with an O(1) cdr, and
// the handles (entity names, selection sets, functions) that point into the drawing and evaluator.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class Kind { nil, t, integer, real, string, symbol, list, subr, usubr, entity, pickset };

struct Value {
  Kind kind = Kind::nil;
  int32_t integer = 0;    // integer; index of an entity, selection set or user function
  double real = 0;
  std::string text;       // string bytes (code page 437), symbol name (lower case), built-in's name
  // A list is items[offset..] followed by tail (nullptr: a proper list, else a dotted pair's end).
  std::shared_ptr<const std::vector<Value>> items;
  uint32_t offset = 0;
  std::shared_ptr<const Value> tail;
  int line = 0, column = 0;  // where the reader found it (0: made while running)
};

// An error in the routine file at line:column (0:0 when no place applies).
struct PreviewError {
  int line = 0;
  int column = 0;
  std::string message;
};

[[noreturn]] inline void failAt(int line, int column, std::string message) {
  throw PreviewError{line, column, std::move(message)};
}
[[noreturn]] inline void failAt(const Value& where, std::string message) {
  throw PreviewError{where.line, where.column, std::move(message)};
}

inline Value nilValue() { return Value{}; }
inline Value trueValue() { Value v; v.kind = Kind::t; return v; }
inline Value integerValue(int32_t n) { Value v; v.kind = Kind::integer; v.integer = n; return v; }
inline Value realValue(double x) { Value v; v.kind = Kind::real; v.real = x; return v; }
inline Value stringValue(std::string s) { Value v; v.kind = Kind::string; v.text = std::move(s); return v; }
inline Value symbolValue(std::string name) { Value v; v.kind = Kind::symbol; v.text = std::move(name); return v; }
inline Value handleValue(Kind kind, int32_t index) { Value v; v.kind = kind; v.integer = index; return v; }
inline Value truth(bool b) { return b ? trueValue() : nilValue(); }

// A proper list of `items`; nil when empty.
Value listValue(std::vector<Value> items);
// The dotted pair (first . second).
Value pairValue(Value first, Value second);
// A point list of three reals.
Value pointValue(double x, double y, double z);

bool isNil(const Value& v);
bool isNumber(const Value& v);
double numberOf(const Value& v);  // integer or real as a double
// Number of elements of a proper list, or -1 for an atom or a dotted list.
int listLength(const Value& v);
Value carOf(const Value& v);  // nil for nil; v must be a list
Value cdrOf(const Value& v);
// The elements of a proper list (empty for nil).
std::vector<Value> listItems(const Value& v);
// AutoLISP's equal: same type and value, lists element by element.
bool equalValues(const Value& a, const Value& b);
// The printed form, short, for error messages: nil, 12, 1.5, "abc", (1.0 2.0 0.0), <Entity 3>.
std::string printValue(const Value& v);
