// The screen menu file DOORSIZE.MNU: one submenu of eight door widths.
#pragma once

// Creates or replaces "doorsize.mnu" on channel 1 and writes its 14 lines.
void writeMenuFile();
