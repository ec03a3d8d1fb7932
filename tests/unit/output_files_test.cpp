// The output channels on real files in temporary directories: replacing, case, devices, refusals,
// locks held by another process, a full disk, and files that take their names only when placed;
// error ends run in a forked child.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_files_testing.h"
#include "dialogue/run_ends.h"
#include "program_run.h"
#include "services/console.h"
#include "services/console_testing.h"
#include "services/output_files.h"
#include "services/output_files_testing.h"

namespace {

// `text` with its ASCII letters in lower case.
std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

constexpr Place openPlace{0x0002, 0x0000};
constexpr Place writePlace{0x0002, 0x0030};
constexpr Place closePlace{0x0002, 0x06C0};
constexpr Place placePlace{0x0001, 0x0151};

std::string report(const std::string& text, const char* place) {
  return "\r\n" + text + " in module HINGECUT at address " + place + "\r\n";
}

struct ChildEnd {
  int exitStatus = -1;
  std::string output;  // what the child wrote to standard output
};

// Runs `body` in a forked child with standard output captured and both standard handles counted
// as redirected (so no key prompt); a raised error ends the child as it ends the run, and a body
// that returns ends it with status 0.
ChildEnd runInChild(const std::function<void()>& body, long fileSizeLimit = -1) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[1]);
    ConsoleSetup redirected;
    redirected.inputRedirected = redirected.outputRedirected = true;
    resetConsole(redirected);
    if (fileSizeLimit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    try {
      body();
    } catch (const RaisedError& raised) {
      _exit(endAfter(raised));
    }
    _exit(0);
  }
  close(pipeEnds[1]);
  ChildEnd end;
  end.output = readToEnd(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  end.exitStatus = shellStatus(status);
  return end;
}

// Each test runs with a fresh temporary directory as the working directory.
class OutputFiles : public testing::Test {
 protected:
  void SetUp() override {
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    savedDirectory = here;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
  }
  void TearDown() override {
    discardOutputFiles();
    ASSERT_EQ(chdir(savedDirectory.c_str()), 0);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> all = listDirectory(dir.path());
    return all;
  }
  TempDir dir;
  std::string savedDirectory;
};

// The name keeps the earlier file, byte for byte, while the new text is written and after the
// close, until the files are placed; then it holds exactly the new text, with the earlier file's
// permission bits, and no temporary file is left.
TEST_F(OutputFiles, AnEarlierFileStaysUntilThePlacingThenIsReplacedExactly) {
  writeFile(dir.file("DOOR.LSP"), std::string(2000, 'o'));
  chmod(dir.file("DOOR.LSP").c_str(), 0664);  // group-writable, as a shared drawing folder has it
  openOutputFile("door.lsp", 1, openPlace);
  writeChannelText(1, std::string(100, 'a'), writePlace);
  writeChannelText(1, std::string(500, 'b'), writePlace);
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), std::string(2000, 'o')) << "after a buffer write";
  writeChannelLine(1, "end", writePlace);
  closeChannel(1, closePlace);
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), std::string(2000, 'o')) << "after the close";
  EXPECT_EQ(names().size(), 2u) << "the earlier file and the temporary one";
  placeOutputFiles(placePlace);
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), std::string(100, 'a') + std::string(500, 'b') + "end\r\n");
  struct stat info {};
  ASSERT_EQ(stat(dir.file("DOOR.LSP").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_EQ(names(), std::vector<std::string>{"DOOR.LSP"});
}

// A new file gets 0666 less the umask.
TEST_F(OutputFiles, ANewFileAppearsOnlyWhenPlacedWithTheUmasksMode) {
  mode_t saved = umask(027);
  openOutputFile("door.lsp", 1, openPlace);
  writeChannelLine(1, "new", writePlace);
  closeChannel(1, closePlace);
  EXPECT_FALSE(fileExists(dir.file("DOOR.LSP")));
  placeOutputFiles(placePlace);
  umask(saved);
  struct stat info {};
  ASSERT_EQ(stat(dir.file("DOOR.LSP").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(names(), std::vector<std::string>{"DOOR.LSP"});
}

TEST_F(OutputFiles, AChannelClosedWithoutTextLeavesAnEmptyFile) {
  writeFile(dir.file("DOOR.LSP"), "old contents\r\n");
  openOutputFile("DOOR.LSP", 1, openPlace);
  closeChannel(1, closePlace);
  placeOutputFiles(placePlace);
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), "");
}

// Discarded, open or closed, the files of the run leave every name as it was and nothing new.
TEST_F(OutputFiles, DiscardedFilesLeaveTheNamesAsTheyWere) {
  writeFile(dir.file("DOORSIZE.MNU"), "earlier menu");
  openOutputFile("doorsize.mnu", 1, openPlace);
  writeChannelLine(1, std::string(700, 'm'), writePlace);
  closeChannel(1, closePlace);
  openOutputFile("door.lsp", 1, openPlace);
  writeChannelText(1, std::string(1500, 'r'), writePlace);
  std::vector<DiscardedFile> discarded = discardOutputFiles();
  ASSERT_EQ(discarded.size(), 2u);
  EXPECT_EQ(discarded[0].givenName, "doorsize.mnu");
  EXPECT_TRUE(discarded[0].earlierFileKept);
  EXPECT_EQ(discarded[1].givenName, "door.lsp");
  EXPECT_FALSE(discarded[1].earlierFileKept);
  EXPECT_EQ(names(), std::vector<std::string>{"DOORSIZE.MNU"});
  EXPECT_EQ(readFile(dir.file("DOORSIZE.MNU")), "earlier menu");
  placeOutputFiles(placePlace);  // nothing is left to place
  EXPECT_EQ(names(), std::vector<std::string>{"DOORSIZE.MNU"});
}

// A directory put at the name after the open: the placing fails, the first file's placing is
// taken back, and both names hold what they held.
TEST_F(OutputFiles, AFailedPlacingTakesBackTheNamesAlreadyGiven) {
  writeFile(dir.file("DOORSIZE.MNU"), "earlier menu");
  ChildEnd end = runInChild([&] {
    openOutputFile("doorsize.mnu", 1, openPlace);
    writeChannelLine(1, "new menu", writePlace);
    closeChannel(1, closePlace);
    openOutputFile("door.lsp", 1, openPlace);
    writeChannelLine(1, "new routine", writePlace);
    closeChannel(1, closePlace);
    mkdir("DOOR.LSP", 0755);
    writeFile("DOOR.LSP/inside", "x");
    placeOutputFiles(placePlace);
  });
  EXPECT_EQ(end.exitStatus, 1);
  EXPECT_EQ(end.output, report("Path/File access error", "0001:0151"));
  EXPECT_EQ(readFile(dir.file("DOORSIZE.MNU")), "earlier menu");
  EXPECT_EQ(names(), (std::vector<std::string>{"DOOR.LSP", "DOORSIZE.MNU"}));
  EXPECT_EQ(listDirectory(dir.file("DOOR.LSP")), std::vector<std::string>{"inside"});
}

TEST_F(OutputFiles, LinesEndInCrLfAreNeverBrokenAndGetNoEndOfFileByte) {
  std::string longLine(300, 'x');
  openOutputFile("door.lsp", 1, openPlace);
  writeChannelLine(1, "", writePlace);
  writeChannelText(1, "(a ", writePlace);
  writeChannelText(1, "", writePlace);
  writeChannelLine(1, longLine, writePlace);
  writeChannelLine(1, "\x1A kept on a disk file", writePlace);
  closeChannel(1, closePlace);
  placeOutputFiles(placePlace);
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), "\r\n(a " + longLine + "\r\n\x1A kept on a disk file\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"DOOR.LSP"});
}

TEST_F(OutputFiles, ExistingLowerCaseNamesAreFoundAndNewPartsAreUpperCase) {
  writeFile(dir.file("door.lsp"), std::string(700, 'o'));
  mkdir(dir.file("sub").c_str(), 0755);
  openOutputFile("door.lsp", 1, openPlace);
  writeChannelLine(1, "new", writePlace);
  closeChannel(1, closePlace);
  openOutputFile("SUB\\door.lsp", 1, openPlace);
  writeChannelLine(1, "in sub", writePlace);
  closeChannel(1, closePlace);
  placeOutputFiles(placePlace);
  EXPECT_EQ(names(), (std::vector<std::string>{"door.lsp", "sub"}));
  EXPECT_EQ(readFile(dir.file("door.lsp")), "new\r\n");
  EXPECT_EQ(listDirectory(dir.file("sub")), std::vector<std::string>{"DOOR.LSP"});
  EXPECT_EQ(readFile(dir.file("sub/DOOR.LSP")), "in sub\r\n");
}

TEST_F(OutputFiles, ParentDirectoryAndAbsoluteNames) {
  mkdir(dir.file("work").c_str(), 0755);
  ASSERT_EQ(chdir("work"), 0);
  openOutputFile("..\\door.lsp", 1, openPlace);
  closeChannel(1, closePlace);
  placeOutputFiles(placePlace);
  EXPECT_TRUE(fileExists(dir.file("DOOR.LSP")));
  // An absolute name reaches only directories whose names fit 8+3: make one in /tmp.
  char shortDir[] = "/tmp/hcXXXXXX";
  ASSERT_NE(mkdtemp(shortDir), nullptr);
  openOutputFile(lowerCase(shortDir) + "/abs.lsp", 1, openPlace);
  closeChannel(1, closePlace);
  placeOutputFiles(placePlace);
  bool created = fileExists(std::string(shortDir) + "/ABS.LSP");
  unlink((std::string(shortDir) + "/ABS.LSP").c_str());
  rmdir(shortDir);
  EXPECT_TRUE(created);
}

TEST_F(OutputFiles, NamesThatDifferOnlyInCaseResolveToTheFirstInByteOrder) {
  mkdir(dir.file("sUB").c_str(), 0755);
  mkdir(dir.file("Sub").c_str(), 0755);
  openOutputFile("sub\\door.lsp", 1, openPlace);
  closeChannel(1, closePlace);
  placeOutputFiles(placePlace);
  EXPECT_TRUE(fileExists(dir.file("Sub/DOOR.LSP")));
  EXPECT_FALSE(fileExists(dir.file("sUB/DOOR.LSP")));
  mkdir(dir.file("SUB").c_str(), 0755);  // an exact match comes before any other
  openOutputFile("sub\\door.lsp", 1, openPlace);
  closeChannel(1, closePlace);
  placeOutputFiles(placePlace);
  EXPECT_TRUE(fileExists(dir.file("SUB/DOOR.LSP")));
}

TEST_F(OutputFiles, NulIsADeviceWhateverTheExtensionAndDirectory) {
  for (const char* name : {"nul.lsp", "NUL", "nosuch\\Nul.x"}) {
    openOutputFile(name, 1, openPlace);
    EXPECT_EQ(channelWidth(1, writePlace), 255);
    writeChannelLine(1, "thrown away", writePlace);
    closeChannel(1, closePlace);
  }
  EXPECT_TRUE(names().empty());
}

TEST_F(OutputFiles, ColumnCountsPrintableBytesSinceTheCarriageReturn) {
  openOutputFile("door.lsp", 1, openPlace);
  EXPECT_EQ(channelWidth(1, writePlace), 255);
  writeChannelText(1, "ab\tc\n", writePlace);
  EXPECT_EQ(channelColumn(1, writePlace), 3);
  writeChannelText(1, "x\ryz", writePlace);
  EXPECT_EQ(channelColumn(1, writePlace), 2);
  writeChannelLine(1, "", writePlace);
  EXPECT_EQ(channelColumn(1, writePlace), 0);
}

TEST_F(OutputFiles, ClosingAFreeChannelDoesNothingAndCloseAllWritesEveryChannel) {
  closeChannel(1, closePlace);
  closeChannel(0, closePlace);
  closeChannel(256, closePlace);
  openOutputFile("one.txt", 1, openPlace);
  openOutputFile("two.txt", 255, openPlace);
  writeChannelLine(1, "first", writePlace);
  writeChannelLine(255, "second", writePlace);
  closeAllChannels(closePlace);
  placeOutputFiles(placePlace);
  EXPECT_EQ(readFile(dir.file("ONE.TXT")), "first\r\n");
  EXPECT_EQ(readFile(dir.file("TWO.TXT")), "second\r\n");
  openOutputFile("one.txt", 1, openPlace);  // the number is free again
  closeChannel(1, closePlace);
}

struct ErrorEndCase {
  std::string what;
  std::function<void()> body;
  int errorNumber;
  const char* place;
};

void expectErrorEnds(const std::vector<ErrorEndCase>& cases) {
  for (const ErrorEndCase& c : cases) {
    ChildEnd end = runInChild(c.body);
    EXPECT_EQ(end.exitStatus, 1) << c.what;
    EXPECT_EQ(end.output, report(errorText(c.errorNumber), c.place)) << c.what;
  }
}

TEST_F(OutputFiles, ChannelMisuseEndsTheRun) {
  auto openDoor = [](int channel) { openOutputFile("door.lsp", channel, openPlace); };
  expectErrorEnds({
      {"write to a channel not open", [] { writeChannelText(2, "x", writePlace); }, 52, "0002:0030"},
      {"line to channel 0", [] { writeChannelLine(0, "x", writePlace); }, 52, "0002:0030"},
      {"width of channel 256", [] { channelWidth(256, writePlace); }, 52, "0002:0030"},
      {"open on channel 0", [&] { openDoor(0); }, 52, "0002:0000"},
      {"open on channel 256", [&] { openDoor(256); }, 52, "0002:0000"},
      {"empty name", [] { openOutputFile("", 1, openPlace); }, 52, "0002:0000"},
      {"channel already open",
       [&] {
         openDoor(1);
         openDoor(1);
       },
       55, "0002:0000"},
      {"same path on two channels",
       [&] {
         openDoor(1);
         openOutputFile("DOOR.LSP", 2, openPlace);
       },
       55, "0002:0000"},
      {"a bad name before a bad channel", [] { openOutputFile("door.x.lsp", 0, openPlace); }, 64, "0002:0000"},
  });
}

TEST_F(OutputFiles, DevicesOfTheServiceAndNamesThatCannotBeOpened) {
  auto open = [](const char* name) { return [name] { openOutputFile(name, 1, openPlace); }; };
  expectErrorEnds({
      {"KYBD:", open("KYBD:.lsp"), 54, "0002:0000"},
      {"kybd: in lower case", open("kybd:"), 54, "0002:0000"},
      {"PIPE:", open("PIPE:.lsp"), 68, "0002:0000"},
      {"LPT1: with .lsp", open("LPT1:.lsp"), 64, "0002:0000"},
      {"LPT3: with bin", open("lpt3: bin x"), 64, "0002:0000"},
      {"COM1: with .lsp", open("COM1:.lsp"), 64, "0002:0000"},
      {"COM2: with bad parity", open("COM2:1200,X"), 64, "0002:0000"},
      {"LPT2: valid options, no printer", open("LPT2: BIN "), 68, "0002:0000"},
      {"COM1: valid settings, no line", open("COM1:9600,N,8,1,CS,DS0,LF"), 68, "0002:0000"},
      {"nine characters", open("ABCDEFGHI.lsp"), 64, "0002:0000"},
      {"relative name on A:", open("A:door.lsp"), 68, "0002:0000"},
      {"absolute name on A:", open("A:\\door.lsp"), 76, "0002:0000"},
      {"missing directory", open("nosuch\\door.lsp"), 76, "0002:0000"},
      {"file as directory",
       [] {
         writeFile("plain", "x");
         openOutputFile("plain\\door.lsp", 1, openPlace);
       },
       76, "0002:0000"},
      {"..\\ from the root",
       [] {
         if (chdir("/") != 0) _exit(99);
         openOutputFile("..\\door.lsp", 1, openPlace);
       },
       64, "0002:0000"},
  });
  EXPECT_EQ(names(), std::vector<std::string>{"plain"});  // made by the "file as directory" case
}

// COM1: and COM2: read the text after the colon as settings: speed, parity, data bits, stop bits,
// then further options; valid settings find no line here (68), anything else is a bad name (64).
TEST_F(OutputFiles, ComDeviceSettingsAreCheckedFieldByField) {
  // clang-format off
  const std::vector<std::pair<const char*, int>> settings = {
      {"", 68},           {"75", 68},         {"110", 68},           {"9600", 68},         {"19200", 64},
      {"9601", 64},       {"96OO", 64},       {",N", 68},            {",e", 68},           {",O", 68},
      {",S", 68},         {",M", 68},         {",X", 64},            {",NE", 64},          {",,4", 68},
      {",,8", 68},        {",,3", 64},        {",,9", 64},           {",,,1", 68},         {",,,1.5", 68},
      {",,,2", 68},       {",,,3", 64},       {",,,1.0", 64},        {",,,,RS", 68},       {",,,,CS", 68},
      {",,,,CS0", 68},    {",,,,ds1000", 68}, {",,,,CD", 68},        {",,,,CSX", 64},      {",,,,CS-1", 64},
      {",,,,XX", 64},     {",,,,LF,PE,BIN,ASC", 68},               {",,,,RS,RS", 68},    {" 300 , N , 7 , 2 ", 68},
      {"1200,N,8,1,LF", 68}, {"1200,N,8,1,LF,X", 64},              {".lsp", 64},         {"9600,N,8,1.lsp", 64},
  };
  // clang-format on
  std::vector<ErrorEndCase> cases;
  for (const auto& [options, error] : settings)
    for (const char* device : {"COM1:", "com2:"}) {
      std::string name = device + std::string(options);
      cases.push_back({name, [name] { openOutputFile(name, 1, openPlace); }, error, "0002:0000"});
    }
  expectErrorEnds(cases);
  EXPECT_TRUE(names().empty());
}

// The DOS device names, whatever the case, the extension and the directory: PRN, AUX, COM1 to
// COM4 and LPT1 to LPT3 have no hardware and fail at the first write; NUL discards; a name that
// only begins or ends like one is a file.
TEST_F(OutputFiles, DeviceNamesAreTheLastPartWithoutItsExtension) {
  for (const char* device : {"PRN", "AUX", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"})
    for (const std::string& name :
         {std::string(device) + ".lsp", "nosuch\\" + std::string(device), "X\\" + std::string(device) + ".MNU"}) {
      for (const std::string& given : {name, lowerCase(name)}) {
        ChildEnd end = runInChild([&] {
          openOutputFile(given, 1, openPlace);
          writeChannelLine(1, ";", writePlace);
        });
        EXPECT_EQ(end.exitStatus, 1) << given;
        EXPECT_EQ(end.output, report("Device timeout", "0002:0030")) << given;
      }
    }
  EXPECT_TRUE(names().empty());
  const std::vector<std::string> files = {"COM5.LSP", "COM0.LSP", "LPT4.LSP", "LPT0.LSP", "PRNX.LSP", "XPRN.LSP",
                                          "AUX1.LSP", "COM.LSP",  "NULL.LSP", "CONS.LSP", "CON1.LSP", "COM10.LSP"};
  for (const std::string& file : files) {
    openOutputFile(lowerCase(file), 1, openPlace);
    writeChannelLine(1, "a file", writePlace);
    closeChannel(1, closePlace);
  }
  placeOutputFiles(placePlace);
  std::vector<std::string> sorted = files;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names(), sorted);
}

TEST_F(OutputFiles, ReadOnlyFileAndDirectoryOfTheNameGiveAccessError) {
  writeFile(dir.file("DOOR.LSP"), "keep me");
  chmod(dir.file("DOOR.LSP").c_str(), 0444);
  mkdir(dir.file("MENU.MNU").c_str(), 0755);
  expectErrorEnds({
      {"read-only file", [] { openOutputFile("door.lsp", 1, openPlace); }, 75, "0002:0000"},
      {"directory of that name", [] { openOutputFile("menu.mnu", 1, openPlace); }, 75, "0002:0000"},
  });
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), "keep me");
}

TEST_F(OutputFiles, AFileLockedByAnotherProcessGivesPermissionDenied) {
  writeFile(dir.file("DOOR.LSP"), "held");
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t holder = fork();
  if (holder == 0) {
    int fd = open("DOOR.LSP", O_WRONLY);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    char byte = fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    (void)!read(release[0], &byte, 1);
    _exit(0);
  }
  char locked = 0;
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  expectErrorEnds({{"locked file", [] { openOutputFile("door.lsp", 1, openPlace); }, 70, "0002:0000"}});
  (void)!write(release[1], "x", 1);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), "held");
  openOutputFile("door.lsp", 1, openPlace);  // free once the other process has let go
  closeChannel(1, closePlace);
}

// A full disk (here a file-size limit) ends the run at the write that did not fit; the end throws
// away what was written, of that file and of every other one of the run, and the names keep what
// they held.
TEST_F(OutputFiles, AFullDiskEndsTheRunLeavingTheNamesAsTheyWere) {
  std::string text;
  for (int line = 0; text.size() < 3000; ++line) text += "line " + std::to_string(line) + " of the routine\r\n";
  writeFile(dir.file("DOOR.LSP"), "earlier routine");
  for (long limit : {1024L, 1000L}) {
    ChildEnd end = runInChild(
        [&] {
          openOutputFile("other.mnu", 2, openPlace);
          writeChannelLine(2, "closed before the failure", writePlace);
          closeChannel(2, closePlace);
          openOutputFile("door.lsp", 1, openPlace);
          writeChannelText(1, text, writePlace);
          closeChannel(1, closePlace);
        },
        limit);
    EXPECT_EQ(end.exitStatus, 1) << limit;
    EXPECT_EQ(end.output, report("Disk full", "0002:0030")) << limit;
    EXPECT_EQ(readFile(dir.file("DOOR.LSP")), "earlier routine") << limit;
    EXPECT_EQ(names(), std::vector<std::string>{"DOOR.LSP"}) << limit;
  }
}

// A signal that ends the run while files are written, one closed and one open: the end writes no
// report and nothing of either file, even when the open one could not be written out (a full
// disk), and the status is 143.
TEST_F(OutputFiles, ASignalWhileWritingLeavesNoFile) {
  for (long limit : {-1L, 600L}) {  // 600: the buffer held at the signal would not fit
    ChildEnd end = runInChild(
        [] {
          consoleStart();  // the run's signal handlers, with both handles redirected
          openOutputFile("menu.mnu", 2, openPlace);
          writeChannelLine(2, "menu", writePlace);
          closeChannel(2, closePlace);
          openOutputFile("door.lsp", 1, openPlace);
          writeChannelText(1, std::string(1024, 'a'), writePlace);  // one block written, one in the buffer
          raise(SIGTERM);
          writeChannelText(1, "b", writePlace);  // the next buffer write sees the signal
          writeChannelText(1, std::string(2000, 'c'), writePlace);
        },
        limit);
    EXPECT_EQ(end.exitStatus, 143) << limit;
    EXPECT_EQ(end.output, "") << limit << ": an end by signal writes no report";
    EXPECT_TRUE(names().empty()) << limit;
  }
}

// The end after an error writes nothing out: an open channel that could not take its buffer (a
// full disk) gives no second report.
TEST_F(OutputFiles, AnErrorEndWritesNothingOut) {
  ChildEnd end = runInChild(
      [] {
        openOutputFile("door.lsp", 1, openPlace);
        writeChannelText(1, std::string(200, 'd'), writePlace);
        openOutputFile("menu.mnu", 2, openPlace);
        writeChannelLine(2, "menu", writePlace);
        raiseError(6, Place{0x0002, 0x02F1});
      },
      100);
  EXPECT_EQ(end.exitStatus, 1);
  EXPECT_EQ(end.output, report("Overflow", "0002:02F1"));
  EXPECT_TRUE(names().empty());
}

// A file system with no inode left: creating the file, or the temporary file that stands for an
// existing one, is DOS's full directory. Needs a private mount namespace (root), else skipped.
TEST_F(OutputFiles, NoRoomForANewFileGivesTooManyFiles) {
  constexpr int cannotMount = 77;
  std::string full = dir.file("full");
  mkdir(full.c_str(), 0755);
  ChildEnd end = runInChild([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", full.c_str(), "tmpfs", 0, "size=64k,nr_inodes=4") != 0 || chdir(full.c_str()) != 0)
      _exit(cannotMount);
    for (int i = 0; i < 8; ++i)
      close(open(std::string("F").append(std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
    writeFile("F0", "an existing file needs room for its temporary file too");
    openOutputFile("f0", 1, openPlace);
  });
  if (end.exitStatus == cannotMount) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(end.exitStatus, 1);
  EXPECT_EQ(end.output, report("Too many files", "0002:0000"));
}

TEST_F(OutputFiles, CharacterDevicesOfTheSystem) {
  ChildEnd con = runInChild([] {
    openOutputFile("con.lsp", 1, openPlace);
    writeChannelLine(1,
                     "to the \x1A"
                     "console",
                     writePlace);
    closeChannel(1, closePlace);
  });
  EXPECT_EQ(con.exitStatus, 0);
  EXPECT_EQ(con.output, "to the console\r\n") << "1Ah is dropped on a character device";
  ChildEnd printer = runInChild([] {
    openOutputFile("sub\\PRN.lsp", 1, openPlace);
    writeChannelLine(1, ";", Place{0x0002, 0x0010});
  });
  EXPECT_EQ(printer.exitStatus, 1);
  EXPECT_EQ(printer.output, report("Device timeout", "0002:0010"));
  EXPECT_TRUE(names().empty());
}

TEST_F(OutputFiles, ScreenAndConsoleDevices) {
  ChildEnd cons = runInChild([] {
    openOutputFile("CONS:.lsp", 1, openPlace);
    writeChannelText(1,
                     "a\xFF"
                     "b",
                     writePlace);
    writeChannelLine(1, std::string(300, 'c'), writePlace);
    if (channelWidth(1, writePlace) != 255 || channelColumn(1, writePlace) != 0) _exit(3);
    closeChannel(1, closePlace);
  });
  EXPECT_EQ(cons.exitStatus, 0);
  EXPECT_EQ(cons.output, "ab" + std::string(300, 'c') + "\r\n");
  ChildEnd scrn = runInChild([] {
    openOutputFile("scrn:", 1, openPlace);
    if (channelWidth(1, writePlace) != consoleView().width) _exit(3);
    writeChannelText(1, std::string(consoleView().width - 10, 'a'), writePlace);
    writeChannelText(1, std::string(10, 'b'), writePlace);  // fits exactly
    writeChannelText(1, "c", writePlace);                   // does not: a new line first
    writeChannelLine(1, "", writePlace);
    closeChannel(1, closePlace);
  });
  EXPECT_EQ(scrn.exitStatus, 0);
  // SCRN: ends a line with a carriage return alone; redirected standard output shows it as CR LF.
  // runInChild sets up an 80-column console, whatever the test process's own console holds.
  EXPECT_EQ(scrn.output, std::string(80 - 10, 'a') + std::string(10, 'b') + "\r\nc\r\n");
  EXPECT_TRUE(names().empty());
}

TEST(CriticalErrors, ConditionsMapToTheirErrors) {
  struct Row {
    int condition, extendedError;
    bool onCharDevice;
    int errorNumber;
  } rows[] = {
      {criticalGeneralFailure, dosSharingViolation, false, 70},
      {criticalGeneralFailure, dosLockViolation, true, 70},
      {criticalWriteProtected, 0x13, false, 70},
      {criticalUnknownUnit, 0, false, 68},
      {criticalOutOfPaper, 0, true, 27},
      {criticalWriteFault, 0, true, 25},
      {criticalWriteFault, 0, false, 25},
      {criticalNotReady, 0, false, 71},
      {criticalUnknownMedium, 0, false, 72},
      {criticalGeneralFailure, 0, false, 57},
      {4, 0, false, 57},
      {criticalNotReady, 0, true, 24},
      {criticalUnknownMedium, 0, true, 57},
      {criticalGeneralFailure, 0, true, 57},
  };
  for (const Row& row : rows)
    EXPECT_EQ(criticalErrorNumber(row.condition, row.extendedError, row.onCharDevice), row.errorNumber)
        << "condition " << row.condition << " ext " << row.extendedError << " char " << row.onCharDevice;
}

TEST(DosFiles, HostErrorsMapToDosOutcomes) {
  struct Row {
    int hostErrno;
    bool inDirectory;
    int errorCode, criticalCondition;
  } rows[] = {
      {ENOENT, false, 2, -1},
      {ENOENT, true, 3, -1},
      {ENOTDIR, false, 3, -1},
      {EACCES, false, 5, -1},
      {EPERM, false, 5, -1},
      {EISDIR, false, 5, -1},
      {EMFILE, false, 4, -1},
      {ENFILE, false, 4, -1},
      {EROFS, false, 0, criticalWriteProtected},
      {EIO, false, 0, criticalGeneralFailure},
      {ENOSPC, false, 0, -1},
      {EFBIG, false, 0, -1},
      {ENXIO, false, 0x1F, -1},
  };
  for (const Row& row : rows) {
    DosResult result = dosResultFromErrno(row.hostErrno, row.inDirectory);
    EXPECT_EQ(result.errorCode, row.errorCode) << "errno " << row.hostErrno;
    EXPECT_EQ(result.criticalCondition, row.criticalCondition) << "errno " << row.hostErrno;
  }
}

TEST(DosFiles, CurrentDirectoryIsTheHostWorkingDirectoryOnDriveC) {
  TempDir dir;
  char here[PATH_MAX];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  std::string sub = dir.file("Mixed Case");
  mkdir(sub.c_str(), 0755);
  ASSERT_EQ(chdir(sub.c_str()), 0);
  std::string directory;
  EXPECT_EQ(dosCurrentDrive(), 2);
  EXPECT_TRUE(dosCurrentDirectory(3, directory));
  EXPECT_FALSE(dosCurrentDirectory(1, directory));
  char host[PATH_MAX];
  ASSERT_NE(getcwd(host, sizeof host), nullptr);
  std::string expected = std::string(host + 1);
  for (char& byte : expected)
    if (byte == '/') byte = '\\';
  EXPECT_EQ(directory, expected);
  std::string hostPath;
  bool exists = true;
  EXPECT_EQ(dosHostPath("C:\\" + directory + "\\DOOR.LSP", hostPath, exists), 0);
  EXPECT_FALSE(exists);
  EXPECT_EQ(hostPath, std::string(host) + "/DOOR.LSP");
  ASSERT_EQ(chdir(here), 0);
}

TEST(DosFiles, DeviceInformationAndRawMode) {
  DosFileHandle nul;
  ASSERT_TRUE(dosOpenForWrite("C:\\ANY\\NUL.LSP", nul).ok());
  EXPECT_EQ(dosDeviceInformation(nul).value, deviceIsChar | deviceNull);
  EXPECT_TRUE(dosSetDeviceInformation(nul, (deviceIsChar | deviceNull | deviceRawMode)).ok());
  EXPECT_EQ(dosDeviceInformation(nul).value, deviceIsChar | deviceNull | deviceRawMode);
  EXPECT_EQ(dosWrite(nul, reinterpret_cast<const uint8_t*>("abc"), 3).value, 3);
  EXPECT_TRUE(dosClose(nul).ok());
  TempDir dir;
  DosFileHandle file;
  std::string dosPath = "C:" + dir.file("X.TXT");
  ASSERT_TRUE(dosCreate(dosPath, file).ok());
  EXPECT_EQ(dosDeviceInformation(file).value & deviceIsChar, 0);
  EXPECT_EQ(dosSetDeviceInformation(file, deviceRawMode).errorCode, dosInvalidFunction);
  EXPECT_TRUE(dosClose(file).ok());
  DosFileHandle missing;
  EXPECT_EQ(dosOpenForWrite("C:" + dir.file("NO/X.TXT"), missing).errorCode, dosPathNotFound);
  EXPECT_EQ(dosOpenForWrite("C:" + dir.file("Y.TXT"), missing).errorCode, dosFileNotFound);
  EXPECT_EQ(dosCreate("D:\\X.TXT", missing).errorCode, dosPathNotFound);
}

}  // namespace
