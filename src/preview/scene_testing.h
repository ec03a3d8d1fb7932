// Test seam of the scene: wall coordinates turned into the drawing, and the number reading of
// the options. For tests only.
#pragma once
#include <string>

#include "preview/drawing.h"

namespace preview {

struct Scene;  // scene.h

// A point given in wall coordinates, in the drawing.
Point scenePoint(const Scene& scene, double u, double v);
// Reads the number of a scene option's value: a sign (only with `sign`), digits with at most one
// point, an optional exponent; nothing else (no blanks, no hexadecimal, no inf or nan).
bool readOptionNumber(const std::string& text, bool sign, double& value);

}  // namespace preview
