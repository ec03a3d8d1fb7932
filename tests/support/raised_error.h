// Catching what a service raises, for in-process checks of its error paths.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "services/errors.h"

// Runs `action`, which must raise; returns what it raised (code 0 and a failure when it did not).
inline RaisedError raisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const RaisedError& raised) {
    return raised;
  }
  ADD_FAILURE() << "nothing was raised";
  return RaisedError{0, Place{0, 0}, {}, {}};
}

// "Overflow at 0002:0341" for failure messages and comparisons.
inline std::string describe(const RaisedError& raised) {
  return std::string(errorText(raised.code)) + " at " + formatPlace(raised.place);
}
