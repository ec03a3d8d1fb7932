// Runs of hingecut --preview forked with standard output and error in files: started (traced,
// to stop at a system call), waited for, and the directory's contents and lock around them;
// shared by the program tier and the stress tier.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "program_run.h"

struct Outcome {
  int status = -1;  // exit status, 128 + n when killed by signal n, -1 when it hung
  bool killed = false;
  std::string out, err;
};

// In a forked child: standard input from /dev/null, standard output and error into the files at
// `outPath` and `errPath`, and no other descriptor of theirs left open; exits 200 when one fails.
inline void redirectToLogs(const std::string& outPath, const std::string& errPath) {
  int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int in = open("/dev/null", O_RDONLY);
  if (out < 0 || err < 0 || in < 0) _exit(200);
  dup2(in, 0), dup2(out, 1), dup2(err, 2);
  for (int fd : {in, out, err})
    if (fd > 2) close(fd);
}

// Starts the preview in `directory`; standard output and error go to files in `logs` (or
// standard output to `stdoutPath`). A traced run stops at its start for runTracedToRenameOver.
inline pid_t startPreview(const std::string& directory, const std::string& logs,
                          const std::vector<std::string>& arguments, const RunOptions& options = {},
                          const std::string& stdoutPath = "", bool traced = false) {
  std::vector<std::string> all{"--preview"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::string outPath = stdoutPath.empty() ? logs + "/out" : stdoutPath, errPath = logs + "/err";
  pid_t child = fork();
  if (child == 0) {
    redirectToLogs(outPath, errPath);
    if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(201);
    execProgram(directory, options, all);
  }
  return child;
}

// Waits for the run, at most `timeoutMs`; a run still going then is killed and has status -1.
inline Outcome finishPreview(pid_t child, const std::string& logs, int timeoutMs = 60000) {
  Outcome r;
  int status = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until) usleep(1000);
  if (done != child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return r;
  }
  r.killed = WIFSIGNALED(status);
  r.status = shellStatus(status);
  r.out = fileExists(logs + "/out") ? readFile(logs + "/out") : "";
  r.err = readFile(logs + "/err");
  return r;
}

inline Outcome preview(const std::string& directory, const std::vector<std::string>& arguments,
                       const RunOptions& options = {}, int timeoutMs = 60000) {
  TempDir logs;
  return finishPreview(startPreview(directory, logs.path(), arguments, options), logs.path(), timeoutMs);
}

// Every name in `directory` with what it is: the bytes of a regular file, "link to X", "directory",
// or "special"; so that a comparison shows any file added, removed, replaced or changed.
inline std::vector<std::string> contents(const std::string& directory) {
  std::vector<std::string> all;
  for (const std::string& name : listDirectory(directory)) {
    std::string path = directory + "/" + name;
    struct stat info;
    lstat(path.c_str(), &info);
    std::string what = S_ISREG(info.st_mode) ? readFile(path) : S_ISDIR(info.st_mode) ? "directory" : "special";
    if (S_ISLNK(info.st_mode)) {
      char target[4096] = {};
      what =
          "link to " +
          std::string(target, static_cast<size_t>(std::max<ssize_t>(0, readlink(path.c_str(), target, sizeof target))));
    }
    all.push_back(name + ": " + what + " mode " + std::to_string(info.st_mode & 07777));
  }
  return all;
}

inline std::string doorRoutine() { return golden("all_enter.lsp"); }

// The bytes of BASE.dxf and BASE.svg in `dir`.
inline std::pair<std::string, std::string> filesOf(const TempDir& dir, const std::string& base) {
  return {readFile(dir.file(base + ".dxf")), readFile(dir.file(base + ".svg"))};
}

// The text at `address` in the traced process, up to its NUL.
inline std::string tracedString(pid_t child, uint64_t address) {
  char buffer[256] = {};
  iovec local{buffer, sizeof buffer - 1}, remote{reinterpret_cast<void*>(address), sizeof buffer - 1};
  if (process_vm_readv(child, &local, 1, &remote, 1, 0) <= 0) return "";
  return buffer;
}

// Lets a run started traced go on until it is about to make a system call that `wanted` picks
// (given the call's entry and the run), and leaves it stopped there, the call not made;
// resumeTraced lets it go on. False when it ended first.
template <typename Wanted>
bool runTracedToCall(pid_t child, Wanted wanted) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return false;  // at its exec
  auto word = [](uintptr_t value) { return reinterpret_cast<void*>(value); };
  ptrace(PTRACE_SETOPTIONS, child, nullptr, word(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  int passOn = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, word(static_cast<uintptr_t>(passOn))) != 0) return false;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return false;
    passOn = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
    if (passOn != 0) continue;
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child, word(sizeof info), &info) <= 0) return false;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY && wanted(info)) return true;
  }
}

// runTracedToCall up to the rename of a file over `name`.
inline bool runTracedToRenameOver(pid_t child, const std::string& name) {
  return runTracedToCall(child, [&](const __ptrace_syscall_info& info) {
    return info.entry.nr == SYS_renameat2 && tracedString(child, info.entry.args[3]) == name;
  });
}

inline void resumeTraced(pid_t child) { ptrace(PTRACE_DETACH, child, nullptr, nullptr); }

// Whether the run has ended (left for finishPreview to collect).
inline bool hasEnded(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// `flock -s DIRECTORY sleep 60` in a process group of its own, returned once it holds the lock
// (its sleep has started); killLockHolder ends it.
inline pid_t holdLockWithFlock(const std::string& directory) {
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    redirectToLogs("/dev/null", "/dev/null");
    execlp("flock", "flock", "-s", directory.c_str(), "sleep", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  waitUntil([&] { return !childrenOf(child).empty() || hasEnded(child); });
  return child;
}

inline void killLockHolder(pid_t holder) {
  kill(-holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

// A routine that draws `plines` polylines of 9000 vertices: megabytes of DXF.
inline std::string bigRoutine(int plines) {
  std::string text = "(defun c:big ()\r\n (setq o (getvar \"lastpoint\"))\r\n (setq q (polar o 0 100))\r\n";
  for (int k = 0; k < plines; ++k) {
    text += " (command \"pline\"";
    for (int i = 0; i < 4500; ++i) text += " o q";
    text += " \"\")\r\n";
  }
  return text + ")\r\n";
}
