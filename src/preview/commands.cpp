// The AutoCAD commands a door routine gives, carried out as AutoCAD's command line does: each
// command takes its answers from the arguments in order, and a command whose answers are not all
// there yet waits for the next `command` call. Colour answers and object snaps are here too.
//
// How a command waits for its answers: giveCommand appends the arguments of each `command` call,
// as tokens that keep where they were written, to the drawing's pending tokens, and reads
// commands from their front. The first token names the command; its procedure takes the answers
// one by one (take passes over a nil, warning of the first in the run) and returns the number of
// tokens the command used, or 0 when they run out before its last answer. Then the tokens stay
// pending, and the next `command` call reads the command again from its name, the new tokens
// behind the old: so a procedure changes the drawing only once it has every answer, or what it
// does before is harmless done twice (a layer it made is found again; a warning repeated at the
// same line is shown once). A command's tokens go when it is carried out; `(command)` with no
// arguments cancels the one that waits, and checkNoCommandWaiting fails when one still waits at
// the end of the routine.
//
// The divisions of this file, in order:
//   messages and the answers a command takes;
//   the checks on what a command makes;
//   LAYER, COLOR and OSNAP;
//   PLINE, LINE and ARC;
//   MOVE and BREAK;
//   the table of commands and the reading of one;
//   colour answers;
//   the command line's entry points;
//   object snaps and point answers.
#include "preview/commands.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string_view>

#include "platform/cp437.h"

namespace preview {

namespace {

// ---- Messages and the answers a command takes ----

void warn(Drawing& d, const Token& token, std::string text) { d.warnings.push_back({token.line, std::move(text)}); }

[[noreturn]] void failToken(const Token& token, std::string message) {
  if (token.nilBefore > 0)
    message += " (the nil sent at line " + std::to_string(token.nilBefore) + " before it sent nothing)";
  failAt(token.line, token.column, std::move(message));
}

// The first nil sent to a command warns, once in the run: AutoCAD's reference gives the
// arguments of command as strings, numbers and points, and nil no meaning.
void warnOfNil(Drawing& d, const Token& nil, const std::string& receiver) {
  if (d.nilWarned) return;
  d.nilWarned = true;
  warn(d, nil,
       receiver + " is sent nil" + (nil.symbol.empty() ? "" : " (" + nil.symbol + " is not set)") +
           "; AutoCAD documents no meaning for nil there: the preview sends nothing, and the next "
           "argument answers the prompt");
}

// The arguments of the command being read, from `at` on.
struct Answers {
  Drawing& drawing;
  const std::vector<Token>& tokens;
  size_t at;
  std::string command;  // upper case, for messages
};

// The next answer, or nullptr when the command has to wait for more. A nil sends nothing: it
// is passed over.
const Token* take(Answers& a) {
  while (a.at < a.tokens.size() && isNil(a.tokens[a.at].value)) warnOfNil(a.drawing, a.tokens[a.at++], a.command);
  return a.at < a.tokens.size() ? &a.tokens[a.at++] : nullptr;
}

bool isString(const Token& t, const char* text) {
  return t.value.kind == Kind::string && lowerCaseAscii(t.value.text()) == text;
}

// Enter: an empty string.
bool isEnter(const Token& t) { return t.value.kind == Kind::string && t.value.text().empty(); }

// A point answer: a point whose numbers are all finite.
bool valueToPoint(const Value& v, Point& p) {
  return readPoint(v, p) && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

Point pointAnswer(Drawing& d, Answers& a, const Token& t, const char* what) {
  Point p;
  if (!valueToPoint(t.value, p)) failToken(t, a.command + " wants " + what + " here, not " + printValue(t.value));
  d.lastPoint = p;
  return p;
}

// ---- The checks on what a command makes ----

// Coordinates, lengths and angles must stay finite and within this many millimetres.
constexpr double maxCoordinate = 1e15;

bool withinBounds(double x) { return std::isfinite(x) && std::fabs(x) <= maxCoordinate; }
bool withinBounds(Point p) { return withinBounds(p.x) && withinBounds(p.y) && withinBounds(p.z); }

// An object a command made or changed: fails at the command when a number of it is not finite
// or beyond the bound, before anything writes it.
void checkGeometry(const Answers& a, const Entity& e) {
  bool sound = std::all_of(e.points.begin(), e.points.end(), [](Point p) { return withinBounds(p); });
  sound = sound && withinBounds(e.centre) && withinBounds(e.radius) && withinBounds(e.startAngle) &&
          withinBounds(e.endAngle);
  if (!sound)
    failToken(a.tokens[0], a.command + " gives a coordinate, length or angle that is not finite or beyond 1e15 mm");
}

void checkRoom(const Drawing& d, const Token& t) {
  if (d.entities.size() >= maxEntities)
    failToken(t, "the routine draws more than " + std::to_string(maxEntities) + " objects");
}

// ---- LAYER, COLOR and OSNAP ----

// A byte a layer name may hold, as AutoCAD 2000 and later take names (EXTNAMES 1): any but the
// control characters and < > / \ " : ; ? * | , = `.
bool validLayerByte(unsigned char byte) {
  return byte >= 0x20 && byte != 0x7F &&
         std::string_view("<>/\\\":;?*|,=`").find(static_cast<char>(byte)) == std::string_view::npos;
}

constexpr size_t maxLayerName = 255;

// The name a layer answer gives: the blanks around it are dropped, a to z made capitals.
// Empty for a name of blanks.
std::string layerName(Drawing& d, const Token& answer) {
  const std::string& given = answer.value.text();
  size_t first = given.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::string name = upperCaseAscii(given.substr(first, given.find_last_not_of(' ') + 1 - first));
  if (name.size() > maxLayerName || !std::all_of(name.begin(), name.end(), [](char c) { return validLayerByte(c); }))
    failToken(answer, "layer name " + printValue(answer.value) +
                          " is not valid: up to 255 characters, none of them a "
                          "control character or < > / \\ \" : ; ? * | , = `");
  if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }))
    warn(d, answer,
         "layer name " + printValue(answer.value) +
             " holds a character beyond ASCII: AutoCAD 2021 and "
             "later read a routine file as Unicode or in the Windows code page, so the name may arrive as "
             "other letters");
  return name;
}

// LAYER: options m (make and set), s (set), n (new), each with a name; Enter ends the command.
size_t runLayer(Drawing& d, Answers& a) {
  while (true) {
    const Token* option = take(a);
    if (!option) return 0;
    if (isEnter(*option)) return a.at;
    std::string name = option->value.kind == Kind::string ? lowerCaseAscii(option->value.text()) : "";
    if (name != "m" && name != "make" && name != "s" && name != "set" && name != "n" && name != "new")
      failToken(*option, "LAYER option " + printValue(option->value) + " is not one the preview knows (m, s, n)");
    const Token* answer = take(a);
    if (!answer) return 0;
    if (isEnter(*answer)) continue;  // Enter keeps the current layer
    if (answer->value.kind != Kind::string)
      failToken(*answer, "LAYER wants a layer name, not " + printValue(answer->value));
    std::string layer = layerName(d, *answer);
    if (layer.empty()) {
      warn(d, *answer, "layer name of blanks: a blank answers the prompt as Enter, the current layer stays");
      continue;
    }
    int index = findLayer(d, layer);
    if (name[0] == 's' && index < 0) failToken(*answer, "LAYER s: no layer " + layer);
    if (index < 0) d.layers.push_back({layer, 7});
    if (name[0] != 'n') d.currentLayer = layer;
  }
}

size_t runColour(Drawing& d, Answers& a) {
  const Token* answer = take(a);
  if (!answer) return 0;
  d.currentColour = colourFromToken(d, *answer);
  return a.at;
}

struct SnapMode {
  const char* name;
  int bit;
};
const SnapMode snapModes[] = {{"endpoint", snapEndpoint},
                              {"midpoint", snapMidpoint},
                              {"center", 4},
                              {"node", 8},
                              {"quadrant", 16},
                              {"intersection", 32},
                              {"insertion", 64},
                              {"perpendicular", snapPerpendicular},
                              {"tangent", 256},
                              {"nearest", snapNearest},
                              {"quick", 1024},
                              {"none", 0},
                              {"off", 0}};

// OSNAP: running snap modes, as readSnapModes reads them.
size_t runOsnap(Drawing& d, Answers& a) {
  const Token* answer = take(a);
  if (!answer) return 0;
  if (isEnter(*answer)) {
    d.osmode = 0;
    return a.at;
  }
  if (answer->value.kind != Kind::string)
    failToken(*answer, "OSNAP wants snap modes, not " + printValue(answer->value));
  int bits = 0;
  std::string unknown = readSnapModes(answer->value.text(), bits);
  if (!unknown.empty()) failToken(*answer, "OSNAP: unknown snap mode \"" + unknown + "\"");
  d.osmode = bits;
  return a.at;
}

// ---- PLINE, LINE and ARC ----

// Points up to the Enter that ends them (a first answer is always a point); false when the
// answers run out first. `command` names the command for an option the preview does not know.
bool takePointsToEnter(Drawing& d, Answers& a, const char* command, std::vector<Point>& points,
                       std::vector<const Token*>& sources) {
  while (true) {
    const Token* t = take(a);
    if (!t) return false;
    if (!points.empty() && isEnter(*t)) return true;
    if (t->value.kind == Kind::string && !t->value.text().empty())
      failToken(*t, std::string(command) + " option " + printValue(t->value) + " is not one the preview knows");
    points.push_back(pointAnswer(d, a, *t, "a point"));
    sources.push_back(t);
  }
}

// PLINE: start point, further points, Enter ends. Straight segments only.
size_t runPline(Drawing& d, Answers& a) {
  std::vector<Point> points;
  std::vector<const Token*> sources;
  if (!takePointsToEnter(d, a, "PLINE", points, sources)) return 0;
  if (points.size() >= 2) {
    checkRoom(d, *sources[0]);
    checkGeometry(a, d.entities[addPolyline(d, std::move(points), d.plinewid)]);
  }
  return a.at;
}

// LINE: start point, further points, Enter ends; one line for each segment.
size_t runLine(Drawing& d, Answers& a) {
  std::vector<Point> points;
  std::vector<const Token*> sources;
  if (!takePointsToEnter(d, a, "LINE", points, sources)) return 0;
  for (size_t i = 1; i < points.size(); ++i) {
    checkRoom(d, *sources[i]);
    checkGeometry(a, d.entities[addLine(d, points[i - 1], points[i])]);
  }
  return a.at;
}

// ARC: start point, e and the end point, d and the start direction (a point or an angle in degrees).
size_t runArc(Drawing& d, Answers& a) {
  const Token* first = take(a);
  if (!first) return 0;
  Point start = pointAnswer(d, a, *first, "the start point");
  const Token* e = take(a);
  if (!e) return 0;
  if (!isString(*e, "e")) failToken(*e, "ARC: the preview draws arcs given as start, e end, d direction only");
  const Token* endToken = take(a);
  if (!endToken) return 0;
  Point end = pointAnswer(d, a, *endToken, "the end point");
  const Token* dOption = take(a);
  if (!dOption) return 0;
  if (!isString(*dOption, "d"))
    failToken(*dOption, "ARC: the preview draws arcs given as start, e end, d direction only");
  const Token* dirToken = take(a);
  if (!dirToken) return 0;
  double direction;
  Point towards;
  if (valueToPoint(dirToken->value, towards)) {
    d.lastPoint = towards;
    if (towards.x == start.x && towards.y == start.y)
      failToken(*dirToken, "ARC: the direction point is the start point");
    direction = std::atan2(towards.y - start.y, towards.x - start.x);
  } else if (isNumber(dirToken->value)) {
    direction = numberOf(dirToken->value) * std::numbers::pi / 180;
  } else {
    failToken(*dirToken, "ARC wants a direction here, not " + printValue(dirToken->value));
  }
  // The centre lies on the normal to the start direction through the start point, as far from
  // the start as from the end: centre = start + t * normal.
  Point normal{-std::sin(direction), std::cos(direction), 0};
  // No arc fits when the chord runs along the start direction: the sine of the angle between
  // them is judged, so the test is the same for an arc of any size.
  Point chord = minus(end, start);
  double length = std::hypot(chord.x, chord.y);
  double sine = length == 0 ? 0 : planDot(normal, chord) / length;
  if (std::fabs(sine) <= 1e-12)
    failToken(*dirToken, "ARC: the end point lies on the line of the start direction; no arc fits");
  double t = length / (2 * sine);
  if (!std::isfinite(t)) failToken(*dirToken, "ARC: the arc is too large to draw");
  checkRoom(d, *first);
  Entity arc = newEntity(d, EntityKind::arc);
  arc.centre = {start.x + t * normal.x, start.y + t * normal.y, start.z};
  arc.radius = std::fabs(t);
  double startAngle = std::atan2(start.y - arc.centre.y, start.x - arc.centre.x);
  double endAngle = std::atan2(end.y - arc.centre.y, end.x - arc.centre.x);
  // Centre to the left of the direction: the arc turns counter-clockwise from the start.
  if (t > 0) {
    arc.startAngle = startAngle;
    arc.endAngle = endAngle;
  } else {
    arc.startAngle = endAngle;
    arc.endAngle = startAngle;
  }
  checkGeometry(a, arc);
  d.entities.push_back(std::move(arc));
  return a.at;
}

// ---- MOVE and BREAK ----

bool validEntity(const Drawing& d, const Value& v) {
  return v.kind == Kind::entity && v.integer >= 0 && static_cast<size_t>(v.integer) < d.entities.size() &&
         !d.entities[v.integer].erased;
}

// An object answer: an entity name, or a list of an entity name and the point it was picked at.
bool objectAnswer(const Drawing& d, const Value& v, int& entity, Point* pick) {
  if (validEntity(d, v)) {
    entity = v.integer;
    return false;
  }
  if (listLength(v) == 2 && validEntity(d, carOf(v))) {
    Point p;
    if (valueToPoint(carOf(cdrOf(v)), p)) {
      entity = carOf(v).integer;
      if (pick) *pick = p;
      return true;
    }
  }
  entity = -1;
  return false;
}

void moveEntity(Entity& e, Point by) {
  for (Point& p : e.points) p = plus(p, by);
  e.centre = plus(e.centre, by);
}

// MOVE: objects (selection sets, entity names, picks), Enter ends the selection, base point,
// second point. `pause` for the second point is the user showing the point: the scene shows
// the base point moved by its shift.
size_t runMove(Drawing& d, Answers& a) {
  std::vector<int> chosen;
  while (true) {
    const Token* t = take(a);
    if (!t) return 0;
    if (isEnter(*t)) break;
    if (t->value.kind == Kind::pickset && t->value.integer >= 0 &&
        static_cast<size_t>(t->value.integer) < d.selectionSets.size()) {
      const std::vector<int>& set = d.selectionSets[t->value.integer];
      d.work += static_cast<long>(set.size());
      chosen.insert(chosen.end(), set.begin(), set.end());
      continue;
    }
    int entity;
    objectAnswer(d, t->value, entity, nullptr);
    if (entity < 0) failToken(*t, "MOVE wants objects to move here, not " + printValue(t->value));
    chosen.push_back(entity);
  }
  const Token* baseToken = take(a);
  if (!baseToken) return 0;
  Point base = pointAnswer(d, a, *baseToken, "the base point");
  const Token* secondToken = take(a);
  if (!secondToken) return 0;
  Point second;
  if (secondToken->value.kind == Kind::string && secondToken->value.text() == "\\") {
    if (d.cancelAtPause) throw Cancelled{secondToken->line, secondToken->column, "move"};
    second = plus(base, d.pauseShift);
    d.lastPoint = second;
  } else {
    second = pointAnswer(d, a, *secondToken, "the second point");
  }
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  Point by = minus(second, base);
  for (int entity : chosen) {
    d.work += static_cast<long>(d.entities[entity].points.size());
    if (d.entities[entity].erased) continue;
    moveEntity(d.entities[entity], by);
    checkGeometry(a, d.entities[entity]);
  }
  return a.at;
}

// BREAK: the object, then f and two points, or the second point (the pick is the first). Each
// point is taken at the nearest point of the line or polyline; the part between them goes, and
// the rest stays as one or two objects, the part before the first point in the object broken.
size_t runBreak(Drawing& d, Answers& a) {
  const Token* objectToken = take(a);
  if (!objectToken) return 0;
  int entity;
  Point pick;
  bool picked = objectAnswer(d, objectToken->value, entity, &pick);
  if (entity < 0) failToken(*objectToken, "BREAK wants an object here, not " + printValue(objectToken->value));
  if (d.entities[entity].kind == EntityKind::arc)
    failToken(*objectToken, "BREAK: the preview breaks lines and polylines only");
  const Token* next = take(a);
  if (!next) return 0;
  Point first = pick;
  if (isString(*next, "f")) {
    const Token* firstToken = take(a);
    if (!firstToken) return 0;
    first = pointAnswer(d, a, *firstToken, "the first break point");
    next = take(a);
    if (!next) return 0;
  } else if (!picked) {
    failToken(*next, "BREAK: an object given by its name needs f and two points");
  }
  Point second = pointAnswer(d, a, *next, "the second break point");
  Entity& broken = d.entities[entity];
  const std::vector<Point> points = broken.points;
  d.work += static_cast<long>(points.size());
  ChainPlace cut1 = nearestPlace(points, first), cut2 = nearestPlace(points, second);
  if (cut2 < cut1) std::swap(cut1, cut2);
  const size_t last = points.size() - 2;  // the last segment
  bool keepsStart = cut1.segment > 0 || cut1.t > 0, keepsEnd = cut2.segment < last || cut2.t < 1;
  std::vector<Point> before(points.begin(), points.begin() + static_cast<long>(cut1.segment) + 1);
  if (cut1.t > 0) before.push_back(pointOf(points, cut1));
  std::vector<Point> after;
  if (cut2.t < 1) after.push_back(pointOf(points, cut2));
  after.insert(after.end(), points.begin() + static_cast<long>(cut2.segment) + 1, points.end());
  if (keepsStart && keepsEnd) {
    checkRoom(d, *objectToken);
    broken.points = std::move(before);
    Entity rest = broken;
    rest.points = std::move(after);
    checkGeometry(a, rest);
    d.entities.push_back(std::move(rest));
  } else if (keepsStart) {
    broken.points = std::move(before);
  } else if (keepsEnd) {
    broken.points = std::move(after);
  } else {
    broken.erased = true;
  }
  return a.at;
}

// ---- The table of commands and the reading of one ----

// The commands the preview carries out, by the name typed at the Command: prompt.
struct CommandEntry {
  const char* name;
  size_t (*run)(Drawing& d, Answers& a);
};
const CommandEntry commands[] = {{"layer", runLayer}, {"color", runColour}, {"colour", runColour},
                                 {"osnap", runOsnap}, {"pline", runPline},  {"line", runLine},
                                 {"arc", runArc},     {"move", runMove},    {"break", runBreak}};

// Reads one command from the front of `tokens`: the number of tokens it used, or 0 when it waits.
size_t runOneCommand(Drawing& d, const std::vector<Token>& tokens) {
  const Token& head = tokens[0];
  if (isNil(head.value)) {
    warnOfNil(d, head, "the Command: prompt");
    return 1;
  }
  if (head.value.kind != Kind::string || head.value.text().empty())
    failToken(head, "the Command: prompt gets " + printValue(head.value) + "; a command name is wanted");
  std::string name = lowerCaseAscii(head.value.text());
  name.erase(0, name.find_first_not_of("_."));
  Answers a{d, tokens, 1, upperCaseAscii(name)};
  for (const CommandEntry& command : commands)
    if (name == command.name) return command.run(d, a);
  failToken(head, "command " + upperCaseAscii(head.value.text()) + " is not one the preview carries out");
}

// ---- Colour answers ----

struct ColourName {
  const char* name;
  int colour;
};
// The names -COLOR takes, in the order the beginning of a name is matched against them.
const ColourName colourNames[] = {{"bylayer", colourByLayer},
                                  {"byblock", colourByBlock},
                                  {"red", 1},
                                  {"yellow", 2},
                                  {"green", 3},
                                  {"cyan", 4},
                                  {"blue", 5},
                                  {"magenta", 6},
                                  {"white", 7}};

int colourFromText(Drawing& d, const Token& t, const std::string& given) {
  std::string text = lowerCaseAscii(given);
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 3) {
    int n = std::stoi(text);
    if (n <= 256) return n;
  }
  for (const ColourName& c : colourNames)
    if (text == c.name) return c.colour;
  std::vector<const ColourName*> matches;
  for (const ColourName& c : colourNames)
    if (!text.empty() && std::string(c.name).compare(0, text.size(), text) == 0) matches.push_back(&c);
  if (matches.empty()) failToken(t, "COLOR: \"" + given + "\" names no colour");
  // The first match is the one meant.
  std::string names;
  for (const ColourName* c : matches) names += (names.empty() ? "" : ", ") + upperCaseAscii(c->name);
  warn(d, t,
       "COLOR \"" + given + "\" is short for " + (matches.size() > 1 ? "any of " : "") + names + "; taken as " +
           upperCaseAscii(matches[0]->name));
  return matches[0]->colour;
}

// The colour a colour answer names.
int readColour(Drawing& d, const Token& t) {
  const Value& v = t.value;
  if (isNumber(v)) {
    double n = numberOf(v);
    if (n != std::floor(n) || n < 0 || n > 256)
      failToken(t, "COLOR: " + printValue(v) + " is not a colour number 0 to 256");
    return static_cast<int>(n);
  }
  if (v.kind == Kind::string) return colourFromText(d, t, v.text());
  failToken(t, "COLOR wants a colour, not " + printValue(v));
}

}  // namespace

int colourFromToken(Drawing& d, const Token& t) {
  int colour = readColour(d, t);
  // A colour answered as a word (red) is written into the routine as 0, which is BYBLOCK.
  if (colour == colourByBlock)
    warn(d, t,
         "COLOR " + printValue(t.value) +
             " is BYBLOCK: AutoCAD draws these objects in white, or in the "
             "colour of a block they are put in (a colour answered as a word, such as red, is written as 0)");
  return colour;
}

// ---- The command line's entry points ----

void giveCommand(Drawing& d, const std::vector<Token>& tokens) {
  if (tokens.empty()) {
    d.pending.clear();
    return;
  }
  if (d.pending.size() + tokens.size() > maxPendingTokens)
    failToken(tokens[0], "more than " + std::to_string(maxPendingTokens) + " answers wait for one command");
  for (const Token& t : tokens) {
    d.pending.push_back(t);
    // A nil left waiting before an answer: a refusal of that answer names it.
    if (d.pending.size() > 1 && !isNil(t.value) && isNil(d.pending[d.pending.size() - 2].value))
      d.pending.back().nilBefore = d.pending[d.pending.size() - 2].line;
  }
  while (!d.pending.empty()) {
    d.work += static_cast<long>(d.pending.size());
    size_t used = runOneCommand(d, d.pending);
    if (used == 0) return;
    d.pending.erase(d.pending.begin(), d.pending.begin() + static_cast<long>(used));
  }
}

void checkNoCommandWaiting(const Drawing& d) {
  if (d.pending.empty()) return;
  const Token& head = d.pending[0];
  const Token& last = d.pending.back();
  std::string nil = isNil(last.value) ? " (the nil sent at line " + std::to_string(last.line) + " sent nothing)" : "";
  failAt(head.line, head.column,
         "the routine ends while " + upperCaseAscii(head.value.text()) + " still waits for input" + nil);
}

// ---- Object snaps and point answers ----

std::string readSnapModes(const std::string& text, int& bits) {
  bits = 0;
  std::string modes = lowerCaseAscii(text);
  size_t start = 0;
  while (start <= modes.size()) {
    size_t comma = std::min(modes.find(',', start), modes.size());
    std::string mode = modes.substr(start, comma - start);
    std::string name = mode.substr(mode.empty() || mode[0] != '_' ? 0 : 1);
    const SnapMode* known = nullptr;
    for (const SnapMode& m : snapModes)
      if (!known && name.size() >= 3 && std::string(m.name).compare(0, name.size(), name) == 0) known = &m;
    if (!known) return mode;
    bits |= known->bit;
    start = comma + 1;
  }
  return "";
}

std::string unmodelledSnap(int bits) {
  for (const SnapMode& m : snapModes)
    if ((m.bit & bits & ~modelledSnaps) != 0) return m.name;
  return "";
}

bool snapPoint(Drawing& d, int bits, Point pick, Point from, Point& found) {
  double best = INFINITY;
  Point p, q, onSegment;
  for (const Entity& e : d.entities) {
    d.work += 1 + static_cast<long>(e.points.size());
    if (e.erased || e.kind == EntityKind::arc) continue;
    for (size_t i = 1; i < e.points.size(); ++i) {
      Point a = e.points[i - 1], b = e.points[i];
      Point near = nearestOnSegment(a, b, pick);
      double distance = std::hypot(near.x - pick.x, near.y - pick.y);
      if (distance >= best || distance > d.aperture) continue;
      best = distance, p = a, q = b, onSegment = near;
    }
  }
  if (best == INFINITY) return false;
  // Of the points the modes give on that segment, the one nearest the pick.
  std::vector<Point> candidates;
  if (bits & snapNearest) candidates.push_back(onSegment);
  if (bits & snapPerpendicular) candidates.push_back(pointAt(p, q, lineParameter(p, q, from)));
  if (bits & snapEndpoint) candidates.insert(candidates.end(), {p, q});
  if (bits & snapMidpoint) candidates.push_back(pointAt(p, q, 0.5));
  double nearest = INFINITY;
  for (Point c : candidates) {
    double distance = std::hypot(c.x - pick.x, c.y - pick.y);
    if (distance < nearest) nearest = distance, found = c;
  }
  return nearest < INFINITY;
}

bool readPoint(const Value& v, Point& p, int* dimensions) {
  int n = listLength(v);
  if (n != 2 && n != 3) return false;
  std::span<const Value> items = itemsOf(v);
  for (const Value& item : items)
    if (!isNumber(item)) return false;
  if (dimensions) *dimensions = n;
  p = {numberOf(items[0]), numberOf(items[1]), n == 3 ? numberOf(items[2]) : 0.0};
  return true;
}

}  // namespace preview
