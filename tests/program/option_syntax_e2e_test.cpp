// The preview's command line as GNU tools take one, on the real binary: a value after "=" or
// attached to -o, "--" ending the options, the refused forms; and a routine file named in another
// case than the one on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "preview_reading.h"
#include "program_run.h"

namespace {

// Every option written both ways gives the same drawings as written the other way.
TEST(PreviewOptionSyntax, AValueAfterEqualsOrAttachedToDashOIsTheNextArgumentsValue) {
  struct Case {
    std::vector<std::string> apart;   // the options as separate arguments, "-o apart" added
    std::vector<std::string> joined;  // the same as written GNU style, "-ojoined" added
  };
  const std::vector<Case> cases = {
      {{"--width", "910", "--wall", "150"}, {"--width=910", "--wall=150"}},
      {{"--angle", "-30", "--shift", "-250"}, {"--angle=-30", "--shift=-250"}},
      {{"--hinge-wall", "2", "--direction", "back", "--basepoint", "far"},
       {"--hinge-wall=2", "--direction=back", "--basepoint=far"}},
      {{"--walls", "pline", "--plinewid", "20", "--pick-off", "10", "--pick-along", "300", "--aperture", "50"},
       {"--walls=pline", "--plinewid=20", "--pick-off=10", "--pick-along=300", "--aperture=50"}},
      {{"--sheet", "--width", "700"}, {"--sheet", "--width=700"}},
  };
  TempDir dir;
  writeFile(dir.file("DOOR.LSP"), golden("all_enter.lsp"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joined[0]);
    std::vector<std::string> apart{"DOOR.LSP", "-o", "apart"}, joined{"-ojoined"};
    apart.insert(apart.end(), c.apart.begin(), c.apart.end());
    joined.insert(joined.end(), c.joined.begin(), c.joined.end());
    joined.push_back("DOOR.LSP");
    Result one = runPreview(dir.path(), apart), other = runPreview(dir.path(), joined);
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(other.out, "hingecut: wrote joined.dxf and joined.svg\n" + settingsAsFound);
    EXPECT_EQ(readFile(dir.file("joined.dxf")), readFile(dir.file("apart.dxf")));
    EXPECT_EQ(readFile(dir.file("joined.svg")), readFile(dir.file("apart.svg")));
  }
}

// "--" ends the options, so a routine file may begin with "-"; --preview=FILE names the file;
// -o takes what is attached to it as GNU getopt does, an "=" too.
TEST(PreviewOptionSyntax, TheEndOfTheOptionsAndTheFileAfterEquals) {
  struct Case {
    std::vector<std::string> arguments;  // after "hingecut"
    std::string written;                 // the line on standard output
  };
  const std::vector<Case> cases = {
      {{"--preview", "-o", "plan", "--", "-DOOR.LSP"}, "hingecut: wrote plan.dxf and plan.svg\n"},
      {{"--preview", "--", "-DOOR.LSP"}, "hingecut: wrote -DOOR.dxf and -DOOR.svg\n"},
      {{"--preview", "-DOOR.LSP", "--"}, ""},  // refused below: -DOOR.LSP is an option there
      {{"--preview=-DOOR.LSP", "--width=900"}, "hingecut: wrote -DOOR.dxf and -DOOR.svg\n"},
      {{"--preview=DOOR.LSP", "-o", "x"}, "hingecut: wrote x.dxf and x.svg\n"},
      {{"--preview", "DOOR.LSP", "-o=x"}, "hingecut: wrote =x.dxf and =x.svg\n"},
      {{"--preview", "DOOR.LSP", "-o", "-x"}, "hingecut: wrote -x.dxf and -x.svg\n"},
  };
  TempDir dir;
  writeFile(dir.file("-DOOR.LSP"), golden("all_enter.lsp"));
  writeFile(dir.file("DOOR.LSP"), golden("all_enter.lsp"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    Result r = runCapturing(dir.path(), HINGECUT_BINARY, c.arguments);
    if (c.written.empty()) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "hingecut: unknown option -DOOR.LSP\n");
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.written + settingsAsFound);
    EXPECT_EQ(r.err, "");
  }
}

// Each refusal is exit status 2, its one line and the usage, and nothing written.
TEST(PreviewOptionSyntax, RefusedFormsExit2WithTheirLineAndWriteNothing) {
  struct Case {
    std::vector<std::string> arguments;  // after "hingecut"
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--preview", "DOOR.LSP", "--width="}, "--width wants millimetres, more than 0 and up to 100000, not \"\""},
      {{"--preview", "DOOR.LSP", "--width==1"}, "--width wants millimetres, more than 0 and up to 100000, not \"=1\""},
      {{"--preview", "DOOR.LSP", "--hinge-wall= 2"}, "--hinge-wall wants 1 or 2, not \" 2\""},
      {{"--preview", "DOOR.LSP", "--=1"}, "unknown option --=1"},
      {{"--preview", "DOOR.LSP", "-hx"}, "unknown option -hx"},
      {{"--preview", "DOOR.LSP", "--widthx=1"}, "unknown option --widthx=1"},
      {{"--preview", "DOOR.LSP", "--WIDTH=1"}, "unknown option --WIDTH=1"},
      {{"--preview", "DOOR.LSP", "--sheet=1"}, "--sheet takes no value, not \"1\""},
      {{"--preview", "DOOR.LSP", "--sheet="}, "--sheet takes no value, not \"\""},
      {{"--preview", "DOOR.LSP", "-o", ""}, "-o needs a file name base"},
      {{"--preview", "DOOR.LSP", "--width"}, "--width needs a value"},
      {{"--preview", "--", "DOOR.LSP", "--width=900"}, "one routine file only"},
      {{"--preview", "DOOR.LSP", "--", "--sheet"}, "one routine file only"},
      {{"--preview=DOOR.LSP", "DOOR.LSP"}, "one routine file only"},
      {{"--preview="}, "--preview= needs a routine file"},
      {{"--preview", "--"}, "no routine file given"},
      {{"--preview", "DOOR.LSP", "--lock-wait", "0"}, "--lock-wait wants whole seconds, 1 to 3600, not \"0\""},
      {{"--preview", "DOOR.LSP", "--lock-wait=3601"}, "--lock-wait wants whole seconds, 1 to 3600, not \"3601\""},
      {{"--preview", "DOOR.LSP", "--lock-wait", "1.5"}, "--lock-wait wants whole seconds, 1 to 3600, not \"1.5\""},
      {{"--preview", "DOOR.LSP", "--lock-wait"}, "--lock-wait needs a value"},
  };
  TempDir dir;
  writeFile(dir.file("DOOR.LSP"), golden("all_enter.lsp"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Result r = runCapturing(dir.path(), HINGECUT_BINARY, c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "hingecut: " + c.message + "\n");
    EXPECT_EQ(r.err.find("\nusage: hingecut --preview FILE"), r.err.find('\n')) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"DOOR.LSP"});
}

// A routine file that is not there, beside one whose name differs only in the case of its
// letters: the message names that one, which is never read.
TEST(PreviewOtherCase, AMissingFileNamesTheOneFileThatDiffersOnlyInCase) {
  struct Case {
    const char* title;
    std::vector<std::string> files;  // made in the directory; a name ending in "/" is a folder
    std::string argument;
    std::string err;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"capitals on disk", {"DOOR.LSP"}, "door.lsp",
       "hingecut: door.lsp: cannot read: No such file or directory (DOOR.LSP is here)\n"},
      {"mixed case asked", {"door.lsp"}, "Door.Lsp",
       "hingecut: Door.Lsp: cannot read: No such file or directory (door.lsp is here)\n"},
      {"in a folder", {"sub/", "sub/DOOR.LSP"}, "sub/door.lsp",
       "hingecut: sub/door.lsp: cannot read: No such file or directory (DOOR.LSP is here)\n"},
      {"the folder in another case", {"sub/", "sub/DOOR.LSP"}, "SUB/door.lsp",
       "hingecut: SUB/door.lsp: cannot read: No such file or directory\n"},
      {"two candidates", {"DOOR.LSP", "Door.lsp"}, "door.lsp",
       "hingecut: door.lsp: cannot read: No such file or directory\n"},
      {"a folder of that name", {"DOOR.LSP/"}, "door.lsp",
       "hingecut: door.lsp: cannot read: No such file or directory\n"},
      {"a folder beside the file", {"DOOR.LSP", "Door.Lsp/"}, "door.lsp",
       "hingecut: door.lsp: cannot read: No such file or directory (DOOR.LSP is here)\n"},
      {"another name", {"DOORS.LSP"}, "door.lsp", "hingecut: door.lsp: cannot read: No such file or directory\n"},
      {"a control character", {"\x1b" "A.LSP"}, "\x1b" "a.lsp",
       "hingecut: \\ea.lsp: cannot read: No such file or directory (\\eA.LSP is here)\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    for (const std::string& name : c.files) {
      if (name.back() == '/')
        ASSERT_EQ(mkdir(dir.file(name).c_str(), 0700), 0);
      else
        writeFile(dir.file(name), golden("all_enter.lsp"));
    }
    std::vector<std::string> before = listDirectory(dir.path());
    Result r = runPreview(dir.path(), {c.argument});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listDirectory(dir.path()), before) << "nothing drawn from the other file";
  }
  // A link of the name given that leads nowhere is not the other file either.
  TempDir dir;
  writeFile(dir.file("DOOR.LSP"), golden("all_enter.lsp"));
  ASSERT_EQ(symlink("nowhere", dir.file("door.lsp").c_str()), 0);
  Result r = runPreview(dir.path(), {"door.lsp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hingecut: door.lsp: cannot read: No such file or directory (DOOR.LSP is here)\n");
}

}  // namespace
