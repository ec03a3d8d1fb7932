// The preview's scene: the two wall lines, the picks and answers the routine's prompts get, and
// the command-line options that choose them. Everything is placed in wall coordinates and turned.
#include "preview/scene.h"
#include "preview/scene_testing.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace preview {

namespace {

constexpr double hingeAhead = 1000;     // u of the hinge pick when the opening runs ahead
constexpr double directionReach = 500;  // the direction pick, this far from the hinge pick
constexpr double wallPastOpening = 1000;

// cos and sin of `degrees`, exact at every quarter turn: the remainder after the whole quarter
// turns is turned by the library, the quarter turns by swapping and negating.
void turnOf(double degrees, double& c, double& s) {
  double reduced = std::fmod(degrees, 360.0);
  if (reduced < 0) reduced += 360;
  int quarters = static_cast<int>(reduced / 90);
  double rest = (reduced - 90.0 * quarters) * std::numbers::pi / 180;
  double c0 = std::cos(rest), s0 = std::sin(rest);
  switch (quarters % 4) {
    case 0: c = c0, s = s0; break;
    case 1: c = -s0, s = c0; break;
    case 2: c = -c0, s = -s0; break;
    default: c = s0, s = -c0; break;
  }
}

double hingeU(const Scene& scene) { return scene.back ? scene.width + 1100 : hingeAhead; }
double hingeV(const Scene& scene) { return scene.hingeWall == 1 ? 0 : scene.wall; }
double oppositeV(const Scene& scene) { return scene.hingeWall == 1 ? scene.wall : 0; }
// Away from the opposite line, across the wall: -1 from line 1, +1 from line 2.
double outwards(const Scene& scene) { return scene.hingeWall == 1 ? -1 : 1; }

}  // namespace

Point scenePoint(const Scene& scene, double u, double v) {
  double c, s;
  turnOf(scene.angle, c, s);
  return {u * c - v * s + 0.0, u * s + v * c + 0.0, 0};  // + 0.0: no -0 where a quarter turn gives 0
}

std::vector<Point> wallVertices(const Scene& scene, int line) {
  double v = line == 1 ? 0 : scene.wall;
  std::vector<Point> points{scenePoint(scene, 0, v)};
  if (scene.polylineWalls) points.push_back(scenePoint(scene, wallVertexU, v));
  points.push_back(scenePoint(scene, scene.width + 100 + hingeAhead + wallPastOpening, v));
  return points;
}

int hingeLineIndex(const Scene& scene) { return scene.hingeWall == 1 ? 0 : 1; }
int oppositeLineIndex(const Scene& scene) { return 1 - hingeLineIndex(scene); }

Point hingePick(const Scene& scene) {
  return scenePoint(scene, hingeU(scene), hingeV(scene) + outwards(scene) * scene.pickOff);
}

Point oppositePick(const Scene& scene) {
  return scenePoint(scene, hingeU(scene) + scene.pickAlong, oppositeV(scene) + outwards(scene) * scene.pickOff);
}

Point directionPick(const Scene& scene) {
  double along = scene.back ? -directionReach : directionReach;
  double off = scene.directionOff < 0 ? scene.pickOff : scene.directionOff;
  return scenePoint(scene, hingeU(scene) + along, hingeV(scene) + outwards(scene) * off);
}

const char* promptName(Prompt prompt) {
  static const char* const names[] = {"", "width", "hinge", "opposite", "direction", "basepoint", "move"};
  return names[static_cast<int>(prompt)];
}

std::string basePointAnswer(const Scene& scene) { return scene.farBase ? "Y" : ""; }

Point pausePoint(const Scene& scene, Point base) {
  Point by = scenePoint(scene, scene.shift, 0);
  return {base.x + by.x, base.y + by.y, base.z};
}

// --- Options ---

namespace {

// What an option of the table sets in the scene (or the choice): the numbers first.
enum class OptionField {
  width,
  wall,
  angle,
  shift,
  pickOff,
  pickAlong,
  aperture,
  plinewid,
  directionOff,
  osmode,
  hingeWall,
  direction,
  basePoint,
  walls,
  cancelAt,
  missAt,
  enterAt,
  sheet,
  noBlipmode
};

// The prompts an option of a prompt takes, as bits of 1 << Prompt.
constexpr int promptBit(Prompt p) { return 1 << static_cast<int>(p); }
constexpr int everyPrompt = promptBit(Prompt::width) | promptBit(Prompt::hinge) | promptBit(Prompt::opposite) |
                            promptBit(Prompt::direction) | promptBit(Prompt::basepoint) | promptBit(Prompt::move);

struct OptionRow {
  const char* name;
  OptionField field;
  double low, high;  // numbers: the range; `low` itself is allowed when lowIncluded
  bool lowIncluded;
  bool sign;             // numbers: a leading + or - is allowed
  const char* words[2];  // words: the two values, for false (or 1) and true (or 2)
  const char* wants;     // what the message says the option wants
  int prompts = 0;       // a prompt option: the prompts it takes (promptBit)
};

// clang-format off
const OptionRow optionRows[] = {
    {"--width", OptionField::width, 0, 100000, false, false, {}, "millimetres, more than 0 and up to 100000"},
    {"--wall", OptionField::wall, 0, 100000, false, false, {}, "millimetres, more than 0 and up to 100000"},
    {"--angle", OptionField::angle, -360, 360, true, true, {}, "degrees from -360 to 360"},
    {"--shift", OptionField::shift, -maxShift, maxShift, true, true, {}, "millimetres from -900 to 900"},
    {"--pick-off", OptionField::pickOff, 0, 100, true, false, {}, "millimetres from 0 to 100"},
    {"--pick-along", OptionField::pickAlong, -900, 900, true, true, {}, "millimetres from -900 to 900"},
    {"--aperture", OptionField::aperture, 1, 1000, true, false, {}, "millimetres from 1 to 1000"},
    {"--plinewid", OptionField::plinewid, 0, 1000, true, false, {}, "millimetres from 0 to 1000"},
    {"--direction-off", OptionField::directionOff, 0, 100, true, false, {}, "millimetres from 0 to 100"},
    {"--osmode", OptionField::osmode, 0, 32767, true, false, {}, "a whole number from 0 to 32767"},
    {"--hinge-wall", OptionField::hingeWall, 0, 0, false, false, {"1", "2"}, "1 or 2"},
    {"--direction", OptionField::direction, 0, 0, false, false, {"ahead", "back"}, "ahead or back"},
    {"--basepoint", OptionField::basePoint, 0, 0, false, false, {"hinge", "far"}, "hinge or far"},
    {"--walls", OptionField::walls, 0, 0, false, false, {"line", "pline"}, "line or pline"},
    {"--cancel-at", OptionField::cancelAt, 0, 0, false, false, {},
     "width, hinge, opposite, direction, basepoint or move", everyPrompt},
    {"--miss", OptionField::missAt, 0, 0, false, false, {}, "hinge or opposite",
     promptBit(Prompt::hinge) | promptBit(Prompt::opposite)},
    {"--enter-at", OptionField::enterAt, 0, 0, false, false, {}, "width or direction",
     promptBit(Prompt::width) | promptBit(Prompt::direction)},
    {"--sheet", OptionField::sheet, 0, 0, false, false, {}, ""},
    {"--no-blipmode", OptionField::noBlipmode, 0, 0, false, false, {}, ""},
};
// clang-format on

const OptionRow* findOption(const std::string& name) {
  for (const OptionRow& row : optionRows)
    if (name == row.name) return &row;
  return nullptr;
}

bool isNumberField(OptionField field) { return field < OptionField::hingeWall; }
bool isFlag(OptionField field) { return field == OptionField::sheet || field == OptionField::noBlipmode; }

double* numberField(Scene& scene, OptionField field) {
  switch (field) {
    case OptionField::width: return &scene.width;
    case OptionField::wall: return &scene.wall;
    case OptionField::angle: return &scene.angle;
    case OptionField::pickOff: return &scene.pickOff;
    case OptionField::pickAlong: return &scene.pickAlong;
    case OptionField::aperture: return &scene.aperture;
    case OptionField::plinewid: return &scene.plinewid;
    case OptionField::directionOff: return &scene.directionOff;
    default: return &scene.shift;
  }
}

void setWord(SceneChoice& choice, OptionField field, bool second) {
  switch (field) {
    case OptionField::hingeWall:
      choice.scene.hingeWall = second ? 2 : 1;
      choice.hingeWallGiven = true;
      break;
    case OptionField::direction:
      choice.scene.back = second;
      choice.directionGiven = true;
      break;
    case OptionField::walls: choice.scene.polylineWalls = second; break;
    default: choice.scene.farBase = second; break;
  }
}

}  // namespace

bool readOptionNumber(const std::string& text, bool sign, double& value) {
  size_t at = 0, digits = 0;
  if (sign && at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  size_t numberStart = text[0] == '+' ? 1 : 0;
  auto isDigit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  while (isDigit(at)) ++at, ++digits;
  if (at < text.size() && text[at] == '.') ++at;
  while (isDigit(at)) ++at, ++digits;
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!isDigit(at)) return false;
    while (isDigit(at)) ++at;
  }
  if (at != text.size()) return false;
  const char* first = text.data() + numberStart;
  auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

int sceneOptionValues(const std::string& name) {
  const OptionRow* row = findOption(name);
  if (!row) return -1;
  return isFlag(row->field) ? 0 : 1;
}

StepOutcome readSceneOption(SceneChoice& choice, const std::string& name, const std::string& value) {
  const OptionRow* row = findOption(name);
  if (!row) return refusal("unknown option " + name);
  if (isFlag(row->field)) {
    (row->field == OptionField::sheet ? choice.sheet : choice.scene.noBlipmode) = true;
    return fine();
  }
  StepOutcome refused = refusal(name + " wants " + row->wants + ", not \"" + value + "\"");
  if (isNumberField(row->field)) {
    double number;
    if (!readOptionNumber(value, row->sign, number) || number > row->high || number < row->low ||
        (number == row->low && !row->lowIncluded))
      return refused;
    if (row->field == OptionField::osmode) {
      if (number != std::floor(number) || value.find_first_not_of("0123456789") != std::string::npos) return refused;
      choice.scene.osmode = static_cast<int>(number);
      return fine();
    }
    *numberField(choice.scene, row->field) = number == 0 ? 0 : number;  // no -0 in a caption
    return fine();
  }
  if (row->prompts) {
    for (Prompt p :
         {Prompt::width, Prompt::hinge, Prompt::opposite, Prompt::direction, Prompt::basepoint, Prompt::move})
      if ((row->prompts & promptBit(p)) && value == promptName(p)) {
        (row->field == OptionField::cancelAt ? choice.scene.cancelAt
         : row->field == OptionField::missAt ? choice.scene.missAt
                                             : choice.scene.enterAt) = p;
        return fine();
      }
    return refused;
  }
  for (int i = 0; i < 2; ++i)
    if (value == row->words[i]) {
      setWord(choice, row->field, i == 1);
      return fine();
    }
  return refused;
}

StepOutcome checkSceneChoice(const SceneChoice& choice) {
  if (choice.sheet && choice.hingeWallGiven) return refusal("--sheet draws both hinge walls; leave out --hinge-wall");
  if (choice.sheet && choice.directionGiven) return refusal("--sheet draws both directions; leave out --direction");
  // Half-way across or more, the opposite pick would lie at least as near the hinge-side line.
  const Scene& scene = choice.scene;
  if (scene.pickOff * 2 >= scene.wall)
    return refusal("--pick-off " + captionNumber(scene.pickOff) + " wants a wall wider than twice it, not --wall " +
                   captionNumber(scene.wall));
  return fine();
}

// --- Captions ---

std::string captionNumber(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", x);
  return text;
}

std::string sceneOptionsText(const Scene& scene, bool placement) {
  const Scene defaults;
  std::string text;
  auto addPart = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (placement || scene.hingeWall != defaults.hingeWall) addPart("hinge wall " + std::to_string(scene.hingeWall));
  if (placement || scene.back != defaults.back) addPart(scene.back ? "opening back" : "opening ahead");
  if (scene.farBase != defaults.farBase) addPart("base point far");
  if (scene.angle != defaults.angle) addPart("angle " + captionNumber(scene.angle));
  if (scene.shift != defaults.shift) addPart("shift " + captionNumber(scene.shift) + " mm");
  if (scene.pickOff != defaults.pickOff) addPart("pick off " + captionNumber(scene.pickOff) + " mm");
  if (scene.pickAlong != defaults.pickAlong) addPart("pick along " + captionNumber(scene.pickAlong) + " mm");
  if (scene.aperture != defaults.aperture) addPart("aperture " + captionNumber(scene.aperture) + " mm");
  if (scene.polylineWalls != defaults.polylineWalls) addPart("polyline walls");
  if (scene.plinewid != defaults.plinewid) addPart("plinewid " + captionNumber(scene.plinewid) + " mm");
  if (scene.cancelAt != defaults.cancelAt) addPart(std::string("Esc at ") + promptName(scene.cancelAt));
  if (scene.missAt != defaults.missAt) addPart(std::string("miss at ") + promptName(scene.missAt));
  if (scene.enterAt != defaults.enterAt) addPart(std::string("Enter at ") + promptName(scene.enterAt));
  if (scene.directionOff != defaults.directionOff)
    addPart("direction off " + captionNumber(scene.directionOff) + " mm");
  if (scene.osmode != defaults.osmode) addPart("OSMODE " + std::to_string(scene.osmode));
  if (scene.noBlipmode != defaults.noBlipmode) addPart("no BLIPMODE");
  return text;
}

}  // namespace preview
