// The start-up questions answered for Linux.
#include "platform/dos_system.h"

#include <cstdlib>
#include <sys/resource.h>

DosVersion dosVersion() { return DosVersion{5, 0}; }

bool memoryForDataArea() {
  // The data area (answers, channel buffers) and a stack of 64 KiB each, as the program needs.
  constexpr size_t dataArea = 64 * 1024;
  constexpr rlim_t stackNeeded = 64 * 1024;
  rlimit stack;
  if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur < stackNeeded)
    return false;
  void* block = std::malloc(dataArea);
  if (block == nullptr) return false;
  std::free(block);
  return true;
}
