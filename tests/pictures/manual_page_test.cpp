// The manual page as man and groff read it from the source tree: it renders at 80 columns without
// a warning, and no rendered line is wider than the terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "preview_reading.h"
#include "program_run.h"

namespace {

const std::string manualPage = std::string(HINGECUT_SOURCE_DIR) + "/hingecut.1";

// Characters, not bytes: the page holds UTF-8 quotes, dashes and box rules.
size_t columns(const std::string& line) {
  size_t count = 0;
  for (unsigned char c : line) count += (c & 0xC0) != 0x80;
  return count;
}

TEST(ManualPage, ManRendersItAt80ColumnsWithoutAWarning) {
  TempDir dir;
  // man runs tbl and groff on the page, as `man -l hingecut.1` in the checkout does; a locale
  // that is always there keeps man from warning about the one the tests run in.
  Result run = runCapturing(dir.path(), "man", {"-l", manualPage}, {"MANWIDTH=80", "LC_ALL=C.UTF-8"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_NE(run.out.find("USING THE OUTPUT IN AUTOCAD"), std::string::npos);
  std::istringstream lines(run.out);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    EXPECT_LE(columns(line), 80u) << "rendered line " << number << ": " << line;
  }
}

TEST(ManualPage, GroffWarnsOfNothingAt78Ens) {
  TempDir dir;
  // The line length man gives groff for MANWIDTH=80; -t runs tbl, -ww turns on every warning.
  Result run = runCapturing(dir.path(), "groff", {"-t", "-man", "-Tutf8", "-ww", "-z", "-rLL=78n", manualPage},
                            {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

}  // namespace
