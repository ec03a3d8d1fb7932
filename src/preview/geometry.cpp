// The preview's plane and space geometry: nearest points on segments and chains, lines that
// meet, angles, arcs and the bounds they reach.
#include "preview/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace preview {

Point nearestOnSegment(Point a, Point b, Point p) {
  double t = lineParameter(a, b, p);
  if (t <= 0) return a;
  if (t >= 1) return b;
  double length = std::hypot(b.x - a.x, b.y - a.y);
  Point normal{(a.y - b.y) / length, (b.x - a.x) / length, 0};
  double across = planDot(minus(p, a), normal);
  return {p.x - across * normal.x, p.y - across * normal.y, a.z + t * (b.z - a.z)};
}

ChainPlace nearestPlace(const std::vector<Point>& points, Point p) {
  ChainPlace best;
  double bestDistance = INFINITY;
  for (size_t i = 1; i < points.size(); ++i) {
    double t = std::clamp(lineParameter(points[i - 1], points[i], p), 0.0, 1.0);
    Point near = pointAt(points[i - 1], points[i], t);
    double distance = std::hypot(near.x - p.x, near.y - p.y);
    if (distance < bestDistance) bestDistance = distance, best = {i - 1, t};
  }
  return best;
}

Point pointOf(const std::vector<Point>& points, ChainPlace place) {
  return pointAt(points[place.segment], points[place.segment + 1], place.t);
}

bool linesMeet(Point a1, Point a2, Point b1, Point b2, bool onSegments, Point& at) {
  Point d1 = minus(a2, a1), d2 = minus(b2, b1), w = minus(b1, a1);
  Point n = cross(d1, d2);
  double nn = dot(n, n);
  if (!(nn > 1e-24 * dot(d1, d1) * dot(d2, d2))) return false;
  double t = dot(cross(w, d2), n) / nn, s = dot(cross(w, d1), n) / nn;
  at = pointAt(a1, a2, t);
  Point gap = minus(at, pointAt(b1, b2, s));
  double scale = std::sqrt(std::max({dot(d1, d1), dot(d2, d2), dot(w, w), dot(a1, a1)}));
  if (std::sqrt(dot(gap, gap)) > 1e-12 * scale) return false;
  constexpr double slack = 1e-12;
  return !onSegments || (t >= -slack && t <= 1 + slack && s >= -slack && s <= 1 + slack);
}

double angleBetween(Point a, Point b) {
  double angle = std::atan2(b.y - a.y, b.x - a.x);
  return angle < 0 ? angle + 2 * std::numbers::pi : angle;
}

double arcSpan(double start, double end) {
  const double turn = 2 * std::numbers::pi;
  return std::fmod(end - start + 2 * turn, turn);
}

Point arcPoint(Point centre, double radius, double angle) {
  return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z};
}

namespace {

// Whether an arc running counter-clockwise from `start` to `end` passes the angle `at` (radians).
bool arcPasses(double start, double end, double at) { return arcSpan(start, at) <= arcSpan(start, end); }

}  // namespace

void includePoint(Point& low, Point& high, Point p) {
  low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
  high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
}

void includeArc(Point& low, Point& high, Point centre, double radius, double start, double end) {
  includePoint(low, high, arcPoint(centre, radius, start));
  includePoint(low, high, arcPoint(centre, radius, end));
  for (int quarter = 0; quarter < 4; ++quarter)
    if (arcPasses(start, end, quarter * std::numbers::pi / 2))
      includePoint(low, high, arcPoint(centre, radius, quarter * std::numbers::pi / 2));
}

}  // namespace preview
