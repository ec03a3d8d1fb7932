#!/usr/bin/env bash
# Bytes written to the terminal for the whole all-Enter dialogue, in a pseudo-terminal of 80 x 25
# (TERM=xterm, LANG=C.UTF-8), against the size of the text the screen shows (the 17 lines, UTF-8,
# each with CR LF); and the cost of each clear, which scrolls the terminal's rows into its scrollback.
#   bench/terminal_bytes.sh [path/to/hingecut]      (default build/hingecut)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$top/build/hingecut}")
exec python3 - "$binary" <<'PY'
import fcntl, os, pty, select, struct, subprocess, sys, tempfile, termios

binary = sys.argv[1]
# The text itself: the program's own transcript of the same all-Enter run with both handles
# redirected (code page 437, CR LF), as the UTF-8 the terminal is sent.
transcript = subprocess.run([binary], input=b"\n" * 9, stdout=subprocess.PIPE,
                            cwd=tempfile.mkdtemp(), check=True).stdout
lines = transcript.decode("cp437").split("\r\n")[:-1]
text_bytes = len(transcript.decode("cp437").encode())

work = tempfile.mkdtemp()
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.environ.update(TERM="xterm", LANG="C.UTF-8")
    os.environ.pop("LC_ALL", None)
    os.environ.pop("LC_CTYPE", None)
    os.chdir(work)
    os.execv(binary, [binary])

everything = []

def read_prompt(limit=5.0):
    # Each key wait is preceded by one write that ends at the prompt (": ") or shows the cursor.
    seen = b""
    while not (seen.endswith(b": ") or seen.endswith(b"\x1b[?25h")):
        ready, _, _ = select.select([fd], [], [], limit)
        if not ready:
            raise SystemExit("timed out waiting for a prompt; got %r" % seen[-80:])
        seen += os.read(fd, 65536)
    everything.append(seen)
    return seen

def read_to_end():
    seen = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:          # the program has ended and closed the terminal
            everything.append(seen)
            return seen
        if not chunk:
            everything.append(seen)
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
clear = b"\x1b[r\x1b[25H" + b"\n" * 25   # scroll region reset, bottom row, one line feed per row
stream = b"".join(everything)
print("clears: %d of %d bytes each (terminal rows + %d)" % (stream.count(clear), len(clear), len(clear) - 25))
PY
