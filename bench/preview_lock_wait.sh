#!/usr/bin/env bash
# How long a preview into a directory that another program holds a flock on (flock -s DIR sleep)
# takes to say so and to give up: the seconds from its start to its "waiting" line and to its exit.
#   bench/preview_lock_wait.sh [path/to/hingecut]     (default build/hingecut)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$top/build/hingecut}")
work=$(mktemp -d)
holder=
trap '[[ -n $holder ]] && kill -- "-$holder" 2>/dev/null; rm -rf "$work"' EXIT
cp "$top/tests/data/all_enter.lsp" "$work/DOOR.LSP"
mkdir "$work/out"
setsid flock -s "$work/out" sleep 60 &  # a process group of its own, killed whole at the end
holder=$!
sleep 0.2
python3 - "$binary" "$work" <<'PY'
import subprocess, sys, time
binary, work = sys.argv[1], sys.argv[2]
start = time.monotonic()
run = subprocess.Popen([binary, '--preview', 'DOOR.LSP', '-o', 'out/plan'], cwd=work,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
for line in run.stderr:
    print('%6.3f s  %s' % (time.monotonic() - start, line.rstrip()))
run.wait()
print('%6.3f s  exit %d' % (time.monotonic() - start, run.returncode))
PY
