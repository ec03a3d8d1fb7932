// The key decoder (terminal bytes to PC key words and characters, whole and split across reads) and
// the key wait on a real pipe: lone Esc after its pause, break and signal flags, keys waiting, emptying.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/keyboard_testing.h"

namespace {

using Keys = std::vector<InputEvent>;

InputEvent ch(uint8_t character) { return keyEvent(KeyWord{character, 0}); }
InputEvent scan(uint8_t code) { return keyEvent(KeyWord{0, code}); }
InputEvent key(KeyWord word) { return keyEvent(word); }
// A character of the terminal's text, with its code page 437 byte.
InputEvent text(uint8_t byte) { return characterEvent(byte); }

std::string describe(const Keys& keys) {
  std::string out;
  char item[16];
  for (const InputEvent& input : keys) {
    if (input.kind == InputKind::character)
      snprintf(item, sizeof item, "char %02X ", input.character);
    else
      snprintf(item, sizeof item, "%02X/%02X ", input.key.character, input.key.scanCode);
    out += item;
  }
  return out;
}

// Decodes `bytes` arriving in two reads split at `split`, as takeKey does: whatever is whole after
// each read, then the rest once nothing more comes.
Keys decodeInTwoReads(const std::string& bytes, size_t split) {
  Keys keys;
  std::string buffer;
  auto drain = [&](bool noMoreSoon) {
    while (!buffer.empty()) {
      KeyDecode d = decodeKey(reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size(), noMoreSoon);
      if (d.result == DecodeResult::needMore) return;
      EXPECT_GT(d.used, 0u);
      EXPECT_LE(d.used, buffer.size());
      if (d.result == DecodeResult::input) keys.push_back(d.input);
      buffer.erase(0, d.used);
    }
  };
  buffer = bytes.substr(0, split);
  drain(false);
  buffer += bytes.substr(split);
  drain(false);
  drain(true);
  return keys;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  Keys keys;
};

// clang-format off
const DecodeCase decodeCases[] = {
    {"letters and Enter", "ab\r", {ch('a'), ch('b'), ch(0x0D)}},
    {"Backspace DEL and BS", "\x7f\x08", {ch(0x08), ch(0x08)}},
    {"Tab", "\t", {ch(0x09)}},
    {"lone Esc", "\x1b", {key({0x1B, 0x01})}},
    {"Esc then Enter within the wait is Alt+Enter, dropped", "\x1b\ra", {ch('a')}},
    {"Esc with Backspace, Tab, Ctrl+Enter, a control key: dropped", "\x1b\x7f\x1b\x08\x1b\t\x1b\n\x1b\x01z", {ch('z')}},
    {"Esc Esc alone is Alt+Esc, dropped", "\x1b\x1b", {}},
    {"Esc Esc sequence is the key with Alt", "\x1b\x1b[A\x1b\x1bOP\x1b\x1b[3~", {scan(0x98), scan(0x68), scan(0xA3)}},
    {"Esc Esc then a letter", "\x1b\x1bq", {ch('q')}},
    {"Alt+Space is a blank", "\x1b ", {key({' ', 0x39})}},
    {"Alt with Shift+digit, _ and + are the Alt digit keys", "\x1b!\x1b)\x1b(\x1b_\x1b+",
     {scan(0x78), scan(0x81), scan(0x80), scan(0x82), scan(0x83)}},
    {"Alt with other punctuation: dropped", "\x1b,\x1b.\x1b/\x1b;\x1b'\x1b`\x1b\\\x1b]\x1b{\x1b~x", {ch('x')}},
    {"Alt with a character outside ASCII: dropped whole", "\x1b\xc3\xa9x", {ch('x')}},
    {"Ctrl+letters", "\x01\x03\x14\x1a", {ch(0x01), ch(0x03), ch(0x14), ch(0x1A)}},
    {"NUL is Ctrl+2", std::string("\0", 1), {scan(0x03)}},
    {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {scan(0x48), scan(0x50), scan(0x4D), scan(0x4B)}},
    {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {scan(0x48), scan(0x50), scan(0x4D), scan(0x4B)}},
    {"Home forms", "\x1b[H\x1bOH\x1b[1~\x1b[7~", {scan(0x47), scan(0x47), scan(0x47), scan(0x47)}},
    {"End forms", "\x1b[F\x1bOF\x1b[4~\x1b[8~", {scan(0x4F), scan(0x4F), scan(0x4F), scan(0x4F)}},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {scan(0x52), scan(0x53), scan(0x49), scan(0x51)}},
    {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {scan(0x3B), scan(0x3C), scan(0x3D), scan(0x3E)}},
    {"F1-F4 CSI n~", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {scan(0x3B), scan(0x3C), scan(0x3D), scan(0x3E)}},
    {"F1-F5 Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {scan(0x3B), scan(0x3C), scan(0x3D), scan(0x3E), scan(0x3F)}},
    {"F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {scan(0x3F), scan(0x40), scan(0x41), scan(0x42), scan(0x43), scan(0x44), scan(0x85), scan(0x86)}},
    {"Ctrl cursor keys", "\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~",
     {scan(0x73), scan(0x74), scan(0x75), scan(0x76), scan(0x77), scan(0x84)}},
    {"Ctrl Home and End as n;m~", "\x1b[1;5~\x1b[4;5~", {scan(0x77), scan(0x75)}},
    {"Shift arrows are plain arrows", "\x1b[1;2D\x1b[1;2A", {scan(0x4B), scan(0x48)}},
    {"modified F1-F10", "\x1b[1;2P\x1b[1;5S\x1b[15;5~\x1b[21;3~\x1b[21;2~",
     {scan(0x54), scan(0x61), scan(0x62), scan(0x71), scan(0x5D)}},
    {"modified F11 F12", "\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
     {scan(0x87), scan(0x88), scan(0x89), scan(0x8A), scan(0x8B), scan(0x8C)}},
    {"Alt before Ctrl", "\x1b[1;7P", {scan(0x68)}},
    {"Shift+Tab", "\x1b[Z", {scan(0x0F)}},
    {"Alt letters digits", "\x1bq\x1bp\x1b" "A\x1bl\x1bz\x1bm\x1b" "1\x1b" "0\x1b-\x1b=",
     {scan(0x10), scan(0x19), scan(0x1E), scan(0x26), scan(0x2C), scan(0x32), scan(0x78), scan(0x81),
      scan(0x82), scan(0x83)}},
    {"ESC O alone is Alt+Shift+O", "\x1bO", {scan(0x18)}},
    {"unknown sequences dropped", "\x1b[200~x\x1b[201~\x1b[?1;2c\x1b[I\x1b[E\x1b[99~\x1b[1;5E\x1b[9;3H",
     {ch('x')}},
    {"sequence broken off by a control byte", "\x1b[1;\r", {ch(0x0D)}},
    {"unfinished sequence at the end dropped", "a\x1b[1;5", {ch('a')}},
    {"UTF-8 to code page 437 characters", "\xc3\xa9\xe2\x94\x80\xe2\x98\xba\xc2\xa0\xce\xb1",
     {text(0x82), text(0xC4), text(0x01), text(0xFF), text(0xE0)}},
    {"glyphs of control bytes are characters, the control bytes keys",
     "\xe2\x99\xaa\r\xe2\x99\xa5\x03\xc2\xa7\x15\xe2\x86\x90\xe2\x97\x99\n",
     {text(0x0D), ch(0x0D), text(0x03), ch(0x03), text(0x15), ch(0x15), text(0x1B), text(0x0A), ch(0x0A)}},
    {"no code page 437 byte: refused key", "\xe2\x82\xac\xf0\x9f\x98\x80",
     {scan(unmappedCharacterScan), scan(unmappedCharacterScan)}},
    {"malformed UTF-8 dropped", "\x80z\xc3(\xc0\xaf\xed\xa0\x80\xf8!\xe2\x94", {ch('z'), ch('('), ch('!')}},
    {"paste of keys in one read", "ab\x1b[Dc\x1b[3~\xc3\xa9\r",
     {ch('a'), ch('b'), scan(0x4B), ch('c'), scan(0x53), text(0x82), ch(0x0D)}},
};

TEST(DecodeKey, ByteSequencesGiveKeyWordsAndCharactersWhateverTheSplitBetweenReads) {
  for (const DecodeCase& c : decodeCases) {
    Keys whole = decodeInTwoReads(c.bytes, c.bytes.size());
    EXPECT_EQ(describe(whole), describe(c.keys)) << c.name;
    for (size_t split = 0; split < c.bytes.size(); ++split)
      EXPECT_EQ(describe(decodeInTwoReads(c.bytes, split)), describe(c.keys)) << c.name << ", split at " << split;
  }
}

// xterm's modifier parameter m is 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8; Meta changes nothing,
// and of the keys held the PC gives the Alt code before the Ctrl code before the Shift code.
// F1 has all four: 3B plain, 54 Shift, 5E Ctrl, 68 Alt. m outside 1..16 is no key.
TEST(DecodeKey, EveryXtermModifierGivesItsPcCode) {
  const uint8_t plain = 0x3B, shift = 0x54, ctrl = 0x5E, alt = 0x68;
  const uint8_t byModifier[17] = {0,     plain, shift, alt, alt, ctrl, ctrl, alt, alt,
                                  plain, shift, alt,   alt, ctrl, ctrl, alt,  alt};
  for (int m = 1; m <= 16; ++m) {
    std::string sequence = "\x1b[1;" + std::to_string(m) + "P";
    EXPECT_EQ(describe(decodeInTwoReads(sequence, sequence.size())), describe({scan(byModifier[m])})) << "m " << m;
    EXPECT_EQ(describe(decodeInTwoReads("\x1b" + sequence, sequence.size() + 1)), describe({scan(alt)}))
        << "Esc before the sequence adds Alt to m " << m;
  }
  for (const char* outside : {"\x1b[1;0P", "\x1b[1;17P", "\x1b[1;99P"})
    EXPECT_EQ(describe(decodeInTwoReads(outside, std::strlen(outside))), "") << outside + 1;
}

TEST(DecodeKey, PartialSequencesAskForMoreUntilNothingMoreComes) {
  for (std::string partial : {"\x1b", "\x1b[", "\x1b[1;5", "\x1b[[", "\x1bO", "\xe2\x94", "\xf0\x9f\x98"}) {
    KeyDecode d = decodeKey(reinterpret_cast<const uint8_t*>(partial.data()), partial.size(), false);
    EXPECT_EQ(d.result, DecodeResult::needMore) << "partial sequence of " << partial.size() << " bytes";
  }
}

// --- takeKey and friends on a real pipe ---

class KeyWait : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(ends_), 0);
    keyboard_.fd = ends_[0];
  }
  void TearDown() override {
    close(ends_[0]);
    close(ends_[1]);
  }
  void type(const std::string& bytes) { ASSERT_EQ(write(ends_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  InputEvent take() {
    InputEvent input = key({0xEE, 0xEE});
    EXPECT_TRUE(takeKey(keyboard_, signals_, input));
    return input;
  }

  int ends_[2] = {-1, -1};
  KeyboardRecord keyboard_;
  SignalRecord signals_;
};

TEST_F(KeyWait, TakesKeysOneByOneFromOneReadAndKnowsWhenMoreAreWaiting) {
  type("x\x1b[1;5Cy");
  EXPECT_TRUE(keyWaiting(keyboard_, signals_));
  EXPECT_EQ(take(), ch('x'));
  EXPECT_EQ(take(), scan(0x74));
  EXPECT_TRUE(keyWaiting(keyboard_, signals_));
  EXPECT_EQ(take(), ch('y'));
  EXPECT_FALSE(keyWaiting(keyboard_, signals_));
}

TEST_F(KeyWait, LoneEscIsTheEscKeyAfterItsPauseAndNotAKeyWaitingBefore) {
  type("\x1b");
  EXPECT_FALSE(keyWaiting(keyboard_, signals_));
  EXPECT_EQ(take(), key({0x1B, 0x01}));
  type("\x1b[200~");  // a dropped sequence alone is no key waiting
  EXPECT_FALSE(keyWaiting(keyboard_, signals_));
  EXPECT_EQ(keyboard_.count, 0u);
}

TEST_F(KeyWait, PendingBreakGivesKeyWordZeroAndIsClearedFlushEmptiesEverything) {
  type("ab");
  signals_.breakPending = 1;
  EXPECT_TRUE(keyWaiting(keyboard_, signals_));
  EXPECT_EQ(take(), key({0, 0}));
  EXPECT_EQ(signals_.breakPending, 0);
  EXPECT_EQ(take(), ch('a'));
  type("cd");
  signals_.breakPending = 1;
  flushKeyboard(keyboard_, signals_);
  EXPECT_EQ(signals_.breakPending, 0);
  EXPECT_FALSE(keyWaiting(keyboard_, signals_));
}

SignalRecord* signalledRecord = nullptr;
void noteRepaint(int) { signalledRecord->repaintPending = 1; }

TEST_F(KeyWait, SignalDuringTheWaitReturnsFalseWithItsFlag) {
  signalledRecord = &signals_;
  struct sigaction action {}, previous{};
  action.sa_handler = noteRepaint;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the wait must end even so
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  itimerval timer{{0, 0}, {0, 50000}};
  setitimer(ITIMER_REAL, &timer, nullptr);
  InputEvent input;
  EXPECT_FALSE(takeKey(keyboard_, signals_, input));
  EXPECT_EQ(signals_.repaintPending, 1);
  sigaction(SIGALRM, &previous, nullptr);
  signals_.repaintPending = 0;
  signals_.endingSignal = SIGTERM;
  type("a");
  EXPECT_FALSE(takeKey(keyboard_, signals_, input)) << "a terminating signal goes before waiting keys";
}

TEST_F(KeyWait, TerminalGoneCountsAsHangup) {
  close(ends_[1]);
  ends_[1] = open("/dev/null", O_WRONLY);
  InputEvent input;
  EXPECT_FALSE(takeKey(keyboard_, signals_, input));
  EXPECT_EQ(signals_.endingSignal, SIGHUP);
}

}  // namespace
// clang-format on
