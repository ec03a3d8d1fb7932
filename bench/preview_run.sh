#!/usr/bin/env bash
# Start-to-exit time of `hingecut --preview` for the routines of a few answer sets: the real
# binary writes each routine, then runs the preview N times (median, min, max); for the first
# routine also a turned, shifted scene and the sheet of four placements.
#   bench/preview_run.sh [path/to/hingecut] [runs]     (default build/hingecut, 200 runs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$top/build/hingecut}
runs=${2:-200}
exec python3 - "$binary" "$runs" <<'PY'
import os, statistics, subprocess, sys, tempfile, time

binary, runs = os.path.abspath(sys.argv[1]), int(sys.argv[2])
answer_sets = [
    ["", "", "", "", "", "", "", "", ""],
    ["door", "walls", "doors", "arcs", "1", "3", "40", "50", "y"],
    ["words", "WALL", "LEAF", "ARC", "red", "green", "", "", "Y"],
    ["thick", "", "", "", "", "", "1E3", "1E3", "y"],
]
devnull = os.open(os.devnull, os.O_RDWR)


def spawn_times(arguments, expected_status):
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        pid = os.posix_spawn(binary, [binary] + arguments, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)])
        _, status = os.waitpid(pid, 0)
        times.append(time.perf_counter() - t0)
        if os.waitstatus_to_exitcode(status) != expected_status:
            raise SystemExit("%s: exit status %d" % (" ".join(arguments), os.waitstatus_to_exitcode(status)))
    return "median %.2f ms, min %.2f ms, max %.2f ms over %d runs" % (
        statistics.median(times) * 1e3, min(times) * 1e3, max(times) * 1e3, runs)


# The same start and exit with no routine to run: what the process itself costs.
print("%-13s start to exit: %s" % ("(bad option)", spawn_times(["--preview"], 2)))
home = os.getcwd()
for answers in answer_sets:
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([binary], input="".join(a + "\n" for a in answers).encode(), cwd=work,
                       stdout=subprocess.DEVNULL, check=True)
        routine = [n for n in os.listdir(work) if n.endswith(".LSP")][0]
        os.chdir(work)
        print("%-13s start to exit: %s" % (routine, spawn_times(["--preview", routine], 0)))
        if answers == answer_sets[0]:
            scene = ["--angle", "30", "--shift", "250", "--basepoint", "far"]
            print("%-13s start to exit: %s" % ("  turned", spawn_times(["--preview", routine] + scene, 0)))
            print("%-13s start to exit: %s" % ("  sheet", spawn_times(["--preview", routine, "--sheet"], 0)))
            print("%-13s start to exit: %s" % ("  sheet turned", spawn_times(["--preview", routine, "--sheet"] + scene, 0)))
        os.chdir(home)
PY
