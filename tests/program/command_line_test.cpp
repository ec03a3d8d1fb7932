// The command line of the real binary on files and pipes: --help, --version and refused
// arguments, which end the run before any file is touched.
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
#include "arguments_run.h"

namespace {

TEST(CommandLine, HelpTellsWhatTheProgramDoesAndWhereTheManualIs) {
  TempDir dir;
  ArgumentsRun run = runWithArguments(dir, {"--help"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output.rfind("Usage: hingecut\n", 0), 0u) << run.output;
  for (const char* piece : {"NAME.LSP",
                            "DOORSIZE.MNU",
                            "standard input",
                            "one question",
                            "--preview FILE",
                            "BASE.dxf",
                            "--angle DEG",
                            "--hinge-wall 1|2",
                            "--direction ahead|back",
                            "--basepoint hinge|far",
                            "--shift MM",
                            "--sheet",
                            "--pick-off MM",
                            "--pick-along MM",
                            "--aperture MM",
                            "--walls line|pline",
                            "--walls W",
                            "--plinewid MM",
                            "0 to 100",
                            "1 to 1000",
                            "--version",
                            "0 files written",
                            "1 an error report",
                            "2 a bad command line",
                            "130",
                            "128+n",
                            "man hingecut",
                            "man -l hingecut.1",
                            "-h, --help",
                            "--width=910",
                            "-oBASE",
                            "\"--\" ends the options"})
    EXPECT_NE(run.output.find(piece), std::string::npos) << piece << " missing from\n" << run.output;
  EXPECT_EQ(run.output, golden("help.txt")) << "the usage text changed: check README and man page, then tests/data";
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{});
}

TEST(CommandLine, VersionIsOneLine) {
  TempDir dir;
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--version"}, {"--version", "--version"}}) {
    ArgumentsRun run = runWithArguments(dir, arguments);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, "hingecut " HINGECUT_VERSION "\n");
    EXPECT_EQ(run.errors, "");
  }
}

TEST(CommandLine, HelpWinsOverVersion) {
  TempDir dir;
  ArgumentsRun helpFirst = runWithArguments(dir, {"--help", "--version"});
  ArgumentsRun versionFirst = runWithArguments(dir, {"--version", "--help"});
  EXPECT_EQ(helpFirst.exitStatus, 0);
  EXPECT_EQ(helpFirst.output.rfind("Usage: hingecut\n", 0), 0u);
  EXPECT_EQ(versionFirst.output, helpFirst.output);
}

// -h is --help, and "--" ends the options wherever it stands: after it nothing is an option.
TEST(CommandLine, ShortHelpAndTheEndOfTheOptions) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;  // "help": the help text
  };
  const std::vector<Case> cases = {
      {{"-h"}, "help"},
      {{"-h", "--version"}, "help"},
      {{"--version", "-h"}, "help"},
      {{"--help", "--"}, "help"},
      {{"--version", "--"}, "hingecut " HINGECUT_VERSION "\n"},
  };
  TempDir dir;
  std::string help = golden("help.txt");
  for (const Case& c : cases) {
    ArgumentsRun run = runWithArguments(dir, c.arguments);
    EXPECT_EQ(run.exitStatus, 0) << c.arguments[0];
    EXPECT_EQ(run.output, c.output == "help" ? help : c.output) << c.arguments[0];
    EXPECT_EQ(run.errors, "");
  }
  // "--" alone leaves no option: the dialogue runs, here on an empty standard input.
  ArgumentsRun dialogue = runWithArguments(dir, {"--"});
  EXPECT_EQ(dialogue.exitStatus, 1);
  EXPECT_EQ(dialogue.output.rfind("HINGECUT.LSP - Installation Program.\r\n", 0), 0u) << dialogue.output;
  EXPECT_EQ(dialogue.errors, "hingecut: Input past end of file in module HINGECUT at address 0001:0060\n");
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{});
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithStatus2AndNothingWritten) {
  struct Case {
    std::vector<std::string> arguments;
    std::string refused;
  };
  const std::vector<Case> cases = {
      {{"-hx"}, "-hx"},
      {{"-H"}, "-H"},
      {{"--helpx"}, "--helpx"},
      {{"--HELP"}, "--HELP"},
      {{"door"}, "door"},
      {{""}, ""},
      {{"-"}, "-"},
      {{"--=1"}, "--=1"},
      {{"--", "--help"}, "--help"},
      {{"--", "--"}, "--"},
      {{"--", "--preview", "DOOR.LSP"}, "--preview"},
      {{"--help", "door"}, "door"},
      {{"-h", "door"}, "door"},
      {{"--version", "--width", "900"}, "--width"},
      {{"--version", "--width=900"}, "--width=900"},
      {{"-o", "x", "--help"}, "-o"},
      {{"it's"}, "it's"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    ArgumentsRun run = runWithArguments(dir, c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.refused;
    EXPECT_EQ(run.output, "") << c.refused;
    EXPECT_EQ(run.errors, "hingecut: unrecognized argument '" + c.refused + "'; try 'hingecut --help'\n");
  }
  // --help and --version take no value, given after "=" or not.
  const std::vector<std::pair<std::string, std::string>> valued = {
      {"--help=x", "--help takes no value, not 'x'"},
      {"--help=", "--help takes no value, not ''"},
      {"--version==", "--version takes no value, not '='"},
      {"--help=\x1b[2J", "--help takes no value, not '\\e[2J'"},
  };
  for (const auto& [argument, message] : valued) {
    ArgumentsRun run = runWithArguments(dir, {argument});
    EXPECT_EQ(run.exitStatus, 2) << message;
    EXPECT_EQ(run.output, "") << message;
    EXPECT_EQ(run.errors, "hingecut: " + message + "; try 'hingecut --help'\n");
  }
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{});
}

// A refused argument is printed so that it cannot act on the terminal, nor turn or hide the text
// around it: controls, format characters (category Cf) and the line and paragraph separators
// escaped, and the backslash too, so that each printed name reads back as one name only.
TEST(CommandLine, ARefusedArgumentIsPrintedWithControlsFormatCharactersAndBackslashesEscaped) {
  // clang-format off
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x1b]0;owned\a", "\\e]0;owned\\007"},
      {"\x1b[2J\r\n", "\\e[2J\\r\\n"},
      {"\xff\xc2\x9b[1m", "\\377\\302\\233[1m"},
      {"T\xc3\x9cR", "T\xc3\x9cR"},
      // UTF-8 at its edges: the last C1 control, an overlong form, a surrogate and a code point
      // above U+10FFFF are escaped byte by byte; the first three- and four-byte characters are not.
      {"\xc2\x9f", "\\302\\237"},
      {"\xe0\x80\xaf", "\\340\\200\\257"},
      {"\xed\xa0\x80", "\\355\\240\\200"},
      {"\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
      {"\xe0\xa0\x80", "\xe0\xa0\x80"},
      {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},
      {"b\\e.lsp", "b\\\\e.lsp"},  // not "b\e.lsp", which is b, Esc, .lsp
      {"b\x1b.lsp", "b\\e.lsp"},
      {"\\\\x\\", "\\\\\\\\x\\\\"},
      {"x\xc2\xad y", "x\\302\\255 y"},                 // U+00AD soft hyphen
      {"x\xd8\x9c y", "x\\330\\234 y"},                 // U+061C Arabic letter mark
      {"x\xe1\xa0\x8e y", "x\\341\\240\\216 y"},        // U+180E Mongolian vowel separator
      {"x\xe2\x80\x8b y", "x\\342\\200\\213 y"},        // U+200B zero width space
      {"x\xe2\x80\x8d y", "x\\342\\200\\215 y"},        // U+200D zero width joiner
      {"x\xe2\x80\x8e y", "x\\342\\200\\216 y"},        // U+200E left-to-right mark
      {"x\xe2\x80\x8f y", "x\\342\\200\\217 y"},        // U+200F right-to-left mark
      {"x\xe2\x80\xa8 y", "x\\342\\200\\250 y"},        // U+2028 line separator
      {"x\xe2\x80\xa9 y", "x\\342\\200\\251 y"},        // U+2029 paragraph separator
      {"x\xe2\x80\xaa y", "x\\342\\200\\252 y"},        // U+202A left-to-right embedding
      {"x\xe2\x80\xae y", "x\\342\\200\\256 y"},        // U+202E right-to-left override
      {"x\xe2\x81\xa0 y", "x\\342\\201\\240 y"},        // U+2060 word joiner
      {"x\xe2\x81\xa6 y", "x\\342\\201\\246 y"},        // U+2066 left-to-right isolate
      {"x\xe2\x81\xa9 y", "x\\342\\201\\251 y"},        // U+2069 pop directional isolate
      {"x\xef\xbb\xbf y", "x\\357\\273\\277 y"},        // U+FEFF zero width no-break space
      {"x\xef\xbf\xbb y", "x\\357\\277\\273 y"},        // U+FFFB interlinear annotation terminator
      {"x\xf0\x91\x82\xbd y", "x\\360\\221\\202\\275 y"},  // U+110BD Kaithi number sign
      {"x\xf0\x93\x90\xbf y", "x\\360\\223\\220\\277 y"},  // U+1343F, the last of Unicode 15's
      {"x\xf3\xa0\x80\x81 y", "x\\363\\240\\200\\201 y"},  // U+E0001 language tag
      {"x\xf3\xa0\x81\xbf y", "x\\363\\240\\201\\277 y"},  // U+E007F cancel tag
      // Their neighbours are printed as they are: no-break space, hyphenation point, per mille.
      {"x\xc2\xa0\xe2\x80\xa7\xe2\x80\xb0 y", "x\xc2\xa0\xe2\x80\xa7\xe2\x80\xb0 y"},
  };
  // clang-format on
  TempDir dir;
  for (const auto& [argument, shown] : cases) {
    ArgumentsRun run = runWithArguments(dir, {argument});
    EXPECT_EQ(run.exitStatus, 2) << shown;
    EXPECT_EQ(run.errors, "hingecut: unrecognized argument '" + shown + "'; try 'hingecut --help'\n");
  }
}

// The preview's messages print a file name the same way: b\e.lsp and b, Esc, .lsp are told apart.
TEST(CommandLine, APreviewFileNameWithABackslashIsNotTakenForAnEscape) {
  TempDir dir;
  ArgumentsRun backslash = runWithArguments(dir, {"--preview", "b\\e.lsp"});
  ArgumentsRun escape = runWithArguments(dir, {"--preview", "b\x1b.lsp"});
  ArgumentsRun override = runWithArguments(dir, {"--preview", "\xe2\x80\xaepsl.exe"});
  EXPECT_EQ(backslash.errors, "hingecut: b\\\\e.lsp: cannot read: No such file or directory\n");
  EXPECT_EQ(escape.errors, "hingecut: b\\e.lsp: cannot read: No such file or directory\n");
  EXPECT_EQ(override.errors, "hingecut: \\342\\200\\256psl.exe: cannot read: No such file or directory\n");
  for (const ArgumentsRun* run : {&backslash, &escape, &override}) EXPECT_EQ(run->exitStatus, 1);
}

TEST(CommandLine, HelpOnAFullDeviceFails) {
  TempDir dir;
  ArgumentsRun run = runWithArguments(dir, {"--help"}, Handles{"/dev/full", -1});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errors, "hingecut: cannot write to standard output\n");
}

}  // namespace
