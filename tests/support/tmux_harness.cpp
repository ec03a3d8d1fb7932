// The tmux harness: every tmux command runs with its own private socket and no configuration
// but the harness's own; waits poll the screen with a bounded timeout.
#include "tmux_harness.h"

#include <gtest/gtest.h>

#include "program_run.h"
#include "writers/routine_file.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs argv with its standard output read back; standard input and errors go to /dev/null.
CommandResult runCommand(const std::vector<std::string>& argv) {
  int pipeEnds[2];
  CommandResult result;
  if (pipe(pipeEnds) != 0) return result;
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(pipeEnds[1], 1);
    dup2(null, 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    unsetenv("TMUX");  // a test run from inside tmux must not talk to that server
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  result.output = readToEnd(pipeEnds[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

std::vector<std::string> tmuxCommand(const TmuxSession& session, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"tmux", "-u", "-S", session.socket};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

void pause20ms() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

bool rowHolds(const TmuxScreen& screen, const std::string& text) {
  for (const std::string& line : screen.lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The program is ready for keys once it shows the ready text; a slow start under load gets 20 s.
bool waitUntilReady(TmuxSession& session) {
  if (session.readyText.empty()) return true;
  TmuxScreen screen;
  return waitForText(session, session.readyText, screen, 20000);
}

// `tmux new-session` for a detached columns x rows pane in `directory`, on the session's own
// socket and configuration, running `command`.
std::vector<std::string> newSessionCommand(TmuxSession& session, const std::string& directory, int columns, int rows,
                                           const std::vector<std::string>& command) {
  session.directory = directory;
  session.socket = directory + "/tmux.socket";
  session.columns = columns;
  session.rows = rows;
  std::string config = directory + "/tmux.conf";
  std::ofstream(config) << "set -g status off\nset -g remain-on-exit on\nset -g escape-time 0\n";
  std::vector<std::string> argv = {"tmux",        "-u",
                                   "-S",          session.socket,
                                   "-f",          config,
                                   "new-session", "-d",
                                   "-s",          "hc",
                                   "-x",          std::to_string(columns),
                                   "-y",          std::to_string(rows),
                                   "-c",          directory};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

}  // namespace

std::string TmuxScreen::text() const {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all + "cursor " + std::to_string(cursorX) + "," + std::to_string(cursorY) +
         (cursorVisible ? " visible" : " hidden");
}

// The programs in the pane end first, by the SIGHUP a closing terminal sends them (with SIGCONT
// for a stopped one), while their terminal and the shell that started them are still there; then
// the server goes. The teardown waits, at most 10 s each time, until they have ended, so that no
// program outlives its test. (Killing the server first left the end to the hangup, and when the
// shell went before the program, the SIGCONT its orphaned process group gets could cancel the
// stop that a sanitizer's leak check at exit waits for, which then waited for ever.)
TmuxSession::~TmuxSession() {
  if (!started) return;
  pid_t pane = std::atoi(runTmux(*this, {"display-message", "-p", "-t", "hc", "#{pane_pid}"}).c_str());
  std::vector<ProcessMark> programs = pane > 0 ? descendantsNamed(pane, "hingecut") : std::vector<ProcessMark>{};
  bool hungUp = false;
  for (const ProcessMark& program : programs) {
    if (ignoresHangup(program.pid)) continue;
    bool stopped = processState(program.pid) == 'T';
    kill(program.pid, SIGHUP);
    if (stopped) kill(program.pid, SIGCONT);
    hungUp = true;
  }
  if (hungUp) waitUntilEnded(programs);
  runCommand(tmuxCommand(*this, {"kill-server"}));
  for (pid_t left : waitUntilEnded(programs)) {
    kill(left, SIGKILL);
    ADD_FAILURE() << "hingecut (process " << left << ") still ran 10 s after its terminal was gone; killed";
  }
}

bool tmuxAvailable() { return runCommand({"tmux", "-V"}).status == 0; }

bool startInTmux(TmuxSession& session, const std::string& directory, int columns, int rows,
                 const std::string& environment) {
  // The status file is written last, so once it exists the settings after the run are there too.
  // The shell then stays, so the pane keeps what hingecut left on it.
  std::string script = session.printedBefore.empty() ? "" : "echo '" + session.printedBefore + "'; ";
  if (session.gated) script += "while [ ! -e gate.open ]; do sleep 0.02; done; ";
  script += "stty -g > stty.before; env -u LC_ALL -u LC_CTYPE " + environment + " " + session.launcher + " \"$0\" " +
            session.redirection +
            "; echo $? > status.part; stty -g > stty.after; "
            "mv status.part status; exec sleep 600";
  session.started =
      runCommand(newSessionCommand(session, directory, columns, rows, {"sh", "-c", script, HINGECUT_BINARY})).status ==
      0;
  if (!session.started) return false;
  return session.gated || waitUntilReady(session);
}

bool startShellInTmux(TmuxSession& session, const std::string& directory, int columns, int rows,
                      const std::string& shellName) {
  std::vector<std::string> shell = {"env",
                                    "-u",
                                    "LC_ALL",
                                    "-u",
                                    "LC_CTYPE",
                                    "-u",
                                    "ENV",
                                    "LANG=C.UTF-8",
                                    "PS1=hc$ ",
                                    "HISTFILE=/dev/null",
                                    std::string("HC=") + HINGECUT_BINARY};
  if (shellName == "dash")
    shell.insert(shell.end(), {"dash", "-i"});
  else
    shell.insert(shell.end(), {"bash", "--norc", "--noprofile", "-i"});
  session.started = runCommand(newSessionCommand(session, directory, columns, rows, shell)).status == 0;
  if (!session.started) return false;
  TmuxScreen screen;
  if (!waitForShellPrompt(session, screen, 20000)) return false;
  typeCommand(session, "stty -g > stty.before; clear");
  return waitForShellPrompt(session, screen, 20000) && fileExists(directory + "/stty.before");
}

bool waitForShellPrompt(TmuxSession& session, TmuxScreen& last, int timeoutMs) {
  return waitForScreen(
      session,
      [](const TmuxScreen& s) {
        return s.cursorY >= 0 && static_cast<size_t>(s.cursorY) < s.lines.size() && s.cursorX == 4 &&
               s.lines[static_cast<size_t>(s.cursorY)] == "hc$";
      },
      last, timeoutMs);
}

void typeCommand(TmuxSession& session, const std::string& line) {
  sendLiteral(session, line);
  sendKey(session, "Enter");
}

void recordRunEnd(TmuxSession& session) {
  typeCommand(session, "echo $? > status.part; stty -g > stty.after; mv status.part status");
}

bool openGate(TmuxSession& session) {
  writeFile(session.directory + "/gate.open", "");
  return waitUntilReady(session);
}

void sendLiteral(TmuxSession& session, const std::string& text) {
  runCommand(tmuxCommand(session, {"send-keys", "-t", "hc", "-l", text}));
}

void sendKey(TmuxSession& session, const std::string& keyName) {
  runCommand(tmuxCommand(session, {"send-keys", "-t", "hc", keyName}));
}

void pressEnter(TmuxSession& session, int times) {
  for (int i = 0; i < times; ++i) sendKey(session, "Enter");
}

std::string runTmux(TmuxSession& session, const std::vector<std::string>& arguments) {
  return runCommand(tmuxCommand(session, arguments)).output;
}

TmuxScreen captureScreen(TmuxSession& session) {
  TmuxScreen screen;
  std::istringstream rows(runTmux(session, {"capture-pane", "-p", "-t", "hc"}));
  std::string line;
  while (std::getline(rows, line)) screen.lines.push_back(line);
  screen.lines.resize(static_cast<size_t>(session.rows));
  std::istringstream cursor(
      runTmux(session, {"display-message", "-p", "-t", "hc", "#{cursor_x} #{cursor_y} #{cursor_flag}"}));
  int visible = 0;
  cursor >> screen.cursorX >> screen.cursorY >> visible;
  screen.cursorVisible = visible == 1;
  return screen;
}

std::vector<std::string> captureHistory(TmuxSession& session) {
  std::vector<std::string> lines;
  std::istringstream rows(runTmux(session, {"capture-pane", "-p", "-t", "hc", "-S", "-"}));
  std::string line;
  while (std::getline(rows, line)) lines.push_back(line);
  return lines;
}

bool waitForScreen(TmuxSession& session, const std::function<bool(const TmuxScreen&)>& wanted, TmuxScreen& last,
                   int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    last = captureScreen(session);
    if (wanted(last)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    pause20ms();
  }
}

bool waitForText(TmuxSession& session, const std::string& text, TmuxScreen& last, int timeoutMs) {
  return waitForScreen(
      session, [&](const TmuxScreen& screen) { return rowHolds(screen, text); }, last, timeoutMs);
}

// Waits until tmux has read every byte written to the pane's terminal (the output queue of its
// terminal side is empty): tmux parses what it reads at once, so a capture after this shows it.
// Under load the run can end well before tmux has taken its last bytes.
namespace {
void waitUntilPaneOutputTaken(TmuxSession& session, std::chrono::steady_clock::time_point deadline) {
  int terminal = open(paneTerminal(session).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (terminal < 0) return;
  int queued = 0;
  while (ioctl(terminal, TIOCOUTQ, &queued) == 0 && queued > 0 && std::chrono::steady_clock::now() < deadline)
    pause20ms();
  close(terminal);
}
}  // namespace

int waitForExit(TmuxSession& session, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string statusPath = session.directory + "/status";
  while (!fileExists(statusPath)) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    pause20ms();
  }
  waitUntilPaneOutputTaken(session, deadline);
  return std::stoi(readFile(statusPath));
}

pid_t programPid(TmuxSession& session) {
  pid_t shell = std::atoi(runTmux(session, {"display-message", "-p", "-t", "hc", "#{pane_pid}"}).c_str());
  if (shell <= 0) return -1;
  std::vector<pid_t> children = childrenOf(shell);
  for (pid_t child : children)
    if (processName(child) == "hingecut") return child;  // a pipeline's
  return children.empty() ? -1 : children.front();
}

bool waitUntilBlocked(pid_t pid, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    char state = processState(pid);
    if (state == 'S') return true;
    if (state == 'Z' || state == 'X' || state == '?') return false;
    pause20ms();
  }
  return false;
}

std::string paneTerminal(TmuxSession& session) {
  std::string name = runTmux(session, {"display-message", "-p", "-t", "hc", "#{pane_tty}"});
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

std::string sttyBefore(const TmuxSession& session) { return readFile(session.directory + "/stty.before"); }
std::string sttyAfter(const TmuxSession& session) { return readFile(session.directory + "/stty.after"); }

bool cursorAt(const TmuxScreen& screen, int x, int y, bool visible) {
  return screen.cursorX == x && screen.cursorY == y && screen.cursorVisible == visible;
}

std::string rule() {
  std::string line;
  for (int i = 0; i < 79; ++i) line += "\u2500";
  return line;
}

std::vector<std::string> dialogueLines() {
  return {"HINGECUT.LSP - Installation Program.",
          makersNotice,
          rule(),
          "",
          "Enter a Name for the LISP File: <HINGECUT>:",
          "",
          "Enter LAYER Name for Walls:                <CURRENT>:",
          "Enter LAYER Name for Door Leaf and Jambs:  <CURRENT>:",
          "Enter LAYER Name for Door Swing Arc:       <CURRENT>:",
          "",
          "Enter COLOUR Number for Door Leaf and Jambs: <BYLAYER>:",
          "Enter COLOUR Number for Door Swing Arc:      <BYLAYER>:",
          "",
          "Enter Thickness of Door Leaf: <40mm>:",
          "Enter Thickness of Door Jamb: <50mm>:",
          "",
          "Do you want a Screen Menu Created for Door Sizes: <Y/N>:"};
}

std::vector<std::string> firstDialogueLines(size_t count) {
  std::vector<std::string> lines = dialogueLines();
  lines.resize(count);
  return lines;
}

bool screenIs(const TmuxScreen& screen, const std::vector<std::string>& top) {
  for (size_t row = 0; row < screen.lines.size(); ++row)
    if (screen.lines[row] != (row < top.size() ? top[row] : std::string())) return false;
  return true;
}

std::vector<std::string> terminalRows(const std::string& crlfText) {
  std::vector<std::string> rows(1);
  for (size_t i = 0; i < crlfText.size(); ++i) {
    if (crlfText.compare(i, 2, "\r\n") == 0) {
      rows.emplace_back();
      ++i;
    } else {
      if (rows.back().size() == 80) rows.emplace_back();
      rows.back() += crlfText[i];
    }
  }
  for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  return rows;
}
