// The real program on a real Linux system: closed standard descriptors, UTF-8 host file names,
// symbolic links owned by others or too many, read-only files, and FIFOs, sockets and device
// nodes at the output's name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

std::string accessErrorReport(const std::string& name) {
  return transcript(answersFor(name)) + report("Path/File access error", "0002:0000");
}

// ---- Closed standard descriptors ----

// Runs the program in `directory` on `input` with descriptor `closedFd` closed; the other two of
// 0-2 are the input file, the output file and /dev/null. Returns the exit status.
int runWithDescriptorClosed(const std::string& directory, const std::string& input, int closedFd,
                            const std::string& outputPath, const std::vector<std::string>& arguments = {}) {
  std::string inputPath = directory + "/.stdin";
  writeFile(inputPath, input);
  pid_t child = fork();
  if (child == 0) {
    int in = open(inputPath.c_str(), O_RDONLY);
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || null < 0) _exit(200);
    dup2(in, 0);
    dup2(out, 1);
    dup2(null, 2);
    close(in);
    close(out);
    close(null);
    close(closedFd);
    execProgram(directory, {}, arguments);
  }
  int status = 0;
  waitpid(child, &status, 0);
  unlink(inputPath.c_str());
  return shellStatus(status);
}

// A run whose leaf thickness overflows while the routine is written, after the menu file: the
// report comes while DOOR.LSP is open. Whichever standard descriptor is closed, the files are
// exactly those of the same run with all three open (the earlier ones, kept), and the report is
// in none of them.
TEST(ClosedStandardDescriptors, FilesAreThoseOfARunWithAllThreeOpen) {
  std::vector<std::string> answers = {"door", "", "", "", "", "", "1E400", "", "y"};
  auto putEarlierFiles = [](const TempDir& dir) {
    writeFile(dir.file("DOOR.LSP"), "earlier routine\r\n");
    writeFile(dir.file("DOORSIZE.MNU"), "earlier menu\r\n");
  };
  TempDir reference;
  putEarlierFiles(reference);
  ProgramRun expected = runProgram(reference.path(), answersFile(answers));
  ASSERT_EQ(expected.exitStatus, 1);
  ASSERT_EQ(readFile(reference.file("DOOR.LSP")), "earlier routine\r\n");
  for (int closedFd : {1, 2}) {
    TempDir dir;
    putEarlierFiles(dir);
    TempDir outside;
    int status = runWithDescriptorClosed(dir.path(), answersFile(answers), closedFd, outside.file("out"));
    EXPECT_EQ(status, expected.exitStatus) << "fd " << closedFd;
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DOOR.LSP", "DOORSIZE.MNU"})) << "fd " << closedFd;
    EXPECT_EQ(readFile(dir.file("DOORSIZE.MNU")), readFile(reference.file("DOORSIZE.MNU"))) << "fd " << closedFd;
    EXPECT_EQ(readFile(dir.file("DOOR.LSP")), readFile(reference.file("DOOR.LSP"))) << "fd " << closedFd;
    if (closedFd == 2) {
      EXPECT_EQ(readFile(outside.file("out")), expected.output);
    }
  }
}

// A closed standard input is an empty redirected one.
TEST(ClosedStandardDescriptors, ClosedInputEndsAtTheFirstQuestion) {
  TempDir reference;
  ProgramRun expected = runProgram(reference.path(), "");
  TempDir dir;
  TempDir outside;
  int status = runWithDescriptorClosed(dir.path(), "door\n", 0, outside.file("out"));
  EXPECT_EQ(status, expected.exitStatus);
  EXPECT_EQ(readFile(outside.file("out")), expected.output);
  EXPECT_NE(expected.output.find("Input past end of file"), std::string::npos);
  EXPECT_TRUE(listDirectory(dir.path()).empty());
}

// A closed standard output is opened again for writing: --help and --version write to it as to
// NUL and succeed. A closed standard error takes the refusal of an argument the same way.
TEST(ClosedStandardDescriptors, ClosedOutputTakesTheHelpAndVersionAsNulDoes) {
  TempDir dir;
  EXPECT_EQ(runWithDescriptorClosed(dir.path(), "", 1, dir.file("out"), {"--help"}), 0);
  EXPECT_EQ(runWithDescriptorClosed(dir.path(), "", 1, dir.file("out"), {"--version"}), 0);
  EXPECT_EQ(runWithDescriptorClosed(dir.path(), "", 2, dir.file("out"), {"--version"}), 0);
  EXPECT_EQ(readFile(dir.file("out")), "hingecut " HINGECUT_VERSION "\n");
  EXPECT_EQ(runWithDescriptorClosed(dir.path(), "", 2, dir.file("out"), {"--bogus"}), 2);
}

// ---- Host file names ----

struct NameCase {
  const char* what;
  std::string answer;                   // code page 437 bytes, as redirected input gives them
  std::vector<std::string> existing;    // host files there before the run (holding "old")
  std::vector<std::string> filesAfter;  // sorted host names after the run
  std::string written;                  // the host file that then holds the routine
};

// Code page 437: 82 is é, 8E is Ä, E9 is Θ. Latin-1 E9 is é.
// clang-format off
const std::vector<NameCase> nameCases = {
    {"é created as UTF-8", "do\x82", {}, {"DO\xC3\xA9.LSP"}, "DO\xC3\xA9.LSP"},
    {"Ä created as UTF-8", "\x8ERGER", {}, {"\xC3\x84RGER.LSP"}, "\xC3\x84RGER.LSP"},
    {"UTF-8 name found whatever the case of a-z", "\x8Erger", {"\xC3\x84rger.lsp"}, {"\xC3\x84rger.lsp"},
     "\xC3\x84rger.lsp"},
    {"only a-z change case", "\x8Erger", {"\xC3\xA4rger.lsp"}, {"\xC3\x84RGER.LSP", "\xC3\xA4rger.lsp"},
     "\xC3\x84RGER.LSP"},
    {"Latin-1 name is not é", "do\x82", {"do\xE9.lsp"}, {"DO\xC3\xA9.LSP", "do\xE9.lsp"}, "DO\xC3\xA9.LSP"},
    {"Latin-1 name compared as raw bytes", "do\xE9", {"do\xE9.lsp"}, {"do\xE9.lsp"}, "do\xE9.lsp"},
    {"raw code page 437 name compared as raw bytes", "do\x82", {"DO\x82.LSP"}, {"DO\x82.LSP"}, "DO\x82.LSP"},
    {"UTF-8 spelling before a raw one", "do\x82", {"DO\x82.LSP", "DO\xC3\xA9.LSP"}, {"DO\x82.LSP", "DO\xC3\xA9.LSP"},
     "DO\xC3\xA9.LSP"},
};
// clang-format on

TEST(HostFileNames, AreTheUtf8OfTheCodePage437Name) {
  for (const NameCase& c : nameCases) {
    TempDir dir;
    for (const std::string& name : c.existing) writeFile(dir.file(name), "old");
    ProgramRun run = runProgram(dir.path(), answersFile(answersFor(c.answer)));
    EXPECT_EQ(run.exitStatus, 0) << c.what;
    EXPECT_EQ(run.output, transcript(answersFor(c.answer))) << c.what;
    EXPECT_EQ(listDirectory(dir.path()), c.filesAfter) << c.what;
    EXPECT_EQ(readFile(dir.file(c.written)), routineFor(c.answer)) << c.what;
    for (const std::string& name : c.existing)
      if (name != c.written) {
        EXPECT_EQ(readFile(dir.file(name)), "old") << c.what << ": " << name;
      }
  }
}

// The bytes as the system's own CP437 table (iconv) spells them in UTF-8.
std::string systemCp437AsUtf8(const std::string& bytes) {
  iconv_t toUtf8 = iconv_open("UTF-8", "CP437");
  if (toUtf8 == reinterpret_cast<iconv_t>(-1)) return "";
  std::string in = bytes;
  std::string out(bytes.size() * 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t fromLeft = in.size(), toLeft = out.size();
  size_t converted = iconv(toUtf8, &from, &fromLeft, &to, &toLeft);
  iconv_close(toUtf8);
  if (converted == static_cast<size_t>(-1)) return "";
  out.resize(out.size() - toLeft);
  return out;
}

// Every byte from 80h to FFh names its file by the glyph the system's code page 437 table gives it,
// eight bytes to a routine name.
TEST(HostFileNames, EveryHighByteIsSpelledAsTheSystemsCodePage437Table) {
  for (int first = 0x80; first < 0x100; first += 8) {
    std::string name;
    for (int byte = first; byte < first + 8; ++byte) name += static_cast<char>(byte);
    std::string spelled = systemCp437AsUtf8(name);
    ASSERT_FALSE(spelled.empty()) << "no CP437 conversion in iconv";
    TempDir dir;
    ProgramRun run = runProgram(dir.path(), answersFile(answersFor(name)));
    EXPECT_EQ(run.exitStatus, 0) << std::hex << first;
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{spelled + ".LSP"}) << std::hex << first;
  }
}

// Directory names follow the same rule: a typed part is looked up in code page 437, and the
// current directory is found again whatever its name is made of.
TEST(HostFileNames, DirectoriesTypedAndCurrent) {
  TempDir dir;
  mkdir(dir.file("\xC3\x84rger").c_str(), 0755);
  ProgramRun typed = runProgram(dir.path(), answersFile(answersFor("\x8Erger\\door")));
  EXPECT_EQ(typed.exitStatus, 0);
  EXPECT_EQ(listDirectory(dir.file("\xC3\x84rger")), std::vector<std::string>{"DOOR.LSP"});

  for (std::string current : {"Caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "caf\xE9", "a\tb"}) {
    TempDir base;
    mkdir(base.file(current).c_str(), 0755);
    RunOptions inside;
    inside.subdirectory = current;
    ProgramRun run = runProgram(base.path(), answersFile(answersFor("door")), inside);
    EXPECT_EQ(run.exitStatus, 0) << current;
    EXPECT_EQ(listDirectory(base.file(current)), std::vector<std::string>{"DOOR.LSP"}) << current;
  }
}

// ---- Symbolic links ----

// A user other than the one running the tests.
uid_t otherUser() { return geteuid() == 65534 ? 65533 : 65534; }

bool isSymbolicLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

struct LinkCase {
  const char* what;
  bool foreign;        // DOOR.LSP is owned by another user
  const char* target;  // what DOOR.LSP points to
  bool targetExists;   // "target" holds "precious" before the run
  bool followed;       // the routine goes to the target
};

const std::vector<LinkCase> linkCases = {
    {"own link", false, "target", true, true},
    {"own dangling link", false, "target", false, true},
    {"another user's link", true, "target", true, false},
    {"another user's dangling link", true, "target", false, false},
    {"own link to another user's link", false, "foreign", true, false},
};

TEST(SymbolicLinks, FollowedOnlyWhenOwnedByTheRunningUser) {
  for (const LinkCase& c : linkCases) {
    TempDir dir;
    if (c.targetExists) writeFile(dir.file("target"), "precious");
    ASSERT_EQ(symlink(c.target, dir.file("DOOR.LSP").c_str()), 0);
    ASSERT_EQ(symlink("target", dir.file("foreign").c_str()), 0);
    // Giving a link away needs root; without it the rows with another user's link are left out.
    bool chowned = lchown(dir.file(c.foreign ? "DOOR.LSP" : "foreign").c_str(), otherUser(), -1) == 0;
    if (!chowned && (c.foreign || std::string(c.target) == "foreign")) {
      std::printf("%s: links cannot be given to another user here, left out\n", c.what);
      continue;
    }
    ProgramRun run = runProgram(dir.path(), answersFile(answersFor("door")));
    EXPECT_TRUE(isSymbolicLink(dir.file("DOOR.LSP"))) << c.what;
    if (c.followed) {
      EXPECT_EQ(run.exitStatus, 0) << c.what;
      EXPECT_EQ(run.output, transcript(answersFor("door"))) << c.what;
      EXPECT_EQ(readFile(dir.file("target")), routineFor("door")) << c.what;
    } else {
      EXPECT_EQ(run.exitStatus, 1) << c.what;
      EXPECT_EQ(run.output, accessErrorReport("door")) << c.what;
      EXPECT_EQ(fileExists(dir.file("target")), c.targetExists) << c.what;
      if (c.targetExists) {
        EXPECT_EQ(readFile(dir.file("target")), "precious") << c.what;
      }
    }
  }
}

// A chain of the running user's own links is followed as far as the kernel would follow one:
// 40 links lead to the file, a 41st ends the run with "Path not found" and nothing written.
TEST(SymbolicLinks, FortyAreFollowedAndOneMoreIsALoop) {
  for (int links : {40, 41}) {
    SCOPED_TRACE(std::to_string(links) + " links");
    TempDir dir;
    // DOOR.LSP -> l1 -> ... -> l(links - 1) -> the file l(links)
    std::string from = "DOOR.LSP";
    for (int i = 1; i < links + 1; ++i) {
      std::string to = "l";  // appended, clear of a GCC 12 -O3 false -Wrestrict on "l" + ...
      to += std::to_string(i);
      ASSERT_EQ(symlink(to.c_str(), dir.file(from).c_str()), 0);
      from = to;
    }
    writeFile(dir.file(from), "old");
    ProgramRun run = runProgram(dir.path(), answersFile(answersFor("door")));
    if (links == 40) {
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(readFile(dir.file(from)), routineFor("door"));
    } else {
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.output, transcript(answersFor("door")) + report("Path not found", "0002:0000"));
      EXPECT_EQ(readFile(dir.file(from)), "old");
    }
    EXPECT_EQ(listDirectory(dir.path()).size(), static_cast<size_t>(links + 1));
  }
}

// ---- Read-only files ----

// Read-only is a file without any write bit, for root too: one write bit of any class is enough
// for the program to write the file (root's own rights then let it), none at all refuses it.
TEST(ReadOnlyFiles, AreThoseWithoutAnyWriteBit) {
  if (geteuid() != 0) GTEST_SKIP() << "the write bits of other classes count only for root";
  for (mode_t mode : {0444, 0400, 0555, 0000, 0200, 0020, 0002, 0464, 0446, 0644}) {
    SCOPED_TRACE("mode " + std::to_string(mode >> 6) + std::to_string((mode >> 3) & 7) + std::to_string(mode & 7));
    TempDir dir;
    writeFile(dir.file("DOOR.LSP"), "old");
    ASSERT_EQ(chmod(dir.file("DOOR.LSP").c_str(), mode), 0);
    ProgramRun run = runProgram(dir.path(), answersFile(answersFor("door")));
    if ((mode & 0222) == 0) {
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.output, accessErrorReport("door"));
      EXPECT_EQ(readFile(dir.file("DOOR.LSP")), "old");
    } else {
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(readFile(dir.file("DOOR.LSP")), routineFor("door"));
    }
  }
}

// ---- FIFOs, sockets and device nodes ----

mode_t fileType(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

bool makeSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  bool made = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);
  return made;
}

// Each special file at DOOR.LSP ends the run at the open, without waiting, and stays as it was.
TEST(SpecialFiles, GiveAnAccessErrorAtOnceAndStayUntouched) {
  enum Kind { fifoAlone, fifoWithReader, unixSocket, charDevice, blockDevice, linkToDevice };
  // clang-format off
  const std::vector<std::pair<Kind, const char*>> kinds = {
      {fifoAlone, "FIFO without a reader"}, {fifoWithReader, "FIFO with a reader"},
      {unixSocket, "socket"},               {charDevice, "character device node"},
      {blockDevice, "block device node"},   {linkToDevice, "own link to /dev/zero"},
  };
  // clang-format on
  for (const auto& [kind, what] : kinds) {
    TempDir dir;
    std::string name = dir.file("DOOR.LSP");
    bool made = false;
    switch (kind) {
      case fifoAlone:
      case fifoWithReader: made = mkfifo(name.c_str(), 0666) == 0; break;
      case unixSocket: made = makeSocket(name); break;
      case charDevice: made = mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0; break;
      case blockDevice: made = mknod(name.c_str(), S_IFBLK | 0666, makedev(7, 200)) == 0; break;
      case linkToDevice: made = symlink("/dev/zero", name.c_str()) == 0; break;
    }
    if (!made && (kind == charDevice || kind == blockDevice)) {
      std::printf("%s: not made here (%s), left out\n", what, std::strerror(errno));
      continue;
    }
    ASSERT_TRUE(made) << what;
    mode_t typeBefore = fileType(name);
    int reader = kind == fifoWithReader ? open(name.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    ProgramRun run = runProgram(dir.path(), answersFile(answersFor("door")));
    EXPECT_EQ(run.exitStatus, 1) << what;
    EXPECT_EQ(run.output, accessErrorReport("door")) << what;
    EXPECT_EQ(fileType(name), typeBefore) << what;
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"DOOR.LSP"}) << what;
    if (reader >= 0) {
      // No writer ever came: nothing to read, and no hang-up of a writer that came and went.
      pollfd wanted{reader, POLLIN, 0};
      EXPECT_EQ(poll(&wanted, 1, 0), 0) << what << ": revents " << wanted.revents;
      close(reader);
    }
  }
}

}  // namespace
