// Standard input and output, DOS handles 0 and 1: redirection tests, byte reads, raw writes.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null (0 for reading, 1 and 2 for
// writing), so that no file the program opens later takes a standard descriptor's number. A closed
// standard output is then output redirected to NUL, a closed standard input an empty one.
void openClosedStandardDescriptors();
// Notes which of standard input and output are terminals; standard input's buffer starts empty.
// The record of the handles is this file's own.
void openStdHandles();
// Whether standard input / output was a terminal when openStdHandles looked.
bool standardInputWasTerminal();
bool standardOutputWasTerminal();
constexpr int inputEnded = -1;        // readStandardInputByte: the end of standard input
constexpr int inputInterrupted = -2;  // readStandardInputByte: a signal interrupted the wait

// The next byte of standard input, inputEnded at its end (a read error counts as the end), or
// inputInterrupted when `interruptFlag` is set, or a signal arrived while the read waited; nothing
// is lost then. Signals are held back from the flag test to the wait, so none slips in between.
int readStandardInputByte(const volatile sig_atomic_t& interruptFlag);
// The next byte of standard input already read into the buffer, without taking it; -1 when the
// buffer holds none (a terminal in cooked mode hands over a whole line at a time). Skip takes it.
int peekStandardInputByte();
void skipStandardInputByte();
// Bytes of standard input are read and not yet taken: the next read does not wait.
bool standardInputBuffered();
// Notes `byte` as the one taken last from standard input; true when the one taken before it
// was a CR (a LF right after it completes that line end).
bool followsCarriageReturn(int byte);
// Writes all bytes to standard output. The first failure (a full disk, a file-size limit, a pipe
// whose reader has gone) is noted and ends standard output for the run: nothing more is written.
void writeStandardOutput(const void* bytes, size_t count);
// The errno of that failure, 0 while standard output has taken everything.
int standardOutputFailure();
// Writes all bytes to `fd`, again after an interruption; stops at the first failure and gives its
// errno, else 0. Once stopBlockedWritesOnEndingSignal ran and an ending signal is recorded, a write the output does not
// take within a second, or one interrupted, is given up (0): a signal that ends the run is not
// held up by a stalled reader.
int writeAll(int fd, const void* bytes, size_t count);
// From here on writeAll gives up as above once the run's ending signal is recorded (signals.h).
void stopBlockedWritesOnEndingSignal();
// Writes all bytes to standard error; a failure is not noticed.
void writeStandardError(const void* bytes, size_t count);
// True when standard input is a terminal whose settings echo what is typed.
bool standardInputEchoes();
// True when standard output is a terminal.
bool standardOutputIsTerminal();
// True when standard error is a terminal.
bool standardErrorIsTerminal();
