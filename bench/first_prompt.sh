#!/usr/bin/env bash
# Start-up and typing costs of the real program in a pseudo-terminal of 80 x 25 (TERM=xterm, LANG=C.UTF-8):
#   time from start to the first prompt being shown (median of N runs), and terminal bytes written
#   per typed character for a burst of 16 characters in one read, against 16 keys typed one by one.
#   bench/first_prompt.sh [path/to/hingecut] [runs]     (default build/hingecut, 20 runs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$top/build/hingecut}
runs=${2:-20}
exec python3 - "$binary" "$runs" <<'PY'
import fcntl, os, pty, select, signal, statistics, struct, sys, tempfile, termios, time

binary, runs = os.path.abspath(sys.argv[1]), int(sys.argv[2])
prompt = b"Enter a Name for the LISP File"

def start():
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(tempfile.mkdtemp())
        os.environ.update(TERM="xterm", LANG="C.UTF-8")
        os.environ.pop("LC_ALL", None)
        os.environ.pop("LC_CTYPE", None)
        os.execv(binary, [binary])
    return pid, fd

def read_until(fd, needle, limit=5.0):
    seen = b""
    end = time.monotonic() + limit
    while needle not in seen:
        ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            raise SystemExit("no prompt within %.0f s" % limit)
        try:
            seen += os.read(fd, 65536)
        except OSError:
            raise SystemExit("the program ended before its first prompt: %r" % seen[-300:])
    return seen

def read_quiet(fd, quiet=0.3):
    got = b""
    while True:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return got
        got += os.read(fd, 65536)

def stop(pid, fd):
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    os.close(fd)

times = []
for _ in range(runs):
    t0 = time.monotonic()
    pid, fd = start()
    read_until(fd, prompt)
    times.append(time.monotonic() - t0)
    stop(pid, fd)

pid, fd = start()
read_until(fd, prompt)
read_quiet(fd)
os.write(fd, b"abcdefghijklmnop")            # a burst: one read of 16 characters
burst = len(read_quiet(fd))
os.write(fd, b"\x1b[H")                       # Home, so the keys below overwrite the same cells
read_quiet(fd)
single = 0
for c in b"ABCDEFGHIJKLMNOP":                 # the same count typed one at a time
    os.write(fd, bytes([c]))
    single += len(read_quiet(fd, 0.1))
stop(pid, fd)

print("start to first prompt: median %.1f ms, min %.1f ms, max %.1f ms over %d runs"
      % (statistics.median(times) * 1e3, min(times) * 1e3, max(times) * 1e3, runs))
print("burst of 16 characters: %d terminal bytes, %.2f bytes per character" % (burst, burst / 16))
print("16 characters one by one: %d terminal bytes, %.2f bytes per character" % (single, single / 16))
PY
