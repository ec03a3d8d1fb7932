// A pipe that stands in for the terminal in renderer tests: the program writes to `writeEnd`,
// and `sent` reads back, without waiting, everything written since the last call.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <string>

struct DisplayPipe {
  int readEnd = -1;
  int writeEnd = -1;
  DisplayPipe() {
    int ends[2];
    if (pipe(ends) != 0) return;
    readEnd = ends[0];
    writeEnd = ends[1];
    fcntl(readEnd, F_SETFL, O_NONBLOCK);
  }
  ~DisplayPipe() {
    if (readEnd >= 0) close(readEnd);
    if (writeEnd >= 0) close(writeEnd);
  }
  DisplayPipe(const DisplayPipe&) = delete;
  DisplayPipe& operator=(const DisplayPipe&) = delete;
  std::string sent() const {
    std::string bytes;
    char buffer[65536];
    for (ssize_t got; (got = read(readEnd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
    return bytes;
  }
};
