// Runs the real hingecut binary in a real terminal: a private tmux server, keys sent to it, the
// screen and cursor read back, the exit status and the terminal settings before and after.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// What the pane shows: one text per row (trailing blanks dropped by tmux), the cursor 0-based.
struct TmuxScreen {
  std::vector<std::string> lines;
  int cursorX = -1;
  int cursorY = -1;
  bool cursorVisible = false;
  std::string text() const;  // all rows joined with '\n', for failure messages
};

// One tmux server on its own socket in `directory`, running build/hingecut in one pane inside
//   sh -c 'stty -g > stty.before; env ENVIRONMENT LAUNCHER hingecut REDIRECTION; echo $? > status.part; ...'
// where ENVIRONMENT is LANG=C.UTF-8 unless a test gives its own (LC_ALL and LC_CTYPE are unset).
// (status.part is renamed to status once stty.after is written).
// The server is killed when the record goes.
struct TmuxSession {
  std::string directory;
  std::string socket;
  int columns = 80;
  int rows = 25;
  std::string printedBefore;  // a line the shell prints before hingecut starts, if not empty
  // Text the program shows once it waits for keys: the start returns when a row holds it (the
  // start of the first prompt, which a window of 30 columns still shows). Empty: no wait.
  std::string readyText = "Enter a Name for the LISP File";
  // The shell waits for openGate before it starts hingecut, so keys can be typed at the terminal
  // before the program is there; the start then returns at once and openGate waits for readyText.
  bool gated = false;
  std::string redirection;  // shell redirections for hingecut, such as "> out.txt"
  std::string launcher;     // a command that runs hingecut, such as "setsid -w"
  bool started = false;
  ~TmuxSession();
};

// --- An interactive bash in the pane, as a user's shell: job control, fg and bg ---

// Starts `bash -i` (no startup files, no history) in a detached columns x rows pane in `directory`,
// with the prompt "hc$ ", job changes reported before its next prompt (no -b: bash -b prints
// them from its SIGCHLD handler, and under load it then hung now and then), LANG=C.UTF-8 and HC naming
// build/hingecut; saves `stty -g` of the shell's terminal into stty.before and waits for the
// prompt. False on failure, or when the prompt has not shown within 20 s. `shell` "dash" starts
// an interactive dash instead, with the same prompt and variables.
bool startShellInTmux(TmuxSession& session, const std::string& directory, int columns = 80, int rows = 25,
                      const std::string& shell = "bash");
// Waits until the shell shows its prompt on the cursor's row, ready for a command line.
bool waitForShellPrompt(TmuxSession& session, TmuxScreen& last, int timeoutMs = 10000);
// Types a command line and Enter.
void typeCommand(TmuxSession& session, const std::string& line);
// At the shell's prompt after hingecut's run: writes its status ($?) and `stty -g` as startInTmux's
// script does, so that waitForExit and sttyAfter give them.
void recordRunEnd(TmuxSession& session);

// True when a tmux binary can be run.
bool tmuxAvailable();
// Starts hingecut in `directory` in a detached columns x rows pane (no status line), with the
// variables of `environment` ("NAME=value ..."), and waits until it shows session.readyText.
// False on failure, or when the text has not shown within 20 s.
bool startInTmux(TmuxSession& session, const std::string& directory, int columns = 80, int rows = 25,
                 const std::string& environment = "LANG=C.UTF-8");
// A gated session: lets the shell start hingecut, then waits for session.readyText.
bool openGate(TmuxSession& session);
// Waits until some row of the pane holds `text`; `last` gets the final capture.
bool waitForText(TmuxSession& session, const std::string& text, TmuxScreen& last, int timeoutMs = 10000);

// Types `text` as literal characters.
void sendLiteral(TmuxSession& session, const std::string& text);
// Presses a named key ("Enter", "Escape", "C-c", "Left", ...).
void sendKey(TmuxSession& session, const std::string& keyName);
// Presses Enter `times` times.
void pressEnter(TmuxSession& session, int times = 1);
// Any other tmux command on the session's server; returns what it printed.
std::string runTmux(TmuxSession& session, const std::vector<std::string>& arguments);

TmuxScreen captureScreen(TmuxSession& session);
// Whether the cursor is at column `x`, row `y` (0-based) and shown or hidden as `visible` says.
bool cursorAt(const TmuxScreen& screen, int x, int y, bool visible = true);
// The rule under the title block as a UTF-8 terminal shows it: 79 box-drawing lines.
std::string rule();
// The screen rows after eight Enters (tmux drops trailing blanks), prompt 9 waiting.
std::vector<std::string> dialogueLines();
// The first `count` of those rows.
std::vector<std::string> firstDialogueLines(size_t count);
// The screen holds `top` from row 1 on and nothing below.
bool screenIs(const TmuxScreen& screen, const std::vector<std::string>& top);
// The rows that `crlfText` (CR LF lines) leaves on a terminal of 80 columns, a longer line going
// on at the start of the next row, without trailing blanks, as tmux shows them.
std::vector<std::string> terminalRows(const std::string& crlfText);
// Every row the pane holds, its scrollback first (capture-pane -S -), as raw bytes.
std::vector<std::string> captureHistory(TmuxSession& session);
// Polls the screen every 20 ms until `wanted` holds or `timeoutMs` passes; `last` gets the
// final capture either way.
bool waitForScreen(TmuxSession& session, const std::function<bool(const TmuxScreen&)>& wanted, TmuxScreen& last,
                   int timeoutMs = 10000);
// The exit status of hingecut, waiting up to `timeoutMs`; -1 when it has not ended by then.
int waitForExit(TmuxSession& session, int timeoutMs = 10000);
// The process id of hingecut in the pane (among the commands of a pipeline too), or -1.
pid_t programPid(TmuxSession& session);
// Polls /proc until process `pid` sleeps in a wait (state S), up to `timeoutMs`; false when it
// has ended or never waits.
bool waitUntilBlocked(pid_t pid, int timeoutMs = 10000);
// The pane's terminal device (e.g. /dev/pts/3).
std::string paneTerminal(TmuxSession& session);
// `stty -g` of the pane's terminal taken just before hingecut started and just after it ended.
std::string sttyBefore(const TmuxSession& session);
std::string sttyAfter(const TmuxSession& session);
