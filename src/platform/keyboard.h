// The keyboard: terminal input bytes decoded into PC key words (character byte, scan code).
// Signals that arrive during a key wait interrupt it; the run's signal record tells the caller which.
#pragma once
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/signals.h"

// A BIOS key word: the character byte and the scan code (0x00/0x00 is the break key word).
struct KeyWord {
  uint8_t character = 0;
  uint8_t scanCode = 0;
  bool operator==(const KeyWord&) const = default;
};

// What the terminal gives: a key, as the PC's key word, or a character of its text decoded from
// UTF-8 or Latin-1, as its code page 437 byte. Only keys act as editing keys: the character ♪ is
// the byte 0x0D, yet no Enter.
enum class InputKind : uint8_t { key, character };
struct InputEvent {
  InputKind kind = InputKind::key;
  KeyWord key;            // a key: its key word
  uint8_t character = 0;  // a character: its code page 437 byte, 0x01 to 0xFF
  bool operator==(const InputEvent&) const = default;
};
inline InputEvent keyEvent(KeyWord key) { return InputEvent{InputKind::key, key, 0}; }
inline InputEvent characterEvent(uint8_t byte) { return InputEvent{InputKind::character, KeyWord{}, byte}; }

// Scan code given to a typed character that has no code page 437 byte: refused, like Ctrl+PrtSc.
constexpr uint8_t unmappedCharacterScan = 0x72;
// Scan code of Ctrl+2 (the terminal's NUL byte, Ctrl+Space).
constexpr uint8_t ctrlTwoScan = 0x03;

// The PC keys that arrive as escape sequences or as the key capabilities of a terminfo entry.
// clang-format off
enum NamedKey : uint8_t {
  keyUp, keyDown, keyLeft, keyRight, keyHome, keyEnd, keyInsert, keyDelete, keyPageUp, keyPageDown,
  keyShiftTab, keyF1, keyF2, keyF3, keyF4, keyF5, keyF6, keyF7, keyF8, keyF9, keyF10, keyF11, keyF12,
  keyNone
};
// clang-format on

// A named key: its terminfo capability and its scan codes plain, with Shift, Ctrl and Alt.
struct PcKey {
  const char* capability;
  uint8_t plain, shift, ctrl, alt;
};

// The one table of their scan codes, indexed by NamedKey.
// clang-format off
inline constexpr PcKey pcKeys[keyNone] = {
    {"kcuu1", 0x48, 0x48, 0x8D, 0x98}, {"kcud1", 0x50, 0x50, 0x91, 0xA0},  // Up, Down
    {"kcub1", 0x4B, 0x4B, 0x73, 0x9B}, {"kcuf1", 0x4D, 0x4D, 0x74, 0x9D},  // Left, Right
    {"khome", 0x47, 0x47, 0x77, 0x97}, {"kend",  0x4F, 0x4F, 0x75, 0x9F},  // Home, End
    {"kich1", 0x52, 0x52, 0x92, 0xA2}, {"kdch1", 0x53, 0x53, 0x93, 0xA3},  // Ins, Del
    {"kpp",   0x49, 0x49, 0x84, 0x99}, {"knp",   0x51, 0x51, 0x76, 0xA1}, {"kcbt", 0x0F, 0x0F, 0x0F, 0x0F},
    {"kf1",   0x3B, 0x54, 0x5E, 0x68}, {"kf2",   0x3C, 0x55, 0x5F, 0x69}, {"kf3",  0x3D, 0x56, 0x60, 0x6A},
    {"kf4",   0x3E, 0x57, 0x61, 0x6B}, {"kf5",   0x3F, 0x58, 0x62, 0x6C}, {"kf6",  0x40, 0x59, 0x63, 0x6D},
    {"kf7",   0x41, 0x5A, 0x64, 0x6E}, {"kf8",   0x42, 0x5B, 0x65, 0x6F}, {"kf9",  0x43, 0x5C, 0x66, 0x70},
    {"kf10",  0x44, 0x5D, 0x67, 0x71}, {"kf11",  0x85, 0x87, 0x89, 0x8B}, {"kf12", 0x86, 0x88, 0x8A, 0x8C},
};
// clang-format on

// A key the terminal's terminfo entry declares: its byte sequence and the PC scan code it gives.
struct DeclaredKey {
  std::string sequence;
  uint8_t scanCode;
};

// How the terminal's bytes are read: UTF-8 or Latin-1 characters, and the entry's own key sequences,
// which are tried before the xterm forms.
struct KeyDecoding {
  bool latin1Input = false;
  std::vector<DeclaredKey> declared;
};

// The keys' own record: what was received and not yet decoded, and the keys typed ahead
// (keyboard_testing.h holds its fields for tests, which drive keyboards of their own on pipes).
struct KeyboardRecord;
// The run's one keyboard, which the console waits on.
KeyboardRecord& runKeyboard();

// What the decoding of a byte buffer found at its front (keyboard_testing.h: decodeKey).
enum class DecodeResult : uint8_t {
  input,     // `input` holds a key or a character; `used` bytes make it up
  dropped,   // `used` bytes form a sequence or malformed text that is no key: thrown away
  needMore,  // the bytes so far start a key that is not complete yet
};

struct KeyDecode {
  DecodeResult result = DecodeResult::needMore;
  size_t used = 0;
  InputEvent input;
};

// A decoded character outside ASCII (a Latin-1 byte is the code point of its value): the character
// of its code page 437 byte, or the refused key (unmappedCharacterScan) when code page 437 has none.
InputEvent inputOfCharacter(char32_t codePoint);
// Waits for one whole key or character. Returns false when a signal interrupted the wait and one
// of signals.endingSignal / signals.repaintPending is set (a terminal that hung up is recorded as
// SIGHUP); a pending break is taken and gives the key word 0000h.
bool takeKey(KeyboardRecord& keyboard, SignalRecord& signals, InputEvent& input);
// True when a whole key or character can be taken without waiting (reads what the terminal has,
// never blocks); a pending break counts as one.
bool keyWaiting(KeyboardRecord& keyboard, const SignalRecord& signals);
// Throws away every key already typed (DOS function 0Ch), and a pending break with them.
void flushKeyboard(KeyboardRecord& keyboard, SignalRecord& signals);
// Once raw mode is on: notes the bytes typed ahead under the settings found at start (`found`), so
// that they are read as the keys they were typed as, and the suspend key of those settings, which
// then stops the program as SIGTSTP does.
void takeKeysTypedAhead(KeyboardRecord& keyboard, const termios& found);
// The keyboard made fresh, nothing received yet: the keys come from `fd` and are decoded as
// `decoding` says (the display's terminfo keys).
void readKeysFrom(KeyboardRecord& keyboard, int fd, const KeyDecoding& decoding);
// True once when the stop recorded last came from the terminal's suspend key.
bool takeSuspendKeyNote(KeyboardRecord& keyboard);
