// hingecut --preview FILE [--width MM] [--wall MM] [-o BASE]: runs a door routine against a
// sample wall and writes the drawing as BASE.dxf and BASE.svg.
#pragma once
#include <string>
#include <vector>

#include "preview/lisp_eval.h"

// The arguments after "--preview"; returns the exit status (0 done, 1 routine or file error,
// 2 bad option). Messages go to standard error, the line naming the files to standard output.
int runPreview(const std::vector<std::string>& arguments);

// Reads, loads and runs the routine text against the scene. Throws PreviewError.
Lisp previewRoutine(const std::string& text, const Scene& scene);
