// Runs the real hingecut binary in a temporary directory with standard input and output redirected
// to files, and reads back what it wrote.
#pragma once
#include <string>
#include <vector>

struct ProgramRun {
  int exitStatus = -1;     // the exit status, or 128 + signal when killed
  std::string output;      // all bytes written to standard output
};

struct RunOptions {
  std::string subdirectory;                // run in this directory below the temporary one
  std::vector<std::string> environment;    // "NAME=value" entries added to a clean environment
  long fileSizeLimit = -1;                 // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; -1: none
};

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
ProgramRun runProgram(const std::string& directory, const std::string& input,
                      const RunOptions& options = {});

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
// A reference file from tests/data.
std::string golden(const std::string& name);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// The names in a directory, sorted.
std::vector<std::string> listDirectory(const std::string& path);
