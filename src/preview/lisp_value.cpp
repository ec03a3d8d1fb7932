// List access, comparison and printing of routine values.
#include "preview/lisp_value.h"

#include <charconv>

Value listValue(std::vector<Value> items) {
  if (items.empty()) return nilValue();
  Value v;
  v.kind = Kind::list;
  v.items = std::make_shared<const std::vector<Value>>(std::move(items));
  return v;
}

Value pairValue(Value first, Value second) {
  Value v = listValue({std::move(first)});
  if (!isNil(second)) v.tail = std::make_shared<const Value>(std::move(second));
  return v;
}

Value pointValue(double x, double y, double z) { return listValue({realValue(x), realValue(y), realValue(z)}); }

bool isNil(const Value& v) { return v.kind == Kind::nil; }
bool isNumber(const Value& v) { return v.kind == Kind::integer || v.kind == Kind::real; }
double numberOf(const Value& v) { return v.kind == Kind::integer ? v.integer : v.real; }

int listLength(const Value& v) {
  if (v.kind == Kind::nil) return 0;
  if (v.kind != Kind::list || v.tail) return -1;
  return static_cast<int>(v.items->size() - v.offset);
}

Value carOf(const Value& v) {
  if (v.kind != Kind::list) return nilValue();
  return (*v.items)[v.offset];
}

Value cdrOf(const Value& v) {
  if (v.kind != Kind::list) return nilValue();
  if (v.offset + 1 < v.items->size()) {
    Value rest = v;
    rest.offset++;
    rest.line = rest.column = 0;
    return rest;
  }
  return v.tail ? *v.tail : nilValue();
}

std::vector<Value> listItems(const Value& v) {
  if (v.kind != Kind::list) return {};
  return std::vector<Value>(v.items->begin() + v.offset, v.items->end());
}

bool equalValues(const Value& a, const Value& b) {
  if (isNumber(a) && isNumber(b)) return numberOf(a) == numberOf(b);
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Kind::nil:
    case Kind::t: return true;
    case Kind::string:
    case Kind::symbol:
    case Kind::subr: return a.text == b.text;
    case Kind::usubr:
    case Kind::entity:
    case Kind::pickset: return a.integer == b.integer;
    case Kind::list: {
      size_t n = a.items->size() - a.offset;
      if (n != b.items->size() - b.offset) return false;
      for (size_t i = 0; i < n; ++i)
        if (!equalValues((*a.items)[a.offset + i], (*b.items)[b.offset + i])) return false;
      if (!a.tail || !b.tail) return !a.tail && !b.tail;
      return equalValues(*a.tail, *b.tail);
    }
    default: return false;
  }
}

namespace {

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
    case Kind::string: out += '"' + v.text.substr(0, 40) + (v.text.size() > 40 ? "...\"" : "\""); break;
    case Kind::symbol: out += v.text; break;
    case Kind::subr: out += "<Subr: " + v.text + ">"; break;
    case Kind::usubr: out += "<Function " + std::to_string(v.integer) + ">"; break;
    case Kind::entity: out += "<Entity " + std::to_string(v.integer + 1) + ">"; break;
    case Kind::pickset: out += "<Selection set " + std::to_string(v.integer + 1) + ">"; break;
    case Kind::list:
      out += '(';
      for (size_t i = v.offset; i < v.items->size(); ++i) {
        if (i > v.offset) out += ' ';
        appendPrinted(out, (*v.items)[i]);
        if (out.size() > 80) { out += " ..."; break; }
      }
      if (v.tail) { out += " . "; appendPrinted(out, *v.tail); }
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
