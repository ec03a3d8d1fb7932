// The report texts, the place form, what raising carries, and the start-up version rule.
#include <gtest/gtest.h>

#include "dialogue/run_ends_testing.h"
#include "services/errors.h"
#include "raised_error.h"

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

TEST(Raising, CarriesTheNumberThePlaceAndTheFileName) {
  RaisedError plain = raisedBy([] { raiseError(999, Place{0x0001, 0x0060}); });
  EXPECT_EQ(plain.code, 999);
  EXPECT_EQ(describe(plain), "Unprintable error at 0001:0060");
  EXPECT_EQ(plain.fileName, "");
  RaisedError onFile = raisedBy([] { raiseFileError(error::badFileName, Place{0x0002, 0}, "a*b.lsp"); });
  EXPECT_EQ(describe(onFile), "Bad file name at 0002:0000");
  EXPECT_EQ(onFile.fileName, "a*b.lsp");
  EXPECT_EQ(raisedBy([] { raiseSignalEnd(15); }).code, error::signalEnd + 15);
  EXPECT_EQ(raisedBy([] { raiseBreak(); }).code, error::breakKey);
}

TEST(StartupChecks, DosVersionRule) {
  struct Case {
    int major, minor, expected;
  };
  for (Case c : {Case{1, 99, 1}, Case{2, 0, 2}, Case{2, 9, 2}, Case{2, 10, 0}, Case{3, 0, 0}, Case{5, 0, 0}})
    EXPECT_EQ(checkDosVersion(c.major, c.minor), c.expected) << c.major << "." << c.minor;
}

}  // namespace
