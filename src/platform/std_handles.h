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
// The next byte of standard input, or -1 at its end (a read error counts as the end).
int readStandardInputByte(StdHandles& handles);
// Writes all bytes to standard output; a failed or short write is not noticed.
void writeStandardOutput(const void* bytes, size_t count);
