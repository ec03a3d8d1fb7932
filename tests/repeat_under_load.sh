#!/usr/bin/env bash
# The terminal and stress tiers, and the suites of other tiers that wait on time (the key wait,
# signals and output names in batch runs), run again and again while every core is kept busy,
# to show they wait for the program rather than race it. Exits 1 if any round fails.
#   tests/repeat_under_load.sh [build dir] [rounds]     (default build, 20 rounds)
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
rounds=${2:-20}
cores=$(nproc)
tiers='^(terminal|stress)$'
suites='^(OutputNamesEndToEnd|SignalsInBatch|KeySequenceInTwoReads|BatchRun)'
hogs=()
for _ in $(seq "$cores"); do (exec yes > /dev/null) & hogs+=($!); done
trap 'kill "${hogs[@]}" 2>/dev/null' EXIT
log=$(mktemp)
start=$(date +%s)
passed=0
for round in $(seq "$rounds"); do
  if ctest --test-dir "$build" -j"$cores" -L "$tiers" > "$log" 2>&1 &&
    ctest --test-dir "$build" -j"$cores" -R "$suites" -LE "$tiers" >> "$log" 2>&1; then
    passed=$((passed + 1))
  else
    echo "round $round failed:"
    grep '\*\*\*' "$log"
  fi
done
echo "$cores busy cores: $passed of $rounds rounds passed in $(( $(date +%s) - start )) s; last round: $(grep -h 'tests passed' "$log" | paste -sd ' ' -)"
rm -f "$log"
[ "$passed" -eq "$rounds" ]
