// The program's command line: --help and --version answer at once, any other argument is refused,
// all before the terminal is touched.
#pragma once

// Handles argv. Returns -1 when the run goes on (no arguments, or a --preview command line, which
// the preview handles), else the exit status to end with: 0 after --help or --version, 2 after an
// argument it does not know, 1 when standard output cannot be written.
int handleCommandLine(int argc, char** argv);
