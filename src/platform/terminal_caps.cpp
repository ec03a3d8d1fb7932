// The locale's character set and the terminal's terminfo entry (setupterm / tigetstr of tinfo),
// read once at start; nothing here writes to the terminal.
#include "platform/terminal_caps.h"

#include <langinfo.h>
#include <locale.h>
#include <term.h>

#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"

namespace {

// A terminfo string without its padding ($<5> and the like), which a pseudo-terminal needs not.
std::string withoutPadding(const char* capability) {
  std::string text;
  for (const char* c = capability; *c != '\0'; ++c) {
    const char* close = c[0] == '$' && c[1] == '<' ? std::strchr(c, '>') : nullptr;
    if (close != nullptr) {
      c = close;
    } else {
      text += *c;
    }
  }
  return text;
}

// tigetstr gives null for a capability the entry lacks and (char*)-1 for a name it does not know.
const char* entryString(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return nullptr;
  return value;
}

std::string entryStringOr(const char* name, const std::string& fallback) {
  const char* value = entryString(name);
  return value != nullptr ? withoutPadding(value) : fallback;
}

bool nameSaysUtf8(const char* name) {
  std::string lower = lowerCaseAscii(std::string(name));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// The locale name that decides LC_CTYPE: LC_ALL, else LC_CTYPE, else LANG.
const char* ctypeLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

void readEntry(TerminalCaps& caps) {
  const char* cup = entryString("cup");
  caps.addressable = cup != nullptr;
  if (!caps.addressable) return;
  caps.cup = withoutPadding(cup);
  caps.ansiCursor = caps.cup == "\x1b[%i%p1%d;%p2%dH";
  if (!caps.ansiCursor) {
    caps.cuf = entryStringOr("cuf", "");
    caps.csr = entryStringOr("csr", "");
  }
  // xterm's sequences stand in for missing ones only on a terminal that speaks ANSI at all.
  auto orXterm = [&](const std::string& xterm) { return caps.ansiCursor ? xterm : std::string(); };
  caps.lineFeed = entryStringOr("ind", "\n");
  caps.attributesOff = entryStringOr("sgr0", orXterm(caps.attributesOff));
  caps.eraseLineEnd = entryStringOr("el", orXterm(caps.eraseLineEnd));
  caps.eraseBelow = entryStringOr("ed", orXterm(caps.eraseBelow));
  caps.hideCursor = entryStringOr("civis", orXterm(caps.hideCursor));
  caps.showCursor = entryStringOr("cnorm", orXterm(caps.showCursor));
  const char* shape = entryString("Ss");
  const char* ownShape = entryString("Se");
  if (shape != nullptr) {
    std::string format = withoutPadding(shape);
    caps.underlineShape = withoutPadding(tiparm(format.c_str(), 3));
    caps.blockShape = withoutPadding(tiparm(format.c_str(), 1));
    caps.ownShape = ownShape != nullptr ? withoutPadding(ownShape) : withoutPadding(tiparm(format.c_str(), 0));
  }
  for (const PcKey& key : pcKeys) {
    const char* sequence = entryString(key.capability);
    // Single bytes keep their own meaning (Backspace, Tab, control keys); only sequences are keys.
    if (sequence != nullptr && sequence[0] == '\x1b' && sequence[1] != '\0')
      caps.keys.declared.push_back(DeclaredKey{sequence, key.plain});
  }
}

}  // namespace

std::string withParameters(const std::string& format, int first, int second) {
  return withoutPadding(tiparm(format.c_str(), first, second));
}

bool localeIsUtf8() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return nameSaysUtf8(ctypeLocaleName());
  bool utf8 = nameSaysUtf8(nl_langinfo_l(CODESET, locale));
  freelocale(locale);
  return utf8;
}

TerminalCaps readTerminalCaps(int fd) {
  TerminalCaps caps;
  caps.utf8 = localeIsUtf8();
  caps.keys.latin1Input = !caps.utf8;
  const char* term = std::getenv("TERM");
  caps.name = term != nullptr ? term : "";
  caps.underlineShape.clear();
  caps.blockShape.clear();
  caps.ownShape.clear();
  if (caps.name == "dumb") {
    caps.addressable = false;
    return caps;
  }
  int status = 0;
  if (caps.name.empty() || setupterm(caps.name.c_str(), fd, &status) != 0) return caps;  // unknown: xterm
  readEntry(caps);
  del_curterm(cur_term);
  return caps;
}
