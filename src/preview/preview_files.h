// The preview's files: the routine file read as a regular file only, where BASE.dxf and BASE.svg
// go, the names refused before anything is written, and the write through temporary files that
// replace the outputs only when all of them are complete. Signals are recorded, never acted on
// inside a handler: an ending signal removes the run's temporary files and ends with 128 + n.
#pragma once
#include <sys/stat.h>

#include <string>
#include <vector>

#include "preview/step_outcome.h"

namespace preview {

// Where a file is in the file system: the entry itself and, for a link, what it leads to.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
};

struct RoutineFile {
  std::string text;
  FileIdentity opened;  // the file read
  FileIdentity entry;   // the name given, not followed
};

struct OutputFile {
  std::string path;  // as it is shown in messages
  std::string bytes;
};

// Reads FILE: opened without blocking, a regular file by fstat, at most `maxBytes`. Fine, or
// why not (no message when an ending signal stopped the read).
StepOutcome readRoutineFile(const std::string& path, long maxBytes, RoutineFile& routine);

// BASE for `-o given` (empty: no -o) and the routine file's name. A BASE that ends in "/", is "."
// or ".." or names a directory puts NAME there, NAME being FILE's name without its extension.
//   outputBase("", "in/DOOR.LSP") == "DOOR"; outputBase("out/", "DOOR.LSP") == "out/DOOR"
std::string outputBase(const std::string& given, const std::string& routineFile);

// Writes the files in order, each to a new temporary file in its directory (O_CREAT | O_EXCL,
// mode from the umask), flushed to the disk and closed; only when all are complete are they
// renamed over their names, and a rename that fails puts back those done before it. Refused
// before anything is written: a name that is a directory, a FIFO, socket or device, a file
// without write permission (for root too), or the routine file. A symbolic link at a name is
// replaced, never written through. Every file must be in the same directory; runs into one
// directory take turns under a lock on it, from the checks to the last rename; a run that does not
// get the lock at once says so after half a second and gives up after `lockWaitSeconds`.
// Fine, or why not: status 1 with its message, or 128 + n after ending signal n, without one.
// A failure removes the run's own temporary files and nothing else.
StepOutcome writeOutputFiles(const std::vector<OutputFile>& files, const RoutineFile& routine, int lockWaitSeconds);

// Removes the temporary files this run made that are still there (after an allocation failure).
void removeOwnTemporaryFiles();

}  // namespace preview
