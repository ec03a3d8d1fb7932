// hingecut --preview FILE [scene options] [--sheet] [-o BASE]: runs a door routine against a
// sample wall and writes the drawing (or a sheet of four placements) as BASE.dxf and BASE.svg.
#pragma once
#include <string>
#include <vector>

#include "preview/lisp_eval.h"
#include "preview/sheet.h"

// The arguments after "--preview"; returns the exit status (0 done, 1 routine or file error,
// 2 bad option). Messages go to standard error, the line naming the files to standard output.
int runPreview(const std::vector<std::string>& arguments);

// Reads, loads and runs the routine text against the scene. Throws PreviewError.
Lisp previewRoutine(const std::string& text, const Scene& scene);
// The four placements --sheet draws: hinge wall 1 and 2, each opening ahead and back, the rest
// of `given` kept.
std::vector<Scene> sheetScenes(const Scene& given);
// The sheet of the routine's runs in those scenes, each captioned with its placement's options
// and the whole titled with the routine's name and sizes.
Sheet sheetOfRuns(std::vector<Lisp> runs);
