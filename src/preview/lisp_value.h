// Values of the routine language as the preview holds them: atoms, lists with an O(1) cdr, and
// the handles (entity names, selection sets, functions) that point into the drawing and evaluator.
#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace preview {

enum class Kind : uint8_t { nil, t, integer, real, string, symbol, list, subr, usubr, entity, pickset };

// Where the reader found something in the routine's text: line and column from 1 (0:0 when made
// while running). Not a report's segment:offset, which is services' Place.
struct SourcePlace {
  int line = 0;
  int column = 0;
};

struct TextCell;  // the bytes of a string or a symbol's name, shared by every copy
struct ListCell;  // a list's items, its dotted end and the places the reader found them at
struct Builtin;   // a built-in function: its row in the evaluator's table

// 16 bytes: a tag and one word. Strings, symbols and lists share their cell, counted by reference.
struct Value {
  Kind kind = Kind::nil;
  uint32_t offset = 0;  // a list: the index of its first item in the cell (an O(1) cdr)
  union {
    int32_t integer = 0;  // integer; index of an entity, selection set or user function
    double real;
    TextCell* textCell;      // string, symbol
    ListCell* listCell;      // list
    const Builtin* builtin;  // subr
  };

  Value() = default;
  Value(const Value& other) : kind(other.kind), offset(other.offset) {
    copyWord(other);
    hold();
  }
  Value(Value&& other) noexcept : kind(other.kind), offset(other.offset) {
    copyWord(other);
    other.kind = Kind::nil;
  }
  Value& operator=(const Value& other) {
    Value copy(other);
    swap(copy);
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    Value taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~Value() { release(); }

  // The bytes of a string or the name of a symbol (lower case); empty for any other value.
  const std::string& text() const;

 private:
  bool shared() const { return kind == Kind::string || kind == Kind::symbol || kind == Kind::list; }
  void hold();
  void release();
  void copyWord(const Value& other) { std::memcpy(&real, &other.real, sizeof real); }
  void swap(Value& other) noexcept {
    Value held;
    held.kind = kind;
    held.offset = offset;
    held.copyWord(*this);
    kind = other.kind;
    offset = other.offset;
    copyWord(other);
    other.kind = held.kind;
    other.offset = held.offset;
    other.copyWord(held);
    held.kind = Kind::nil;
  }
};

struct Lisp;  // the evaluator's state
struct Call;  // a call the evaluator is carrying out: its form, place, name and arguments

// A built-in function, as a subr value points to it: one row of the evaluator's table, the
// procedure that carries it out among its fields.
struct Builtin {
  const char* name;
  Value (*call)(Lisp& lisp, const Call& call);
  int minArguments;
  int maxArguments;  // -1: any number
  bool special;      // a special form: its procedure gets the arguments as written, unevaluated
};

// An error in the routine file at line:column (0:0 when no place applies).
struct PreviewError {
  int line = 0;
  int column = 0;
  std::string message;
};

// Esc at a prompt of the routine, at line:column: AutoCAD ends the command and hands *error*
// "Function cancelled". `prompt` names the prompt as the scene's options do.
struct Cancelled {
  int line = 0;
  int column = 0;
  std::string prompt;
};

[[noreturn]] inline void failAt(int line, int column, std::string message) {
  throw PreviewError{line, column, std::move(message)};
}
[[noreturn]] inline void failAt(SourcePlace where, std::string message) {
  throw PreviewError{where.line, where.column, std::move(message)};
}

inline Value nilValue() { return Value{}; }
inline Value trueValue() {
  Value v;
  v.kind = Kind::t;
  return v;
}
inline Value integerValue(int32_t n) {
  Value v;
  v.kind = Kind::integer;
  v.integer = n;
  return v;
}
inline Value realValue(double x) {
  Value v;
  v.kind = Kind::real;
  v.real = x;
  return v;
}
inline Value handleValue(Kind kind, int32_t index) {
  Value v;
  v.kind = kind;
  v.integer = index;
  return v;
}
inline Value builtinValue(const Builtin& row) {
  Value v;
  v.kind = Kind::subr;
  v.builtin = &row;
  return v;
}
inline Value truth(bool b) { return b ? trueValue() : nilValue(); }
Value stringValue(std::string s);
Value symbolValue(std::string name);

// A proper list of `items`; nil when empty.
Value listValue(std::vector<Value> items);
// A list as the reader makes it: items, the places they start at (one for each item), the
// dotted end (nil for a proper list) and the place of the opening parenthesis.
Value readListValue(std::vector<Value> items, std::vector<SourcePlace> places, Value tail, SourcePlace place);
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
// The items of a list from its offset on, without its dotted end (empty for an atom).
std::span<const Value> itemsOf(const Value& v);
// Where the reader found a list's opening parenthesis (0:0 for a list made while running or a cdr).
SourcePlace placeOf(const Value& v);
// Where the reader found item `index` of list `v` (counted from its offset; 0:0 when unknown).
SourcePlace placeOfItem(const Value& v, size_t index);
// AutoLISP's equal: same type and value, lists element by element.
bool equalValues(const Value& a, const Value& b);
// The printed form, short, for error messages: nil, 12, 1.5, "abc", (1.0 2.0 0.0), <Entity 3>.
std::string printValue(const Value& v);

// Bytes held by the cells of all values alive in this thread, each shared cell counted once.
long liveValueBytes();
// The bytes a string holds on the heap beyond itself: none while it fits in the string.
long heapBytes(const std::string& s);

}  // namespace preview
