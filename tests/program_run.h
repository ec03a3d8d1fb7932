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

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// The names in a directory, sorted.
std::vector<std::string> listDirectory(const std::string& path);
