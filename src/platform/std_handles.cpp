// Standard input read through a 4 KiB buffer, standard output written straight through.
#include "platform/std_handles.h"

#include "platform/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

void openClosedStandardDescriptors() {
  // Going up from 0, the lowest free number is the one being checked, so open() returns it.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
}

namespace {

// Standard input and output as openStdHandles found them, and standard input's buffer.
struct StdHandles {
  bool inputIsTerminal = false;
  bool outputIsTerminal = false;
  uint8_t inputBuffer[4096] = {};
  size_t inputFill = 0;
  size_t inputNext = 0;
  bool inputEnded = false;
  bool lastInputWasCr = false;  // the line end read last was a CR: a LF right after it completes it
};

StdHandles handles;

const volatile sig_atomic_t* endingSignalRecord = nullptr;
int standardOutputFailed = 0;  // errno of the first write standard output did not take

bool endingSignalRecorded() { return endingSignalRecord != nullptr && *endingSignalRecord != 0; }

bool takesOutputWithinASecond(int fd) {
  pollfd wanted{fd, POLLOUT, 0};
  return poll(&wanted, 1, 1000) > 0;
}

// Waits until standard input can be read; false when the flag is set or a signal interrupted.
bool waitForStandardInput(const volatile sig_atomic_t& interruptFlag) {
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  bool ready = false;
  if (!interruptFlag) {
    pollfd wanted{STDIN_FILENO, POLLIN, 0};
    ready = ppoll(&wanted, 1, nullptr, &previous) >= 0 || errno != EINTR;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return ready;
}

}  // namespace

void openStdHandles() {
  handles = StdHandles{};
  handles.inputIsTerminal = isatty(STDIN_FILENO) == 1;
  handles.outputIsTerminal = isatty(STDOUT_FILENO) == 1;
}

bool standardInputWasTerminal() { return handles.inputIsTerminal; }

bool standardOutputWasTerminal() { return handles.outputIsTerminal; }

int readStandardInputByte(const volatile sig_atomic_t& interruptFlag) {
  if (handles.inputNext == handles.inputFill) {
    if (handles.inputEnded) return inputEnded;
    if (!waitForStandardInput(interruptFlag)) return inputInterrupted;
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

int peekStandardInputByte() {
  return handles.inputNext < handles.inputFill ? handles.inputBuffer[handles.inputNext] : -1;
}

void skipStandardInputByte() {
  if (handles.inputNext < handles.inputFill) ++handles.inputNext;
}

bool standardInputBuffered() { return handles.inputNext < handles.inputFill; }

bool followsCarriageReturn(int byte) {
  bool afterCr = handles.lastInputWasCr;
  handles.lastInputWasCr = byte == 0x0D;
  return afterCr;
}

void stopBlockedWritesOnEndingSignal() { endingSignalRecord = &runSignalRecord().endingSignal; }

int writeAll(int fd, const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    if (endingSignalRecorded() && !takesOutputWithinASecond(fd)) return 0;
    ssize_t put = write(fd, p, count);
    if (put < 0 && errno == EINTR && !endingSignalRecorded()) continue;
    if (put < 0 && errno == EINTR) return 0;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    p += put;
    count -= static_cast<size_t>(put);
  }
  return 0;
}

void writeStandardOutput(const void* bytes, size_t count) {
  if (standardOutputFailed == 0) standardOutputFailed = writeAll(STDOUT_FILENO, bytes, count);
}

int standardOutputFailure() { return standardOutputFailed; }

void writeStandardError(const void* bytes, size_t count) { writeAll(STDERR_FILENO, bytes, count); }

bool standardInputEchoes() {
  termios settings{};
  return tcgetattr(STDIN_FILENO, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
