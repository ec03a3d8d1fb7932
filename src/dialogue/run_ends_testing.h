// Test seam of the ends of the run: the DOS version rule of the start-up checks. For tests only.
#pragma once

// The version rule alone, for a given DOS version (major, minor): 0 = go on, 1 = end silently,
// 2 = "Requires DOS 2.10 or later".
int checkDosVersion(int major, int minor);
