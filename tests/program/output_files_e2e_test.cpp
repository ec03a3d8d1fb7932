// Output names through the real program: the routine name answered in an answers file decides
// which file or device the routine goes to, or which report ends the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

struct NameCase {
  const char* name;
  const char* errorText;  // nullptr: the run ends normally
  const char* place;
  std::vector<std::string> filesAfter;  // the directory the program ran in, sorted
};

// Every open of the routine file reports at 0002:0000; PRN fails at its first write (row 1).
const std::vector<NameCase> nameCases = {
    {"door", nullptr, "", {"DOOR.LSP"}},
    {"ABCDEFGH", nullptr, "", {"ABCDEFGH.LSP"}},
    {" ", nullptr, "", {" .LSP"}},
    {"NUL", nullptr, "", {}},
    {"ABCDEFGHI", "Bad file name", "0002:0000", {}},
    {"door.x", "Bad file name", "0002:0000", {}},
    {"DOOR.LSP", "Bad file name", "0002:0000", {}},
    {"nosuch\\door", "Path not found", "0002:0000", {}},
    {"A:door", "Device unavailable", "0002:0000", {}},
    {"A:\\door", "Path not found", "0002:0000", {}},
    {"KYBD:", "Bad file mode", "0002:0000", {}},
    {"LPT1:", "Bad file name", "0002:0000", {}},
    {"COM1:", "Bad file name", "0002:0000", {}},
    {"PIPE:", "Device unavailable", "0002:0000", {}},
    {"PRN", "Device timeout", "0002:0010", {}},
};

TEST(OutputNamesEndToEnd, RoutineNamesGiveTheirFileDeviceOrReport) {
  for (const NameCase& c : nameCases) {
    TempDir dir;
    std::vector<std::string> answers = answersFor(c.name);
    ProgramRun run = runProgram(dir.path(), answersFile(answers));
    std::string expected = transcript(answers) + (c.errorText ? report(c.errorText, c.place) : "");
    EXPECT_EQ(run.exitStatus, c.errorText ? 1 : 0) << c.name;
    EXPECT_EQ(run.output, expected) << c.name;
    EXPECT_EQ(listDirectory(dir.path()), c.filesAfter) << c.name;
    if (!c.filesAfter.empty()) {
      EXPECT_EQ(readFile(dir.file(c.filesAfter[0])), routineFor(c.name)) << c.name;
    }
  }
}

TEST(OutputNamesEndToEnd, SubdirectoriesAndTheParentDirectory) {
  TempDir dir;
  mkdir(dir.file("sub").c_str(), 0755);
  ProgramRun inSub = runProgram(dir.path(), answersFile(answersFor("sub\\door")));
  EXPECT_EQ(inSub.exitStatus, 0);
  EXPECT_EQ(listDirectory(dir.file("sub")), std::vector<std::string>{"DOOR.LSP"});
  EXPECT_EQ(readFile(dir.file("sub/DOOR.LSP")), routineFor("sub\\door"));

  RunOptions fromSub;
  fromSub.subdirectory = "sub";
  ProgramRun up = runProgram(dir.path(), answersFile(answersFor("..\\door")), fromSub);
  EXPECT_EQ(up.exitStatus, 0);
  EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DOOR.LSP", "sub"}));
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), routineFor("..\\door"));
}

TEST(OutputNamesEndToEnd, ExistingFilesAreReplacedInPlaceAndExactly) {
  TempDir dir;
  writeFile(dir.file("door.lsp"), std::string(20000, 'o'));
  ProgramRun run = runProgram(dir.path(), answersFile(answersFor("door")));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"door.lsp"});
  EXPECT_EQ(readFile(dir.file("door.lsp")), routineFor("door"));
}

TEST(OutputNamesEndToEnd, ConsDeviceShowsTheRoutineOnStandardOutput) {
  TempDir dir;
  std::vector<std::string> answers = answersFor("CONS:");
  ProgramRun run = runProgram(dir.path(), answersFile(answers));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, transcript(answers) + routineFor("CONS:"));
  EXPECT_TRUE(listDirectory(dir.path()).empty());
}

TEST(OutputNamesEndToEnd, ScrnDeviceShowsTheRoutineAndWritesNoFile) {
  TempDir dir;
  std::vector<std::string> answers = answersFor("SCRN:");
  ProgramRun run = runProgram(dir.path(), answersFile(answers));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.output.find("(defun c:SCRN:()\r\n"), std::string::npos);
  EXPECT_TRUE(listDirectory(dir.path()).empty());
}

// The menu file written before the routine file failed is thrown away with it.
TEST(OutputNamesEndToEnd, ReadOnlyRoutineFileEndsTheRunWithoutTheMenuFile) {
  TempDir dir;
  writeFile(dir.file("DOOR.LSP"), "read only");
  chmod(dir.file("DOOR.LSP").c_str(), 0444);
  std::vector<std::string> answers = answersFor("door", "y");
  ProgramRun run = runProgram(dir.path(), answersFile(answers));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, transcript(answers) + report("Path/File access error", "0002:0000"));
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"DOOR.LSP"});
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), "read only");
}

// The temporary files go in the directory of the name, so that directory must take a new file:
// a writable DOOR.LSP in a directory the user may not write is refused, and stays as it was.
TEST(OutputNamesEndToEnd, AnEarlierFileInADirectoryThatTakesNoNewFileIsRefused) {
  TempDir dir;
  mkdir(dir.file("RO").c_str(), 0755);
  writeFile(dir.file("RO/DOOR.LSP"), "earlier");
  chmod(dir.file("RO").c_str(), 0555);
  RunOptions asUser;  // root writes in any directory: the run is another user's then
  asUser.user = geteuid() == 0 ? 65534 : -1;
  if (asUser.user >= 0) {
    for (const std::string& path : {dir.path(), dir.file("RO"), dir.file("RO/DOOR.LSP")}) {
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
  }
  std::vector<std::string> answers = answersFor("ro\\door");
  ProgramRun run = runProgram(dir.path(), answersFile(answers), asUser);
  chmod(dir.file("RO").c_str(), 0755);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, transcript(answers) + report("Path/File access error", "0002:0000"));
  EXPECT_EQ(readFile(dir.file("RO/DOOR.LSP")), "earlier");
  EXPECT_EQ(listDirectory(dir.file("RO")), std::vector<std::string>{"DOOR.LSP"});
}

TEST(OutputNamesEndToEnd, DirectoryOfTheNameAndLockedFile) {
  TempDir dir;
  mkdir(dir.file("DOOR.LSP").c_str(), 0755);
  ProgramRun directory = runProgram(dir.path(), answersFile(answersFor("door")));
  EXPECT_EQ(directory.exitStatus, 1);
  EXPECT_EQ(directory.output, transcript(answersFor("door")) + report("Path/File access error", "0002:0000"));

  writeFile(dir.file("LOCKED.LSP"), "held");
  int fd = open(dir.file("LOCKED.LSP").c_str(), O_WRONLY);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_SETLK, &lock), 0);  // held by this process, the program is another one
  ProgramRun locked = runProgram(dir.path(), answersFile(answersFor("locked")));
  close(fd);
  EXPECT_EQ(locked.exitStatus, 1);
  EXPECT_EQ(locked.output, transcript(answersFor("locked")) + report("Permission denied", "0002:0000"));
  EXPECT_EQ(readFile(dir.file("LOCKED.LSP")), "held");
}

TEST(OutputNamesEndToEnd, DiskFullLeavesTheEarlierFile) {
  TempDir dir;
  RunOptions limited;
  limited.fileSizeLimit = 1024;
  std::vector<std::string> answers = answersFor("door");
  std::string earlier = routineFor("door") + "; an earlier routine, longer than the limit\r\n";
  writeFile(dir.file("DOOR.LSP"), earlier);
  ProgramRun run = runProgram(dir.path(), answersFile(answers), limited);
  EXPECT_EQ(run.exitStatus, 1);
  std::string expectedStart = transcript(answers) + "\r\nDisk full in module HINGECUT at address 0002:";
  EXPECT_EQ(run.output.substr(0, expectedStart.size()), expectedStart);
  EXPECT_EQ(run.output.size(), expectedStart.size() + 6);  // "rrrp" and CR LF
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), earlier);
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"DOOR.LSP"});
}

// Runs the program on `input` with its standard output a pipe, which a file-size limit does not
// touch; standard error goes to /dev/null.
ProgramRun runWithOutputToPipe(const std::string& directory, const std::string& input, const RunOptions& options) {
  ProgramRun run;
  std::string inputPath = directory + "/.stdin";
  writeFile(inputPath, input);
  int ends[2];
  if (pipe(ends) != 0) return run;
  pid_t child = fork();
  if (child == 0) {
    int in = open(inputPath.c_str(), O_RDONLY);
    int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0) _exit(200);
    dup2(in, 0);
    dup2(ends[1], 1);
    dup2(null, 2);
    close(in);
    close(null);
    close(ends[0]);
    close(ends[1]);
    execProgram(directory, options);
  }
  close(ends[1]);
  run.output = readToEnd(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  unlink(inputPath.c_str());
  run.exitStatus = shellStatus(status);
  return run;
}

// What is still in the buffer goes out when the file is closed: a write refused then is reported
// at the place of the close, 0002:06C0 for the routine and 0003:00F0 for the menu, whose lines all
// fit in one buffer.
TEST(OutputNamesEndToEnd, DiskFullAtTheCloseIsReportedAtTheClosesPlace) {
  std::string routine = routineFor("door");
  ASSERT_NE(routine.size() % 512, 0u);
  TempDir routineDir;
  RunOptions wholeBlocks;
  wholeBlocks.fileSizeLimit = static_cast<long>(routine.size() / 512 * 512);
  std::vector<std::string> answers = answersFor("door");
  ProgramRun lastBlock = runProgram(routineDir.path(), answersFile(answers), wholeBlocks);
  EXPECT_EQ(lastBlock.exitStatus, 1);
  EXPECT_EQ(lastBlock.output, transcript(answers) + report("Disk full", "0002:06C0"));
  EXPECT_TRUE(listDirectory(routineDir.path()).empty());

  TempDir menuDir;
  RunOptions nothing;
  nothing.fileSizeLimit = 0;
  std::vector<std::string> withMenu = answersFor("door", "y");
  ProgramRun menu = runWithOutputToPipe(menuDir.path(), answersFile(withMenu), nothing);
  EXPECT_EQ(menu.exitStatus, 1);
  EXPECT_EQ(menu.output, transcript(withMenu) + report("Disk full", "0003:00F0"));
  EXPECT_TRUE(listDirectory(menuDir.path()).empty());
}

}  // namespace
