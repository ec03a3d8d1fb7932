#!/usr/bin/env bash
# Bytes written to the terminal for the whole all-Enter dialogue, in a pseudo-terminal of 80 x 25,
# against the size of the text the screen shows (the 17 lines, UTF-8, each with CR LF).
#   bench/terminal_bytes.sh [path/to/hingecut]      (default build/hingecut)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$top/build/hingecut}")
exec python3 - "$binary" <<'PY'
import fcntl, os, pty, select, struct, sys, tempfile, termios

binary = sys.argv[1]
notice = "Door routine generator for AutoCAD"
prompts = ["Enter a Name for the LISP File: <HINGECUT>: ",
           "Enter LAYER Name for Walls:                <CURRENT>: ",
           "Enter LAYER Name for Door Leaf and Jambs:  <CURRENT>: ",
           "Enter LAYER Name for Door Swing Arc:       <CURRENT>: ",
           "Enter COLOUR Number for Door Leaf and Jambs: <BYLAYER>: ",
           "Enter COLOUR Number for Door Swing Arc:      <BYLAYER>: ",
           "Enter Thickness of Door Leaf: <40mm>: ",
           "Enter Thickness of Door Jamb: <50mm>: ",
           "Do you want a Screen Menu Created for Door Sizes: <Y/N>: "]
lines = ["HINGECUT.LSP - Installation Program.", notice, "\u2500" * 79, "",
         prompts[0], "", *prompts[1:4], "", *prompts[4:6], "", *prompts[6:8], "", prompts[8]]
text_bytes = sum(len(l.encode()) + 2 for l in lines)

work = tempfile.mkdtemp()
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.chdir(work)
    os.execv(binary, [binary])

def read_prompt(limit=5.0):
    # Each key wait is preceded by one write that ends at the prompt (": ") or shows the cursor.
    seen = b""
    while not (seen.endswith(b": ") or seen.endswith(b"\x1b[?25h")):
        ready, _, _ = select.select([fd], [], [], limit)
        if not ready:
            raise SystemExit("timed out waiting for a prompt; got %r" % seen[-80:])
        seen += os.read(fd, 65536)
    return seen

def read_to_end():
    seen = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:          # the program has ended and closed the terminal
            return seen
        if not chunk:
            return seen
        seen += chunk

phases = [len(read_prompt())]
for question in range(1, 9):
    os.write(fd, b"\r")
    phases.append(len(read_prompt()))
os.write(fd, b"\r")
end = len(read_to_end())
os.waitpid(pid, 0)

dialogue = sum(phases)
print("title block and prompt 1: %d bytes; prompts 2-9: %s bytes"
      % (phases[0], ", ".join(str(p) for p in phases[1:])))
print("dialogue (17 lines): %d terminal bytes for %d bytes of text: %+d bytes, %.1f per line"
      % (dialogue, text_bytes, dialogue - text_bytes, (dialogue - text_bytes) / len(lines)))
print("end (final clear, cursor restored): %d bytes; whole run: %d bytes" % (end, dialogue + end))
PY
