// The reader: integers, reals, strings with backslash escapes, symbols (folded to lower case),
// lists and dotted pairs, ";" comments to the end of the line and ";| ... |;" comments.
#include "preview/lisp_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "platform/cp437.h"

namespace preview {

namespace {

struct Cursor {
  const std::string& text;
  size_t at = 0;
  int line = 1;
  int column = 1;
  std::unordered_map<std::string, Value> symbols;  // each name read once, its cell shared by every use
  std::vector<Value> items;                        // the items of the lists being read, innermost last
  std::vector<SourcePlace> places;                 // and where each was found
};

bool atEnd(const Cursor& c) { return c.at >= c.text.size(); }
char peek(const Cursor& c) { return c.text[c.at]; }

void advance(Cursor& c) {
  char byte = c.text[c.at++];
  bool lineEnd = byte == '\n' || (byte == '\r' && (atEnd(c) || peek(c) != '\n'));
  if (lineEnd) {
    c.line++;
    c.column = 1;
  } else if (byte != '\r') {
    c.column++;
  }
}

bool isBlank(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f'; }
bool endsAtom(char byte) {
  return isBlank(byte) || byte == '(' || byte == ')' || byte == '\'' || byte == '"' || byte == ';';
}

bool startsWith(const Cursor& c, const char* two) {
  return c.at + 1 < c.text.size() && c.text[c.at] == two[0] && c.text[c.at + 1] == two[1];
}

// A ";|" comment runs to the next "|;", across lines, or to the end of the text; any other ";"
// comment to the end of its line.
void skipComment(Cursor& c) {
  if (!startsWith(c, ";|")) {
    while (!atEnd(c) && peek(c) != '\n' && peek(c) != '\r') advance(c);
    return;
  }
  advance(c), advance(c);
  while (!atEnd(c) && !startsWith(c, "|;")) advance(c);
  if (!atEnd(c)) advance(c), advance(c);
}

void skipBlanksAndComments(Cursor& c) {
  while (!atEnd(c)) {
    if (isBlank(peek(c))) {
      advance(c);
    } else if (peek(c) == ';') {
      skipComment(c);
    } else {
      return;
    }
  }
}

// One escape after a backslash: \n \r \t \e, one to three octal digits (a fourth digit is a
// character of its own; the code is taken modulo 256); any other character, \\ and \" included,
// stands for itself.
char readEscape(Cursor& c) {
  char byte = peek(c);
  advance(c);
  switch (byte) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'e': return '\x1b';
    default: break;
  }
  if (byte < '0' || byte > '7') return byte;
  int code = byte - '0';
  for (int i = 0; i < 2 && !atEnd(c) && peek(c) >= '0' && peek(c) <= '7'; ++i) {
    code = code * 8 + (peek(c) - '0');
    advance(c);
  }
  return static_cast<char>(code & 0xFF);
}

Value readString(Cursor& c) {
  int line = c.line, column = c.column;
  advance(c);  // the opening quote
  // Most strings hold no escape: their bytes are taken as they stand, up to the closing quote.
  size_t end = c.text.find_first_of("\"\\", c.at);
  if (end != std::string::npos && c.text[end] == '"' && end - c.at <= maxAtomBytes) {
    std::string bytes = c.text.substr(c.at, end - c.at);
    while (c.at <= end) advance(c);
    return stringValue(std::move(bytes));
  }
  std::string bytes;
  while (true) {
    if (atEnd(c)) failAt(line, column, "string not closed");
    char byte = peek(c);
    advance(c);
    if (byte == '"') break;
    if (bytes.size() >= maxAtomBytes)
      failAt(line, column, "string longer than " + std::to_string(maxAtomBytes) + " bytes");
    if (byte == '\\') {
      if (atEnd(c)) failAt(line, column, "string not closed");
      bytes += readEscape(c);
    } else {
      bytes += byte;
    }
  }
  bytes.shrink_to_fit();
  return stringValue(std::move(bytes));
}

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

// An integer: optional sign and digits. A real: optional sign, digits with a point after them
// (digits after the point optional), or an exponent with E. Anything else is a symbol.
bool numberShape(const std::string& atom, bool& isReal) {
  size_t i = 0;
  if (i < atom.size() && (atom[i] == '+' || atom[i] == '-')) ++i;
  size_t digits = 0;
  while (i < atom.size() && isDigit(atom[i])) ++i, ++digits;
  if (digits == 0) return false;
  isReal = false;
  if (i < atom.size() && atom[i] == '.') {
    isReal = true;
    ++i;
    while (i < atom.size() && isDigit(atom[i])) ++i;
  }
  if (i < atom.size() && (atom[i] == 'e' || atom[i] == 'E')) {
    isReal = true;
    ++i;
    if (i < atom.size() && (atom[i] == '+' || atom[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < atom.size() && isDigit(atom[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == atom.size();
}

// A point that opens a number, as in ".5" or "-.5": AutoLISP wants a digit before the point.
bool misplacedDot(const std::string& atom, size_t& dot) {
  dot = atom.size() > 1 && (atom[0] == '+' || atom[0] == '-') ? 1 : 0;
  return atom.size() > dot + 1 && atom[dot] == '.' && isDigit(atom[dot + 1]);
}

Value atomValue(Cursor& c, const std::string& atom, int line, int column) {
  size_t dot = 0;
  if (atom == "." || misplacedDot(atom, dot)) failAt(line, column + static_cast<int>(dot), "misplaced dot on input");
  bool isReal = false;
  if (numberShape(atom, isReal)) {
    errno = 0;
    if (!isReal) {
      long long n = std::strtoll(atom.c_str(), nullptr, 10);
      // An integer literal is up to 2147483647 in magnitude; beyond that, -2147483648 too, a real.
      if (errno == 0 && n >= -INT32_MAX && n <= INT32_MAX) return integerValue(static_cast<int32_t>(n));
    }
    double x = std::strtod(atom.c_str(), nullptr);
    if (!std::isfinite(x)) failAt(line, column, "number out of range: " + atom);
    return realValue(x);
  }
  std::string name = lowerCaseAscii(atom);
  if (name == "nil") return nilValue();
  auto [entry, added] = c.symbols.try_emplace(name);
  if (added) entry->second = symbolValue(std::move(name));
  return entry->second;
}

Value readForm(Cursor& c, int depth);

Value readList(Cursor& c, int depth) {
  int line = c.line, column = c.column;
  if (depth >= maxReadDepth) failAt(line, column, "lists nested deeper than " + std::to_string(maxReadDepth));
  advance(c);                     // the opening parenthesis
  size_t first = c.items.size();  // this list's items follow those of the lists around it
  Value tail;
  bool dotted = false;
  while (true) {
    skipBlanksAndComments(c);
    if (atEnd(c)) failAt(line, column, "( not closed");
    if (peek(c) == ')') {
      advance(c);
      break;
    }
    if (dotted) failAt(c.line, c.column, "more than one item after a dot");
    bool lone = peek(c) == '.' && c.at + 1 < c.text.size() && endsAtom(c.text[c.at + 1]);
    if (lone) {
      if (c.items.size() == first) failAt(c.line, c.column, "dot with nothing before it");
      advance(c);
      skipBlanksAndComments(c);
      if (atEnd(c) || peek(c) == ')') failAt(line, column, "dot with nothing after it");
      tail = readForm(c, depth + 1);
      dotted = true;
      continue;
    }
    SourcePlace place{c.line, c.column};
    Value item = readForm(c, depth + 1);
    c.places.push_back(place);
    c.items.push_back(std::move(item));
  }
  // Moved out at their exact size, one allocation each.
  std::vector<Value> items(std::make_move_iterator(c.items.begin() + static_cast<long>(first)),
                           std::make_move_iterator(c.items.end()));
  std::vector<SourcePlace> places(c.places.begin() + static_cast<long>(first), c.places.end());
  c.items.resize(first);
  c.places.resize(first);
  return readListValue(std::move(items), std::move(places), std::move(tail), {line, column});
}

Value readForm(Cursor& c, int depth) {
  char byte = peek(c);
  if (byte == '(') return readList(c, depth);
  if (byte == ')') failAt(c.line, c.column, ") with no ( before it");
  if (byte == '"') return readString(c);
  if (byte == '\'') failAt(c.line, c.column, "quote (') is not used in door routines");
  int line = c.line, column = c.column;
  size_t start = c.at;
  while (!atEnd(c) && !endsAtom(peek(c))) ++c.at;  // no line ends inside an atom: only the column moves
  c.column += static_cast<int>(c.at - start);
  if (c.at - start > maxAtomBytes) failAt(line, column, "atom longer than " + std::to_string(maxAtomBytes) + " bytes");
  return atomValue(c, c.text.substr(start, c.at - start), line, column);
}

}  // namespace

std::vector<Value> readForms(const std::string& text) {
  Cursor c{text, 0, 1, 1, {}, {}, {}};
  std::vector<Value> forms;
  while (true) {
    skipBlanksAndComments(c);
    if (atEnd(c)) return forms;
    forms.push_back(readForm(c, 0));
  }
}

}  // namespace preview
