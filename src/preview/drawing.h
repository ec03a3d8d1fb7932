// The drawing the routine works on: layers, entities (lines, polylines, arcs), selection sets and
// system variables, and the command line that carries out what `command` hands it.
#pragma once
#include <string>
#include <vector>

#include "preview/lisp_value.h"

namespace preview {

struct Point {
  double x = 0, y = 0, z = 0;
};

enum class EntityKind { line, polyline, arc };
// "LINE", "POLYLINE" or "ARC": the name the DXF file and entget give the kind.
const char* entityName(EntityKind kind);

inline constexpr int colourByBlock = 0;
inline constexpr int colourByLayer = 256;

struct Entity {
  EntityKind kind = EntityKind::line;
  std::string layer;
  int colour = colourByLayer;   // 0 BYBLOCK, 1 to 255, 256 BYLAYER
  std::vector<Point> points;    // a line's two ends, or a polyline's vertices
  double width = 0;             // a polyline's constant width
  Point centre;                 // an arc: centre, radius, angles in radians, counter-clockwise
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
  bool hasBlipmode = true;      // false: a release without BLIPMODE (getvar nil, setvar an error)
  std::string screenMenu = "*";  // the screen menu shown: * (the main one) or a submenu's name
  bool cancelAtPause = false;   // Esc at MOVE's pause: the command and the routine are cancelled
  double aperture = 25;         // how near the point geometry has to be for a snap to find it
  double plinewid = 0;          // PLINEWID: the width of the polylines PLINE draws
  Point lastPoint;
  Point pauseShift;             // MOVE's pause: the point shown is the base point moved by this
  std::vector<Token> pending;   // arguments of a command that still waits for more (nil ones too)
  bool nilWarned = false;       // the first nil sent to a command has been warned of
  std::vector<Warning> warnings;
  long work = 0;                // units of work done by commands, counted against the budget
};

// The settings a routine should leave as it found them.
struct Settings {
  int cmdecho = 0, highlight = 0, osmode = 0, blipmode = 0;
  bool hasBlipmode = true;
  std::string cecolor, clayer, screenMenu;
};
Settings settingsOf(const Drawing& drawing);

// Appends `tokens` to the command line and carries out every command they complete.
// An empty `tokens` cancels a command that waits. Throws PreviewError at the offending argument.
void giveCommand(Drawing& drawing, const std::vector<Token>& tokens);
// Fails when a command still waits for input at the end of the routine.
void checkNoCommandWaiting(const Drawing& drawing);

// The colour a colour answer names (0 to 256), with a warning for a reading that is not plain.
// Throws PreviewError when it names none.
int colourFromToken(Drawing& drawing, const Token& token);
// "BYLAYER", "BYBLOCK" or the number, as CECOLOR holds it.
std::string colourText(int colour);

// The point a list of two or three numbers holds (z 0 when there are two); false for any other
// value. `dimensions`, when given, gets 2 or 3. The numbers may be infinite or not numbers.
bool readPoint(const Value& v, Point& p, int* dimensions = nullptr);

// The layer of that name (already folded to upper case), or -1.
int findLayer(const Drawing& drawing, const std::string& name);
// Adds a line, or a polyline of that width, on the current layer and colour; returns its index.
int addLine(Drawing& drawing, Point from, Point to);
int addPolyline(Drawing& drawing, std::vector<Point> vertices, double width);

// The object snap modes as OSMODE's bits; the preview snaps with the four of `modelledSnaps`.
inline constexpr int snapEndpoint = 1, snapMidpoint = 2, snapPerpendicular = 128, snapNearest = 512;
inline constexpr int modelledSnaps = snapEndpoint | snapMidpoint | snapPerpendicular | snapNearest;
// Reads snap modes as OSNAP and osnap take them: names of at least three letters or their
// beginnings, each with an optional _, joined by commas; none and off are no mode. "" when they
// read, else the first that names no mode.
std::string readSnapModes(const std::string& modes, int& bits);
// The full name of the first mode among `bits` that the preview does not model, or "".
std::string unmodelledSnap(int bits);
// The point the snap modes `bits` (modelled ones only) find from `pick` on the line or polyline
// segment nearest to it within the aperture; false when none lies within it. `from` is the
// point PERpendicular is drawn from.
bool snapPoint(Drawing& drawing, int bits, Point pick, Point from, Point& found);

// Where the line through a1 and a2 meets the line through b1 and b2, in 3D; with `onSegments`
// the point has to lie on both segments. False for parallel lines (the sine of the angle between
// them within 1e-12 of 0) and lines of no length, and for lines that pass each other in 3D.
bool linesMeet(Point a1, Point a2, Point b1, Point b2, bool onSegments, Point& at);

// The angle from a to b in [0, 2 pi).
double angleBetween(Point a, Point b);

// The smallest box around every entity that is not erased (a wide polyline's vertices with half
// its width each way); false, and both corners at the origin, when there is none.
bool drawingBounds(const Drawing& drawing, Point& low, Point& high);
// The angle an arc sweeps counter-clockwise from `start` to `end` (radians), in [0, 2 pi).
double arcSpan(double start, double end);
// The point of arc `e` at `angle` (radians), at the height of its centre.
Point arcPoint(const Entity& e, double angle);

}  // namespace preview
