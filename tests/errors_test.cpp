// The report texts, the place form, the start-up rules and the report paths of the ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include "services/errors.h"

namespace {

TEST(ErrorText, KnownNumbersHaveTheirTextOthersAreUnprintable) {
  EXPECT_STREQ(errorText(6), "Overflow");
  EXPECT_STREQ(errorText(62), "Input past end of file");
  EXPECT_STREQ(errorText(75), "Path/File access error");
  for (int unknown : {0, 1, 8, 56, 63, 77, 255, 1000}) EXPECT_STREQ(errorText(unknown), "Unprintable error") << unknown;
}

TEST(Place, FourUpperCaseHexDigitsAColonAndFourMore) {
  EXPECT_EQ(formatPlace(Place{0x0002, 0x02F1}), "0002:02F1");
  EXPECT_EQ(formatPlace(Place{0xABCD, 0x00EF}), "ABCD:00EF");
  EXPECT_EQ(formatPlace(Place{0, 0}), "0000:0000");
}

TEST(StartupChecks, DosVersionRule) {
  struct Case {
    int major, minor, expected;
  };
  for (Case c : {Case{1, 99, 1}, Case{2, 0, 2}, Case{2, 9, 2}, Case{2, 10, 0}, Case{3, 0, 0}, Case{5, 0, 0}})
    EXPECT_EQ(checkDosVersion(c.major, c.minor), c.expected) << c.major << "." << c.minor;
}

TEST(StartupChecksDeathTest, OldDosGivesTheStartupReportAndStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The report goes to standard output; the death test reads standard error, so send it there.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        endWithStartupReport("Requires DOS 2.10 or later");
      },
      testing::ExitedWithCode(1), "\r\nRequires DOS 2.10 or later\r\n");
}

TEST(RaiseErrorDeathTest, ReportLineWithTextModuleAndPlace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        raiseError(999, Place{0x0001, 0x0060});
      },
      testing::ExitedWithCode(1), "\r\nUnprintable error in module HINGECUT at address 0001:0060\r\n");
}

}  // namespace
