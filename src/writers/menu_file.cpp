// The screen menu file: 14 fixed lines, one writeChannelLine each.
#include "writers/menu_file.h"

#include "services/output_files.h"

namespace {

// clang-format off
const char* const menuLines[14] = {
    "**DOORSIZE",   "",             "[DOOR]",       "[SIZE]",       "[--------]",
    "",             "[  610  ]610", "[  660  ]660", "[  710  ]710", "[  760  ]760",
    "[  810  ]810", "[  860  ]860", "[  910  ]910", "[  960  ]960",
};
// clang-format on

// Place of the call for menu line `line` (0: the open, 15: the close); see errors.h.
constexpr Place linePlace(int line) { return Place{0x0003, static_cast<uint16_t>(line << 4)}; }

}  // namespace

void writeMenuFile() {
  openOutputFile("doorsize.mnu", 1, linePlace(0));
  for (int line = 1; line <= 14; ++line) writeChannelLine(1, menuLines[line - 1], linePlace(line));
  closeChannel(1, linePlace(15));
}
