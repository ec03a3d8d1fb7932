// Test seam of the routine file: the number item the routine's rows are written with. For tests only.
#pragma once
#include <string>

// The number item of a routine file for `value`: a blank, the number in AutoLISP's syntax and a
// blank. It is formatNumber's text with a 0 before a leading point and E for the exponent letter,
// and a negative number keeps the blank in front of its sign:
//   routineNumberItem(0.5) == " 0.5 ";  routineNumberItem(-5) == " -5 ";  routineNumberItem(1e20) == " 1E+20 "
std::string routineNumberItem(double value);
