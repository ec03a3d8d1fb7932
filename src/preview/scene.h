// The sample wall a door routine runs against in the preview, and the answers its prompts get:
// worked out in wall coordinates (u along the walls, v across them) and turned into the drawing.
#pragma once
#include <string>
#include <vector>

#include "preview/drawing.h"
#include "preview/step_outcome.h"

namespace preview {

// The prompts a door routine issues, by the names the scene's options give them: the width, the
// hinge and opposite picks, the direction, the base point and MOVE's second point.
enum class Prompt { none, width, hinge, opposite, direction, basepoint, move };
// "width", "hinge", ... ("" for none).
const char* promptName(Prompt prompt);

// AutoCAD's documented initial OSMODE: ENDpoint, CENter, INTersection and EXTension.
inline constexpr int initialOsmode = 4133;

struct Scene {
  double width = 810;    // door width: the answer to "Select width of door"
  double wall = 100;     // distance between the two wall lines
  double angle = 0;      // degrees the scene is turned counter-clockwise about (0, 0)
  int hingeWall = 1;     // the wall line picked at the hinge: 1 (v = 0) or 2 (v = wall)
  bool back = false;     // the opening runs back towards u = 0 rather than ahead
  bool farBase = false;  // "Y" at "Change Basepoint" (the far end of the opening), else Enter
  double shift = 0;      // MOVE's pause shows the base point moved this far along the wall
  double pickOff = 0;    // every pick lands this far off its wall line: hinge and direction outside, opposite inside
  double pickAlong = 0;  // the opposite pick lies this far along the wall from across the hinge pick
  double aperture = 25;  // osnap and the running snaps find geometry within this distance of the point
  bool polylineWalls = false;      // each wall line is one polyline, with a vertex outside the opening
  double plinewid = 0;             // the drawing's PLINEWID: the width PLINE gives its polylines
  Prompt cancelAt = Prompt::none;  // Esc is the first answer at this prompt
  Prompt missAt = Prompt::none;    // hinge or opposite: the first pick there hits nothing
  Prompt enterAt = Prompt::none;   // width or direction: Enter first, then the scene's answer
  double directionOff = -1;        // the direction pick this far off the hinge-side line; < 0: pickOff
  int osmode = initialOsmode;      // the drawing's OSMODE when the routine starts
  bool noBlipmode = false;         // the release has no BLIPMODE: getvar gives nil, setvar fails
};

inline constexpr double maxShift = 900;    // keeps the opening on the wall, which runs on 1000 mm past it
inline constexpr int sceneWallLines = 2;   // the objects every drawing starts with: wall lines 1 and 2
inline constexpr double wallVertexU = 50;  // a polyline wall's middle vertex: before any opening

// The points of wall line 1 (v = 0) or 2 (v = wall), from u = 0 to u = width + 2100: its two
// ends, or for polyline walls its start, the vertex at u = 50 and its end.
std::vector<Point> wallVertices(const Scene& scene, int line);
// The index of the hinge-side wall line among the two the scene draws first (0 or 1), and of
// the opposite one.
int hingeLineIndex(const Scene& scene);
int oppositeLineIndex(const Scene& scene);
// The pick at "Select hinge point": on the hinge-side line, or pickOff outside the wall.
Point hingePick(const Scene& scene);
// The pick at "Pick opposite wall": on the other line pickAlong along from the hinge pick's u,
// or pickOff inside the wall.
Point oppositePick(const Scene& scene);
// The point shown at "Pick direction for opening": 500 from the hinge along the opening, as far
// off the hinge-side line as the hinge pick.
Point directionPick(const Scene& scene);
// The text typed at "Change Basepoint": "" or "Y".
std::string basePointAnswer(const Scene& scene);
// The point shown at MOVE's pause: `base` moved `shift` along the wall.
Point pausePoint(const Scene& scene, Point base);

// The scene's options on the command line and what they were given.
struct SceneChoice {
  Scene scene;
  bool sheet = false;  // the four placements of hinge wall and direction side by side
  bool hingeWallGiven = false, directionGiven = false;
};

// How many values option `name` takes (0 or 1), or -1 when it is not a scene option.
int sceneOptionValues(const std::string& name);
// Reads one scene option and its value: fine, or the refusal of the command line.
StepOutcome readSceneOption(SceneChoice& choice, const std::string& name, const std::string& value);
// After every option has been read: fine when they go together, else the refusal.
StepOutcome checkSceneChoice(const SceneChoice& choice);

// The options of `scene` that differ from the defaults, for a caption ("" when none):
// "hinge wall 2, opening back, base point far, angle 30, shift 250 mm, pick off 20 mm, pick along
// 300 mm, aperture 10 mm, polyline walls, plinewid 50 mm, Esc at hinge, miss at opposite, Enter at
// width, direction off 40 mm, OSMODE 0, no BLIPMODE". With `placement`, the
// hinge wall and the direction are named whatever they are.
std::string sceneOptionsText(const Scene& scene, bool placement);
// A length or angle as the captions and the messages on options show it: printf's %g, six
// significant digits, no exponent for the values the options allow.
//   captionNumber(810) == "810";  captionNumber(12.5) == "12.5"
std::string captionNumber(double x);

}  // namespace preview
