// The preview's angles: a direction and an arc's sweep are each in [0, 2 pi), for angles up to two
// turns apart (more than the one turn the commands give), as the DXF and SVG writers may meet.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "preview/geometry.h"

namespace {

using namespace preview;

constexpr double pi = std::numbers::pi;

TEST(PreviewGeometry, AnArcsSweepIsInOneTurnForAnglesUpToTwoTurnsApart) {
  struct Case {
    double start, end, sweep;
  };
  const Case cases[] = {
      {0, pi / 2, pi / 2},
      {pi / 2, 0, 3 * pi / 2},
      {3 * pi, 0, pi},
      {0, 5 * pi, pi},
      {-7 * pi / 4, 0, 7 * pi / 4},
      {2 * pi, 2 * pi, 0},
      {-3 * pi, 3 * pi / 2, pi / 2},
  };
  for (const Case& c : cases) {
    double sweep = arcSpan(c.start, c.end);
    EXPECT_NEAR(sweep, c.sweep, 1e-12) << c.start << " to " << c.end;
    EXPECT_TRUE(sweep >= 0 && sweep < 2 * pi) << c.start << " to " << c.end;
  }
}

TEST(PreviewGeometry, ADirectionIsInOneTurn) {
  const Point origin{};
  EXPECT_DOUBLE_EQ(angleBetween(origin, {1, 0, 0}), 0);
  EXPECT_DOUBLE_EQ(angleBetween(origin, {0, 1, 0}), pi / 2);
  EXPECT_DOUBLE_EQ(angleBetween(origin, {-1, 0, 0}), pi);
  EXPECT_DOUBLE_EQ(angleBetween(origin, {0, -1, 0}), 3 * pi / 2);
  EXPECT_DOUBLE_EQ(angleBetween({5, 5, 9}, {4, 4, 0}), 5 * pi / 4) << "z takes no part";
}

}  // namespace
