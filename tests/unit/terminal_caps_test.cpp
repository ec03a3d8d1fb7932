// The locale's character set and the terminfo entry as the terminal layer reads them, the keys an
// entry declares, Latin-1 keys, the ASCII look-alikes, and the renderer's bytes under those caps
// (written to a pipe): clears, clipping, other cursor sequences, and the restore for signals.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "display_pipe.h"
#include "platform/cp437.h"
#include "platform/cp437_testing.h"
#include "platform/keyboard_testing.h"
#include "platform/terminal.h"
#include "platform/terminal_testing.h"
#include "platform/terminal_caps.h"

namespace {

// Sets environment variables for one scope and puts the old values back.
class Environment {
 public:
  void set(const std::string& name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(Locale, CharacterSetComesFromLcAllThenLcCtypeThenLangWithoutTouchingTheProgramsLocale) {
  struct Case {
    std::optional<std::string> lcAll, lcCtype, lang;
    bool utf8;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "C.UTF-8", true},
      {std::nullopt, std::nullopt, "C", false},
      {std::nullopt, std::nullopt, "POSIX", false},
      {std::nullopt, std::nullopt, std::nullopt, false},
      {"C", std::nullopt, "C.UTF-8", false},
      {std::nullopt, "C.UTF-8", "C", true},
      {std::nullopt, std::nullopt, "xx_YY.UTF-8", true},  // not installed: judged by its name
      {std::nullopt, std::nullopt, "xx_YY.utf8", true},
      {std::nullopt, std::nullopt, "xx_YY.ISO-8859-1", false},
  };
  std::string before = setlocale(LC_ALL, nullptr);
  for (const Case& c : cases) {
    Environment environment;
    environment.set("LC_ALL", c.lcAll);
    environment.set("LC_CTYPE", c.lcCtype);
    environment.set("LANG", c.lang);
    EXPECT_EQ(localeIsUtf8(), c.utf8) << c.lcAll.value_or("-") << " " << c.lcCtype.value_or("-") << " "
                                      << c.lang.value_or("-");
  }
  EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
}

TerminalCaps capsFor(const std::string& term) {
  Environment environment;
  environment.set("TERM", term);
  int fd = open("/dev/null", O_RDWR);
  TerminalCaps caps = readTerminalCaps(fd);
  close(fd);
  return caps;
}

TEST(TerminalCaps, FromTheTerminfoEntryWithXtermsSequencesWhereItHasNone) {
  TerminalCaps xterm = capsFor("xterm");
  EXPECT_TRUE(xterm.addressable);
  EXPECT_TRUE(xterm.ansiCursor);
  EXPECT_EQ(xterm.underlineShape, "\x1b[3 q");
  EXPECT_EQ(xterm.blockShape, "\x1b[1 q");
  EXPECT_EQ(xterm.ownShape, "\x1b[2 q");
  EXPECT_EQ(xterm.showCursor, "\x1b[?12l\x1b[?25h");

  TerminalCaps screen = capsFor("screen");  // declares no cursor shape: none is ever sent
  EXPECT_TRUE(screen.addressable);
  EXPECT_EQ(screen.underlineShape, "");
  EXPECT_EQ(screen.blockShape, "");
  EXPECT_EQ(screen.ownShape, "");
  EXPECT_EQ(screen.showCursor, "\x1b[34h\x1b[?25h");

  TerminalCaps vt100 = capsFor("vt100");  // padding is dropped; civis/cnorm missing: xterm's
  EXPECT_EQ(vt100.attributesOff, "\x1b[m\x0f");
  EXPECT_EQ(vt100.hideCursor, "\x1b[?25l");

  TerminalCaps vt52 = capsFor("vt52");
  EXPECT_TRUE(vt52.addressable);
  EXPECT_FALSE(vt52.ansiCursor);
  EXPECT_EQ(withParameters(vt52.cup, 2, 9), "\x1bY\")");

  TerminalCaps unknown = capsFor("no-such-terminal");
  EXPECT_TRUE(unknown.addressable);
  EXPECT_TRUE(unknown.ansiCursor);
  EXPECT_EQ(unknown.underlineShape, "");
  EXPECT_EQ(unknown.showCursor, "\x1b[?25h");

  EXPECT_FALSE(capsFor("dumb").addressable);
}

using Keys = std::vector<InputEvent>;

Keys decodeAll(const std::string& bytes, const KeyDecoding& decoding) {
  Keys keys;
  size_t at = 0;
  while (at < bytes.size()) {
    KeyDecode d = decodeKey(reinterpret_cast<const uint8_t*>(bytes.data()) + at, bytes.size() - at, true, decoding);
    if (d.result == DecodeResult::input) keys.push_back(d.input);
    at += d.used;
  }
  return keys;
}

InputEvent scan(uint8_t code) { return keyEvent(KeyWord{0, code}); }
InputEvent ch(uint8_t character) { return keyEvent(KeyWord{character, 0}); }
InputEvent text(uint8_t byte) { return characterEvent(byte); }

TEST(DeclaredKeys, TheEntrysKeysGoBeforeTheXtermAndAltReadings) {
  KeyDecoding vt52 = capsFor("vt52").keys;
  EXPECT_EQ(decodeAll("\x1b"
                      "A\x1b"
                      "D\x1b"
                      "C",
                      vt52),
            Keys({scan(0x48), scan(0x4B), scan(0x4D)}));
  EXPECT_EQ(decodeAll("\x1b"
                      "A",
                      KeyDecoding{}),
            Keys({scan(0x1E)}))
      << "elsewhere ESC A is Alt+A";
  KeyDecoding linux = capsFor("linux").keys;
  EXPECT_EQ(decodeAll("\x1b\t\x1b[[A\x1b[1~", linux), Keys({scan(0x0F), scan(0x3B), scan(0x47)}));
  EXPECT_EQ(decodeAll("\x1b\t", KeyDecoding{}), Keys()) << "elsewhere ESC Tab is Alt+Tab, dropped";
  KeyDecode begun = decodeKey(reinterpret_cast<const uint8_t*>("\x1b"), 1, false, vt52);
  EXPECT_EQ(begun.result, DecodeResult::needMore);
}

TEST(Latin1Keys, BytesAreLatin1CharactersInCodePage437OrRefused) {
  KeyDecoding latin1;
  latin1.latin1Input = true;
  EXPECT_EQ(decodeAll("caf\xe9\xfc\xa0\xc4\xa7\xb6", latin1),  // § and ¶ too are characters, not Ctrl+U and Ctrl+T
            Keys({ch('c'), ch('a'), ch('f'), text(0x82), text(0x81), text(0xFF), text(0x8E), text(0x15), text(0x14)}));
  EXPECT_EQ(decodeAll("\x80\x9f\xa4\xbe", latin1),  // C1 bytes, and a currency sign and 3/4 that code page 437 lacks
            Keys({scan(unmappedCharacterScan), scan(unmappedCharacterScan), scan(unmappedCharacterScan),
                  scan(unmappedCharacterScan)}));
  EXPECT_EQ(decodeAll("\x1b\xe9x", latin1), Keys({ch('x')})) << "Alt with a Latin-1 letter is dropped";
}

TEST(AsciiLookAlikes, EveryByteIsShownAsPrintableAsciiLinesAndBlocksAsTheirShapes) {
  for (int byte = 0; byte < 256; ++byte) {
    char shown = asciiLookAlike(static_cast<uint8_t>(byte));
    EXPECT_TRUE(shown >= 0x20 && shown < 0x7F) << byte;
    if (byte >= 0x20 && byte < 0x7F) {
      EXPECT_EQ(shown, byte);
    }
  }
  for (int byte = 0xB3; byte <= 0xDA; ++byte)
    EXPECT_NE(std::string("-|+").find(asciiLookAlike(byte)), std::string::npos) << byte;
  for (int byte : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFE}) EXPECT_EQ(asciiLookAlike(byte), '#') << byte;
  EXPECT_EQ(asciiLookAlike(0xC4), '-');
  EXPECT_EQ(asciiLookAlike(0xCD), '-');
  EXPECT_EQ(asciiLookAlike(0xB3), '|');
  EXPECT_EQ(asciiLookAlike(0xBA), '|');
  EXPECT_EQ(asciiLookAlike(0x82), 'e');
  EXPECT_EQ(asciiLookAlike(0x00), ' ');
  EXPECT_EQ(asciiLookAlike(0xFF), ' ');
  // Accented letters show as their base letter: found from the glyph, not from the byte order.
  const std::string letters = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜáíóúñÑ";
  const std::string bases = "CueaaaaceeeiiiAAEaAooouuyOUaiounN";
  const auto* bytes = reinterpret_cast<const uint8_t*>(letters.data());
  size_t at = 0;
  for (char base : bases) {
    Utf8Character letter = decodeUtf8(bytes + at, letters.size() - at);
    at += letter.length;
    int byte = cp437FromUnicode(letter.codePoint);
    ASSERT_GE(byte, 0x80);
    EXPECT_EQ(asciiLookAlike(static_cast<uint8_t>(byte)), base) << byte;
  }
}

// --- The renderer on a pipe ---

class Render : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(terminal.writeEnd, 0);
    display.fd = terminal.writeEnd;
    use(80, 25, 80, 25);
  }
  // A blank screen of width x rows on a terminal of columns x terminalRows.
  void use(int screenWidth, int screenRows, int columns, int terminalRows) {
    width = screenWidth;
    rows = screenRows;
    display.columns = columns;
    display.rows = terminalRows;
    cells.assign(static_cast<size_t>(width * rows), ScreenCell{});
  }
  void put(int row, int column, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
      cells[static_cast<size_t>((row - 1) * width + column - 1 + static_cast<int>(i))].character =
          static_cast<uint8_t>(text[i]);
  }
  std::string present(CursorRequest cursor = {}) {
    presentTerminal(display, cells.data(), width, rows, cursor);
    return sent();
  }
  std::string sent() { return terminal.sent(); }

  DisplayPipe terminal;
  TerminalDisplay display;
  std::vector<ScreenCell> cells;
  int width = 80;
  int rows = 25;
};

TEST_F(Render, AClearScrollsEveryTerminalRowAwayForAtMostRowsPlus16Bytes) {
  for (int terminalRows : {25, 50, 12}) {
    SCOPED_TRACE(terminalRows);
    display = TerminalDisplay{};
    display.fd = terminal.writeEnd;
    use(80, std::min(terminalRows, 25), 80, terminalRows);
    present();
    requestTerminalClear(display);
    std::string bytes = present();
    std::string feeds(static_cast<size_t>(terminalRows), '\n');
    EXPECT_EQ(bytes, "\x1b[r\x1b[" + std::to_string(terminalRows) + "H" + feeds);
    EXPECT_LE(bytes.size(), static_cast<size_t>(terminalRows + 16));
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
  }
}

TEST_F(Render, ANarrowOrShortTerminalGetsTheFirstColumnsAndRowsOnly) {
  use(40, 12, 30, 10);
  for (int row = 1; row <= 12; ++row) put(row, 1, std::string(40, 'x'));
  requestTerminalClear(display);
  std::string bytes = present(CursorRequest{12, 5, CursorLook::underline});
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 'x'), 30 * 10);
  EXPECT_EQ(bytes.find("\x1b[?25h"), std::string::npos) << "the cursor's row is not on the terminal";
  bytes = present(CursorRequest{10, 31, CursorLook::underline});
  EXPECT_EQ(bytes.find("\x1b[?25h"), std::string::npos) << "nor is its column";
  bytes = present(CursorRequest{10, 30, CursorLook::underline});
  EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos);
}

TEST_F(Render, WithoutUtf8NoByteAbove0x7FIsSent) {
  display.caps.utf8 = false;
  for (int byte = 0; byte < 256; ++byte) cells[static_cast<size_t>(byte)].character = static_cast<uint8_t>(byte);
  requestTerminalClear(display);
  std::string bytes = present();
  for (char c : bytes) EXPECT_LT(static_cast<uint8_t>(c), 0x80);
  EXPECT_NE(bytes.find("+-+"), std::string::npos) << "0xC3 0xC4 0xC5";
}

TEST_F(Render, AnEntryWithItsOwnCursorAddressingGetsItsOwnSequences) {
  display.caps = capsFor("vt52");
  put(3, 10, "door");
  requestTerminalClear(display);
  std::string bytes = present(CursorRequest{3, 14, CursorLook::underline});
  // vt52 has no scroll region: the clear is cup to the bottom row and line feeds.
  EXPECT_EQ(bytes.find(std::string("\x1bY") + char(32 + 24) + char(32) + std::string(25, '\n')), 0u)
      << testing::PrintToString(bytes);
  EXPECT_NE(bytes.find(std::string("\x1bY") + char(32 + 2) + char(32 + 9) + "door"), std::string::npos)
      << testing::PrintToString(bytes);
  EXPECT_EQ(bytes.find("\x1b[3 q"), std::string::npos) << "no cursor shape declared";
}

TEST_F(Render, SignalRestorePutsTheCursorAtColumn1BelowTheLastRowWritten) {
  restoreTerminalFromSignal(display);
  EXPECT_EQ(sent(), "") << "nothing before the first present";
  put(5, 1, "Enter a Name: abc");
  requestTerminalClear(display);
  present(CursorRequest{5, 18, CursorLook::underline});
  restoreTerminalFromSignal(display);
  EXPECT_EQ(sent(), "\x1b[r\x1b[0m\x1b[6H\x1b[?25h\x1b[0 q");
  put(25, 1, "last row");  // text on the terminal's bottom row: a line end makes the row
  present(CursorRequest{25, 9, CursorLook::hidden});
  restoreTerminalFromSignal(display);
  EXPECT_EQ(sent(), "\x1b[r\x1b[0m\x1b[25H\r\n\x1b[?25h\x1b[0 q");
}

TEST_F(Render, TheLastPresentLeavesTheCursorOnARowOfItsOwn) {
  put(3, 1, "*Break*");
  requestTerminalClear(display);
  present(CursorRequest{3, 8, CursorLook::hidden});
  EXPECT_EQ(present(CursorRequest{3, 8, CursorLook::terminalDefault}), "\r\n\x1b[?25h");
  cells.assign(cells.size(), ScreenCell{});
  requestTerminalClear(display);
  present(CursorRequest{1, 1, CursorLook::hidden});
  EXPECT_EQ(present(CursorRequest{1, 1, CursorLook::terminalDefault}), "\x1b[H\x1b[?25h")
      << "a blank screen: row 1, where the cursor is";
}

}  // namespace

namespace {

// Where a signal's restore leaves the cursor when the terminal's size differs from the screen's
// (after a resize): column 1 of the row below the last row written, or the cursor's own row at column 1
// below the text; a line end only when that row lies below the terminal's last.
struct EndRowCase {
  const char* name;
  int terminalRows;
  int textRow;
  CursorRequest cursor;
  const char* endsWith;  // the cursor move and line end, before the cursor is shown again
};

const EndRowCase endRowCases[] = {
    {"text on the row above a smaller terminal's last", 20, 19, {19, 5, CursorLook::hidden}, "\x1b[20H"},
    {"text on a smaller terminal's last row", 20, 20, {20, 5, CursorLook::hidden}, "\x1b[20H\r\n"},
    {"cursor at column 1 on the last row below the text", 20, 3, {20, 1, CursorLook::hidden}, "\x1b[20H"},
    {"cursor at column 1 below the text", 20, 3, {9, 1, CursorLook::hidden}, "\x1b[9H"},
    {"text on the screen's last row of a taller terminal", 30, 25, {25, 5, CursorLook::hidden}, "\x1b[26H"},
};

void PrintTo(const EndRowCase& c, std::ostream* out) { *out << c.name; }

class EndRow : public Render, public testing::WithParamInterface<EndRowCase> {};

TEST_P(EndRow, TheSignalRestoreGoesToColumn1OfARowOfItsOwn) {
  const EndRowCase& c = GetParam();
  use(80, 25, 80, c.terminalRows);
  put(c.textRow, 1, "Enter a Name: abc");
  requestTerminalClear(display);
  present(c.cursor);
  restoreTerminalFromSignal(display);
  EXPECT_EQ(sent(), std::string("\x1b[r\x1b[0m") + c.endsWith + "\x1b[?25h");
}

INSTANTIATE_TEST_SUITE_P(Render, EndRow, testing::ValuesIn(endRowCases),
                         [](const testing::TestParamInfo<EndRowCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

}  // namespace
