// Runs the real hingecut binary in a temporary directory with standard input and output redirected
// to files, and reads back what it wrote.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ProgramRun {
  int exitStatus = -1;  // the exit status, or 128 + signal when killed; -1: it hung
  bool killedBySignal = false;
  std::string output;         // all bytes written to standard output
  std::string errors;         // all bytes written to standard error
  long peakResidentKiB = -1;  // the process's peak resident memory (maximum RSS), as time -v gives it
};

// Whether this build runs under AddressSanitizer, which reserves far more address space than any
// limit a test could set.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool addressSanitizer = true;
#else
inline constexpr bool addressSanitizer = false;
#endif
#else
inline constexpr bool addressSanitizer = false;
#endif

struct RunOptions {
  std::string subdirectory;              // run in this directory below the temporary one
  std::vector<std::string> environment;  // "NAME=value" entries added to a clean environment
  long fileSizeLimit = -1;               // RLIMIT_FSIZE in bytes; -1: none
  bool fileSizeSignalIgnored = true;     // with the limit, SIGXFSZ ignored as the caller's shell may
  long stackLimit = -1;                  // RLIMIT_STACK in bytes; -1: as inherited
  long addressSpaceLimit = -1;           // RLIMIT_AS in bytes; -1: as inherited
  std::vector<int> ignoredSignals;       // set to SIG_IGN before the program starts (as nohup does)
  int user = -1;                         // run as this user and group id (the test must be root); -1: as the test
  // flock(2) fails at once with this error in the program (ENOLCK, EOPNOTSUPP), as on a file
  // system without locks; a seccomp filter gives the kernel's answer. 0: flock as it is.
  int flockError = 0;
  std::string program;                 // the binary to run; empty: the one this build made
  std::vector<std::string> arguments;  // the command line after the program's name
};

// In a forked child whose standard handles are in place: applies `options` (working directory,
// limits, signals) and starts build/hingecut with `arguments` in a clean environment. Never returns.
[[noreturn]] void execProgram(const std::string& directory, const RunOptions& options = {},
                              const std::vector<std::string>& arguments = {});
// Starts build/hingecut in `directory`, standard input from `inputFd` (the caller closes its own
// copy), standard output and error into files of `directory` that collectProgram reads back.
pid_t startProgram(const std::string& directory, int inputFd, const RunOptions& options = {});
// Waits up to `timeoutMs` for a program started by startProgram; one that has not ended by then is
// killed and gets exit status -1.
ProgramRun collectProgram(pid_t pid, const std::string& directory, int timeoutMs = 60000);

// A fresh directory under TMPDIR, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs build/hingecut in `directory` with `input` as its standard input.
ProgramRun runProgram(const std::string& directory, const std::string& input, const RunOptions& options = {});

// The nine answers with a routine name (and a menu answer) given, the rest left empty.
std::vector<std::string> answersFor(const std::string& name, const std::string& menu = "");
// The routine of all-default answers but the name, which lines 2 and 7 and the last carry.
std::string routineFor(const std::string& name);

// --- The dialogue as a run with both handles redirected shows it ---

// The nine prompts, in the order they are asked.
extern const std::vector<std::string> prompts;
// An answers file: each answer followed by `lineEnd`.
std::string answersFile(const std::vector<std::string>& answers, const std::string& lineEnd = "\n");
// The transcript of a run with both handles redirected: the title block, and each prompt followed
// by its answer and CR LF, with the empty lines of the dialogue in between.
std::string transcript(const std::vector<std::string>& answers);
// An error report as it lands in a redirected standard output.
std::string report(const std::string& text, const std::string& place);
// The routine file `file` that a run with the answers file of `answers` writes.
std::string batchRoutine(const std::vector<std::string>& answers, const std::string& file);
// The routine file `file` that `answers` write when their text answer `question` (0-based: the
// name or a layer) is entered as `entered`, code page 437 bytes with control bytes among them,
// which no answers file could give as characters: a batch run's file, a placeholder replaced.
std::string routineWithEnteredAnswer(std::vector<std::string> answers, size_t question, const std::string& entered,
                                     const std::string& file);
// The glyphs of the code page 437 bytes 0x01 to 0x1F in UTF-8: controlGlyphs[b - 1] is byte b's.
extern const std::vector<std::string> controlGlyphs;
// A reference file from tests/data.
std::string golden(const std::string& name);
// The line a dialogue run that ends normally writes to standard error when that is a terminal:
// the files it wrote in `directory`, by its real path, in the order written.
//   filesWrittenLine("/tmp/x", {"DOORSIZE.MNU", "DOOR.LSP"}) == "hingecut: wrote /tmp/x/DOORSIZE.MNU and
//   /tmp/x/DOOR.LSP"
std::string filesWrittenLine(const std::string& directory, const std::vector<std::string>& names);

std::string readFile(const std::string& path);
// Everything `fd` gives until its end; closes it.
std::string readToEnd(int fd);
// A waitpid status as a shell gives it: the exit status, or 128 + the signal.
int shellStatus(int waitStatus);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// The names in a directory, sorted.
std::vector<std::string> listDirectory(const std::string& path);

// --- Processes seen from outside through /proc ---

// The state letter of process `pid` (R, S, T, Z ...), '?' when it is gone.
char processState(pid_t pid);
// The children of process `pid`, oldest first; none when it has none or is gone.
std::vector<pid_t> childrenOf(pid_t pid);
// The first child of process `pid`, -1 when it has none.
pid_t firstChild(pid_t pid);
// The command name of process `pid` (its comm, as "hingecut"), empty when it is gone.
std::string processName(pid_t pid);
// The wait status of process `pid` as its parent's waitpid will get it, while it is a zombie
// (exited, not yet reaped); -1 when it is not one.
int zombieWaitStatus(pid_t pid);
// How many times process `pid` has been switched out so far (voluntary and not), -1 when gone.
long contextSwitches(pid_t pid);
// One process as found at a moment: its id and its start time, so that an id used again by a
// later process is not taken for it.
struct ProcessMark {
  pid_t pid = -1;
  std::string started;
};
// The processes below `pid` (its children, theirs, ...) whose command name is `name`.
std::vector<ProcessMark> descendantsNamed(pid_t pid, const std::string& name);
// Waits up to `timeoutMs` until every marked process has ended (a zombie has); returns those
// still running then.
std::vector<pid_t> waitUntilEnded(const std::vector<ProcessMark>& marks, int timeoutMs = 10000);
// Whether process `pid` ignores SIGHUP (as under nohup).
bool ignoresHangup(pid_t pid);
// Polls every `pauseMs` milliseconds, for up to `timeoutMs`, until `reached` holds; false when it
// never did.
bool waitUntil(const std::function<bool()>& reached, int timeoutMs = 10000, int pauseMs = 1);
