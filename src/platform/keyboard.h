// The keyboard: terminal input bytes decoded into PC key words (character byte, scan code).
// Signals that arrive during a key wait interrupt it; the flags below tell the caller which.
#pragma once
#include <termios.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A BIOS key word: the character byte and the scan code (0x00/0x00 is the break key word).
struct KeyWord {
  uint8_t character = 0;
  uint8_t scanCode = 0;
  bool operator==(const KeyWord&) const = default;
};

// Scan code given to a typed character that has no code page 437 byte: refused, like Ctrl+PrtSc.
constexpr uint8_t unmappedCharacterScan = 0x72;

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

struct KeyboardRecord {
  int fd = 0;                                 // the terminal the keys come from (standard input)
  KeyDecoding decoding;
  uint8_t bytes[256] = {};                    // received, not yet decoded
  size_t count = 0;
  // Keys typed before raw mode, still to be read: they went through the terminal's cooked input,
  // which with ICRNL made the Enter key's CR a LF.
  size_t cookedBytes = 0;
  bool cookedEnterIsLf = false;
  int suspendByte = -1;                       // the terminal's suspend key (VSUSP), -1 if none
  volatile sig_atomic_t inLineEntry = 0;      // a line is being entered: SIGINT is the break key
  volatile sig_atomic_t breakPending = 0;     // SIGINT arrived during a line entry
  volatile sig_atomic_t signalPending = 0;    // a terminating signal's number, 0 if none
  volatile sig_atomic_t repaintPending = 0;   // SIGWINCH or SIGCONT: the screen must be sent again
};

// What decodeKey found at the front of a byte buffer.
enum class DecodeResult : uint8_t {
  key,        // `key` holds a key word; `used` bytes make it up
  dropped,    // `used` bytes form a sequence or malformed text that is no key: thrown away
  needMore,   // the bytes so far start a key that is not complete yet
};

struct KeyDecode {
  DecodeResult result = DecodeResult::needMore;
  size_t used = 0;
  KeyWord key;
};

// Decodes the first key of terminal input: UTF-8 (or Latin-1) characters as code page 437 bytes,
// control bytes, Esc with a byte as the Alt keys, escape sequences of cursor, editing and function
// keys (xterm modifiers included, and those `decoding` declares) as PC key words.
// `noMoreSoon`: no further byte is on its way (a lone Esc is then the Esc key, not a prefix).
//   KeyDecode d = decodeKey(bytes, count, false);  // "\x1b[1;5D" -> key {0x00, 0x73} (Ctrl+Left)
KeyDecode decodeKey(const uint8_t* bytes, size_t count, bool noMoreSoon, const KeyDecoding& decoding = {});

// Waits for one whole key. Returns false when a signal interrupted the wait and one of
// signalPending / repaintPending is set; a pending break gives the key word 0000h.
bool takeKey(KeyboardRecord& keyboard, KeyWord& key);
// True when a whole key can be taken without waiting (reads what the terminal has, never blocks).
bool keyWaiting(KeyboardRecord& keyboard);
// Throws away every key already typed (DOS function 0Ch).
void flushKeyboard(KeyboardRecord& keyboard);
// Once raw mode is on: notes the bytes typed ahead under the settings found at start (`found`), so
// that they are read as the keys they were typed as, and the suspend key of those settings, which
// then stops the program as SIGTSTP does.
void takeKeysTypedAhead(KeyboardRecord& keyboard, const termios& found);
