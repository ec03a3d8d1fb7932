// The keyboard: terminal input bytes decoded into PC key words (character byte, scan code).
// Signals that arrive during a key wait interrupt it; the flags below tell the caller which.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>

// A BIOS key word: the character byte and the scan code (0x00/0x00 is the break key word).
struct KeyWord {
  uint8_t character = 0;
  uint8_t scanCode = 0;
};

struct KeyboardRecord {
  int fd = 0;                                 // the terminal the keys come from (standard input)
  uint8_t bytes[256] = {};                    // received, not yet decoded
  size_t count = 0;
  volatile sig_atomic_t inLineEntry = 0;      // a line is being entered: SIGINT is the break key
  volatile sig_atomic_t breakPending = 0;     // SIGINT arrived during a line entry
  volatile sig_atomic_t signalPending = 0;    // a terminating signal's number, 0 if none
  volatile sig_atomic_t repaintPending = 0;   // SIGWINCH or SIGCONT: the screen must be sent again
};

// Waits for one whole key. Returns false when a signal interrupted the wait and one of
// signalPending / repaintPending is set; a pending break gives the key word 0000h.
bool takeKey(KeyboardRecord& keyboard, KeyWord& key);
// True when a whole key can be taken without waiting (reads what the terminal has, never blocks).
bool keyWaiting(KeyboardRecord& keyboard);
// Throws away every key already typed (DOS function 0Ch).
void flushKeyboard(KeyboardRecord& keyboard);
