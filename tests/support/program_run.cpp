// Process and file helpers for the end-to-end tests.
#include "program_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

#if defined(__x86_64__)
constexpr unsigned thisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned thisArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned thisArchitecture = 0;
#endif

// From here on, in this process and what it runs, flock(2) fails with `error` and nothing else
// changes. False when the kernel takes no filter.
bool refuseFlock(int error) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, thisArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return thisArchitecture != 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/hingecut-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make read-only entries removable again before removing the tree.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) chmod(entry.path().c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

void execProgram(const std::string& directory, const RunOptions& options, const std::vector<std::string>& arguments) {
  std::string workDir = options.subdirectory.empty() ? directory : directory + "/" + options.subdirectory;
  if (chdir(workDir.c_str()) != 0) _exit(200);
  if (options.fileSizeLimit >= 0) {
    if (options.fileSizeSignalIgnored) signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.stackLimit >= 0) {
    rlimit limit{static_cast<rlim_t>(options.stackLimit), static_cast<rlim_t>(options.stackLimit)};
    setrlimit(RLIMIT_STACK, &limit);
  }
  if (options.addressSpaceLimit >= 0) {
    rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit), static_cast<rlim_t>(options.addressSpaceLimit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  for (int signalNumber : options.ignoredSignals) signal(signalNumber, SIG_IGN);
  if (options.flockError != 0 && !refuseFlock(options.flockError)) _exit(203);
  if (options.user >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.user)) != 0 ||
                            setuid(static_cast<uid_t>(options.user)) != 0))
    _exit(202);
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  env.insert(env.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string program = options.program.empty() ? HINGECUT_BINARY : options.program;
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execve(program.c_str(), argv.data(), envp.data());
  _exit(201);
}

pid_t startProgram(const std::string& directory, int inputFd, const RunOptions& options) {
  std::string outputPath = directory + "/.stdout";
  std::string errorPath = directory + "/.stderr";
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) _exit(200);
    dup2(inputFd, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {inputFd, out, err})
      if (fd > 2) close(fd);
    execProgram(directory, options, options.arguments);
  }
  return child;
}

ProgramRun collectProgram(pid_t pid, const std::string& directory, int timeoutMs) {
  ProgramRun run;
  int status = 0;
  pid_t done = 0;
  rusage usage{};
  for (int waited = 0; (done = wait4(pid, &status, WNOHANG, &usage)) == 0 && waited < timeoutMs * 10; ++waited)
    usleep(100);
  if (done == pid) {
    run.killedBySignal = WIFSIGNALED(status);
    run.exitStatus = shellStatus(status);
    run.peakResidentKiB = usage.ru_maxrss;
  } else {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  run.output = readFile(directory + "/.stdout");
  run.errors = readFile(directory + "/.stderr");
  unlink((directory + "/.stdout").c_str());
  unlink((directory + "/.stderr").c_str());
  return run;
}

ProgramRun runProgram(const std::string& directory, const std::string& input, const RunOptions& options) {
  std::string inputPath = directory + "/.stdin";
  writeFile(inputPath, input);
  int in = open(inputPath.c_str(), O_RDONLY);
  if (in < 0) throw std::runtime_error("cannot open the answers file");
  pid_t child = startProgram(directory, in, options);
  close(in);
  ProgramRun run = collectProgram(child, directory);
  unlink(inputPath.c_str());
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

std::vector<std::string> answersFor(const std::string& name, const std::string& menu) {
  std::vector<std::string> answers(9, "");
  answers[0] = name;
  answers[8] = menu;
  return answers;
}

namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string routineFor(const std::string& name) {
  std::string text = golden("all_enter.lsp");
  text =
      replaced(text, "                           HINGECUT.LSP\r\n", "                           " + name + ".LSP\r\n");
  text = replaced(text, "(defun c:HINGECUT()", "(defun c:" + name + "()");
  return replaced(text, ") ; End of HINGECUT.LSP\r\n", ") ; End of " + name + ".LSP\r\n");
}

std::string report(const std::string& text, const std::string& place) {
  return "\r\n" + text + " in module HINGECUT at address " + place + "\r\n";
}

std::string readToEnd(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  close(fd);
  return bytes;
}

int shellStatus(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus); }

std::string golden(const std::string& name) {
  return readFile(std::string(HINGECUT_SOURCE_DIR) + "/tests/data/" + name);
}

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

std::string filesWrittenLine(const std::string& directory, const std::vector<std::string>& names) {
  std::string real = std::filesystem::canonical(directory).string();
  std::string line = "hingecut: wrote ";
  for (size_t i = 0; i < names.size(); ++i)
    line += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + real + "/" + names[i];
  return line;
}

std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != ".." && name != ".stdin" && name != ".stdout" && name != ".stderr")
        names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string batchRoutine(const std::vector<std::string>& answers, const std::string& file) {
  TempDir batch;
  runProgram(batch.path(), answersFile(answers));
  return readFile(batch.file(file));
}

std::string routineWithEnteredAnswer(std::vector<std::string> answers, size_t question, const std::string& entered,
                                     const std::string& file) {
  const std::string placeholder = "ENTERED_PLACEHOLDER";
  answers[question] = placeholder;
  std::string text = batchRoutine(answers, file);
  for (size_t at; (at = text.find(placeholder)) != std::string::npos;) text.replace(at, placeholder.size(), entered);
  return text;
}

const std::vector<std::string> controlGlyphs = {
    "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022", "\u25D8",  // 01-08 ☺ ☻ ♥ ♦ ♣ ♠ • ◘
    "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C", "\u25BA",  // 09-10 ○ ◙ ♂ ♀ ♪ ♫ ☼ ►
    "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8", "\u2191",  // 11-18 ◄ ↕ ‼ ¶ § ▬ ↨ ↑
    "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",  // 19-1F ↓ → ← ∟ ↔ ▲ ▼
};

namespace {

// A file of /proc/PID, "" once the process is gone (reading it then fails with ESRCH).
std::string readProcessFile(pid_t pid, const std::string& name) {
  int fd = open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  close(fd);
  return got < 0 ? "" : text;
}

}  // namespace

char processState(pid_t pid) {
  std::string stat = readProcessFile(pid, "stat");
  size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

std::vector<pid_t> childrenOf(pid_t pid) {
  std::string id = std::to_string(pid);
  std::istringstream listed(readProcessFile(pid, "task/" + id + "/children"));
  std::vector<pid_t> children;
  for (pid_t child; listed >> child;) children.push_back(child);
  return children;
}

pid_t firstChild(pid_t pid) {
  std::vector<pid_t> children = childrenOf(pid);
  return children.empty() ? -1 : children.front();
}

int zombieWaitStatus(pid_t pid) {
  std::string stat = readProcessFile(pid, "stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // After the name: state (field 3) first, exit_code (field 52) the 50th.
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  std::vector<std::string> after;
  while (fields >> field) after.push_back(field);
  if (after.size() < 50 || after[0] != "Z") return -1;
  return std::atoi(after[49].c_str());
}

long contextSwitches(pid_t pid) {
  std::istringstream status(readProcessFile(pid, "status"));
  long switches = -1;
  for (std::string line; std::getline(status, line);) {
    size_t colon = line.find(':');
    if (colon == std::string::npos || line.find("ctxt_switches") == std::string::npos) continue;
    switches = std::max(switches, 0L) + std::atol(line.c_str() + colon + 1);
  }
  return switches;
}

std::string processName(pid_t pid) {
  std::string name = readProcessFile(pid, "comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

namespace {

// Field 22 of /proc/PID/stat, the start time in clock ticks since boot; "" once it is gone.
std::string startTime(pid_t pid) {
  std::string stat = readProcessFile(pid, "stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  return field;
}

bool stillRunning(const ProcessMark& mark) {
  char state = processState(mark.pid);
  return state != '?' && state != 'Z' && state != 'X' && startTime(mark.pid) == mark.started;
}

}  // namespace

std::vector<ProcessMark> descendantsNamed(pid_t pid, const std::string& name) {
  std::vector<ProcessMark> found;
  std::vector<pid_t> toVisit = childrenOf(pid);
  while (!toVisit.empty()) {
    pid_t next = toVisit.back();
    toVisit.pop_back();
    if (processName(next) == name) found.push_back({next, startTime(next)});
    for (pid_t child : childrenOf(next)) toVisit.push_back(child);
  }
  return found;
}

std::vector<pid_t> waitUntilEnded(const std::vector<ProcessMark>& marks, int timeoutMs) {
  auto allEnded = [&] { return std::none_of(marks.begin(), marks.end(), stillRunning); };
  std::vector<pid_t> left;
  if (waitUntil(allEnded, timeoutMs, 5)) return left;
  for (const ProcessMark& mark : marks)
    if (stillRunning(mark)) left.push_back(mark.pid);
  return left;
}

bool ignoresHangup(pid_t pid) {
  std::istringstream status(readProcessFile(pid, "status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) & (1ULL << (SIGHUP - 1))) != 0;
  return false;
}

bool waitUntil(const std::function<bool()>& reached, int timeoutMs, int pauseMs) {
  for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
       std::chrono::steady_clock::now() < until;) {
    if (reached()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  return reached();
}
