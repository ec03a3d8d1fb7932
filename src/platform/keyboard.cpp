// The keyboard: terminal bytes decoded into PC key words and the characters of the terminal's text,
// and the blocking key wait.
// Sequences understood (ESC = 0x1B, CSI = ESC [, SS3 = ESC O, m = xterm modifier 2..8):
//   CR Enter; 0x7F and 0x08 Backspace; 0x09 Tab; other control bytes as Ctrl+letters; NUL Ctrl+2;
//   a lone ESC (nothing more within 25 ms) Esc; ESC with one byte the Alt keys (letters, digits,
//   - and = with and without Shift; Alt+Space a blank; every other pair, Alt+Enter among them,
//   dropped); ESC ESC sequence the key of the sequence with Alt;
//   CSI or SS3 A B C D H F (also CSI 1;m X), CSI n~ and CSI n;m~ (1 7 Home, 2 Ins, 3 Del, 4 8 End,
//   5 PgUp, 6 PgDn, 11-15 17-21 23 24 F1-F12), SS3 P-S and CSI 1;m P-S F1-F4, CSI [ A-E F1-F5,
//   CSI Z Shift+Tab; and before all these the sequences the terminfo entry declares for its keys.
//   Every other complete escape sequence is dropped; malformed UTF-8 too. A character outside
//   ASCII (UTF-8, or a Latin-1 byte in a single-byte locale) is a character, not a key.
#include "platform/keyboard.h"
#include "platform/keyboard_testing.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cp437.h"

namespace {

constexpr uint8_t escape = 0x1B;
// How long the rest of a begun sequence may take; a lone Esc is the Esc key after this.
int loneEscapeMilliseconds = 25;
constexpr size_t longestSequence = 32;  // a control sequence still open after this is dropped

KeyDecode keyOf(size_t used, KeyWord key) { return KeyDecode{DecodeResult::input, used, keyEvent(key)}; }
KeyDecode inputOf(size_t used, InputEvent input) { return KeyDecode{DecodeResult::input, used, input}; }
KeyDecode droppedBytes(size_t used) { return KeyDecode{DecodeResult::dropped, used, {}}; }
KeyDecode moreNeeded() { return KeyDecode{DecodeResult::needMore, 0, {}}; }

// An incomplete sequence: wait for the rest, or drop it when nothing more is coming.
KeyDecode incomplete(size_t have, bool noMoreSoon) { return noMoreSoon ? droppedBytes(have) : moreNeeded(); }

// xterm modifier parameter m (1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8) to the PC's choice of code:
// the BIOS gives Alt codes before Ctrl codes before Shift codes.
uint8_t scanCodeWith(NamedKey key, int modifier, bool alt) {
  const PcKey& codes = pcKeys[key];
  int held = ((modifier - 1) & 7) | (alt ? 2 : 0);
  if (held & 2) return codes.alt;
  if (held & 4) return codes.ctrl;
  if (held & 1) return codes.shift;
  return codes.plain;
}

KeyWord scanKey(uint8_t scanCode) { return KeyWord{0, scanCode}; }

// Alt with a letter, digit, '-' or '=', Shift held or not (the BIOS ignores Shift with Alt; the
// shifted digits are those of a US keyboard); 0 when the byte has no Alt key.
uint8_t altScanCode(uint8_t byte) {
  static const char rows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  static const char shiftedDigits[] = ")!@#$%^&*(";
  byte = lowerCaseAscii(byte);
  if (byte == '_') byte = '-';
  if (byte == '+') byte = '=';
  for (size_t digit = 0; digit < 10; ++digit)
    if (static_cast<uint8_t>(shiftedDigits[digit]) == byte) byte = static_cast<uint8_t>('0' + digit);
  for (size_t i = 0; i < sizeof rows - 1; ++i)
    if (rows[i] != '\0' && static_cast<uint8_t>(rows[i]) == byte) return static_cast<uint8_t>(0x10 + i);
  if (byte >= '1' && byte <= '9') return static_cast<uint8_t>(0x78 + byte - '1');
  if (byte == '0') return 0x81;
  if (byte == '-') return 0x82;
  if (byte == '=') return 0x83;
  return 0;
}

NamedKey keyOfFinalLetter(uint8_t final) {
  switch (final) {
    case 'A': return keyUp;
    case 'B': return keyDown;
    case 'C': return keyRight;
    case 'D': return keyLeft;
    case 'H': return keyHome;
    case 'F': return keyEnd;
    case 'P': return keyF1;
    case 'Q': return keyF2;
    case 'R': return keyF3;
    case 'S': return keyF4;
    default: return keyNone;
  }
}

NamedKey keyOfTildeNumber(int number) {
  switch (number) {
    case 1:
    case 7: return keyHome;
    case 2: return keyInsert;
    case 3: return keyDelete;
    case 4:
    case 8: return keyEnd;
    case 5: return keyPageUp;
    case 6: return keyPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<NamedKey>(keyF1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<NamedKey>(keyF6 + number - 17);
    case 23: return keyF11;
    case 24: return keyF12;
    default: return keyNone;
  }
}

// Parameters "", "n" or "n;m" of a control sequence; false for anything else (private forms too).
bool readParameters(const uint8_t* bytes, size_t count, int& first, int& second) {
  first = -1;
  second = -1;
  int* target = &first;
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    if (byte == ';') {
      if (target == &second) return false;
      target = &second;
    } else if (byte >= '0' && byte <= '9') {
      if (*target < 0) *target = 0;
      if (*target > 999) return false;
      *target = *target * 10 + (byte - '0');
    } else {
      return false;
    }
  }
  return true;
}

// The meaning of a complete CSI or SS3 sequence with its parameter bytes and final byte.
KeyDecode keyOfSequence(size_t used, const uint8_t* parameters, size_t parameterCount, uint8_t final,
                        bool intermediates, bool alt) {
  int first, second;
  if (intermediates || !readParameters(parameters, parameterCount, first, second)) return droppedBytes(used);
  int modifier = second < 0 ? 1 : second;
  if (modifier < 1 || modifier > 16) return droppedBytes(used);
  NamedKey key = keyNone;
  if (final == '~') {
    key = keyOfTildeNumber(first);
  } else if (first <= 1) {
    key = final == 'Z' ? keyShiftTab : keyOfFinalLetter(final);
  }
  if (key == keyNone) return droppedBytes(used);
  return keyOf(used, scanKey(scanCodeWith(key, modifier, alt)));
}

// ESC [ or ESC O, then parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte.
// `alt`: the sequence came after an ESC of its own (Alt held).
KeyDecode decodeControlSequence(const uint8_t* bytes, size_t count, bool noMoreSoon, bool alt) {
  size_t at = 2;
  if (bytes[1] == '[' && count > 2 && bytes[2] == '[') {  // Linux console F1-F5: ESC [ [ A-E
    if (count < 4) return incomplete(count, noMoreSoon);
    uint8_t final = bytes[3];
    if (final >= 'A' && final <= 'E')
      return keyOf(4, scanKey(scanCodeWith(static_cast<NamedKey>(keyF1 + (final - 'A')), 1, alt)));
    return droppedBytes(4);
  }
  size_t parametersEnd;
  while (at < count && bytes[at] >= 0x30 && bytes[at] <= 0x3F) ++at;
  parametersEnd = at;
  while (at < count && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
  if (at >= longestSequence) return droppedBytes(at);
  if (at == count) {
    // ESC O alone, once nothing more follows, is Alt+Shift+O.
    if (noMoreSoon && count == 2 && bytes[1] == 'O') return keyOf(2, scanKey(altScanCode('O')));
    return incomplete(count, noMoreSoon);
  }
  uint8_t final = bytes[at];
  if (final < 0x40 || final > 0x7E) return droppedBytes(at);  // broken off by another byte
  return keyOfSequence(at + 1, bytes + 2, parametersEnd - 2, final, parametersEnd != at, alt);
}

// One UTF-8 character as its code page 437 byte.
KeyDecode characterOfUtf8(const uint8_t* bytes, size_t count, bool noMoreSoon) {
  Utf8Character character = decodeUtf8(bytes, count);
  if (character.status == Utf8Status::incomplete) return incomplete(count, noMoreSoon);
  if (character.status == Utf8Status::malformed) return droppedBytes(character.length);
  return inputOf(character.length, inputOfCharacter(character.codePoint));
}

// ESC ESC: Alt+Esc, which gives the line entry nothing, or Alt with a key sent as a sequence.
KeyDecode decodeAltEscape(const uint8_t* bytes, size_t count, bool noMoreSoon) {
  if (count == 2) return incomplete(2, noMoreSoon);
  if (bytes[2] != '[' && bytes[2] != 'O') return droppedBytes(2);
  KeyDecode sequence = decodeControlSequence(bytes + 1, count - 1, noMoreSoon, true);
  if (sequence.result != DecodeResult::needMore) sequence.used += 1;
  return sequence;
}

// ESC and the byte after it within the Esc wait: the Alt form of that key. The BIOS gives
// Alt+letter, Alt+digit, Alt+- and Alt+= scan codes of their own, Alt+Space a blank, and nothing the
// line entry acts on for the rest (Alt+Enter, Alt+Backspace, Alt+Tab, Alt+Esc, Alt with punctuation,
// a control key or a letter outside ASCII): those are dropped without a sound.
KeyDecode decodeEscape(const uint8_t* bytes, size_t count, bool noMoreSoon, const KeyDecoding& decoding) {
  if (count == 1) return noMoreSoon ? keyOf(1, KeyWord{escape, 0x01}) : moreNeeded();
  uint8_t next = bytes[1];
  if (next == '[' || next == 'O') return decodeControlSequence(bytes, count, noMoreSoon, false);
  if (next == escape) return decodeAltEscape(bytes, count, noMoreSoon);
  if (uint8_t alt = altScanCode(next)) return keyOf(2, scanKey(alt));
  if (next == ' ') return keyOf(2, KeyWord{' ', 0x39});
  if (next < 0x80 || decoding.latin1Input) return droppedBytes(2);
  KeyDecode character = characterOfUtf8(bytes + 1, count - 1, noMoreSoon);
  if (character.result == DecodeResult::needMore) return character;
  return droppedBytes(1 + character.used);
}

// The longest key sequence the terminfo entry declares at the front of `bytes`; false when none
// matches. With bytes that only begin a declared sequence, `decoded` asks for more.
bool decodeDeclaredKey(const uint8_t* bytes, size_t count, bool noMoreSoon, const KeyDecoding& decoding,
                       KeyDecode& decoded) {
  size_t longest = 0;
  bool begun = false;
  for (const DeclaredKey& key : decoding.declared) {
    size_t length = key.sequence.size();
    size_t compared = length < count ? length : count;
    if (std::memcmp(key.sequence.data(), bytes, compared) != 0) continue;
    if (length <= count && length > longest) {
      longest = length;
      decoded = keyOf(length, scanKey(key.scanCode));
    } else if (length > count) {
      begun = true;
    }
  }
  if (begun && !noMoreSoon) {
    decoded = moreNeeded();
    return true;
  }
  return longest > 0;
}

// A single byte below 0x80 other than ESC.
KeyWord keyOfByte(uint8_t byte) {
  if (byte == 0x00) return scanKey(ctrlTwoScan);
  if (byte == 0x7F) return KeyWord{0x08, 0};  // the terminal's Backspace
  return KeyWord{byte, 0};
}

void dropFront(KeyboardRecord& keyboard, size_t used) {
  std::memmove(keyboard.bytes, keyboard.bytes + used, keyboard.count - used);
  keyboard.count -= used;
}

// The terminal's suspend key (Ctrl+Z) at the front of the buffer: it is no key but a stop.
bool isSuspendKey(const KeyboardRecord& keyboard, const KeyDecode& decoded) {
  return decoded.result == DecodeResult::input && decoded.used == 1 && keyboard.bytes[0] == keyboard.suspendByte;
}

// Decodes from the front of the buffer, throwing dropped bytes away; true with a whole key. The
// suspend key is taken as the terminal would: SIGTSTP, which the caller acts on.
bool takeBufferedKey(KeyboardRecord& keyboard, const SignalRecord& signals, InputEvent& input, bool noMoreSoon) {
  while (keyboard.count > 0) {
    KeyDecode decoded = decodeKey(keyboard.bytes, keyboard.count, noMoreSoon, keyboard.decoding);
    if (decoded.result == DecodeResult::needMore) return false;
    bool suspend = isSuspendKey(keyboard, decoded);
    dropFront(keyboard, decoded.used);
    if (suspend) {
      keyboard.suspendTyped = true;
      raise(SIGTSTP);  // recorded by its handler (or ignored, as it was at start)
      if (signals.repaintPending) return false;
    } else if (decoded.result == DecodeResult::input) {
      input = decoded.input;
      return true;
    }
  }
  return false;
}

// Like takeBufferedKey, but leaves a whole key in the buffer. The suspend key is not waiting: it
// is taken at the next key wait.
bool bufferedKeyWaiting(KeyboardRecord& keyboard) {
  while (keyboard.count > 0) {
    KeyDecode decoded = decodeKey(keyboard.bytes, keyboard.count, false, keyboard.decoding);
    if (isSuspendKey(keyboard, decoded)) return false;
    if (decoded.result == DecodeResult::input) return true;
    if (decoded.result == DecodeResult::needMore) return false;
    dropFront(keyboard, decoded.used);
  }
  return false;
}

// Bytes typed before raw mode went through the terminal's cooked input: a LF among them was the
// Enter key's CR (ICRNL). They are read as typed; the bytes after them arrived raw.
void readAsTyped(KeyboardRecord& keyboard, uint8_t* bytes, size_t count) {
  size_t cooked = count < keyboard.cookedBytes ? count : keyboard.cookedBytes;
  if (keyboard.cookedEnterIsLf)
    for (size_t i = 0; i < cooked; ++i)
      if (bytes[i] == '\n') bytes[i] = '\r';
  keyboard.cookedBytes -= cooked;
}

enum class Arrival { bytes, timeout, interrupted, gone };

// Waits up to `milliseconds` (-1: for ever) for input and reads what is there. Signals are held back
// from the flag test to the wait itself, so one that arrives in between still interrupts the wait.
Arrival readArrival(KeyboardRecord& keyboard, const SignalRecord& signals, int milliseconds) {
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  if (signals.breakPending || signals.endingSignal || signals.repaintPending) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return Arrival::interrupted;
  }
  pollfd wanted{keyboard.fd, POLLIN, 0};
  timespec limit{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  int ready = ppoll(&wanted, 1, milliseconds < 0 ? nullptr : &limit, &previous);
  int pollError = errno;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (ready < 0) return pollError == EINTR ? Arrival::interrupted : Arrival::gone;
  if (ready == 0) return Arrival::timeout;
  // A full buffer takes nothing more; its keys are decoded first. keyWaiting, which can fill it
  // behind a suspend key left at the front, stops before this; takeKey comes here with a full
  // buffer only behind a begun key sequence of the terminfo entry that is longer than the buffer.
  if (keyboard.count == sizeof keyboard.bytes) return Arrival::bytes;
  ssize_t got = read(keyboard.fd, keyboard.bytes + keyboard.count, sizeof keyboard.bytes - keyboard.count);
  if (got > 0) {
    readAsTyped(keyboard, keyboard.bytes + keyboard.count, static_cast<size_t>(got));
    keyboard.count += static_cast<size_t>(got);
    return Arrival::bytes;
  }
  if (got < 0 && (errno == EINTR)) return Arrival::interrupted;
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Arrival::timeout;
  return Arrival::gone;
}

}  // namespace

KeyboardRecord& runKeyboard() {
  static KeyboardRecord keyboard;
  return keyboard;
}

InputEvent inputOfCharacter(char32_t codePoint) {
  int cp437 = cp437FromUnicode(codePoint);
  if (cp437 < 0) return keyEvent(scanKey(unmappedCharacterScan));
  return characterEvent(static_cast<uint8_t>(cp437));
}

KeyDecode decodeKey(const uint8_t* bytes, size_t count, bool noMoreSoon, const KeyDecoding& decoding) {
  if (count == 0) return moreNeeded();
  uint8_t first = bytes[0];
  if (first == escape) {
    KeyDecode declared;
    if (decodeDeclaredKey(bytes, count, noMoreSoon, decoding, declared)) return declared;
    return decodeEscape(bytes, count, noMoreSoon, decoding);
  }
  if (first < 0x80) return keyOf(1, keyOfByte(first));
  // A Latin-1 byte is the code point of its value.
  if (decoding.latin1Input) return inputOf(1, inputOfCharacter(first));
  return characterOfUtf8(bytes, count, noMoreSoon);
}

bool takeKey(KeyboardRecord& keyboard, SignalRecord& signals, InputEvent& input) {
  for (;;) {
    if (signals.breakPending) {
      signals.breakPending = 0;
      input = keyEvent(KeyWord{0, 0});
      return true;
    }
    if (signals.endingSignal || signals.repaintPending) return false;
    if (takeBufferedKey(keyboard, signals, input, false)) return true;
    // A sequence begun but not finished waits briefly for its rest; then it stands as it is.
    int wait = keyboard.count > 0 ? loneEscapeMilliseconds : -1;
    switch (readArrival(keyboard, signals, wait)) {
      case Arrival::bytes:
      case Arrival::interrupted: break;
      case Arrival::timeout:
        if (takeBufferedKey(keyboard, signals, input, true)) return true;
        break;
      case Arrival::gone:  // the terminal hung up: end the run as a hangup would
        keyboard.count = 0;
        recordEndingSignal(signals, SIGHUP);
        return false;
    }
  }
}

bool keyWaiting(KeyboardRecord& keyboard, const SignalRecord& signals) {
  if (bufferedKeyWaiting(keyboard)) return true;
  while (!signals.breakPending && keyboard.count < sizeof keyboard.bytes &&
         readArrival(keyboard, signals, 0) == Arrival::bytes)
    if (bufferedKeyWaiting(keyboard)) return true;
  return signals.breakPending != 0;
}

// The test seam of keyboard_testing.h, declared there for the tests only.
void setEscapeWaitForTesting(int milliseconds) { loneEscapeMilliseconds = milliseconds; }

int escapeWaitForTesting() { return loneEscapeMilliseconds; }

void takeKeysTypedAhead(KeyboardRecord& keyboard, const termios& found) {
  int waiting = 0;
  // Read after raw mode is on: in cooked mode the count leaves out a line not yet ended.
  if (ioctl(keyboard.fd, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
  keyboard.cookedBytes = static_cast<size_t>(waiting);
  keyboard.cookedEnterIsLf = (found.c_iflag & ICRNL) != 0 && (found.c_iflag & IGNCR) == 0;
  bool suspends = (found.c_lflag & ISIG) != 0 && found.c_cc[VSUSP] != _POSIX_VDISABLE;
  keyboard.suspendByte = suspends ? found.c_cc[VSUSP] : -1;
}

void flushKeyboard(KeyboardRecord& keyboard, SignalRecord& signals) {
  signals.breakPending = 0;  // the break key word is thrown away with the rest
  tcflush(keyboard.fd, TCIFLUSH);
  keyboard.count = 0;
  keyboard.cookedBytes = 0;
  while (readArrival(keyboard, signals, 0) == Arrival::bytes) keyboard.count = 0;
}

void readKeysFrom(KeyboardRecord& keyboard, int fd, const KeyDecoding& decoding) {
  keyboard = KeyboardRecord{};
  keyboard.fd = fd;
  keyboard.decoding = decoding;
}

bool takeSuspendKeyNote(KeyboardRecord& keyboard) {
  bool typed = keyboard.suspendTyped;
  keyboard.suspendTyped = false;
  return typed;
}
