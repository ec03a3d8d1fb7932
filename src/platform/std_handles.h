// Standard input and output, DOS handles 0 and 1: redirection tests, byte reads, raw writes.
#pragma once
#include <cstddef>
#include <cstdint>

struct StdHandles {
  bool inputIsTerminal = false;
  bool outputIsTerminal = false;
  uint8_t inputBuffer[4096] = {};
  size_t inputFill = 0;
  size_t inputNext = 0;
  bool inputEnded = false;
};

// Notes which of standard input and output are terminals.
void openStdHandles(StdHandles& handles);
constexpr int inputEnded = -1;        // readStandardInputByte: the end of standard input
constexpr int inputInterrupted = -2;  // readStandardInputByte: a signal interrupted the wait

// The next byte of standard input, inputEnded at its end (a read error counts as the end), or
// inputInterrupted when a signal arrived while the read waited; nothing is lost then.
int readStandardInputByte(StdHandles& handles);
// Writes all bytes to standard output; a failed or short write is not noticed.
void writeStandardOutput(const void* bytes, size_t count);
