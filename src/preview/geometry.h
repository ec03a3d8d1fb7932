// The preview's geometry: points and vectors, nearest points on segments and chains of them,
// lines that meet, angles, arcs and bounds. Plain functions of points, nothing of the drawing.
#pragma once
#include <cstddef>
#include <vector>

namespace preview {

struct Point {
  double x = 0, y = 0, z = 0;
};

// ---- Vectors ----

inline Point plus(Point a, Point b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The dot product in space, and in the plan (x and y only, z left out).
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double planDot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline Point cross(Point a, Point b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// ---- Points on lines ----

// The point at `t` along the line from `from` to `to`: `from` at 0, `to` at 1.
inline Point pointAt(Point from, Point to, double t) {
  return {from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), from.z + t * (to.z - from.z)};
}
// Where along the line from `from` to `to` the foot of `p` lies in the plan: 0 at from, 1 at to.
inline double lineParameter(Point from, Point to, Point p) {
  Point along = minus(to, from);
  double length = planDot(along, along);
  return length == 0 ? 0 : planDot(minus(p, from), along) / length;
}
// The point of the segment from a to b nearest to p in the plan. Inside the segment, p moved
// across the line by its distance from it: exact where the line runs along an axis.
Point nearestOnSegment(Point a, Point b, Point p);

// A place along a line or an open polyline: segment `segment`, at `t` from its start (0 to 1).
struct ChainPlace {
  size_t segment = 0;
  double t = 0;
  bool operator<(const ChainPlace& other) const {
    return segment < other.segment || (segment == other.segment && t < other.t);
  }
};
// The place of the point of the chain of segments through `points` nearest to `p` in the plan.
ChainPlace nearestPlace(const std::vector<Point>& points, Point p);
// The point at that place.
Point pointOf(const std::vector<Point>& points, ChainPlace place);

// Where the line through a1 and a2 meets the line through b1 and b2, in 3D; with `onSegments`
// the point has to lie on both segments. False for parallel lines (the sine of the angle between
// them within 1e-12 of 0) and lines of no length, and for lines that pass each other in 3D.
bool linesMeet(Point a1, Point a2, Point b1, Point b2, bool onSegments, Point& at);

// The angle from a to b in [0, 2 pi).
double angleBetween(Point a, Point b);

// ---- Arcs and bounds ----

// The angle an arc sweeps counter-clockwise from `start` to `end` (radians), in [0, 2 pi).
double arcSpan(double start, double end);
// The point of the arc about `centre` at `angle` (radians), at the height of the centre.
Point arcPoint(Point centre, double radius, double angle);

// Widens the box from `low` to `high` to take in `p`.
void includePoint(Point& low, Point& high, Point p);
// Widens it to take in the arc about `centre` running counter-clockwise from `start` to `end`:
// its ends and the quarter points it passes.
void includeArc(Point& low, Point& high, Point centre, double radius, double start, double end);

}  // namespace preview
