// End-to-end runs of the real program with an answers file on standard input and standard output
// redirected: the files it writes, byte for byte, the transcript and the exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"

namespace {

std::vector<std::string> linesOf(const std::string& file) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(file.substr(start, end - start));
  return lines;
}

const std::vector<std::string> allEnter(9, "");

// The rows that snap the picks and send the colours, as AutoCAD documents entsel, osnap, inters
// and COLOR: 1-based line numbers of a file whose row 19 is missing.
const std::vector<std::pair<int, std::string>> snappedPickRows = {
    {32, "        (setq p1 (cond ((osnap (cadr ent) \"nea\")) ((cadr ent))))"},
    {39, "        (setq p2 (cond ((osnap (cadr ent1) \"nea\")) ((cadr ent1))))"},
    {41, "        (setq p3 (getpoint p1 \"\\nPick direction for opening: \"))"},
    {42, "        (setq p3 (cond ((osnap p3 \"nea\")) (p3)))"},
    {50, "        (setq p2 (cond ((inters p1 (polar p1 (+ a1 (/ pi 2)) 1.0) p2 (polar p2 a1 1.0) nil)) (p2)))"},
};

// Each (line, text) of `rows`, `shift` lines further down in `lines`.
void expectRows(const std::vector<std::string>& lines, const std::vector<std::pair<int, std::string>>& rows,
                int shift = 0) {
  for (const auto& [number, text] : rows) {
    ASSERT_LE(static_cast<size_t>(number + shift), lines.size());
    EXPECT_EQ(lines[number + shift - 1], text) << "line " << number + shift;
  }
}

// No COLOR row sends the unbound symbol bylayer or the first character of CECOLOR.
void expectEveryColourSentAsAutoCadTakesIt(const std::string& routine) {
  EXPECT_EQ(routine.find(" bylayer)"), std::string::npos);
  EXPECT_EQ(routine.find("(substr c 1 1)"), std::string::npos);
  EXPECT_EQ(routine.find("\" col)"), std::string::npos);
}

TEST(BatchRun, AllEnterWritesTheDefaultRoutineAndNothingElse) {
  TempDir dir;
  ProgramRun run = runProgram(dir.path(), answersFile(allEnter));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, transcript(allEnter));
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"HINGECUT.LSP"});
  std::string routine = readFile(dir.file("HINGECUT.LSP"));
  EXPECT_EQ(routine, golden("all_enter.lsp"));
  std::vector<std::string> lines = linesOf(routine);
  EXPECT_EQ(lines.size(), 110u);
  expectRows(lines, snappedPickRows);
  expectRows(lines, {{65, "        (command \"color\" \"bylayer\")"},
                     {71, "        (command \"color\" \"bylayer\")"},
                     {74,
                      "        (command \"color\" (cond ((or (null col) (= col 256)) \"bylayer\") "
                      "((= col 0) \"byblock\") (col)))"},
                     {102, "        (setvar \"cecolor\" c)"}});
  expectEveryColourSentAsAutoCadTakesIt(routine);
}

TEST(BatchRun, EverythingGivenWithTheMenuWritesBothFiles) {
  TempDir dir;
  std::vector<std::string> answers = {"door", "WALLS", "DOORS", "ARCS", "1", "3", "45", "60", "Y"};
  ProgramRun run = runProgram(dir.path(), answersFile(answers));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, transcript(answers));
  EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DOOR.LSP", "DOORSIZE.MNU"}));
  EXPECT_EQ(readFile(dir.file("DOORSIZE.MNU")), golden("doorsize.mnu"));
  std::string routine = readFile(dir.file("DOOR.LSP"));
  EXPECT_EQ(routine, golden("everything_given.lsp"));
  std::vector<std::string> lines = linesOf(routine);
  EXPECT_EQ(lines.size(), 115u);
  expectRows(lines, snappedPickRows, 1);  // row 19, the menu, is written
  expectRows(lines, {{67, "        (command \"color\"  1 )"},
                     {74, "        (command \"color\"  3 )"},
                     {78, "        (command \"color\" \"bylayer\")"},
                     {106, "        (setvar \"cecolor\" c)"}});
  expectEveryColourSentAsAutoCadTakesIt(routine);
}

// The rows that keep the user's settings, each as it replaces or joins a row of the routine
// before them: the old row's text, its line in the old routine with the menu, and the rows
// written before it, in its place (none: the old row stays) and after it.
struct RowChange {
  std::string oldRow;
  int lineWithMenu;
  std::vector<std::string> before, instead, after;
};

std::string handlerRow(bool menu) {
  return std::string(
             "        (defun *error* (msg) (setq *error* olderr) (setvar \"cecolor\" c) (setvar \"clayer\" lay) "
             "(setvar \"osmode\" om) (setvar \"highlight\" hl) (if bm (setvar \"blipmode\" bm)) ") +
         (menu ? "(menucmd \"s=*\") " : "") +
         "(setvar \"cmdecho\" ce) (if (/= msg \"Function cancelled\") (princ (strcat \"\\nError: \" msg))) (princ))";
}

std::vector<RowChange> settingsRowChanges(bool menu) {
  return {
      {"        (setvar \"cmdecho\" 0)",
       11,
       {"        (setq ce (getvar \"cmdecho\") hl (getvar \"highlight\") om (getvar \"osmode\") bm (getvar "
        "\"blipmode\"))"},
       {},
       {}},
      {"        (setq c (getvar \"cecolor\"))", 14, {}, {}, {"        (setq olderr *error*)", handlerRow(menu)}},
      {"        (setq a (getdist \"\\nSelect width of door: \"))", 21, {"        (initget 7)"}, {}, {}},
      {"        (setq ent (entsel \"\\nSelect hinge point of door: \"))",
       24,
       {},
       {"        (while (not (setq ent (entsel \"\\nSelect hinge point of door: \"))))"},
       {}},
      {"        (setq ent1 (entsel \"\\nPick opposite wall: \"))",
       33,
       {},
       {"        (while (not (setq ent1 (entsel \"\\nPick opposite wall: \"))))"},
       {}},
      {"        (setq p3 (getpoint p1 \"\\nPick direction for opening: \"))", 37, {"        (initget 1)"}, {}, {}},
      {"        (setvar \"blipmode\" 0)", 42, {}, {"        (if bm (setvar \"blipmode\" 0))"}, {}},
      {"        (setq a1 (angle p1 p3))",
       43,
       {},
       {},
       {"        (setq w (entget (car ent)))",
        "        (if (= (cdr (assoc 0 w)) \"LINE\") (setq a1 (angle (trans (cdr (assoc 10 w)) 0 1) (trans (cdr (assoc "
        "11 w)) 0 1)) a1 (if (< (cos (- (angle p1 p3) a1)) 0) (+ a1 pi) a1)))"}},
      {"        (setvar \"highlight\" 1)", 101, {}, {"        (setvar \"highlight\" hl)"}, {}},
      {"        (setvar \"blipmode\" 1)",
       102,
       {},
       {"        (if bm (setvar \"blipmode\" bm))"},
       {"        (setvar \"osmode\" om)"}},
      {"        (setvar \"cmdecho\" 1)", 104, {}, {"        (setvar \"cmdecho\" ce)"}, {}},
      {"        (prin1)", 105, {"        (setq *error* olderr)"}, {}, {}},
  };
}

// The routine of the same answers before the settings rows (a fixture), with `changes` made.
std::vector<std::string> withChanges(const std::vector<std::string>& old, const std::vector<RowChange>& changes,
                                     bool menu) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < old.size(); ++i) {
    const RowChange* change = nullptr;
    for (const RowChange& c : changes)
      if (c.oldRow == old[i]) change = &c;
    if (!change) {
      lines.push_back(old[i]);
      continue;
    }
    if (menu) {
      EXPECT_EQ(static_cast<int>(i) + 1, change->lineWithMenu) << change->oldRow;
    }
    lines.insert(lines.end(), change->before.begin(), change->before.end());
    if (change->instead.empty())
      lines.push_back(old[i]);
    else
      lines.insert(lines.end(), change->instead.begin(), change->instead.end());
    lines.insert(lines.end(), change->after.begin(), change->after.end());
  }
  return lines;
}

// Each changed row at its line, and every other row as it was, with and without the menu.
TEST(BatchRun, TheSettingsRowsAreTheOnlyChangesToTheRoutine) {
  struct {
    const char* what;
    std::vector<std::string> answers;
    const char* file;
    const char* before;
    size_t lines;
  } cases[] = {
      {"all Enter", allEnter, "HINGECUT.LSP", "preview/unguarded.lsp", 110},
      {"everything given",
       {"door", "WALLS", "DOORS", "ARCS", "1", "3", "45", "60", "Y"},
       "DOOR.LSP",
       "preview/unguarded_menu.lsp",
       115},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool menu = c.answers[8] == "Y";
    TempDir dir;
    ASSERT_EQ(runProgram(dir.path(), answersFile(c.answers)).exitStatus, 0);
    std::vector<std::string> old = linesOf(golden(c.before));
    std::vector<RowChange> changes = settingsRowChanges(menu);
    for (const RowChange& change : changes)
      EXPECT_EQ(std::count(old.begin(), old.end(), change.oldRow), 1) << change.oldRow;
    std::vector<std::string> lines = linesOf(readFile(dir.file(c.file)));
    EXPECT_EQ(lines.size(), c.lines);
    std::vector<std::string> expected = withChanges(old, changes, menu);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  }
}

TEST(BatchRun, AnswerFilesWithAnyLineEndGiveTheSameRun) {
  std::vector<std::string> answers = {"door", "", "", "", "", "", "", "", "y"};
  for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
    TempDir dir;
    ProgramRun run = runProgram(dir.path(), answersFile(answers, lineEnd));
    EXPECT_EQ(run.exitStatus, 0) << "line end " << testing::PrintToString(lineEnd);
    EXPECT_EQ(run.output, transcript(answers));
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DOOR.LSP", "DOORSIZE.MNU"}));
  }
}

// One answer changed from all-Enter, and the rows of the routine that must show it.
struct AnswerCase {
  int question;  // 1 to 9
  std::string answer;
  std::string fileName;                            // the routine file on disk
  std::vector<std::pair<int, std::string>> lines;  // 1-based line number in the file, its text
  size_t lineCount;
  std::string previewError = "";  // what hingecut --preview reports for the routine; empty: it draws
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << "question " << c.question << " answered " << testing::PrintToString(c.answer);
}

class AnswerRows : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerRows, RoutineRowsCarryTheAnswer) {
  const AnswerCase& c = GetParam();
  std::vector<std::string> answers = allEnter;
  answers[c.question - 1] = c.answer;
  TempDir dir;
  ProgramRun run = runProgram(dir.path(), answersFile(answers));
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.output, transcript(answers));
  std::vector<std::string> lines = linesOf(readFile(dir.file(c.fileName)));
  EXPECT_EQ(lines.size(), c.lineCount);
  expectRows(lines, c.lines);
  RunOptions previewOf;
  previewOf.arguments = {"--preview", c.fileName};
  ProgramRun preview = runProgram(dir.path(), "", previewOf);
  if (c.previewError.empty()) {
    EXPECT_EQ(preview.exitStatus, 0) << preview.errors;
    EXPECT_EQ(preview.output, "hingecut: wrote " + c.fileName.substr(0, c.fileName.size() - 4) + ".dxf and " +
                                  c.fileName.substr(0, c.fileName.size() - 4) + ".svg\n" +
                                  "hingecut: settings as found: CMDECHO, HIGHLIGHT, OSMODE, BLIPMODE, CECOLOR, CLAYER, "
                                  "screen menu\n");
  } else {
    EXPECT_EQ(preview.exitStatus, 1);
    EXPECT_EQ(preview.errors, "hingecut: " + c.fileName + ":" + c.previewError + "\n");
  }
}

// In an all-Enter file, template row r is line r + 2 for row 20, r + 3 for 21 <= r <= 36, r + 4
// for row 37, r + 5 for 38 <= r <= 42 and r + 8 for 43 <= r <= 56; the line after them (65) is
// row 57, 58 or 59, whichever is written first, and row 70 would be line 74.
// Every routine is then previewed: it loads and draws, or fails where the answer breaks it.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerRows,
    testing::Values(
        AnswerCase{1,
                   "door",
                   "DOOR.LSP",
                   {{2, ";                           door.LSP"},
                    {7, "        (defun c:door()"},
                    {22, "        (princ \"\\nHINGECUT.LSP - Door routine generator for AutoCAD\")"},
                    {110, ") ; End of door.LSP"}},
                   110},
        AnswerCase{2,
                   " ",
                   "HINGECUT.LSP",
                   {{74, "        (command \"layer\" \"m\" \" \" \"\")"},
                    {75, "        (command \"color\" \"bylayer\")"},
                    {76, "        (command \"line\" p1 p2 \"\")"}},
                   111},
        AnswerCase{5,
                   "1",
                   "HINGECUT.LSP",
                   {{65, "        (command \"color\"  1 )"}, {71, "        (command \"color\" \"bylayer\")"}},
                   110},
        AnswerCase{5, "red", "HINGECUT.LSP", {{65, "        (command \"color\"  0 )"}}, 110},
        AnswerCase{6,
                   "3",
                   "HINGECUT.LSP",
                   {{65, "        (command \"color\" \"bylayer\")"}, {71, "        (command \"color\"  3 )"}},
                   110},
        AnswerCase{8,
                   "-5",
                   "HINGECUT.LSP",
                   {{55, "        (setq p1a (polar p1 a1 -5 ))"}, {58, "        (setq p4a (polar p4 a4 -5 ))"}},
                   110},
        AnswerCase{8, "40mm", "HINGECUT.LSP", {{55, "        (setq p1a (polar p1 a1 40 ))"}}, 110},
        AnswerCase{7,
                   "12.5",
                   "HINGECUT.LSP",
                   {{60, "        (setq p6 (polar p5 a1 12.5 ))"}, {61, "        (setq p7 (polar p1a a1 12.5 ))"}},
                   110},
        AnswerCase{7, "0.5", "HINGECUT.LSP", {{60, "        (setq p6 (polar p5 a1 0.5 ))"}}, 110},
        AnswerCase{7, "-0.5", "HINGECUT.LSP", {{61, "        (setq p7 (polar p1a a1 -0.5 ))"}}, 110},
        AnswerCase{8, ".25", "HINGECUT.LSP", {{57, "        (setq p3a (polar p3 a4 0.25 ))"}}, 110},
        // A jamb of 1E20 mm puts the door beyond the preview's bound on coordinates.
        AnswerCase{
            8,
            "1E20",
            "HINGECUT.LSP",
            {{56, "        (setq p2a (polar p2 a1 1E+20 ))"}},
            110,
            "67:18: PLINE gives a coordinate, length or angle that is not finite or beyond 1e15 mm (question 8 \"Enter "
            "Thickness of Door Jamb\": answer read as 1E+20 at 55:32)"},
        AnswerCase{7, "1E-20", "HINGECUT.LSP", {{60, "        (setq p6 (polar p5 a1 9.999999999999999E-21 ))"}}, 110},
        AnswerCase{8, "-1.5E-7", "HINGECUT.LSP", {{58, "        (setq p4a (polar p4 a4 -0.00000015 ))"}}, 110},
        AnswerCase{
            6,
            "-2",
            "HINGECUT.LSP",
            {{71, "        (command \"color\"  -2 )"}},
            110,
            "71:27: COLOR: -2 is not a colour number 0 to 256 (question 6 \"Enter COLOUR Number for Door Swing Arc\": "
            "answer read as -2)"},
        AnswerCase{7, "   ", "HINGECUT.LSP", {{60, "        (setq p6 (polar p5 a1 0 ))"}}, 110},
        AnswerCase{8, "0", "HINGECUT.LSP", {{55, "        (setq p1a (polar p1 a1 0 ))"}}, 110},
        AnswerCase{9,
                   "yes",
                   "HINGECUT.LSP",
                   {{22, "        (princ \"\\nHINGECUT.LSP - Door routine generator for AutoCAD\")"}},
                   110},
        // The quotes leave "A " (the layer A) and the symbol b, the door's width plus 100.
        AnswerCase{
            3,
            "A \"B\"",
            "HINGECUT.LSP",
            {{65, "        (command \"layer\" \"m\" \"A \"B\"\" \"\")"},
             {66, "        (command \"color\" \"bylayer\")"}},
            111,
            "65:34: LAYER option 910.0 is not one the preview knows (m, s, n) (question 3 \"Enter LAYER Name for Door "
            "Leaf and Jambs\": answer `A \"B\"`)"}));

// In a UTF-8 locale (the runs' LANG=C.UTF-8) a line of an answers file that is UTF-8 text holding
// a character outside ASCII gives the keys typing it would (U with diaeresis is code page 437 0x9A;
// the euro sign, which code page 437 lacks, is refused with a beep); every other line, and every
// line in another locale, is taken byte for byte, so that code page 437 answer files keep working.
TEST(BatchRun, Utf8AnswerLinesAreReadAsTypedInAUtf8Locale) {
  const std::vector<std::string> utf8 = {};
  const std::vector<std::string> plain = {"LC_ALL=C"};
  struct {
    const char* what;
    std::vector<std::string> locale;
    std::string line;
    std::string stored;
    std::string echoed;
  } cases[] = {
      {"UTF-8 text", utf8, "T\xC3\x9CREN", "T\x9AREN", "T\x9AREN"},
      {"a character code page 437 lacks", utf8,
       "T\xE2\x82\xAC"
       "R",
       "TR", "\aTR"},
      {"code page 437 text", utf8, "T\x9AREN", "T\x9AREN", "T\x9AREN"},
      {"UTF-8 and code page 437 in one line", utf8, "\xC3\x9C\x9A", "\xC3\x9C\x9A", "\xC3\x9C\x9A"},
      {"UTF-8 text under LC_ALL=C", plain, "T\xC3\x9CREN", "T\xC3\x9CREN", "T\xC3\x9CREN"},
      {"UTF-8 text under LC_CTYPE=POSIX", {"LC_CTYPE=POSIX"}, "T\xC3\x9CREN", "T\xC3\x9CREN", "T\xC3\x9CREN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<std::string> answers = allEnter;
    answers[1] = c.line;
    RunOptions options;
    options.environment = c.locale;
    ProgramRun run = runProgram(dir.path(), answersFile(answers), options);
    EXPECT_EQ(run.exitStatus, 0);
    answers[1] = c.echoed;
    EXPECT_EQ(run.output, transcript(answers));
    // The routine of the stored bytes, as a run in the C locale writes it.
    TempDir bytes;
    answers[1] = c.stored;
    options.environment = plain;
    runProgram(bytes.path(), answersFile(answers), options);
    EXPECT_EQ(readFile(dir.file("HINGECUT.LSP")), readFile(bytes.file("HINGECUT.LSP")));
  }
}

// Each glyph of the bytes 0x01 to 0x1F in a UTF-8 answers line is a character, entered as its byte
// between its neighbours, not the editing key of that byte: the answers after it stay where they
// are. The three whose byte would end a line or the file in the routine (0x0A, 0x0D, 0x1A) are
// refused with a beep, as a character code page 437 lacks is.
TEST(BatchRun, GlyphsOfControlBytesInAUtf8AnswersLineAreEnteredAsCharacters) {
  ASSERT_EQ(controlGlyphs.size(), 31u);
  for (uint8_t byte = 0x01; byte <= 0x1F; ++byte) {
    SCOPED_TRACE(testing::Message() << "byte " << std::hex << int(byte));
    bool refused = byte == 0x0A || byte == 0x0D || byte == 0x1A;
    std::string entered = refused ? "ab" : std::string("a") + char(byte) + "b";
    TempDir dir;
    std::vector<std::string> answers = {"door", "a" + controlGlyphs[byte - 1] + "b", "LEAF", "", "", "", "", "", ""};
    ProgramRun run = runProgram(dir.path(), answersFile(answers));
    EXPECT_EQ(run.exitStatus, 0);
    answers[1] = refused ? "\a" + entered : entered;
    EXPECT_EQ(run.output, transcript(answers));
    EXPECT_EQ(readFile(dir.file("DOOR.LSP")), routineWithEnteredAnswer(answers, 1, entered, "DOOR.LSP"));
  }
}

// A UTF-8 answers line is read ahead as typed keys when it is at most 64 KiB long, counted from the
// line's first byte (its line end not counted); a longer one is taken byte by byte. The line of
// each case holds é (code page 437 0x82) after `before` ASCII letters; the answer keeps its first
// 255 characters.
TEST(BatchRun, TheReadAheadLimitIs64KiBFromTheLineStart) {
  const size_t limit = 65536;
  struct {
    size_t length;
    std::string before;
    bool readAhead;
  } cases[] = {
      {limit - 1, "", true},   {limit, "", true},   {limit + 1, "", false},
      {limit - 1, "ab", true}, {limit, "ab", true}, {limit + 1, "ab", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " bytes, é after " << c.before.size());
    std::string line = c.before + "\xC3\xA9" + std::string(c.length - c.before.size() - 2, 'x');
    ASSERT_EQ(line.size(), c.length);
    TempDir dir;
    std::vector<std::string> answers = {"door", line, "", "", "", "", "", "", ""};
    ProgramRun run = runProgram(dir.path(), answersFile(answers));
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors, "hingecut: answer 2 is longer than 255 characters; only the first 255 are taken\n");
    std::string entered = c.before + (c.readAhead ? "\x82" : "\xC3\xA9");
    entered += std::string(255 - entered.size(), 'x');
    EXPECT_EQ(readFile(dir.file("DOOR.LSP")), routineWithEnteredAnswer(answers, 1, entered, "DOOR.LSP"));
  }
}

TEST(BatchRun, MenuOnlyForAWholeYOrCapitalY) {
  for (const char* answer : {"yes", "Yes", "n", "N", " y", "y ", ""}) {
    TempDir dir;
    std::vector<std::string> answers = allEnter;
    answers[8] = answer;
    ProgramRun run = runProgram(dir.path(), answersFile(answers));
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"HINGECUT.LSP"}) << "answer '" << answer << "'";
  }
}

// A number that fails ends the run at the row and piece of its item; the routine written so far
// is thrown away, an earlier routine and menu stay byte for byte, and standard error names the
// question and the answer.
struct NumberErrorCase {
  size_t question;  // 0-based index of the answer
  const char* answer;
  const char* report;
  const char* place;
  const char* prompt;  // the question's prompt up to its colon
};

TEST(BatchRun, ANumberErrorEndsTheRunAtItsRowAndPieceAndLeavesTheEarlierFiles) {
  const NumberErrorCase cases[] = {
      // Row 52 (hex 34), piece 1 is the first number item of the leaf thickness.
      {6, "1E400", "Overflow", "0002:0341", "Enter Thickness of Door Leaf"},
      {7, "40.5%", "Type mismatch", "0002:02F1", "Enter Thickness of Door Jamb"},
      // Row 58 (hex 3A), piece 5: the leaf colour's item.
      {4, "1E400", "Overflow", "0002:03A5", "Enter COLOUR Number for Door Leaf and Jambs"},
  };
  for (const NumberErrorCase& c : cases) {
    SCOPED_TRACE(c.answer);
    TempDir dir;
    writeFile(dir.file("HINGECUT.LSP"), golden("all_enter.lsp"));
    writeFile(dir.file("DOORSIZE.MNU"), "an earlier menu\r\n");
    std::vector<std::string> answers = allEnter;
    answers[c.question] = c.answer;
    answers[8] = "y";
    ProgramRun run = runProgram(dir.path(), answersFile(answers));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, transcript(answers) + report(c.report, c.place));
    EXPECT_EQ(run.errors, "hingecut: " + std::string(c.report) + " in module HINGECUT at address " + c.place +
                              " (question " + std::to_string(c.question + 1) + " \"" + c.prompt + "\", answer \"" +
                              c.answer +
                              "\")\nhingecut: no file was written; kept as they were: \"doorsize.mnu\", "
                              "\"HINGECUT.lsp\"\n");
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DOORSIZE.MNU", "HINGECUT.LSP"}));
    EXPECT_EQ(readFile(dir.file("HINGECUT.LSP")), golden("all_enter.lsp"));
    EXPECT_EQ(readFile(dir.file("DOORSIZE.MNU")), "an earlier menu\r\n");
  }
}

TEST(BatchRun, ShortAnswersFileEndsWithInputPastEndOfFile) {
  // With n answers, question n + 1 meets the end of the input, at the place of its step: with three,
  // question 4 (step 10, hex A).
  const char* const places[9] = {"0001:0060", "0001:0080", "0001:0090", "0001:00A0", "0001:00C0",
                                 "0001:00D0", "0001:00F0", "0001:0100", "0001:0120"};
  const std::vector<std::string> all = answersFor("door");
  for (size_t given = 0; given < 9; ++given) {
    TempDir dir;
    ProgramRun run = runProgram(dir.path(), answersFile(std::vector<std::string>(all.begin(), all.begin() + given)));
    EXPECT_EQ(run.exitStatus, 1) << given;
    std::string expected = transcript(all);
    expected = expected.substr(0, expected.find(prompts[given]) + prompts[given].size());
    EXPECT_EQ(run.output, expected + report("Input past end of file", places[given])) << given;
    EXPECT_TRUE(listDirectory(dir.path()).empty()) << given;
  }
}

TEST(BatchRun, LastLineWithoutLineEndIsLost) {
  TempDir dir;
  ProgramRun run = runProgram(dir.path(), answersFile(std::vector<std::string>(8, "")) + "y");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find(report("Input past end of file", "0001:0120")), std::string::npos) << run.output;
  EXPECT_TRUE(listDirectory(dir.path()).empty());
}

TEST(BatchRun, BreakByteEndsTheRunWithoutFiles) {
  TempDir dir;
  ProgramRun run = runProgram(dir.path(),
                              "door\n\nab\x03"
                              "cd\n");
  EXPECT_EQ(run.exitStatus, 130);
  std::string expected = transcript({"door", "", "", "", "", "", "", "", ""});
  expected = expected.substr(0, expected.find(prompts[2]) + prompts[2].size());
  EXPECT_EQ(run.output, expected + "*Break*");
  EXPECT_TRUE(listDirectory(dir.path()).empty());
}

// Standard input is a pipe that stays open: the run waits in question 2 when SIGINT comes.
TEST(BatchRun, SigintWhileAQuestionWaitsOnAPipeIsTheBreak) {
  TempDir dir;
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  std::string outputPath = dir.file(".stdout");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || chdir(dir.path().c_str()) != 0) _exit(200);
    dup2(input[0], 0);
    dup2(out, 1);
    close(input[1]);
    execl(HINGECUT_BINARY, HINGECUT_BINARY, static_cast<char*>(nullptr));
    _exit(201);
  }
  close(input[0]);
  ASSERT_EQ(write(input[1], "door\nab", 7), 7);
  std::string waiting = transcript({"door", "", "", "", "", "", "", "", ""});
  waiting = waiting.substr(0, waiting.find(prompts[1]) + prompts[1].size());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (readFile(outputPath) != waiting && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(readFile(outputPath), waiting);
  kill(child, SIGINT);
  int status = 0;
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);  // the break was not taken: end the child so the test fails, not hangs
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(input[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(readFile(outputPath), waiting + "*Break*");
  EXPECT_TRUE(listDirectory(dir.path()).empty());
}

TEST(BatchRun, NonEmptyNo87IsEchoedFirst) {
  struct Case {
    std::string value;
    std::string prefix;
  };
  for (const Case& c :
       {Case{"NO87=  Coprocessor off", "Coprocessor off\r\n"}, Case{"NO87=   ", ""}, Case{"NO87=", ""}}) {
    TempDir dir;
    RunOptions options;
    options.environment = {c.value};
    ProgramRun run = runProgram(dir.path(), answersFile(allEnter), options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, c.prefix + transcript(allEnter)) << c.value;
    EXPECT_EQ(readFile(dir.file("HINGECUT.LSP")), golden("all_enter.lsp"));
  }
}

// A routine name the DOS rules refuse fails after the menu file was written: that menu file is
// thrown away, so the run leaves no DOORSIZE.MNU, or the earlier one as it was.
TEST(BatchRun, ARefusedRoutineNameLeavesNoMenuFile) {
  for (const char* name : {"DOORWIDTH", "door.lsp", "Door-Left"}) {
    for (bool earlierMenu : {false, true}) {
      SCOPED_TRACE(std::string(name) + (earlierMenu ? " with an earlier menu" : ""));
      TempDir dir;
      if (earlierMenu) writeFile(dir.file("DOORSIZE.MNU"), "an earlier menu");
      std::vector<std::string> answers = allEnter;
      answers[0] = name;
      answers[8] = "Y";
      ProgramRun run = runProgram(dir.path(), answersFile(answers));
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.output, transcript(answers) + report("Bad file name", "0002:0000"));
      EXPECT_EQ(run.errors, "hingecut: Bad file name in module HINGECUT at address 0002:0000 (file \"" +
                                std::string(name) + ".lsp\")\nhingecut: no file was written" +
                                (earlierMenu ? "; kept as they were: \"doorsize.mnu\"" : "") + "\n");
      if (earlierMenu) {
        EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"DOORSIZE.MNU"});
        EXPECT_EQ(readFile(dir.file("DOORSIZE.MNU")), "an earlier menu");
      } else {
        EXPECT_TRUE(listDirectory(dir.path()).empty());
      }
    }
  }
}

// A standard output that cannot take the transcript: the full device, a pipe whose reader has
// gone (before the first write), and a file that stands at its size limit less 100 bytes.
enum class BrokenOutput { fullDevice, closedPipe, fileAtItsLimit };

struct BrokenRun {
  int exitStatus = -1;
  std::string errors;
};

BrokenRun runWithBrokenOutput(const std::string& directory, BrokenOutput kind, const std::string& input,
                              const std::string& transcriptPath) {
  std::string inputPath = directory + "/.stdin";
  std::string errorPath = transcriptPath + ".err";
  writeFile(inputPath, input);
  RunOptions options;
  int ends[2] = {-1, -1};
  if (kind == BrokenOutput::closedPipe) {
    if (pipe(ends) != 0) return {};
    close(ends[0]);  // no reader from the start
  }
  if (kind == BrokenOutput::fileAtItsLimit) {
    writeFile(transcriptPath, std::string(8000, 't'));
    options.fileSizeLimit = 8100;  // the files of the run fit below it
  }
  pid_t child = fork();
  if (child == 0) {
    int in = open(inputPath.c_str(), O_RDONLY);
    int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int out = kind == BrokenOutput::closedPipe   ? ends[1]
              : kind == BrokenOutput::fullDevice ? open("/dev/full", O_WRONLY)
                                                 : open(transcriptPath.c_str(), O_WRONLY | O_APPEND);
    if (in < 0 || err < 0 || out < 0) _exit(200);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {in, out, err}) close(fd);
    execProgram(directory, options);
  }
  if (ends[1] >= 0) close(ends[1]);
  int status = 0;
  waitpid(child, &status, 0);
  unlink(inputPath.c_str());
  BrokenRun run;
  run.exitStatus = shellStatus(status);
  run.errors = readFile(errorPath);
  return run;
}

// The transcript that standard output cannot take is reported on standard error with its reason
// and the run ends with status 1; the files are written as in a good run. A reader that has gone
// is reported as the rest are (the preview does the same), not by dying of SIGPIPE: the run goes
// on to write its files, so it was not killed.
TEST(BatchRun, ATranscriptStandardOutputCannotTakeIsReportedAndFailsTheRun) {
  const struct {
    BrokenOutput kind;
    int hostErrno;
  } cases[] = {
      {BrokenOutput::fullDevice, ENOSPC}, {BrokenOutput::closedPipe, EPIPE}, {BrokenOutput::fileAtItsLimit, EFBIG}};
  std::vector<std::string> answers = answersFor("door", "y");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.hostErrno));
    TempDir dir;
    TempDir outside;
    BrokenRun run = runWithBrokenOutput(dir.path(), c.kind, answersFile(answers), outside.file("transcript"));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors,
              "hingecut: cannot write to standard output: " + std::string(std::strerror(c.hostErrno)) + "\n");
    EXPECT_EQ(readFile(dir.file("DOOR.LSP")), batchRoutine(answers, "DOOR.LSP"));
    EXPECT_EQ(readFile(dir.file("DOORSIZE.MNU")), golden("doorsize.mnu"));
    if (c.kind == BrokenOutput::fileAtItsLimit) {
      EXPECT_EQ(readFile(outside.file("transcript")), std::string(8000, 't') + transcript(answers).substr(0, 100));
    }
  }
}

}  // namespace
