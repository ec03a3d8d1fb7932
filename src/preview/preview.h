// hingecut --preview FILE [scene options] [--sheet] [-o BASE]: runs a door routine against a
// sample wall and writes the drawing (or a sheet of four placements) as BASE.dxf and BASE.svg.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace preview {

// The synopsis of --preview on three lines, the later ones indented to stand under "usage: "
// and "Usage: " lines alike: shown after a refused option and in --help.
extern const char previewSynopsis[];

// The arguments after "--preview" (or after "--preview=FILE", which gives `file`); returns the exit
// status (0 done, 1 routine or file error, 2 bad option). Options take their values as the next
// argument or after "=" ("--width=910", "-oBASE"), and "--" ends them. Messages go to standard
// error, the line naming the files to standard output.
int runPreview(const std::vector<std::string>& arguments, const std::optional<std::string>& file = std::nullopt);

}  // namespace preview
