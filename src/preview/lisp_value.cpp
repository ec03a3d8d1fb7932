// Cells shared by values, list access, comparison and printing of routine values.
#include "preview/lisp_value.h"

#include <charconv>

namespace preview {

static_assert(sizeof(Value) == 16, "a value is a tag and one word");

struct TextCell {
  uint32_t references = 1;
  std::string text;
};

struct ListCell {
  uint32_t references = 1;
  std::vector<Value> items;
  Value tail;                       // nil: a proper list, else a dotted pair's end
  std::vector<SourcePlace> places;  // one for each item when the reader made the list, else empty
  SourcePlace place;                // the opening parenthesis, when the reader made the list
};

long heapBytes(const std::string& s) { return s.capacity() > 15 ? static_cast<long>(s.capacity() + 1) : 0; }

namespace {

thread_local long liveBytes = 0;

long bytesOf(const TextCell& cell) { return static_cast<long>(sizeof cell) + heapBytes(cell.text); }

long bytesOf(const ListCell& cell) {
  return static_cast<long>(sizeof cell + cell.items.capacity() * sizeof(Value) +
                           cell.places.capacity() * sizeof(SourcePlace));
}

Value textValue(Kind kind, std::string text) {
  Value v;
  v.kind = kind;
  v.textCell = new TextCell{1, std::move(text)};
  liveBytes += bytesOf(*v.textCell);
  return v;
}

Value listOfCell(ListCell* cell) {
  liveBytes += bytesOf(*cell);
  Value v;
  v.kind = Kind::list;
  v.listCell = cell;
  return v;
}

const std::string noText;

}  // namespace

void Value::hold() {
  if (kind == Kind::list)
    listCell->references++;
  else if (kind == Kind::string || kind == Kind::symbol)
    textCell->references++;
}

void Value::release() {
  if (kind == Kind::list) {
    if (--listCell->references > 0) return;
    liveBytes -= bytesOf(*listCell);
    delete listCell;  // its items release their own cells
  } else if (kind == Kind::string || kind == Kind::symbol) {
    if (--textCell->references > 0) return;
    liveBytes -= bytesOf(*textCell);
    delete textCell;
  }
}

const std::string& Value::text() const {
  return kind == Kind::string || kind == Kind::symbol ? textCell->text : noText;
}

long liveValueBytes() { return liveBytes; }

Value stringValue(std::string s) { return textValue(Kind::string, std::move(s)); }
Value symbolValue(std::string name) { return textValue(Kind::symbol, std::move(name)); }

Value listValue(std::vector<Value> items) {
  if (items.empty()) return nilValue();
  return listOfCell(new ListCell{1, std::move(items), Value{}, {}, {}});
}

Value readListValue(std::vector<Value> items, std::vector<SourcePlace> places, Value tail, SourcePlace place) {
  if (items.empty()) return nilValue();
  return listOfCell(new ListCell{1, std::move(items), std::move(tail), std::move(places), place});
}

Value pairValue(Value first, Value second) {
  return listOfCell(new ListCell{1, {std::move(first)}, std::move(second), {}, {}});
}

Value pointValue(double x, double y, double z) { return listValue({realValue(x), realValue(y), realValue(z)}); }

bool isNil(const Value& v) { return v.kind == Kind::nil; }
bool isNumber(const Value& v) { return v.kind == Kind::integer || v.kind == Kind::real; }
double numberOf(const Value& v) { return v.kind == Kind::integer ? v.integer : v.real; }

int listLength(const Value& v) {
  if (v.kind == Kind::nil) return 0;
  if (v.kind != Kind::list || !isNil(v.listCell->tail)) return -1;
  return static_cast<int>(v.listCell->items.size() - v.offset);
}

Value carOf(const Value& v) {
  if (v.kind != Kind::list) return nilValue();
  return v.listCell->items[v.offset];
}

Value cdrOf(const Value& v) {
  if (v.kind != Kind::list) return nilValue();
  if (v.offset + 1 < v.listCell->items.size()) {
    Value rest = v;
    rest.offset++;
    return rest;
  }
  return v.listCell->tail;
}

std::span<const Value> itemsOf(const Value& v) {
  if (v.kind != Kind::list) return {};
  return std::span<const Value>(v.listCell->items).subspan(v.offset);
}

SourcePlace placeOf(const Value& v) {
  return v.kind == Kind::list && v.offset == 0 ? v.listCell->place : SourcePlace{};
}

SourcePlace placeOfItem(const Value& v, size_t index) {
  if (v.kind != Kind::list) return {};
  const std::vector<SourcePlace>& places = v.listCell->places;
  return v.offset + index < places.size() ? places[v.offset + index] : SourcePlace{};
}

bool equalValues(const Value& a, const Value& b) {
  if (isNumber(a) && isNumber(b)) return numberOf(a) == numberOf(b);
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Kind::nil:
    case Kind::t: return true;
    case Kind::string:
    case Kind::symbol: return a.text() == b.text();
    case Kind::subr: return a.builtin == b.builtin;
    case Kind::usubr:
    case Kind::entity:
    case Kind::pickset: return a.integer == b.integer;
    case Kind::list: {
      std::span<const Value> x = itemsOf(a), y = itemsOf(b);
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!equalValues(x[i], y[i])) return false;
      const Value &aTail = a.listCell->tail, &bTail = b.listCell->tail;
      if (isNil(aTail) || isNil(bTail)) return isNil(aTail) && isNil(bTail);
      return equalValues(aTail, bTail);
    }
    default: return false;
  }
}

namespace {

// A real in a printed value (printValue): the shortest text that reads back as the same
// double, with ".0" after a whole number.
//   realText(810) == "810.0";  realText(0.1) == "0.1"
std::string realText(double x) {
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
  std::string text(buffer, end);
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

void appendPrinted(std::string& out, const Value& v) {
  if (out.size() > 80) return;
  switch (v.kind) {
    case Kind::nil: out += "nil"; break;
    case Kind::t: out += "T"; break;
    case Kind::integer: out += std::to_string(v.integer); break;
    case Kind::real: out += realText(v.real); break;
    case Kind::string: out += '"' + v.text().substr(0, 40) + (v.text().size() > 40 ? "...\"" : "\""); break;
    case Kind::symbol: out += v.text(); break;
    case Kind::subr: out += std::string("<Subr: ") + v.builtin->name + ">"; break;
    case Kind::usubr: out += "<Function " + std::to_string(v.integer) + ">"; break;
    case Kind::entity: out += "<Entity " + std::to_string(v.integer + 1) + ">"; break;
    case Kind::pickset: out += "<Selection set " + std::to_string(v.integer + 1) + ">"; break;
    case Kind::list:
      out += '(';
      for (size_t i = 0; const Value& item : itemsOf(v)) {
        if (i++ > 0) out += ' ';
        appendPrinted(out, item);
        if (out.size() > 80) {
          out += " ...";
          break;
        }
      }
      if (!isNil(v.listCell->tail)) {
        out += " . ";
        appendPrinted(out, v.listCell->tail);
      }
      out += ')';
      break;
  }
}

}  // namespace

std::string printValue(const Value& v) {
  std::string out;
  appendPrinted(out, v);
  return out;
}

}  // namespace preview
