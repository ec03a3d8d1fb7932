// The AutoCAD commands the routine hands to `command`, read at the Command: prompt and carried out
// on the drawing; the colour answers and object snaps that commands and the evaluator share.
#pragma once
#include <string>
#include <vector>

#include "preview/drawing.h"
#include "preview/lisp_value.h"

namespace preview {

// Appends `tokens` to the command line and carries out every command they complete.
// An empty `tokens` cancels a command that waits. Throws PreviewError at the offending argument.
void giveCommand(Drawing& drawing, const std::vector<Token>& tokens);
// Fails when a command still waits for input at the end of the routine.
void checkNoCommandWaiting(const Drawing& drawing);

// The colour a colour answer names (0 to 256), with a warning for a reading that is not plain.
// Throws PreviewError when it names none.
int colourFromToken(Drawing& drawing, const Token& token);

// The point a list of two or three numbers holds (z 0 when there are two); false for any other
// value. `dimensions`, when given, gets 2 or 3. The numbers may be infinite or not numbers.
bool readPoint(const Value& v, Point& p, int* dimensions = nullptr);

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

}  // namespace preview
