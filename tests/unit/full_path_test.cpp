// The full-path rules of output names: drive, current directory, upper case, dot parts, 8+3
// counting, refused bytes and wildcards, checked on the pure function.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "services/full_path.h"

namespace {

struct PathCase {
  const char* name;
  const char* fullPath;  // nullptr when the name fails
  int error;
};

std::string describe(const std::string& name, int error, const std::string& path) {
  return "name \"" + name + "\" -> " + (error ? "error " + std::to_string(error) : path);
}

void expectCases(const PathCase* cases, size_t count, char drive, const std::optional<std::string>& directory) {
  for (size_t i = 0; i < count; ++i) {
    std::string path = "(unset)";
    int error = buildFullPath(cases[i].name, drive, directory, path);
    std::string expected = cases[i].fullPath ? cases[i].fullPath : "";
    EXPECT_EQ(describe(cases[i].name, error, path), describe(cases[i].name, cases[i].error, expected));
  }
}

// The examples with C:\WORK as the current directory. A:door.lsp has no directory to go on under
// the Linux drive rules (C: is the only drive): 68; its root case is shown on drive A below.
const PathCase workExamples[] = {
    {"door.lsp", "C:\\WORK\\DOOR.LSP", 0},
    {"doorsize.mnu", "C:\\WORK\\DOORSIZE.MNU", 0},
    {"A:door.lsp", nullptr, 68},
    {"..\\door.lsp", "C:\\DOOR.LSP", 0},
    {"sub\\..\\door.lsp", "C:\\WORK\\DOOR.LSP", 0},
    {".\\door.lsp", "C:\\WORK\\DOOR.LSP", 0},
    {"C:\\PROGRAMFILES\\door.lsp", "C:\\PROGRAMF.ILE\\DOOR.LSP", 0},
    {"my door.lsp", "C:\\WORK\\MY DOOR.LSP", 0},
    {"DOORROUTINE.lsp", nullptr, 64},
    {"door.x.lsp", nullptr, 64},
    {".lsp", nullptr, 64},
    {"C:\\..\\door.lsp", nullptr, 64},
    {"\\*.lsp", nullptr, 64},
};

TEST(FullPath, ExamplesWithWorkAsCurrentDirectory) {
  expectCases(workExamples, std::size(workExamples), 'C', std::string("WORK"));
}

TEST(FullPath, RelativeNameOnADriveWhoseDirectoryIsTheRoot) {
  // clang-format off
  const PathCase cases[] = {
      {"A:door.lsp", "A:\\DOOR.LSP", 0},
      {"door.lsp", "A:\\DOOR.LSP", 0},
      {"a:door.lsp", "A:\\DOOR.LSP", 0},
      {"..\\door.lsp", nullptr, 64},  // above the root
      {"sub\\..\\..\\door.lsp", nullptr, 64},
  };
  // clang-format on
  expectCases(cases, std::size(cases), 'A', std::string(""));
}

// The routine names of the dialogue, with ".lsp" added as the writer does.
TEST(FullPath, RoutineNamesWithLspAdded) {
  const PathCase cases[] = {
      {"ABCDEFGH.lsp", "C:\\WORK\\ABCDEFGH.LSP", 0},
      {"ABCDEFGHI.lsp", nullptr, 64},  // the ninth character opens ABCDEFGH.I, then a real dot
      {"door.x.lsp", nullptr, 64},
      {"DOOR.LSP.lsp", nullptr, 64},
      {" .lsp", "C:\\WORK\\ .LSP", 0},
      {"sub\\door.lsp", "C:\\WORK\\SUB\\DOOR.LSP", 0},
      {"sub/door.lsp", "C:\\WORK\\SUB/DOOR.LSP", 0},  // both separators, neither turned into the other
      {"/tmp/door.lsp", "C:/TMP/DOOR.LSP", 0},
      {"A:\\door.lsp", "A:\\DOOR.LSP", 0},  // absolute: no directory needed; the open finds no such path
      {"A:door.lsp", nullptr, 68},
      {"c:door.lsp", "C:\\WORK\\DOOR.LSP", 0},
      {"NUL.lsp", "C:\\WORK\\NUL.LSP", 0},
  };
  expectCases(cases, std::size(cases), 'C', std::string("WORK"));
}

TEST(FullPath, CountingOfBaseNameAndExtension) {
  const PathCase cases[] = {
      {"ABCDEFGHIJ", "C:\\WORK\\ABCDEFGH.IJ", 0},
      {"ABCDEFGHIJKLMN", "C:\\WORK\\ABCDEFGH.IJK", 0},  // at most two more after the ninth
      {"ABCDEFGHIJ.X", nullptr, 64},
      {"door.lspx", "C:\\WORK\\DOOR.LSP", 0},  // a fourth extension character is dropped
      {"d.", "C:\\WORK\\D.", 0},
      {"door.lsp\\x", "C:\\WORK\\DOOR.LSP\\X", 0},
      {"a..b", nullptr, 64},
      {"...", nullptr, 64},
      {"..x", nullptr, 64},
      {"sub\\.", "C:\\WORK\\SUB\\", 0},  // a closing "." acts as if a separator followed
      {"sub\\..", "C:\\WORK\\", 0},
      {"x\\.\\.\\y", "C:\\WORK\\X\\Y", 0},
      {"\xE4t.lsp", "C:\\WORK\\\xE4T.LSP", 0},  // only a to z change case
  };
  expectCases(cases, std::size(cases), 'C', std::string("WORK"));
}

TEST(FullPath, RefusedBytesAndWildcards) {
  for (char refused : std::string("\"+,:;<=>[]|\x01\x1F\t")) {
    std::string path;
    std::string name = std::string("do") + refused + "or.lsp";
    EXPECT_EQ(buildFullPath(name, 'C', std::string("WORK"), path), 64) << "byte " << int(refused);
  }
  const PathCase cases[] = {
      {"d*r.lsp", nullptr, 64},
      {"d?r.lsp", nullptr, 64},
      {"*\\door.lsp", "C:\\WORK\\*\\DOOR.LSP", 0},  // a wildcard in an earlier part goes through
  };
  expectCases(cases, std::size(cases), 'C', std::string("WORK"));
  std::string path;  // a zero byte ends the path
  EXPECT_EQ(buildFullPath(std::string("door.ls\0x", 9), 'C', std::string("WORK"), path), 0);
  EXPECT_EQ(path, "C:\\WORK\\DOOR.LS");
}

TEST(FullPath, LengthLimitCountsTheCurrentDirectory) {
  std::string directory(120, 'D');  // "C:\" + 120 + "\" = 124 bytes before the name
  std::string path;
  EXPECT_EQ(buildFullPath("ABCDE", 'C', directory, path), 0);
  EXPECT_EQ(path.size(), 129u);
  EXPECT_EQ(buildFullPath("ABCDEF", 'C', directory, path), 64);
  // Dropped characters do not count; a part removed by ".." gives its room back.
  EXPECT_EQ(buildFullPath("AB.LSPXYZ", 'C', std::string(119, 'D'), path), 0);
  EXPECT_EQ(path.size(), 129u);
  EXPECT_EQ(buildFullPath("AB\\..\\ABCDE", 'C', directory, path), 0);
  EXPECT_EQ(buildFullPath("x", 'C', std::string(126, 'D'), path), 64);  // the directory alone is too long
  // The current directory alone at the bound and one past it: "C:" names it with nothing added.
  EXPECT_EQ(buildFullPath("C:", 'C', std::string(125, 'D'), path), 0);  // "C:\" + 125 + "\" = 129
  EXPECT_EQ(path.size(), 129u);
  EXPECT_EQ(buildFullPath("C:", 'C', std::string(126, 'D'), path), 64);
  // A separator or a dot as the 129th and 130th byte.
  EXPECT_EQ(buildFullPath("ABCD\\", 'C', directory, path), 0);
  EXPECT_EQ(path.size(), 129u);
  EXPECT_EQ(buildFullPath("ABCDE\\", 'C', directory, path), 64);
  EXPECT_EQ(buildFullPath("ABCD.", 'C', directory, path), 0);
  EXPECT_EQ(buildFullPath("ABCDE.", 'C', directory, path), 64);
  EXPECT_EQ(buildFullPath("\\x", 'C', std::string(126, 'D'), path), 0);  // an absolute name needs none
}

TEST(FullPath, CurrentDirectoryKeepsItsSpellingAndCanBeMissing) {
  std::string path;
  EXPECT_EQ(buildFullPath("door.lsp", 'C', std::string("tmp\\hingecut-test-aB"), path), 0);
  EXPECT_EQ(path, "C:\\tmp\\hingecut-test-aB\\DOOR.LSP");
  EXPECT_EQ(buildFullPath("..\\door.lsp", 'C', std::string("tmp\\long directory name"), path), 0);
  EXPECT_EQ(path, "C:\\tmp\\DOOR.LSP");
  EXPECT_EQ(buildFullPath("door.lsp", 'C', std::nullopt, path), 68);
  EXPECT_EQ(buildFullPath("\\door.lsp", 'C', std::nullopt, path), 0);
  EXPECT_EQ(path, "C:\\DOOR.LSP");
}

}  // namespace
