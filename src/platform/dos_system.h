// What the program asks of the operating system at start: its version and enough memory.
#pragma once

struct DosVersion {
  int major;
  int minor;
};

// The version this platform layer reports: 5.00.
DosVersion dosVersion();
// True when the program's data area and stack can be had.
bool memoryForDataArea();
