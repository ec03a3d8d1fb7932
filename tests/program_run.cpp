// Process and file helpers for the end-to-end tests.
#include "program_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/hingecut-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make read-only entries removable again before removing the tree.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    chmod(entry.path().c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

ProgramRun runProgram(const std::string& directory, const std::string& input,
                      const RunOptions& options) {
  std::string workDir = options.subdirectory.empty() ? directory : directory + "/" + options.subdirectory;
  std::string inputPath = directory + "/.stdin";
  std::string outputPath = directory + "/.stdout";
  writeFile(inputPath, input);

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in = open(inputPath.c_str(), O_RDONLY);
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || chdir(workDir.c_str()) != 0) _exit(200);
    dup2(in, 0);
    dup2(out, 1);
    close(in);
    close(out);
    if (options.fileSizeLimit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    if (const char* asan = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
    if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) env.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
    env.insert(env.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(HINGECUT_BINARY), nullptr};
    execve(HINGECUT_BINARY, argv, envp.data());
    _exit(201);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ProgramRun run;
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = readFile(outputPath);
  unlink(inputPath.c_str());
  unlink(outputPath.c_str());
  return run;
}

const std::vector<std::string> prompts = {
    "Enter a Name for the LISP File: <HINGECUT>: ",
    "Enter LAYER Name for Walls:                <CURRENT>: ",
    "Enter LAYER Name for Door Leaf and Jambs:  <CURRENT>: ",
    "Enter LAYER Name for Door Swing Arc:       <CURRENT>: ",
    "Enter COLOUR Number for Door Leaf and Jambs: <BYLAYER>: ",
    "Enter COLOUR Number for Door Swing Arc:      <BYLAYER>: ",
    "Enter Thickness of Door Leaf: <40mm>: ",
    "Enter Thickness of Door Jamb: <50mm>: ",
    "Do you want a Screen Menu Created for Door Sizes: <Y/N>: ",
};

std::string answersFile(const std::vector<std::string>& answers, const std::string& lineEnd) {
  std::string text;
  for (const std::string& answer : answers) text += answer + lineEnd;
  return text;
}

std::string transcript(const std::vector<std::string>& answers) {
  std::string out = "HINGECUT.LSP - Installation Program.\r\nDoor routine generator for AutoCAD\r\n";
  out += std::string(79, '\xC4') + "\r\n\r\n";
  for (size_t i = 0; i < prompts.size(); ++i) {
    out += prompts[i] + answers[i] + "\r\n";
    if (i == 0 || i == 3 || i == 5 || i == 7) out += "\r\n";
  }
  return out;
}

std::string report(const std::string& text, const std::string& place) {
  return "\r\n" + text + " in module HINGECUT at address " + place + "\r\n";
}

std::string golden(const std::string& name) { return readFile(std::string(HINGECUT_SOURCE_DIR) + "/tests/data/" + name); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool fileExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != ".." && name != ".stdin" && name != ".stdout") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}
