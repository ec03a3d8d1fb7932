// The program's command line: --help (-h) and --version answer at once, --preview draws a routine
// file, "--" ends the options, any other argument is refused; all without touching the terminal.
#pragma once

// Handles argv. Returns -1 when the dialogue is to run (no arguments, or only "--"), else the exit
// status to end with: 0 after --help or --version, 2 after an argument it does not know, 1 when
// standard output cannot be written; a preview's own status after --preview.
int handleCommandLine(int argc, char** argv);
