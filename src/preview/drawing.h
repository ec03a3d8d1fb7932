// The drawing model the routine works on: layers, entities (lines, polylines, arcs), selection
// sets, system variables, the answers that wait for a command, and the warnings of the run. The
// commands that change it are in commands.h, its geometry in geometry.h.
#pragma once
#include <string>
#include <vector>

#include "preview/geometry.h"
#include "preview/lisp_value.h"

namespace preview {

enum class EntityKind { line, polyline, arc };
// "LINE", "POLYLINE" or "ARC": the name the DXF file and entget give the kind.
const char* entityName(EntityKind kind);

inline constexpr int colourByBlock = 0;
inline constexpr int colourByLayer = 256;

struct Entity {
  EntityKind kind = EntityKind::line;
  std::string layer;
  int colour = colourByLayer;  // 0 BYBLOCK, 1 to 255, 256 BYLAYER
  std::vector<Point> points;   // a line's two ends, or a polyline's vertices
  double width = 0;            // a polyline's constant width
  Point centre;                // an arc: centre, radius, angles in radians, counter-clockwise
  double radius = 0, startAngle = 0, endAngle = 0;
  bool erased = false;
};

struct Layer {
  std::string name;
  int colour = 7;
};

// One argument handed to `command`, with where it was written.
struct Token {
  Value value;
  int line = 0, column = 0;
  std::string symbol;  // the symbol the argument was written as, if it was one
  int nilBefore = 0;   // the line of a nil sent just before it while the command waited, or 0
};

struct Warning {
  int line = 0;
  std::string text;
};

// Most objects (and most selection sets) a routine may create, and most answers that may wait
// for one command, before the preview gives up.
inline constexpr size_t maxEntities = 20000;
inline constexpr size_t maxPendingTokens = 20000;

struct Drawing {
  std::vector<Layer> layers{{"0", 7}};
  std::vector<Entity> entities;
  std::vector<std::vector<int>> selectionSets;
  std::string currentLayer = "0";
  int currentColour = colourByLayer;
  // AutoCAD's documented initial values (newLisp sets OSMODE and BLIPMODE's presence from the scene).
  int cmdecho = 1, highlight = 1, blipmode = 0, osmode = 4133;
  bool hasBlipmode = true;       // false: a release without BLIPMODE (getvar nil, setvar an error)
  std::string screenMenu = "*";  // the screen menu shown: * (the main one) or a submenu's name
  bool cancelAtPause = false;    // Esc at MOVE's pause: the command and the routine are cancelled
  double aperture = 25;          // how near the point geometry has to be for a snap to find it
  double plinewid = 0;           // PLINEWID: the width of the polylines PLINE draws
  Point lastPoint;
  Point pauseShift;            // MOVE's pause: the point shown is the base point moved by this
  std::vector<Token> pending;  // arguments of a command that still waits for more (nil ones too)
  bool nilWarned = false;      // the first nil sent to a command has been warned of
  std::vector<Warning> warnings;
  long work = 0;  // units of work done by commands, counted against the budget
};

// The settings a routine should leave as it found them.
struct Settings {
  int cmdecho = 0, highlight = 0, osmode = 0, blipmode = 0;
  bool hasBlipmode = true;
  std::string cecolor, clayer, screenMenu;
};
Settings settingsOf(const Drawing& drawing);

// "BYLAYER", "BYBLOCK" or the number, as CECOLOR holds it.
std::string colourText(int colour);

// The layer of that name (already folded to upper case), or -1.
int findLayer(const Drawing& drawing, const std::string& name);
// A new entity of that kind on the current layer and colour, not yet in the drawing.
Entity newEntity(const Drawing& drawing, EntityKind kind);
// Adds a line, or a polyline of that width, on the current layer and colour; returns its index.
int addLine(Drawing& drawing, Point from, Point to);
int addPolyline(Drawing& drawing, std::vector<Point> vertices, double width);

// The smallest box around every entity that is not erased (a wide polyline's vertices with half
// its width each way); false, and both corners at the origin, when there is none.
bool drawingBounds(const Drawing& drawing, Point& low, Point& high);

}  // namespace preview
