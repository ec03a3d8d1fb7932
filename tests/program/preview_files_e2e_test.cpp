// hingecut --preview and its files, on the real binary: names refused before writing, links
// replaced, both files or neither, file-size limits, signals, concurrent runs, unsound
// geometry, and the command line's directories, numbers and routine files.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "preview_reading.h"
#include "preview_runs.h"
#include "program_run.h"

namespace {

// Waits until the run has ended or waits for the directory's lock: it tries the lock without
// blocking and sleeps between the tries, and sleeps nowhere else.
bool endedOrWaitingForALock(pid_t child) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (hasEnded(child)) return true;
    std::string call = readFile("/proc/" + std::to_string(child) + "/syscall");
    for (long number : {SYS_flock, SYS_nanosleep, SYS_clock_nanosleep})
      if (call.rfind(std::to_string(number) + " ", 0) == 0) return true;
    usleep(1000);
  }
  return false;
}

// The names of the run's temporary files in `directory` that end in `extension`.
std::vector<std::string> temporaryFiles(const std::string& directory, const std::string& extension) {
  std::vector<std::string> found;
  for (const std::string& name : listDirectory(directory))
    if (name.starts_with(".hingecut-") && name.ends_with(extension)) found.push_back(name);
  return found;
}

void makeSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

// --- Names refused before anything is written ---

TEST(PreviewFiles, ARefusedOutputNameLeavesEveryFileAsItWas) {
  struct Case {
    const char* title;
    std::string routine;   // the FILE argument
    std::string expected;  // standard error
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"a directory at BASE.svg", "DOOR.LSP", "hingecut: cannot write plan.svg: Is a directory\n"},
      {"a read-only BASE.dxf, for root too", "DOOR.LSP", "hingecut: cannot write plan.dxf: Permission denied\n"},
      {"a FIFO at BASE.dxf", "DOOR.LSP", "hingecut: cannot write plan.dxf: not a regular file\n"},
      {"a socket at BASE.svg", "DOOR.LSP", "hingecut: cannot write plan.svg: not a regular file\n"},
      {"a device at BASE.dxf", "DOOR.LSP", "hingecut: cannot write plan.dxf: not a regular file\n"},
      {"the routine file as BASE.dxf", "plan.dxf", "hingecut: cannot write plan.dxf: it is the routine file\n"},
      {"a hard link to the routine", "DOOR.LSP", "hingecut: cannot write plan.dxf: it is the routine file\n"},
      {"the routine file, given by a link to it", "link.lsp", "hingecut: cannot write plan.dxf: it is the routine file\n"},
  };
  // clang-format on
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].title);
    TempDir dir;
    writeFile(dir.file("DOOR.LSP"), doorRoutine());
    writeFile(dir.file("plan.dxf"), "old drawing\n");
    writeFile(dir.file("plan.svg"), "old picture\n");
    std::string dxf = dir.file("plan.dxf"), svg = dir.file("plan.svg");
    switch (i) {
      case 0: unlink(svg.c_str()), mkdir(svg.c_str(), 0700), writeFile(svg + "/inside", "kept\n"); break;
      case 1: chmod(dxf.c_str(), 0444); break;
      case 2: unlink(dxf.c_str()), mkfifo(dxf.c_str(), 0600); break;
      case 3: unlink(svg.c_str()), makeSocket(svg); break;
      case 4:
        unlink(dxf.c_str());
        if (mknod(dxf.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) continue;  // a device node needs root
        break;
      case 5: writeFile(dxf, doorRoutine()); break;
      case 6:
        unlink(dxf.c_str());
        ASSERT_EQ(link(dir.file("DOOR.LSP").c_str(), dxf.c_str()), 0);
        break;
      case 7:
        writeFile(dxf, doorRoutine());
        ASSERT_EQ(symlink("plan.dxf", dir.file("link.lsp").c_str()), 0);
        break;
    }
    std::vector<std::string> before = contents(dir.path());
    Outcome r = preview(dir.path(), {cases[i].routine, "-o", "plan"}, {}, 20000);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, cases[i].expected);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(contents(dir.path()), before);
    if (i == 0) {
      EXPECT_EQ(readFile(svg + "/inside"), "kept\n");
    }
  }
}

TEST(PreviewFiles, AFailingRoutineLeavesTheOldFiles) {
  TempDir dir;
  writeFile(dir.file("DOOR.LSP"), "(defun c:door () (command \"zoom\" \"e\"))");
  writeFile(dir.file("DOOR.dxf"), "old drawing\n");
  chmod(dir.file("DOOR.dxf").c_str(), 0444);
  ASSERT_EQ(symlink("elsewhere", dir.file("DOOR.svg").c_str()), 0);
  std::vector<std::string> before = contents(dir.path());
  Outcome r = preview(dir.path(), {"DOOR.LSP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(contents(dir.path()), before);
}

TEST(PreviewFiles, ALinkAtAnOutputNameIsReplacedAndItsTargetKept) {
  TempDir dir, elsewhere;
  writeFile(dir.file("DOOR.LSP"), doorRoutine());
  writeFile(elsewhere.file("target"), "someone else's file\n");
  ASSERT_EQ(symlink(elsewhere.file("target").c_str(), dir.file("plan.dxf").c_str()), 0);
  ASSERT_EQ(symlink("missing", dir.file("plan.svg").c_str()), 0);
  // As root the link belongs to someone else, as in a shared directory.
  if (geteuid() == 0) {
    ASSERT_EQ(lchown(dir.file("plan.dxf").c_str(), 65534, 65534), 0);
  }
  Outcome r = preview(dir.path(), {"DOOR.LSP", "-o", "plan"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(elsewhere.file("target")), "someone else's file\n");
  EXPECT_EQ(listDirectory(elsewhere.path()), std::vector<std::string>{"target"});
  EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DOOR.LSP", "plan.dxf", "plan.svg"}));
  for (const char* name : {"plan.dxf", "plan.svg"}) {
    struct stat info;
    ASSERT_EQ(lstat(dir.file(name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    EXPECT_EQ(info.st_uid, geteuid()) << name;
  }
  EXPECT_EQ(readFile(dir.file("plan.dxf")).substr(0, 9), "  0\r\nSECT");
}

TEST(PreviewFiles, NewFilesTakeTheirModeFromTheUmask) {
  for (mode_t mask : {027u, 002u, 0u}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    TempDir dir;
    writeFile(dir.file("DOOR.LSP"), doorRoutine());
    mode_t old = umask(mask);  // the child inherits it
    Outcome r = preview(dir.path(), {"DOOR.LSP"});
    umask(old);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"DOOR.dxf", "DOOR.svg"}) {
      struct stat info;
      ASSERT_EQ(stat(dir.file(name).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask) << name;
    }
  }
}

// --- Both files or neither ---

TEST(PreviewFiles, AFileSizeLimitBetweenTheTwoSizesWritesNeitherAndSaysWhy) {
  TempDir reference;
  writeFile(reference.file("DOOR.LSP"), doorRoutine());
  ASSERT_EQ(preview(reference.path(), {"DOOR.LSP", "-o", "fs"}).status, 0);
  long dxfSize = static_cast<long>(readFile(reference.file("fs.dxf")).size());
  long svgSize = static_cast<long>(readFile(reference.file("fs.svg")).size());
  ASSERT_NE(dxfSize, svgSize);
  // Whichever is written first, the smaller one is complete when the larger one fails.
  std::string larger = dxfSize > svgSize ? "fs.dxf" : "fs.svg";
  for (bool signalIgnored : {false, true}) {
    SCOPED_TRACE(signalIgnored ? "SIGXFSZ ignored by the caller" : "SIGXFSZ as the shell leaves it");
    TempDir dir;
    writeFile(dir.file("DOOR.LSP"), doorRoutine());
    writeFile(dir.file("fs.dxf"), "old drawing\n");
    writeFile(dir.file("fs.svg"), "old picture\n");
    std::vector<std::string> before = contents(dir.path());
    RunOptions limited;
    limited.fileSizeLimit = (dxfSize + svgSize) / 2;
    limited.fileSizeSignalIgnored = signalIgnored;
    Outcome r = preview(dir.path(), {"DOOR.LSP", "-o", "fs"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.killed);
    EXPECT_EQ(r.err, "hingecut: cannot write " + larger + ": File too large\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(contents(dir.path()), before);
    // Below both sizes: the first file fails, and nothing is left either.
    TempDir empty;
    writeFile(empty.file("DOOR.LSP"), doorRoutine());
    limited.fileSizeLimit = std::min(dxfSize, svgSize) / 2;
    r = preview(empty.path(), {"DOOR.LSP", "-o", "fs"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(listDirectory(empty.path()), std::vector<std::string>{"DOOR.LSP"});
  }
}

// A copy of the program in `folder` that another user may run wherever the build folder is.
std::string copyForEveryone(const TempDir& folder) {
  const std::string program = folder.file("hingecut");
  writeFile(program, readFile(HINGECUT_BINARY));
  EXPECT_EQ(chmod(folder.path().c_str(), 0755), 0);
  EXPECT_EQ(chmod(program.c_str(), 0755), 0);
  return program;
}

// An existing BASE.dxf may be replaced when it has a write bit and the running user may write
// it: for root any write bit will do, for another user the bits of the class the user is in
// (owner, group or others) decide.
TEST(PreviewFiles, AnExistingFileIsReplacedOnlyWhenTheUserMayWriteIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away and run the preview as another user";
  const uid_t root = 0, other = 65534;
  struct Case {
    uid_t runAs, owner;
    mode_t mode;
    bool replaced;
  };
  // clang-format off
  const Case cases[] = {
      {root, root, 0444, false},   {root, root, 0464, true},    {root, root, 0446, true},
      {root, root, 0244, true},    {root, other, 0004, false},  {other, root, 0646, true},
      {other, root, 0664, false},  {other, other, 0644, true},  {other, other, 0466, false},
      {other, other, 0244, true},
  };
  // clang-format on
  TempDir programDir;
  const std::string program = copyForEveryone(programDir);
  for (const Case& c : cases) {
    SCOPED_TRACE("run by " + std::to_string(c.runAs) + ", plan.dxf of " + std::to_string(c.owner) + " mode " +
                 std::to_string(c.mode >> 6) + std::to_string((c.mode >> 3) & 7) + std::to_string(c.mode & 7));
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);  // no sticky bit: anyone may replace a name in it
    writeFile(dir.file("DOOR.LSP"), doorRoutine());
    ASSERT_EQ(chmod(dir.file("DOOR.LSP").c_str(), 0644), 0);
    writeFile(dir.file("plan.dxf"), "old drawing\n");
    ASSERT_EQ(chown(dir.file("plan.dxf").c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(dir.file("plan.dxf").c_str(), c.mode), 0);
    RunOptions options;
    options.program = program;
    if (c.runAs != root) options.user = static_cast<int>(c.runAs);
    Outcome r = preview(dir.path(), {"DOOR.LSP", "-o", "plan"}, options);
    if (c.replaced) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(readFile(dir.file("plan.dxf")).substr(0, 9), "  0\r\nSECT");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "hingecut: cannot write plan.dxf: Permission denied\n");
      EXPECT_EQ(readFile(dir.file("plan.dxf")), "old drawing\n");
    }
  }
}

// In a shared directory with the sticky bit, BASE.dxf belongs to another user and anyone may
// write it, but only its owner may replace it: the SVG is in place when the DXF's rename fails,
// and is taken back.
TEST(PreviewFiles, ARenameThatFailsAfterTheFirstTakesTheFirstBack) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the preview as another user";
  const int user = 65534;
  TempDir programDir;
  const std::string program = copyForEveryone(programDir);
  for (bool oldPicture : {true, false}) {
    SCOPED_TRACE(oldPicture ? "BASE.svg of the user's own" : "no BASE.svg");
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    writeFile(dir.file("DOOR.LSP"), doorRoutine());
    writeFile(dir.file("plan.dxf"), "someone else's drawing\n");
    ASSERT_EQ(chmod(dir.file("DOOR.LSP").c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir.file("plan.dxf").c_str(), 0666), 0);
    if (oldPicture) {
      writeFile(dir.file("plan.svg"), "old picture\n");
      ASSERT_EQ(chown(dir.file("plan.svg").c_str(), user, user), 0);
    }
    std::vector<std::string> before = contents(dir.path());
    RunOptions other;
    other.user = user;
    other.program = program;
    Outcome r = preview(dir.path(), {"DOOR.LSP", "-o", "plan"}, other);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hingecut: cannot write plan.dxf: Operation not permitted\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(contents(dir.path()), before);
  }
}

// A run held between its two renames (its SVG in place, its DXF not yet) while another run to
// the same BASE starts, or another program replaces the SVG, and then its DXF's rename fails or
// not: the run that writes last leaves its own pair, and a failing run takes back its own file
// only.
TEST(PreviewFiles, ARunHeldBetweenItsRenamesLeavesOthersFilesAlone) {
  struct Case {
    const char* what;
    bool otherRun;        // else another program puts its own file at the SVG's name
    bool dxfRenameFails;  // the held run's temporary DXF is gone when it goes on
  };
  const Case cases[] = {
      {"another run", true, false},
      {"another run, the DXF's rename failing", true, true},
      {"another program's SVG, the DXF's rename failing", false, true},
  };
  TempDir references;
  writeFile(references.file("DOOR.LSP"), doorRoutine());
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const char* width : {"810", "910"}) {
    ASSERT_EQ(preview(references.path(), {"DOOR.LSP", "--width", width, "-o", width}).status, 0);
    pairs.push_back(filesOf(references, width));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, heldLogs, otherLogs;
    writeFile(dir.file("DOOR.LSP"), doorRoutine());
    pid_t held = startPreview(dir.path(), heldLogs.path(), {"DOOR.LSP", "--width", "810", "-o", "plan"}, {}, "", true);
    ASSERT_TRUE(runTracedToRenameOver(held, "plan.dxf"));
    pid_t other = -1;
    if (c.otherRun) {
      other = startPreview(dir.path(), otherLogs.path(), {"DOOR.LSP", "--width", "910", "-o", "plan"});
      ASSERT_TRUE(endedOrWaitingForALock(other));
    } else {
      writeFile(dir.file("theirs"), "another program's picture\n");
      ASSERT_EQ(rename(dir.file("theirs").c_str(), dir.file("plan.svg").c_str()), 0);
    }
    if (c.dxfRenameFails) {
      std::vector<std::string> dxf = temporaryFiles(dir.path(), ".dxf");
      ASSERT_EQ(dxf.size(), 1u);
      ASSERT_EQ(unlink(dir.file(dxf[0]).c_str()), 0);
    }
    resumeTraced(held);
    Outcome first = finishPreview(held, heldLogs.path());
    EXPECT_EQ(first.status, c.dxfRenameFails ? 1 : 0) << first.err;
    EXPECT_EQ(first.err, c.dxfRenameFails ? "hingecut: cannot write plan.dxf: No such file or directory\n" : "");
    Outcome second = c.otherRun ? finishPreview(other, otherLogs.path()) : Outcome{};
    std::pair<std::string, std::string> left = filesOf(dir, "plan");
    if (c.otherRun) {
      EXPECT_EQ(second.status, 0) << second.err;
      EXPECT_TRUE(left == pairs[1]) << "not the pair of the run that wrote last";
      EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DOOR.LSP", "plan.dxf", "plan.svg"}));
    } else {
      EXPECT_EQ(left.second, "another program's picture\n");
      EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DOOR.LSP", "plan.svg"}));
    }
  }
}

// On a file system without flock (the call fails with ENOLCK, as over NFS without a lock
// daemon, or EOPNOTSUPP) the files are written without the lock, at once, though another
// program holds a lock where it could.
TEST(PreviewFiles, ADirectoryThatCannotBeLockedIsWrittenWithoutWaiting) {
  TempDir reference;
  writeFile(reference.file("DOOR.LSP"), doorRoutine());
  ASSERT_EQ(preview(reference.path(), {"DOOR.LSP", "-o", "plan"}).status, 0);
  for (int error : {ENOLCK, EOPNOTSUPP}) {
    SCOPED_TRACE(error == ENOLCK ? "ENOLCK" : "EOPNOTSUPP");
    TempDir dir;
    writeFile(dir.file("DOOR.LSP"), doorRoutine());
    pid_t holder = holdLockWithFlock(dir.path());
    RunOptions unlocked;
    unlocked.flockError = error;
    Outcome r = preview(dir.path(), {"DOOR.LSP", "-o", "plan"}, unlocked);
    killLockHolder(holder);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "hingecut: wrote plan.dxf and plan.svg\n" + settingsAsFound);
    EXPECT_TRUE(filesOf(dir, "plan") == filesOf(reference, "plan"));
  }
}

// --- Signals ---

// A signal that ends the run after the last place where the run looks for one on its way (here
// while the line naming the files goes out) still gives 128 + n: the preview ends through the
// one exit status of the run's end, as the dialogue does.
TEST(PreviewFiles, ASigtermWhileTheWroteLineGoesOutEndsWith143) {
  TempDir dir, logs;
  writeFile(dir.file("DOOR.LSP"), doorRoutine());
  pid_t child = startPreview(dir.path(), logs.path(), {"DOOR.LSP", "-o", "plan"}, {}, "", true);
  ASSERT_TRUE(runTracedToCall(
      child, [](const __ptrace_syscall_info& info) { return info.entry.nr == SYS_write && info.entry.args[0] == 1; }));
  kill(child, SIGTERM);  // pending until the run goes on: taken once the write is made
  resumeTraced(child);
  Outcome r = finishPreview(child, logs.path());
  EXPECT_EQ(r.status, 143) << r.err;
  EXPECT_FALSE(r.killed) << "the handler records it; the run ends by itself";
  EXPECT_EQ(r.out, "hingecut: wrote plan.dxf and plan.svg\n" + settingsAsFound);
  EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DOOR.LSP", "plan.dxf", "plan.svg"}));
}

TEST(PreviewFiles, AFailedStandardOutputIsReportedWithExit1) {
  TempDir dir, logs;
  writeFile(dir.file("DOOR.LSP"), doorRoutine());
  Outcome r = finishPreview(startPreview(dir.path(), logs.path(), {"DOOR.LSP"}, {}, "/dev/full"), logs.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hingecut: cannot write to standard output: No space left on device\n");
  // Into a closed pipe: SIGPIPE does not end the run, the write fails.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  close(pipeFds[0]);
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], 1);
    int err = open((logs.path() + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    execProgram(dir.path(), {}, {"--preview", "DOOR.LSP"});
  }
  close(pipeFds[1]);
  r = finishPreview(child, logs.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.killed);
  EXPECT_EQ(r.err, "hingecut: cannot write to standard output: Broken pipe\n");
}

// A standard descriptor closed at the start is opened on /dev/null for what it is used for:
// standard output for writing, so that the line naming the files goes nowhere and the run ends
// with 0; the files themselves never take its number.
TEST(PreviewFiles, AClosedStandardOutputIsOutputToNul) {
  for (int closedFd : {0, 1, 2}) {
    SCOPED_TRACE("descriptor " + std::to_string(closedFd) + " closed");
    TempDir dir, logs;
    writeFile(dir.file("DOOR.LSP"), doorRoutine());
    pid_t child = fork();
    if (child == 0) {
      redirectToLogs(logs.path() + "/out", logs.path() + "/err");
      close(closedFd);
      execProgram(dir.path(), {}, {"--preview", "DOOR.LSP"});
    }
    Outcome r = finishPreview(child, logs.path());
    EXPECT_EQ(r.status, 0) << r.err;
    if (closedFd != 2) {
      EXPECT_EQ(r.err, "");
    }
    if (closedFd != 1) {
      EXPECT_EQ(r.out, "hingecut: wrote DOOR.dxf and DOOR.svg\n" + settingsAsFound);
    }
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DOOR.LSP", "DOOR.dxf", "DOOR.svg"}));
    EXPECT_EQ(readFile(dir.file("DOOR.dxf")).substr(0, 9), "  0\r\nSECT");
  }
}

// An address-space limit the drawing does not fit in: one message, exit 1, no files, instead of
// an abort on an uncaught allocation failure. (AddressSanitizer needs terabytes of address space.)
TEST(PreviewFiles, RunningOutOfMemoryIsOneMessageAndNothingWritten) {
  if (addressSanitizer) GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
  TempDir dir, logs;
  writeFile(dir.file("BIG.LSP"), bigRoutine(8));
  pid_t child = fork();
  if (child == 0) {
    int err = open((logs.path() + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    RunOptions limited;
    limited.addressSpaceLimit = 20L << 20;
    execProgram(dir.path(), limited, {"--preview", "BIG.LSP"});
  }
  Outcome r = finishPreview(child, logs.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.killed);
  EXPECT_EQ(r.err, "hingecut: BIG.LSP: out of memory\n");
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"BIG.LSP"});
}

// The four runs of a sheet stay alive until the files are written, so they share one budget:
// a routine that keeps 20 MiB of strings when its command ends draws alone but not as a sheet.
TEST(PreviewFiles, TheFourRunsOfASheetShareOneMemoryBudget) {
  std::string setq = "(setq";
  for (int i = 0; i < 5000; ++i) setq += std::string(" k") + std::to_string(i) + " (f)";
  const std::string kept = "(setq s \"" + std::string(4096, 'k') + "\")\n(defun f () (substr s 1))\n(defun c:door () " +
                           setq +
                           ")\n (command \"line\" (getvar \"lastpoint\") (polar (getvar \"lastpoint\") 0 100) \"\"))\n";
  TempDir dir;
  writeFile(dir.file("KEPT.LSP"), kept);
  Outcome alone = preview(dir.path(), {"KEPT.LSP"});
  EXPECT_EQ(alone.status, 0) << alone.err;
  TempDir sheetDir;
  writeFile(sheetDir.file("KEPT.LSP"), kept);
  Outcome sheet = preview(sheetDir.path(), {"KEPT.LSP", "--sheet"});
  EXPECT_EQ(sheet.status, 1);
  EXPECT_EQ(sheet.err.rfind("hingecut: KEPT.LSP:3:", 0), 0u) << sheet.err;
  EXPECT_TRUE(sheet.err.ends_with(": the routine needs more than 64 MiB\n")) << sheet.err;
  EXPECT_EQ(listDirectory(sheetDir.path()), std::vector<std::string>{"KEPT.LSP"});
}

// --- Geometry ---

TEST(PreviewFiles, CoordinatesNotFiniteOrBeyondTheBoundAreAnErrorAtTheCommand) {
  const std::string start = "(defun c:door ()\r\n (setq o (getvar \"lastpoint\"))\r\n";
  struct Case {
    const char* title;
    std::string body;
    std::string expected;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"a MOVE whose offset overflows",
       " (setq a (polar o 0 1.7e308))\r\n (setq b (polar o pi 1.7e308))\r\n (command \"line\" o (polar o 0 100) \"\")\r\n"
       " (command \"move\" (entlast) \"\" a b))",
       "hingecut: DOOR.LSP:6:11: MOVE gives a coordinate, length or angle that is not finite or beyond 1e15 mm\n"},
      {"a line beyond 1e15 mm", " (command \"line\" o (polar o 0 2e15) \"\"))",
       "hingecut: DOOR.LSP:3:11: LINE gives a coordinate, length or angle that is not finite or beyond 1e15 mm\n"},
      {"a line just beyond 1e15 mm", " (command \"line\" o (polar o 0 1000000000000000.125) \"\"))",
       "hingecut: DOOR.LSP:3:11: LINE gives a coordinate, length or angle that is not finite or beyond 1e15 mm\n"},
      {"a polyline beyond -1e15 mm", " (command \"pline\" o (polar o pi 1.5e15) \"\"))",
       "hingecut: DOOR.LSP:3:11: PLINE gives a coordinate, length or angle that is not finite or beyond 1e15 mm\n"},
      {"an arc beyond 1e15 mm",
       " (setq a (polar o 0 2e15))\r\n (command \"arc\" a \"e\" (polar a 1.5707963 1000) \"d\" 0))",
       "hingecut: DOOR.LSP:4:11: ARC gives a coordinate, length or angle that is not finite or beyond 1e15 mm\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    writeFile(dir.file("DOOR.LSP"), start + c.body);
    Outcome r = preview(dir.path(), {"DOOR.LSP"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.expected);
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"DOOR.LSP"});
  }
  // The bound itself is a coordinate like any other.
  TempDir dir;
  writeFile(dir.file("DOOR.LSP"), start + " (command \"pline\" o (polar o pi 1e15) \"\"))");
  Outcome r = preview(dir.path(), {"DOOR.LSP"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(readFile(dir.file("DOOR.dxf")).find(" 10\r\n-1000000000000000\r\n"), std::string::npos);
}

// --- The command line ---

TEST(PreviewCommandLine, ADirectoryAsBaseTakesTheRoutinesName) {
  struct Case {
    std::string base, expectedOut;
    std::vector<std::string> files;  // where they land
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"out/", "hingecut: wrote out/DOOR.dxf and out/DOOR.svg\n" + settingsAsFound, {"out/DOOR.dxf", "out/DOOR.svg"}},
      {"out", "hingecut: wrote out/DOOR.dxf and out/DOOR.svg\n" + settingsAsFound, {"out/DOOR.dxf", "out/DOOR.svg"}},
      {".", "hingecut: wrote ./DOOR.dxf and ./DOOR.svg\n" + settingsAsFound, {"DOOR.dxf", "DOOR.svg"}},
      {"out/.", "hingecut: wrote out/./DOOR.dxf and out/./DOOR.svg\n" + settingsAsFound, {"out/DOOR.dxf", "out/DOOR.svg"}},
      {"out/plan", "hingecut: wrote out/plan.dxf and out/plan.svg\n" + settingsAsFound, {"out/plan.dxf", "out/plan.svg"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("-o " + c.base);
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("in").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0700), 0);
    writeFile(dir.file("in/DOOR.LSP"), doorRoutine());
    Outcome r = preview(dir.path(), {"in/DOOR.LSP", "-o", c.base});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expectedOut);
    for (const std::string& file : c.files) EXPECT_TRUE(fileExists(dir.file(file))) << file;
    size_t written = listDirectory(dir.path()).size() + listDirectory(dir.file("out")).size();
    EXPECT_EQ(written, 4u) << "in, out and the two files only";
  }
  TempDir dir;
  writeFile(dir.file("DOOR.LSP"), doorRoutine());
  Outcome r = preview(dir.path(), {"DOOR.LSP", "-o", "missing/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hingecut: cannot write missing/DOOR.svg: No such file or directory\n");
}

// A name or value from outside is printed so that it cannot act on the terminal: control
// characters and bytes of no UTF-8 character escaped, UTF-8 letters as they are.
TEST(PreviewCommandLine, NamesAndValuesInMessagesCannotActOnTheTerminal) {
  const std::string drawsWithWarning =
      "(defun c:w () (command \"color\" 0)\n"
      " (command \"line\" (getvar \"lastpoint\") (polar (getvar \"lastpoint\") 0 100) \"\"))\n";
  const std::string warning =
      ":1: warning: COLOR 0 is BYBLOCK: AutoCAD draws these objects in white, or in the "
      "colour of a block they are put in (a colour answered as a word, such as red, is "
      "written as 0)\n";
  struct Case {
    std::string file, routine;  // the routine file made, if any, and its text
    std::vector<std::string> arguments;
    int status;
    std::string out, errStart;  // standard output, and how standard error begins
    std::string errHolds = "";  // what standard error holds further on, if anything
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"", "", {"\x1b[2Jgone.lsp"}, 1, "", "hingecut: \\e[2Jgone.lsp: cannot read: No such file or directory\n"},
      {"w\x1b]0;owned\a.LSP", drawsWithWarning, {"w\x1b]0;owned\a.LSP", "-o", "p\x9b\xc2\x9b\xc3\x9c"}, 0,
       "hingecut: wrote p\\233\\302\\233\xc3\x9c.dxf and p\\233\\302\\233\xc3\x9c.svg\n"
       "hingecut: settings left changed: CECOLOR BYLAYER -> BYBLOCK; as found: CMDECHO, HIGHLIGHT, OSMODE, BLIPMODE, "
       "CLAYER, screen menu\n",
       "hingecut: w\\e]0;owned\\007.LSP" + warning},
      {"n\r\n.LSP", "(defun c:n () nil)", {"n\r\n.LSP"}, 1, "", "hingecut: n\\r\\n.LSP: the routine draws nothing\n"},
      {"e\x1b.LSP", "(defun c:e () (car 1))", {"e\x1b.LSP"}, 1, "", "hingecut: e\\e.LSP:1:"},
      {"D.LSP", drawsWithWarning, {"D.LSP", "-o", "no\tdir\x7f/x"}, 1, "",
       "hingecut: cannot write no\\tdir\\177/x.svg: No such file or directory\n"},
      {"D.LSP", drawsWithWarning, {"D.LSP", "--\x1b[31m"}, 2, "", "hingecut: unknown option --\\e[31m\n"},
      {"D.LSP", drawsWithWarning, {"D.LSP", "--width", "\x1b[2J\xff"}, 2, "", "hingecut: --width wants ",
       "not \"\\e[2J\\377\"\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errStart);
    TempDir dir;
    if (!c.file.empty()) writeFile(dir.file(c.file), c.routine);
    Outcome r = preview(dir.path(), c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
    EXPECT_EQ(r.err.find_first_of("\x1b\a\r\x7f\x9b\xff"), std::string::npos) << r.err;
    if (!c.errHolds.empty()) {
      EXPECT_NE(r.err.find(c.errHolds), std::string::npos) << r.err;
    }
  }
}

TEST(PreviewCommandLine, MillimetresAreDecimalNumbersOnly) {
  TempDir dir;
  writeFile(dir.file("DOOR.LSP"), doorRoutine());
  for (const char* refused : {"0x10", " 5", "5 ", "+5", "-5", "5e", "1e+", ".", "5..0", "1,5", "inf", "nan", "1e400",
                              "100000.0001", "0.0", "", "\xef\xbc\x95"}) {
    Outcome r = preview(dir.path(), {"DOOR.LSP", "--width", refused});
    EXPECT_EQ(r.status, 2) << "\"" << refused << "\"";
    EXPECT_EQ(r.err.compare(0, 23, "hingecut: --width wants"), 0) << r.err;
  }
  for (const char* accepted : {"5.", ".5e2", "1E3", "100000", "0.5", "2e-1", "00810"}) {
    Outcome r = preview(dir.path(), {"DOOR.LSP", "--wall", accepted});
    EXPECT_EQ(r.status, 0) << "\"" << accepted << "\" " << r.err;
  }
}

TEST(PreviewCommandLine, TheRoutineFileMustBeARegularFileThatDrawsSomething) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("FIFO.LSP").c_str(), 0600), 0);
  Outcome r = preview(dir.path(), {"FIFO.LSP"}, {}, 20000);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hingecut: FIFO.LSP: cannot read: not a regular file\n");
  r = preview(dir.path(), {"/dev/null"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hingecut: /dev/null: cannot read: not a regular file\n");
  writeFile(dir.file("FOO.LSP"), "(defun c:foo () (princ \"hi\"))");
  r = preview(dir.path(), {"FOO.LSP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hingecut: FOO.LSP: the routine draws nothing\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"FIFO.LSP", "FOO.LSP"}));
}

}  // namespace
