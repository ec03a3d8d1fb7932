// The real binary run with a command line, its standard handles given by the test, and what it wrote.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>
#include "program_run.h"

struct ArgumentsRun {
  int exitStatus = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Where the child's standard input and output come from: files in the directory, /dev/full for
// output, or the slave of a pseudo-terminal that becomes the child's controlling terminal.
struct Handles {
  const char* outputPath = nullptr;  // nullptr: a file in the directory
  int terminal = -1;                 // a pseudo-terminal slave for input and output, or -1
};

inline ArgumentsRun runWithArguments(const TempDir& dir, const std::vector<std::string>& arguments,
                                     const Handles& handles = {}) {
  std::string outputPath = handles.outputPath ? handles.outputPath : dir.file(".stdout");
  std::string errorPath = dir.file(".stderr");
  pid_t child = fork();
  if (child == 0) {
    if (handles.terminal >= 0) {
      setsid();
      ioctl(handles.terminal, TIOCSCTTY, 0);
      dup2(handles.terminal, 0);
      dup2(handles.terminal, 1);
    } else {
      int in = open("/dev/null", O_RDONLY);
      int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0) _exit(200);
      dup2(in, 0);
      dup2(out, 1);
    }
    int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || chdir(dir.path().c_str()) != 0) _exit(200);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(HINGECUT_BINARY)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char lang[] = "LANG=C.UTF-8";
    char term[] = "TERM=xterm";
    char* envp[] = {path, lang, term, nullptr};
    execve(HINGECUT_BINARY, argv.data(), envp);
    _exit(201);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ArgumentsRun run;
  run.exitStatus = shellStatus(status);
  if (!handles.outputPath && handles.terminal < 0) run.output = readFile(outputPath);
  run.errors = readFile(errorPath);
  unlink(errorPath.c_str());
  if (!handles.outputPath) unlink(outputPath.c_str());
  return run;
}
