// Standard input read through a 4 KiB buffer, standard output written straight through.
#include "platform/std_handles.h"

#include <cerrno>
#include <unistd.h>

void openStdHandles(StdHandles& handles) {
  handles.inputIsTerminal = isatty(STDIN_FILENO) == 1;
  handles.outputIsTerminal = isatty(STDOUT_FILENO) == 1;
}

int readStandardInputByte(StdHandles& handles) {
  if (handles.inputNext == handles.inputFill) {
    if (handles.inputEnded) return inputEnded;
    ssize_t got = read(STDIN_FILENO, handles.inputBuffer, sizeof handles.inputBuffer);
    if (got < 0 && errno == EINTR) return inputInterrupted;
    if (got <= 0) {
      handles.inputEnded = true;
      return inputEnded;
    }
    handles.inputFill = static_cast<size_t>(got);
    handles.inputNext = 0;
  }
  return handles.inputBuffer[handles.inputNext++];
}

void writeStandardOutput(const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t put = write(STDOUT_FILENO, p, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    p += put;
    count -= static_cast<size_t>(put);
  }
}
