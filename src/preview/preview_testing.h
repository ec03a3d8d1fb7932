// Test seam of the preview command: the runs of a routine and the sheet of them, without the
// options or the files. For tests, fuzz targets and benchmarks only.
#pragma once
#include <string>
#include <vector>

#include "preview/lisp_eval.h"
#include "preview/scene.h"
#include "preview/sheet.h"

namespace preview {

// Reads, loads and runs the routine text against the scene, `heldByEarlierRuns` bytes of its
// memory budget taken by the runs before it that are still alive. Throws PreviewError.
Lisp previewRoutine(const std::string& text, const Scene& scene, long heldByEarlierRuns = 0);
// The four placements --sheet draws: hinge wall 1 and 2, each opening ahead and back, the rest
// of `given` kept.
std::vector<Scene> sheetScenes(const Scene& given);
// The sheet of the routine's runs in those scenes, each captioned with its placement's options
// and the whole titled with the routine's name and sizes.
Sheet sheetOfRuns(std::vector<Lisp> runs);
// The report on the settings a run found and left, with where Esc cancelled it (empty: it ran to
// its end): "settings as found: CMDECHO, ...", or "settings left changed: CMDECHO 1 -> 0, ...;
// as found: ...", after "cancelled by Esc at the hinge prompt (line 27); " for a cancelled run.
std::string settingsReport(const Settings& before, const Settings& after, const std::string& cancelledAt, int line);

}  // namespace preview
