// The routine reader, evaluator and drawing model in the process: values as AutoLISP gives them,
// errors at their line and column, the bounds on crafted files, and the commands' readings.
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview/lisp_eval.h"
#include "preview/lisp_eval_testing.h"
#include "preview/lisp_reader.h"
#include "platform/cp437.h"
#include "preview/preview_testing.h"
#include "writers/routine_file_testing.h"
#include "preview_evaluation.h"

namespace {

using namespace preview;

// The value of symbol `name` in the evaluator.
Value lookup(Lisp& lisp, const std::string& name) {
  auto found = lisp.symbols.find(name);
  return found == lisp.symbols.end() ? nilValue() : found->second;
}

std::string readText(const std::string& text) {
  try {
    std::string printed;
    for (const Value& form : readForms(text)) {
      if (!printed.empty()) printed += ' ';
      printed += printValue(form);
    }
    return printed;
  } catch (const PreviewError& e) {
    return "error " + std::to_string(e.line) + ":" + std::to_string(e.column) + " " + e.message;
  }
}

struct Case {
  const char* text;
  const char* expected;
};

TEST(PreviewReader, AtomsListsAndPlaces) {
  const Case cases[] = {
      {"12 -7 +3", "12 -7 3"},
      {"0.5 5. 12.5 1e3 -2.5E-1", "0.5 5.0 12.5 1000.0 -0.25"},
      {"2147483647 2147483648", "2147483647 2147483648.0"},
      {"1D+16 a1-5 FOO nil NIL", "1d+16 a1-5 foo nil nil"},
      {"\"a\\\\b\\\"c\" \"\\101\\e\"", "\"a\\b\"c\" \"A\x1b\""},
      {"(a . b) (1 2 . 3) ()", "(a . b) (1 2 . 3) nil"},
      {"; comment\r\n(x ; inner\r\n y)", "(x y)"},
      {"\r\n\r\n  )", "error 3:3 ) with no ( before it"},
      {"x\r\n  (\"abc", "error 2:4 string not closed"},
      {"\n(a\n (b", "error 3:2 ( not closed"},
      {"(a . )", "error 1:1 dot with nothing after it"},
      {"(. a)", "error 1:2 dot with nothing before it"},
      {"(a . b c)", "error 1:8 more than one item after a dot"},
      {"'x", "error 1:1 quote (') is not used in door routines"},
      {"1e999", "error 1:1 number out of range: 1e999"},
  };
  for (const Case& c : cases) EXPECT_EQ(readText(c.text), c.expected) << c.text;
  // A string is printed whole up to 40 bytes, and cut after them with "..." to mark the cut.
  const std::string forty(40, 'x');
  EXPECT_EQ(readText("\"" + forty + "\""), "\"" + forty + "\"");
  EXPECT_EQ(readText("\"" + forty + "y\""), "\"" + forty + "...\"");
}

// AutoLISP's reading rules for numbers, symbols, comments and strings, refusals with their place.
TEST(PreviewReader, ReadsAsAutoLispDoes) {
  const Case cases[] = {
      // A real needs a digit before its point; the refusal points at the point.
      {".5", "error 1:1 misplaced dot on input"},
      {"(setq p1a (polar p1 a1\r\n  -.5 ))", "error 2:4 misplaced dot on input"},
      {"x +.25", "error 1:4 misplaced dot on input"},
      {"(a\n\n .5e3)", "error 3:2 misplaced dot on input"},
      {"a\r\n .", "error 2:2 misplaced dot on input"},
      {"0.5 -0.5 5. -5. 1.5e-7 1E+20 1e20", "0.5 -0.5 5.0 -5.0 1.5e-07 1e+20 1e+20"},
      // D is no exponent letter: these are symbols.
      {"1D+20 1.5d-07 1d5", "1d+20 1.5d-07 1d5"},
      // An E with no digit after it (and its sign) is no exponent: these are symbols too.
      {"1e 1E+ 2.5e-", "1e 1e+ 2.5e-"},
      // An integer literal is up to 2147483647 in magnitude; beyond that, -2147483648 too, a real.
      {"2147483647 -2147483647 -2147483648 2147483648 -2147483649 99999999999999999999",
       "2147483647 -2147483647 -2147483648.0 2147483648.0 -2147483649.0 1e+20"},
      // A symbol ends at a blank, ( ) ' " and ;, and only there.
      {"(defun c:a'b() 1)", "error 1:11 quote (') is not used in door routines"},
      {"a\"b\"c(d)e;f\n|g|.h$-", "a \"b\" c (d) e |g|.h$-"},
      {"a1-5 a1 -5 p3a\ta4", "a1-5 a1 -5 p3a a4"},
      // ;| ... |; comments, across lines; without |; to the end of the text.
      {"a ;| one\r\n two |; b", "a b"},
      {"(a ;|)\r\n(|;b)", "(a b)"},
      {"(a;|x|;b)", "(a b)"},
      {"x ;||; y", "x y"},
      {"x ;| no end\r\n(y", "x"},
      {"(x ;| no end\r\n(y", "error 1:1 ( not closed"},
      {"; to the end |;\r\n\"|;\" z", "\"|;\" z"},
      // Escapes: \\ \" \e \n \r \t, one to three octal digits (a fourth digit is a character of
      // its own), and any other character for itself.
      {"\"\\\\ \\\" \\e\\n\\r\\t\"", "\"\\ \" \x1b\n\r\t\""},
      {"\"\\1012\" \"\\101\\60\\7x\" \"\\0411\"", "\"A2\" \"A0\ax\" \"!1\""},
      {"\"\\B\\8\\N\\q\"", "\"B8Nq\""},
      {"\"\\777\"", "\"\xff\""},
      {"\"two\r\nlines\" x", "\"two\r\nlines\" x"},
  };
  for (const Case& c : cases) EXPECT_EQ(readText(c.text), c.expected) << c.text;
}

// Every number item the routine writer makes is one AutoLISP number, apart from the symbol in
// front of it, and reads back as the value it was made from (to its 16 digits).
TEST(PreviewReader, RoutineNumberItemsReadBackAsTheirNumbers) {
  std::vector<double> values = {0,
                                0.5,
                                -0.5,
                                0.25,
                                -5,
                                40,
                                1e15,
                                1e16,
                                1e20,
                                1e-20,
                                -1.5e-7,
                                1e-5,
                                0.1,
                                -1e-300,
                                1e300,
                                2147483647,
                                2147483648,
                                -2147483649.0,
                                123456789.0123456};
  std::mt19937_64 random(16);
  for (int i = 0; i < 2000; ++i) {
    double x =
        std::ldexp(static_cast<double>(random() >> 11) / 9007199254740992.0, static_cast<int>(random() % 400) - 200);
    values.push_back(i % 2 ? -x : x);
  }
  for (double x : values) {
    std::string item = routineNumberItem(x);
    ASSERT_GE(item.size(), 3u) << x;
    EXPECT_EQ(item.front(), ' ') << item;
    EXPECT_EQ(item.back(), ' ') << item;
    EXPECT_EQ(item.find('D'), std::string::npos) << item;
    size_t digit = item[1] == '-' ? 2 : 1;
    ASSERT_TRUE(item[digit] >= '0' && item[digit] <= '9') << item;
    std::vector<Value> read = readForms("a1" + item);
    ASSERT_EQ(read.size(), 2u) << item;
    ASSERT_TRUE(read[1].kind == Kind::integer || read[1].kind == Kind::real) << item;
    double back = read[1].kind == Kind::integer ? read[1].integer : read[1].real;
    EXPECT_NEAR(back, x, 1e-15 * std::fabs(x)) << item;
  }
}

TEST(PreviewReader, DeepNestingIsAnErrorNotACrash) {
  EXPECT_EQ(readText(std::string(100000, '(')), "error 1:101 lists nested deeper than 100");
  EXPECT_EQ(readText(std::string(100, '(') + std::string(100, ')')).substr(0, 5), "(((((");
  EXPECT_EQ(readText("x \"" + std::string(5000, 'a') + "\""), "error 1:3 string longer than 4096 bytes");
  EXPECT_EQ(readText(std::string(5000, 'a')), "error 1:1 atom longer than 4096 bytes");
}

TEST(PreviewEvaluator, ValuesAsAutoLispGivesThem) {
  const char* hinge = "(entsel \"\\nSelect hinge point of door: \")";
  const std::string h = hinge;
  // clang-format off
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(+ 1 2)", "3"},
      {"(+ 2147483647 1)", "-2147483648"},
      {"(+ 1 2.5)", "3.5"},
      {"(+ 100 (getdist \"\\nSelect width of door: \"))", "910.0"},
      {"(+)", "0"},
      {"(= \"a\" \"a\")", "T"},
      {"(= 1 1.0)", "T"},
      {"(= \"\" \"N\")", "nil"},
      {"(setq p (getvar \"lastpoint\")) (= (cdr p) p)", "nil"},
      {"(setq p (getvar \"lastpoint\")) (= p (cdr p))", "nil"},
      {"(= (cdr (getvar \"lastpoint\")) (cdr (getvar \"lastpoint\")))", "T"},
      {"undefined", "nil"},
      {"(null undefined)", "T"},
      {"(setq ss null)", "<Subr: null>"},
      {"pause", "\"\\\"" },
      {"(car (cdr " + h + "))", "(1000.0 0.0 0.0)"},
      {"(cdr (assoc 0 (entget (car " + h + "))))", "\"LINE\""},
      {"(cdr (assoc 62 (entget (car " + h + "))))", "nil"},
      {"(cdr (assoc 11 (entget (car (entsel \"Pick opposite wall\")))))", "(2910.0 100.0 0.0)"},
      {"(setvar \"osmode\" 0) (angle (getpoint \"direction\") (car (cdr " + h + ")))", "3.141592653589793"},
      {"(setvar \"osmode\" 0) (distance (getpoint \"direction\") (car (cdr " + h + ")))", "500.0"},
      {"(setvar \"osmode\" 0) (osnap (polar (getpoint \"direction\") 1.0 3) \"nea\")", "(1501.6209069176043 0.0 0.0)"},
      {"(substr (getvar \"cecolor\") 1 1)", "\"B\""},
      {"(substr \"abc\" 5)", "\"\""},
      {"(strcase \"door\")", "\"DOOR\""},
      {"(getvar \"clayer\")", "\"0\""},
      {"(command \"layer\" \"m\" \"doors\" \"\") (getvar \"clayer\")", "\"DOORS\""},
      {"(command \"color\" 3) (getvar \"cecolor\")", "\"3\""},
      {"(if nil 1)", "nil"},
      {"(if (or nil 2) \"yes\" \"no\")", "\"yes\""},
      {"(progn)", "nil"},
      {"(defun f (a / b) (setq b a) b) (setq b 7) (+ (f 5) b)", "12"},
      {"(defun f () 1)", "f"},
      {"(getstring \"\\nChange Basepoint:<N> \")", "\"\""},
      {"(getstring t \"\\nChange Basepoint:<N> \")", "\"\""},
      // cond: the first clause whose test holds gives its last value; a test alone, its own value.
      {"(cond)", "nil"},
      {"(cond (nil 1) ((+ 1 1) 3 4))", "4"},
      {"(cond (nil 1) ((+ 2 3)))", "5"},
      {"(cond (nil 1) ())", "nil"},
      {"(setq col nil) (cond ((or (null col) (= col 256)) \"bylayer\") ((= col 0) \"byblock\") (col))", "\"bylayer\""},
      {"(setq col 0) (cond ((or (null col) (= col 256)) \"bylayer\") ((= col 0) \"byblock\") (col))", "\"byblock\""},
      {"(setq col 3) (cond ((or (null col) (= col 256)) \"bylayer\") ((= col 0) \"byblock\") (col))", "3"},
      {"(cond ((setq x 1) (setq x 2)) ((setq x 3))) x", "2"},
      {"(cond (1) (undefined-function))", "1"},
      // cadr: the second item.
      {"(cadr " + h + ")", "(1000.0 0.0 0.0)"},
      {"(cadr (cdr (getvar \"lastpoint\")))", "0.0"},
      {"(cadr (cdr (cdr (getvar \"lastpoint\"))))", "nil"},
      {"(cadr nil)", "nil"},
      // /: integers give an integer quotient truncated towards 0; a real makes it real.
      {"(/ 12 5)", "2"},
      {"(/ -7 2)", "-3"},
      {"(/ 12.0 5)", "2.4"},
      {"(/ 100 20.0 2)", "2.5"},
      {"(/ 100 20 2)", "2"},
      {"(/ 7 2 2.0)", "1.75"},
      {"(/ 4)", "4"},
      {"(/)", "0"},
      // -: the first less the rest, one negated; integers wrap at 32 bits as +'s do.
      {"(- 10 3 2)", "5"},
      {"(- 5)", "-5"},
      {"(-)", "0"},
      {"(- 1 0.5)", "0.5"},
      {"(- (- 0 2147483647) 2)", "2147483647"},
      {"(- 1e308 -1e308)", "error 1:1 -: the difference is too large"},
      // /= and <: each argument against the next; numbers of either kind, or strings.
      {"(/= 1 2)", "T"},
      {"(/= 1 1.0)", "nil"},
      {"(/= \"Function cancelled\" \"Function cancelled\")", "nil"},
      {"(/= \"quit / exit abort\" \"Function cancelled\")", "T"},
      {"(/= 1 2 1)", "T"},
      {"(< 1 2.5 3)", "T"},
      {"(< 1 1)", "nil"},
      {"(< \"a\" \"b\")", "T"},
      {"(< 1 \"b\")", "error 1:6 bad argument to <: a number wanted, got \"b\""},
      {"(cos 0)", "1.0"},
      {"(cos pi)", "-1.0"},
      {"(strcat \"\\nError: \" \"bad\")", "\"\nError: bad\""},
      {"(strcat)", "\"\""},
      {"(strcat \"a\" 1)", "error 1:13 bad argument to strcat: a string wanted, got 1"},
      {"(not nil)", "T"},
      {"(not 0)", "nil"},
      // while: the body again while the test holds; the last body value.
      {"(setq n 0) (while (< n 3) (setq n (+ n 1)))", "3"},
      {"(while nil 1)", "nil"},
      {"(setq n 0) (while (not (= (setq n (+ n 1)) 4))) n", "4"},
      // trans between the WCS (0) and the current UCS (1), which the preview's world UCS makes one.
      {"(trans (polar (getvar \"lastpoint\") 1 2) 0 1)", "(1.0806046117362795 1.682941969615793 0.0)"},
      {"(trans (cadr " + h + ") 1 0)", "(1000.0 0.0 0.0)"},
      {"(trans (getvar \"lastpoint\") 0 2)", "error 1:31 bad argument to trans: 0 (world) or 1 (the current UCS), the coordinate "
                                 "systems the preview models wanted, got 2"},
      // entget's group 0 names the kind; 10 and 11 are a LINE's ends in world coordinates.
      {"(cdr (assoc 10 (entget (car " + h + "))))", "(0.0 0.0 0.0)"},
      {"(setq o (getvar \"lastpoint\")) (command \"pline\" o (polar o 0 5) \"\") (cdr (assoc 0 (entget (entlast))))",
       "\"POLYLINE\""},
      // The settings start at AutoCAD's initial values; menucmd shows a screen submenu.
      {"(getvar \"cmdecho\")", "1"},
      {"(getvar \"highlight\")", "1"},
      {"(getvar \"osmode\")", "4133"},
      {"(getvar \"blipmode\")", "0"},
      {"(setvar \"osmode\" 32767)", "32767"},
      {"(setvar \"osmode\" 32768)", "error 1:18 bad argument to setvar: snap mode bits 0 to 32767 wanted, got 32768"},
      {"(menucmd \"s=doorsize\")", "\"\""},
      // initget: bits for the next user-input call only; keywords are checked to be a text.
      {"(initget 7)", "nil"},
      {"(initget 1 \"Yes No\")", "nil"},
      {"(initget \"Yes No\")", "nil"},
      {"(initget 4096)", "error 1:10 bad argument to initget: bits from 0 to 2047 wanted, got 4096"},
      {"(initget 1 2)", "error 1:12 bad argument to initget: a string wanted, got 2"},
      {"*error*", "nil"},
      {"(/ pi 2)", "1.5707963267948966"},
      {"(/ (+ 2147483647 1) -1)", "-2147483648"},
      // inters: nil as the fifth argument takes the lines as unbounded; parallel lines meet nowhere.
      {"(setq o (getvar \"lastpoint\"))"
       " (inters o (polar o 0 1.0) (polar o 0.5 3) (polar (polar o 0.5 3) (/ pi 2) 1.0) nil)",
       "(2.6327476856711183 0.0 0.0)"},
      {"(setq o (getvar \"lastpoint\")) (inters o (polar o 0 1.0) (polar o 1 3) (polar o 1 5))", "nil"},
      {"(setq o (getvar \"lastpoint\")) (inters o (polar o 0 10.0) (polar o 1 3) (polar (polar o 1 3) (/ pi 2) -5.0))",
       "(1.6209069176044193 0.0 0.0)"},
      {"(setq o (getvar \"lastpoint\"))"
       " (inters o (polar o 0 1.0) (polar o (/ pi 2) 1) (polar (polar o (/ pi 2) 1) 0 1) nil)",
       "nil"},
      {"(setq o (getvar \"lastpoint\")) (inters o (polar o 0 1.0) o o nil)", "nil"},
      // With a 2D point among them the lines meet in the plane, and the point is 2D.
      {"(setq o (getvar \"lastpoint\")) (inters (cdr o) (polar (cdr o) 0 1.0) (polar o 0.5 3) (polar (polar o 0.5 3) (/ pi 2) 1.0) nil)",
       "(2.6327476856711183 0.0)"},
      // CECOLOR takes back what getvar gave.
      {"(setq c (getvar \"cecolor\")) (command \"color\" 3) (setvar \"cecolor\" c) (getvar \"cecolor\")", "\"BYLAYER\""},
      {"(command \"color\" 12) (setq c (getvar \"cecolor\")) (command \"color\" \"bylayer\") (setvar \"cecolor\" c)"
       " (getvar \"cecolor\")",
       "\"12\""},
      // Errors: at the argument that is wrong, or at the call.
      {"(car 5)", "error 1:6 bad argument to car: a list wanted, got 5"},
      {"(foo 1)", "error 1:1 no function definition: FOO (the preview knows only the functions door routines use)"},
      {"(setq car 1) (car 2)", "error 1:14 no function definition: CAR"},
      {"(setq a)", "error 1:1 setq: a symbol without a value"},
      {"(setq 1 2)", "error 1:7 setq: 1 is not a symbol"},
      {"(polar 1 2 3)", "error 1:8 bad argument to polar: a point wanted, got 1"},
      {"(substr \"abc\" 0)", "error 1:15 bad argument to substr: a start position of 1 or more wanted, got 0"},
      {"(entlast 1)", "error 1:1 entlast: too many arguments"},
      {"(getdist \"How far\")", "error 1:1 getdist: the scene has no answer for the prompt \"How far\""},
      {"(getvar \"dimscale\")", "error 1:9 bad argument to getvar: a system variable the preview models (cmdecho, "
                                "highlight, blipmode, osmode, lastpoint, clayer, cecolor) wanted, got \"dimscale\""},
      {"(setvar \"cmdecho\" 2)", "error 1:19 bad argument to setvar: 0 or 1 wanted, got 2"},
      {"(setvar \"clayer\" \"nosuch\")", "error 1:18 bad argument to setvar: the name of an existing layer wanted, got \"nosuch\""},
      {"(+ 1e308 1e308)", "error 1:1 +: the sum is too large"},
      {"(/ 1 0)", "error 1:6 /: divide by zero"},
      {"(/ 1.0 2 0.0)", "error 1:10 /: divide by zero"},
      {"(/ 1e308 1e-308)", "error 1:1 /: the quotient is too large"},
      {"(/ \"a\" 2)", "error 1:4 bad argument to /: a number wanted, got \"a\""},
      {"(cond 5)", "error 1:7 cond: the clause 5 is not a list"},
      {"(cadr 5)", "error 1:7 bad argument to cadr: a list wanted, got 5"},
      {"(inters 1 2 3 4)", "error 1:9 bad argument to inters: a point wanted, got 1"},
      {"(inters nil nil nil)", "error 1:1 inters: too few arguments"},
  };
  // clang-format on
  for (const auto& [text, expected] : cases) EXPECT_EQ(evaluateText(text).value, expected) << text;
}

// The scene's user actions at the prompts, with initget's bits: Esc cancels, a pick on nothing is
// nil, an Enter is nil unless bit 1 refuses it, and a refused answer is asked again.
TEST(PreviewEvaluator, UserActionsAtThePromptsWithInitget) {
  struct Case {
    const char* what;
    Scene scene;
    std::string text, expected;
  };
  auto with = [](auto set) {
    Scene scene;
    scene.osmode = 0;
    set(scene);
    return scene;
  };
  const std::string width = "(getdist \"\\nSelect width of door: \")";
  const std::string direction = "(getpoint (getvar \"lastpoint\") \"\\nPick direction for opening: \")";
  const std::string hinge = "(entsel \"\\nSelect hinge point of door: \")";
  Scene enterWidth = with([](Scene& s) { s.enterAt = Prompt::width; });
  Scene enterDirection = with([](Scene& s) { s.enterAt = Prompt::direction; });
  Scene missHinge = with([](Scene& s) { s.missAt = Prompt::hinge; });
  // clang-format off
  const Case cases[] = {
      {"Enter at the width", enterWidth, width, "nil"},
      {"Enter at the width, once", enterWidth, width + " " + width, "810.0"},
      {"bit 1 asks again", enterWidth, "(initget 1) " + width, "810.0"},
      {"bits 2 and 4 pass a width above 0", enterWidth, "(initget 6) " + width + " " + width, "810.0"},
      {"initget goes with the next call", enterWidth, "(initget 1) " + direction + " " + width, "nil"},
      {"getstring leaves initget's bits", enterWidth,
       "(initget 1) (getstring \"\\nChange Basepoint:<N> \") " + width, "810.0"},
      {"Enter at the direction", enterDirection, direction, "nil"},
      {"bit 1 at the direction", enterDirection, "(initget 1) " + direction, "(1500.0 0.0 0.0)"},
      {"a miss is nil, the next pick the scene's", missHinge, "(if (null " + hinge + ") (cadr " + hinge + "))",
       "(1000.0 0.0 0.0)"},
      {"a missed pick asks again in a while", missHinge, "(while (not (setq e " + hinge + "))) (cadr e)",
       "(1000.0 0.0 0.0)"},
      {"zero refused", with([](Scene& s) { s.width = 0; }), "(initget 2) " + width,
       "error 1:13 getdist: initget 2 refuses the scene's width 0, and AutoCAD asks again: the scene has no other answer"},
      {"negative refused", with([](Scene& s) { s.width = -5; }), "(initget 7) " + width,
       "error 1:13 getdist: initget 7 refuses the scene's width -5, and AutoCAD asks again: the scene has no other answer"},
      {"no BLIPMODE: getvar nil", with([](Scene& s) { s.noBlipmode = true; }), "(getvar \"blipmode\")", "nil"},
      {"no BLIPMODE: setvar an error", with([](Scene& s) { s.noBlipmode = true; }), "(setvar \"blipmode\" 0)",
       "error 1:1 setvar: AutoCAD rejects the setting: this release has no system variable BLIPMODE"},
      {"--osmode", with([](Scene& s) { s.osmode = 5; }), "(getvar \"osmode\")", "5"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lisp lisp = newLisp(c.scene);
    std::string value;
    try {
      Value last;
      for (const Value& form : readForms(c.text)) last = evaluate(lisp, form);
      value = printValue(last);
    } catch (const PreviewError& e) {
      value = "error " + std::to_string(e.line) + ":" + std::to_string(e.column) + " " + e.message;
    }
    EXPECT_EQ(value, c.expected) << c.text;
  }
}

// A user's *error*, as AutoCAD calls it: with "Function cancelled" on Esc and with the message of
// an error; the routine ends there, and the command that waited is cancelled. An error inside
// *error* ends it with a warning.
TEST(PreviewEvaluator, ErrorHandlerOnEscAndOnAnError) {
  const std::string routine =
      "(defun c:t () (setq olderr *error*)\n"
      " (defun *error* (msg) (setq *error* olderr) (setvar \"cmdecho\" 1) (princ msg) (setvar \"blipmode\" 1) (princ "
      "\"|end\"))\n"
      " (setvar \"cmdecho\" 0) (command \"line\" (getvar \"lastpoint\"))\n"
      " (entsel \"\\nSelect hinge point of door: \") (car 1))\n";
  auto run = [&](Scene scene, std::string& error) {
    Lisp lisp = newLisp(scene);
    error = "";
    try {
      loadForms(lisp, readForms(routine));
      runDefinedCommand(lisp);
    } catch (const PreviewError& e) {
      error = std::to_string(e.line) + ":" + std::to_string(e.column) + " " + e.message;
    }
    return lisp;
  };
  std::string error;
  Scene esc;
  esc.cancelAt = Prompt::hinge;
  Lisp cancelled = run(esc, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(cancelled.printed, "Function cancelled|end");
  EXPECT_EQ(cancelled.cancelled.prompt, "hinge");
  EXPECT_EQ(cancelled.cancelled.line, 4);
  EXPECT_EQ(cancelled.drawing.cmdecho, 1);
  EXPECT_TRUE(cancelled.drawing.pending.empty()) << "Esc cancels the LINE that waits";
  EXPECT_EQ(printValue(lookup(cancelled, "*error*")), "nil") << "the handler put back the one before it";
  Lisp failed = run(Scene{}, error);
  EXPECT_EQ(error, "4:49 bad argument to car: a list wanted, got 1");
  EXPECT_EQ(failed.printed, "bad argument to car: a list wanted, got 1|end");
  EXPECT_EQ(failed.cancelled.prompt, "");
  // Without BLIPMODE the handler's setvar fails: it stops there, the old handler already back.
  esc.noBlipmode = true;
  Lisp stopped = run(esc, error);
  EXPECT_EQ(stopped.printed, "Function cancelled");
  ASSERT_EQ(stopped.drawing.warnings.size(), 1u);
  EXPECT_EQ(stopped.drawing.warnings[0].text,
            "*error* stops at an error of its own: setvar: AutoCAD rejects the "
            "setting: this release has no system variable BLIPMODE");
  EXPECT_EQ(stopped.drawing.warnings[0].line, 2);
  EXPECT_EQ(printValue(lookup(stopped, "*error*")), "nil");
  // Esc with no handler: the routine ends there all the same.
  Lisp plain = newLisp(esc);
  loadForms(plain, readForms("(defun c:t () (setvar \"cmdecho\" 0) (entsel \"hinge point\") (setvar \"cmdecho\" 1))"));
  runDefinedCommand(plain);
  EXPECT_EQ(plain.drawing.cmdecho, 0);
  EXPECT_EQ(plain.cancelled.prompt, "hinge");
}

// The line on the settings: each one left changed named with its value before and after.
TEST(PreviewEvaluator, SettingsReportNamesWhatWasLeftChanged) {
  Settings found{1, 1, 4133, 0, true, "BYLAYER", "0", "*"};
  EXPECT_EQ(settingsReport(found, found, "", 0),
            "settings as found: CMDECHO, HIGHLIGHT, OSMODE, BLIPMODE, CECOLOR, CLAYER, screen menu");
  Settings left{0, 0, 512, 0, true, "BYLAYER", "0", "DOORSIZE"};
  EXPECT_EQ(settingsReport(found, left, "hinge", 28),
            "cancelled by Esc at the hinge prompt (line 28); settings left changed: CMDECHO 1 -> 0, HIGHLIGHT 1 -> 0, "
            "OSMODE 4133 -> 512, screen menu * -> DOORSIZE; as found: BLIPMODE, CECOLOR, CLAYER");
  Settings all{0, 0, 0, 1, true, "1", "DOORS", "DOORSIZE"};
  Settings none = found;
  none.hasBlipmode = false;
  EXPECT_EQ(settingsReport(none, all, "", 0),
            "settings left changed: CMDECHO 1 -> 0, HIGHLIGHT 1 -> 0, OSMODE 4133 -> 0, BLIPMODE (none) -> 1, "
            "CECOLOR BYLAYER -> 1, CLAYER 0 -> DOORS, screen menu * -> DOORSIZE");
}

// The built-ins at their edges: substr at and past the last character, the fewest and most
// arguments each takes, = on dotted pairs that differ only after the dot or in having one, and
// strcase's second argument nil as absent.
TEST(PreviewEvaluator, BuiltinsAtTheirEdges) {
  const std::string hinge = "(setq e (entget (car (entsel \"\\nSelect hinge point of door: \")))) ";
  const std::string both = hinge + "(setq w (entget (car (entsel \"Pick opposite wall\")))) ";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(substr \"abc\" 3)", "\"c\""},
      {"(substr \"abc\" 3 1)", "\"c\""},
      {"(substr \"abc\" 3 5)", "\"c\""},
      {"(substr \"abc\" 2 2)", "\"bc\""},
      {"(substr \"abc\" 4)", "\"\""},
      {"(substr \"abc\" 1 0)", "\"\""},
      {"(substr \"abc\" 1 nil)", "\"abc\""},
      {"(substr \"abc\" 2 -1)", "error 1:17 bad argument to substr: a length of 0 or more wanted, got -1"},
      {"(substr \"abc\")", "error 1:1 substr: too few arguments"},
      {"(substr \"abc\" 1 2 3)", "error 1:1 substr: too many arguments"},
      {"(if)", "error 1:1 if: too few arguments"},
      {"(if t)", "error 1:1 if: too few arguments"},
      {"(if t 1 2)", "1"},
      {"(if nil 1 2)", "2"},
      {"(if t 1 2 3)", "error 1:1 if: too many arguments"},
      {"(=)", "error 1:1 =: too few arguments"},
      {"(= 1)", "T"},
      {"(= 1 1 2)", "nil"},
      {hinge + "(assoc 0 e)", "(0 . \"LINE\")"},
      {both + "(= (assoc 0 e) (assoc 0 w))", "T"},
      {both + "(= (assoc -1 e) (assoc -1 w))", "nil"},  // the same before the dot, not after it
      {hinge + "(= (assoc 0 e) (assoc 8 e))", "nil"},
      {hinge + "(= (cdr (cdr (getvar \"lastpoint\"))) (assoc 0 e))", "nil"},  // (0.0) against (0 . "LINE")
      {hinge + "(= (assoc 0 e) (cdr (cdr (getvar \"lastpoint\"))))", "nil"},
      {"(strcase \"Door\")", "\"DOOR\""},
      {"(strcase \"Door\" nil)", "\"DOOR\""},
      {"(strcase \"Door\" t)", "\"door\""},
      {"(strcase \"Door\" 0)", "\"door\""},
      {"(strcase)", "error 1:1 strcase: too few arguments"},
      {"(strcase \"a\" nil nil)", "error 1:1 strcase: too many arguments"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(evaluateText(text).value, expected) << text;
}

// The list functions on what is not a proper list: a dotted pair has no second item, and assoc
// passes over items that are not lists (a point's numbers), even when looking for nil.
TEST(PreviewEvaluator, ListFunctionsOnDottedPairsAndPlainItems) {
  const std::string hinge = "(setq e (entget (car (entsel \"\\nSelect hinge point of door: \")))) ";
  // clang-format off
  const std::vector<std::pair<std::string, std::string>> cases = {
      {hinge + "(cadr (assoc 0 e))", "error 1:73 bad argument to cadr: a list of two items or more wanted, got (0 . \"LINE\")"},
      {hinge + "(cdr (assoc 0 e))", "\"LINE\""},
      {"(assoc nil (getvar \"lastpoint\"))", "nil"},
      {"(assoc 0.0 (getvar \"lastpoint\"))", "nil"},
      {"(cadr (getvar \"lastpoint\"))", "0.0"},
  };
  // clang-format on
  for (const auto& [text, expected] : cases) EXPECT_EQ(evaluateText(text).value, expected) << text;
}

TEST(PreviewEvaluator, CraftedRecursionStopsWithAClearError) {
  EXPECT_EQ(evaluateText("(defun f () (f)) (f)").value, "error 1:13 calls nested deeper than 200");
  // Two calls at each of 40 levels: stopped by the step budget long before 2^40 calls.
  Outcome wide = evaluateText("(defun f (n) (if (= n 40) nil (progn (f (+ n 1)) (f (+ n 1))))) (f 0)");
  EXPECT_NE(wide.value.find("the routine runs too long (more than 200000 steps)"), std::string::npos) << wide.value;
  // Locals cost a step each, so a function with many of them cannot recurse its way to gigabytes.
  std::string locals;
  for (int i = 0; i < 20000; ++i) locals += " v" + std::to_string(i);
  Outcome many = evaluateText("(defun f (/" + locals + ") (f)) (f)");
  EXPECT_NE(many.value.find("the routine runs too long"), std::string::npos) << many.value.substr(0, 100);
}

// inters with four 3D points meets the lines in space: lines that pass each other meet nowhere.
TEST(PreviewDrawing, LinesMeetInSpaceOnlyWhereTheyCross) {
  Point at;
  EXPECT_FALSE(linesMeet({0, 0, 0}, {1, 0, 0}, {0.5, -1, 1}, {0.5, 1, 1}, false, at));
  ASSERT_TRUE(linesMeet({0, 0, 0}, {1, 0, 0}, {0.5, -1, -1}, {0.5, 1, 1}, true, at));
  EXPECT_EQ(at.x, 0.5);
  EXPECT_EQ(at.y, 0);
  EXPECT_EQ(at.z, 0);
  EXPECT_FALSE(linesMeet({0, 0, 0}, {1, 0, 0}, {2, -1, -1}, {2, 1, 1}, true, at)) << "off the first segment";
  EXPECT_TRUE(linesMeet({0, 0, 0}, {1, 0, 0}, {2, -1, -1}, {2, 1, 1}, false, at));
  EXPECT_EQ(at.x, 2);
}

// The drawing after `body` runs as a command, o being (0 0 0) and q (100 0 0).
Outcome runCommand(const std::string& body) {
  std::string text = "(defun c:t () (setq o (getvar \"lastpoint\")) (setq q (polar o 0 100)) " + body + ")";
  Outcome outcome{"", newLisp(Scene{})};
  try {
    outcome.lisp = previewRoutine(text, Scene{});
    outcome.value = "done";
  } catch (const PreviewError& e) {
    outcome.value = "error " + std::to_string(e.line) + ":" + std::to_string(e.column) + " " + e.message;
  }
  return outcome;
}

TEST(PreviewDrawing, ACommandWaitsForTheNextCallAndCancelsWithAnEmptyOne) {
  Outcome split = runCommand("(command \"line\" o) (command q \"\")");
  ASSERT_EQ(split.value, "done");
  ASSERT_EQ(split.lisp.drawing.entities.size(), 3u);
  EXPECT_EQ(split.lisp.drawing.entities[2].points[1].x, 100);
  Outcome cancelled = runCommand("(command \"pline\" o q) (command)");
  ASSERT_EQ(cancelled.value, "done");
  EXPECT_EQ(cancelled.lisp.drawing.entities.size(), 2u);
  EXPECT_EQ(runCommand("(command \"pline\" o q)").value,
            "error 1:79 the routine ends while PLINE still waits for input");
}

// The x of the ends of the lines from entity `first` on that are still there.
std::vector<std::pair<double, double>> linesLeft(const Drawing& d, size_t first) {
  std::vector<std::pair<double, double>> left;
  for (size_t i = first; i < d.entities.size(); ++i)
    if (!d.entities[i].erased) left.emplace_back(d.entities[i].points[0].x, d.entities[i].points[1].x);
  return left;
}

TEST(PreviewDrawing, BreakRemovesThePartBetweenThePoints) {
  struct BreakCase {
    const char* body;
    std::vector<std::pair<double, double>> pieces;
  };
  // The line e runs from (0 0) to (100 0); points off it are taken at their foot on it.
  const BreakCase cases[] = {
      {"(command \"break\" e \"f\" (polar o 0 30) (polar o 0 60))", {{0, 30}, {60, 100}}},
      {"(command \"break\" e \"f\" (polar o 0 60) (polar o 0.5 30))", {{0, 30 * std::cos(0.5)}, {60, 100}}},
      {"(command \"break\" e \"f\" (polar o pi 10) (polar o 0 60))", {{60, 100}}},
      {"(command \"break\" e \"f\" (polar o 0 40) (polar o 0 500))", {{0, 40}}},
      {"(command \"break\" e \"f\" (polar o pi 1) (polar o 0 101))", {}},
  };
  for (const BreakCase& c : cases) {
    Outcome out = runCommand(std::string("(command \"line\" o q \"\") (setq e (entlast)) ") + c.body);
    ASSERT_EQ(out.value, "done") << c.body;
    std::vector<std::pair<double, double>> left = linesLeft(out.lisp.drawing, 2);
    ASSERT_EQ(left.size(), c.pieces.size()) << c.body;
    for (size_t i = 0; i < left.size(); ++i) {
      EXPECT_NEAR(left[i].first, c.pieces[i].first, 1e-9) << c.body;
      EXPECT_NEAR(left[i].second, c.pieces[i].second, 1e-9) << c.body;
    }
  }
  // Without f, the point the object was picked at is the first point.
  Outcome picked = runCommand(
      "(setvar \"osmode\" 0) (command \"break\" (entsel \"Select hinge point\") (polar (getpoint \"direction\") 0 "
      "100))");
  ASSERT_EQ(picked.value, "done");
  std::vector<std::pair<double, double>> wall = linesLeft(picked.lisp.drawing, 0);
  std::vector<std::pair<double, double>> want{{0, 1000}, {0, 2910}, {1600, 2910}};
  ASSERT_EQ(wall.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(wall[i].first, want[i].first, 1e-9);
    EXPECT_NEAR(wall[i].second, want[i].second, 1e-9);
  }
  EXPECT_EQ(runCommand("(command \"line\" o q \"\") (command \"break\" (entlast) (polar o 0 5))").value,
            "error 1:121 BREAK: an object given by its name needs f and two points");
}

// BREAK on a polyline takes out the part between the two points' feet, vertices and all, and
// leaves the rest as one or two polylines.
TEST(PreviewDrawing, BreakOnAPolylineLeavesTheRestAsPolylines) {
  struct PolylineBreak {
    const char* points;
    std::vector<std::vector<double>> pieces;  // the x of each piece's vertices
  };
  // The polyline e runs from (0 0) by a vertex at (50 0) to (100 0).
  const PolylineBreak cases[] = {
      {"(polar o 0 30) (polar o 0 60)", {{0, 30}, {60, 100}}},
      {"(polar o 0 80) (polar o 0.5 70)", {{0, 50, 70 * std::cos(0.5)}, {80, 100}}},
      {"(polar o 0 50) (polar o 0 20)", {{0, 20}, {50, 100}}},
      {"(polar o pi 5) (polar o 0 50)", {{50, 100}}},
      {"(polar o 0 10) (polar o 0 200)", {{0, 10}}},
      {"(polar o pi 5) (polar o 0 200)", {}},
  };
  for (const PolylineBreak& c : cases) {
    Outcome out = runCommand(std::string("(command \"pline\" o (polar o 0 50) q \"\") (setq e (entlast)) ") +
                             "(command \"break\" e \"f\" " + c.points + ")");
    ASSERT_EQ(out.value, "done") << c.points;
    std::vector<std::vector<double>> left;
    for (size_t i = 2; i < out.lisp.drawing.entities.size(); ++i) {
      const Entity& e = out.lisp.drawing.entities[i];
      if (e.erased) continue;
      EXPECT_EQ(e.kind, EntityKind::polyline) << c.points;
      left.emplace_back();
      for (const Point& p : e.points) left.back().push_back(p.x);
    }
    ASSERT_EQ(left.size(), c.pieces.size()) << c.points;
    for (size_t i = 0; i < left.size(); ++i) {
      ASSERT_EQ(left[i].size(), c.pieces[i].size()) << c.points << " piece " << i;
      for (size_t k = 0; k < left[i].size(); ++k) EXPECT_NEAR(left[i][k], c.pieces[i][k], 1e-9) << c.points;
    }
  }
}

// osnap finds geometry only within the aperture, its edge included (25 mm unless the scene says
// otherwise); a mode the preview does not model is an error naming it. The running snap acts on
// getpoint only; OSMODE starts at AutoCAD's initial 4133, whose CENTER the preview does not model.
TEST(PreviewDrawing, SnapsReachAsFarAsTheAperture) {
  EXPECT_EQ(evaluateText("(getpoint \"direction\")").value,
            "error 1:1 getpoint: the running snap CENTER is one the preview does not model");
  EXPECT_EQ(evaluateText("(setvar \"osmode\" (+ 4133 16384)) (getpoint \"direction\")").value, "(1500.0 0.0 0.0)")
      << "OSMODE's bit 16384 switches the running snaps off";
  const std::string direction = "(progn (setvar \"osmode\" 0) (getpoint \"direction\"))";
  // clang-format off
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(osnap (polar " + direction + " (/ pi 2) 24.9) \"nea\")", "(1500.0 0.0 0.0)"},
      {"(osnap (polar " + direction + " (/ pi 2) 25) \"nea\")", "(1500.0 0.0 0.0)"},  // at the aperture itself
      {"(osnap (polar " + direction + " (/ pi 2) 25.1) \"nea\")", "nil"},
      {"(osnap (polar " + direction + " (/ pi 2) 80) \"_nearest\")", "(1500.0 100.0 0.0)"},
      {"(osnap (polar " + direction + " 0.5 10) \"end,mid\")", "(1455.0 0.0 0.0)"},
      {"(osnap " + direction + " \"cen\")", "error 1:" + std::to_string(9 + direction.size()) + " osnap: the preview does not model the snap mode CENTER"},
      {"(osnap " + direction + " \"nea,qui\")", "error 1:" + std::to_string(9 + direction.size()) + " osnap: the preview does not model the snap mode QUICK"},
      {"(osnap " + direction + " \"ne\")", "error 1:" + std::to_string(9 + direction.size()) + " osnap: unknown snap mode \"ne\""},
      {"(command \"osnap\" \"int\") (getpoint \"direction\")",
       "error 1:25 getpoint: the running snap INTERSECTION is one the preview does not model"},
  };
  // clang-format on
  for (const auto& [text, expected] : cases) EXPECT_EQ(evaluateText(text).value, expected) << text;
  Scene off;
  off.pickOff = 20;
  off.osmode = 0;
  const std::string probe =
      "(defun c:probe () (princ (cadr (entsel \"hinge point\"))) (princ (getpoint \"direction\"))"
      " (command \"osnap\" \"nea\") (princ (cadr (entsel \"hinge point\"))) (princ (getpoint \"direction\")))";
  const std::string firstThree = "(1000.0 -20.0 0.0)(1500.0 -20.0 0.0)(1000.0 -20.0 0.0)";  // none snapped
  EXPECT_EQ(previewRoutine(probe, off).printed, firstThree + "(1500.0 0.0 0.0)")
      << "entsel ignores the running snap; getpoint takes it";
  off.aperture = 10;
  EXPECT_EQ(previewRoutine(probe, off).printed.substr(firstThree.size()), "(1500.0 -20.0 0.0)")
      << "nothing within 10 mm";
}

// ARC start, e end, d direction: whether an arc fits depends on the angle between the start
// direction (straight down) and the chord, not on the size of the arc.
TEST(PreviewDrawing, ArcFitsOrNotWhateverItsSize) {
  for (const char* size : {"1e-6", "1.0", "810.0", "1e12", "1e15", "1e100"}) {
    double s = std::strtod(size, nullptr);
    auto arcTo = [&](const std::string& angle) {
      return runCommand("(command \"arc\" o \"e\" (polar o " + angle + " " + size + ") \"d\" 270)");
    };
    // Beyond 1e15 mm an arc is refused by the bound on coordinates, not by the fit test.
    const std::string beyond = "ARC gives a coordinate, length or angle that is not finite or beyond 1e15 mm";
    // A chord across the direction: the half circle over it.
    Outcome half = arcTo("0");
    if (s > 1e15) {
      EXPECT_NE(half.value.find(beyond), std::string::npos) << size;
      continue;
    }
    ASSERT_EQ(half.value, "done") << size;
    const Entity& arc = half.lisp.drawing.entities.back();
    ASSERT_EQ(arc.kind, EntityKind::arc);
    EXPECT_NEAR(arc.radius, s / 2, 1e-12 * s) << size;
    EXPECT_NEAR(arc.centre.x, s / 2, 1e-12 * s) << size;
    EXPECT_NEAR(arc.centre.y, 0, 1e-12 * s) << size;
    // A chord a millionth of a radian off the direction is still an arc; one along it is not.
    // (Its radius is half a million times the chord.)
    Outcome offDirection = arcTo("4.71238998038469");
    if (s * 5e5 <= 1e15)
      EXPECT_EQ(offDirection.value, "done") << size;
    else
      EXPECT_NE(offDirection.value.find(beyond), std::string::npos) << size;
    for (const char* along : {"4.71238898038469", "1.5707963267949"})
      EXPECT_NE(arcTo(along).value.find("ARC: the end point lies on the line of the start direction; no arc fits"),
                std::string::npos)
          << size << " " << along;
  }
}

TEST(PreviewDrawing, ColourAnswers) {
  struct ColourCase {
    const char* answer;
    const char* result;  // CECOLOR afterwards, or the error
    bool warns;
  };
  // clang-format off
  const ColourCase cases[] = {
      // BYBLOCK and a shortened name warn; plain readings do not.
      {"1", "1", false},         {"256", "BYLAYER", false}, {"0", "BYBLOCK", true},
      {"\"red\"", "1", false},   {"\"BYBLOCK\"", "BYBLOCK", true}, {"\"7\"", "7", false},
      {"\"mag\"", "6", true},    {"\"B\"", "BYLAYER", true}, {"\"bylayer\"", "BYLAYER", false},
      {"\"0\"", "BYBLOCK", true}, {"\"256\"", "BYLAYER", false}, {"\"byb\"", "BYBLOCK", true},
      {"300", "error COLOR: 300 is not a colour number 0 to 256", false},
      {"1.5", "error COLOR: 1.5 is not a colour number 0 to 256", false},
      {"\"pink\"", "error COLOR: \"pink\" names no colour", false},
      {"o", "error COLOR wants a colour, not (0.0 0.0 0.0)", false},
  };
  // clang-format on
  for (const ColourCase& c : cases) {
    std::string text = std::string("(command \"color\" ") + c.answer + ") (getvar \"cecolor\")";
    Outcome out = evaluateText("(setq o (getvar \"lastpoint\")) " + text);
    std::string got = out.value;
    if (got.compare(0, 6, "error ") == 0)
      got = "error " + got.substr(got.find(' ', 6) + 1);
    else
      got = got.substr(1, got.size() - 2);
    EXPECT_EQ(got, c.result) << c.answer;
    EXPECT_EQ(!out.lisp.drawing.warnings.empty(), c.warns) << c.answer;
  }
}

// A nil argument sends nothing: a command left waiting takes the next call's arguments. The
// first nil of the run warns, and a refusal of the answer after it names it.
TEST(PreviewDrawing, NilSendsNothingAndTheFirstOneWarns) {
  const std::string noMeaning =
      "; AutoCAD documents no meaning for nil there: the preview sends nothing, and the next "
      "argument answers the prompt";
  const std::string warning = " is sent nil" + noMeaning;
  Outcome waits = runCommand("(command \"color\" bylayer)\n(command \"pline\" o q \"\")");
  EXPECT_EQ(waits.value, "error 2:10 COLOR: \"pline\" names no colour (the nil sent at line 1 before it sent nothing)");
  Outcome skipped = runCommand("(command \"line\" o nil q \"\")\n(command nil)\n(command nil \"line\" q o \"\")");
  ASSERT_EQ(skipped.value, "done");
  ASSERT_EQ(skipped.lisp.drawing.entities.size(), 4u);
  EXPECT_EQ(skipped.lisp.drawing.entities[2].points[1].x, 100);
  ASSERT_EQ(skipped.lisp.drawing.warnings.size(), 1u) << "one warning in the run";
  EXPECT_EQ(skipped.lisp.drawing.warnings[0].line, 1);
  EXPECT_EQ(skipped.lisp.drawing.warnings[0].text, "LINE" + warning);
  Outcome prompt = runCommand("(command col \"line\" q o \"\")");
  ASSERT_EQ(prompt.lisp.drawing.warnings.size(), 1u);
  EXPECT_EQ(prompt.lisp.drawing.warnings[0].text, "the Command: prompt is sent nil (col is not set)" + noMeaning);
  EXPECT_EQ(runCommand("(command \"color\"\n col)").value,
            "error 1:79 the routine ends while COLOR still waits for input (the nil sent at line 2 sent nothing)");
}

TEST(PreviewDrawing, LayerNames) {
  Outcome blank = evaluateText("(command \"layer\" \"m\" \" \" \"\") (getvar \"clayer\")");
  EXPECT_EQ(blank.value, "\"0\"");
  ASSERT_EQ(blank.lisp.drawing.warnings.size(), 1u);
  EXPECT_EQ(blank.lisp.drawing.warnings[0].text,
            "layer name of blanks: a blank answers the prompt as Enter, the current layer stays");
  // Names as AutoCAD 2000 and later take them: up to 255 characters, none a control character
  // or one of < > / \ " : ; ? * | , = `; the blanks around a name dropped, a to z in capitals.
  struct NameCase {
    std::string given, layer;  // the layer made, or "" when the name is refused
    bool warns;
  };
  const NameCase names[] = {
      {"AZaz09$-_", "AZAZ09$-_", false},
      {"a b", "A B", false},
      {"  door leaf  ", "DOOR LEAF", false},
      {"a.b", "A.B", false},
      {"#1 (new) [x] {y} ~!@%^&+'", "#1 (NEW) [X] {Y} ~!@%^&+'", false},
      {std::string(255, 'x'), std::string(255, 'X'), false},
      {std::string(256, 'x'), "", false},
      {"Door$-_\x8e", "DOOR$-_\x8e", true},
      {"\xb0\xdb\xff", "\xb0\xdb\xff", true},
      {"a\tb", "", false},
      {"a\x7f", "", false},
      {"a\x1b", "", false},
  };
  for (const NameCase& c : names) {
    Outcome out = evaluateText("(command \"layer\" \"m\" \"" + c.given + "\" \"\") (getvar \"clayer\")");
    if (c.layer.empty()) {
      EXPECT_NE(out.value.find("error 1:22 layer name"), std::string::npos) << c.given;
      continue;
    }
    EXPECT_EQ(out.lisp.drawing.currentLayer, c.layer) << c.given;
    EXPECT_EQ(out.lisp.drawing.warnings.size(), c.warns ? 1u : 0u) << c.given;
  }
  for (char refused : std::string("<>/\\\":;?*|,=`")) {
    std::string written = refused == '\\' || refused == '"' ? std::string("\\") + refused : std::string(1, refused);
    EXPECT_EQ(evaluateText("(command \"layer\" \"m\" \"a" + written + "b\" \"\")").value,
              "error 1:22 layer name \"a" + std::string(1, refused) +
                  "b\" is not valid: up to 255 characters, none of them a control character or < > / \\ \" : ; ? * | , "
                  "= `")
        << refused;
  }
  Outcome beyond = evaluateText("(command \"layer\" \"m\" \"T\x81r\" \"\")");
  ASSERT_EQ(beyond.lisp.drawing.warnings.size(), 1u);
  EXPECT_EQ(beyond.lisp.drawing.warnings[0].text,
            "layer name \"T\x81r\" holds a character beyond ASCII: AutoCAD 2021 and later read a routine file as "
            "Unicode or in the Windows code page, so the name may arrive as other letters");
  EXPECT_EQ(evaluateText("(command \"layer\" \"s\" \"nosuch\" \"\")").value, "error 1:22 LAYER s: no layer NOSUCH");
  EXPECT_EQ(evaluateText("(command \"zoom\" \"e\")").value,
            "error 1:10 command ZOOM is not one the preview carries out");
}

}  // namespace
