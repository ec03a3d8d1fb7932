// The drawing model: layers, entities, the drawing's settings and system variables, and the
// bounds of what it holds.
#include "preview/drawing.h"

#include <cmath>
#include <utility>

namespace preview {

const char* entityName(EntityKind kind) {
  static const char* const names[] = {"LINE", "POLYLINE", "ARC"};
  return names[static_cast<int>(kind)];
}

Entity newEntity(const Drawing& d, EntityKind kind) {
  Entity e;
  e.kind = kind;
  e.layer = d.currentLayer;
  e.colour = d.currentColour;
  return e;
}

std::string colourText(int colour) {
  if (colour == colourByLayer) return "BYLAYER";
  if (colour == colourByBlock) return "BYBLOCK";
  return std::to_string(colour);
}

int findLayer(const Drawing& d, const std::string& name) {
  for (size_t i = 0; i < d.layers.size(); ++i)
    if (d.layers[i].name == name) return static_cast<int>(i);
  return -1;
}

int addLine(Drawing& d, Point from, Point to) {
  Entity e = newEntity(d, EntityKind::line);
  e.points = {from, to};
  d.entities.push_back(std::move(e));
  return static_cast<int>(d.entities.size() - 1);
}

int addPolyline(Drawing& d, std::vector<Point> vertices, double width) {
  Entity e = newEntity(d, EntityKind::polyline);
  e.points = std::move(vertices);
  e.width = width;
  d.entities.push_back(std::move(e));
  return static_cast<int>(d.entities.size() - 1);
}

Settings settingsOf(const Drawing& d) {
  return {d.cmdecho,      d.highlight, d.osmode, d.blipmode, d.hasBlipmode, colourText(d.currentColour),
          d.currentLayer, d.screenMenu};
}

bool drawingBounds(const Drawing& d, Point& low, Point& high) {
  low = {INFINITY, INFINITY, INFINITY};
  high = {-INFINITY, -INFINITY, -INFINITY};
  bool any = false;
  for (const Entity& e : d.entities) {
    if (e.erased) continue;
    any = true;
    double half = e.width / 2;  // a wide polyline's edges lie up to half its width off its vertices
    for (Point p : e.points) {
      includePoint(low, high, {p.x - half, p.y - half, p.z});
      includePoint(low, high, {p.x + half, p.y + half, p.z});
    }
    if (e.kind == EntityKind::arc) includeArc(low, high, e.centre, e.radius, e.startAngle, e.endAngle);
  }
  if (!any) low = high = Point{};
  return any;
}

}  // namespace preview
