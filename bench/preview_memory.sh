#!/usr/bin/env bash
# Peak resident memory of `hingecut --preview` on the crafted routines of crafted_routines.py,
# each run alone and with --sheet (four runs kept together), measured by /usr/bin/time -v; fails
# when any run reaches 128 MiB or ends by a signal or with a status other than 0 (drawn) or 1
# (stopped with a message).
#   bench/preview_memory.sh [path/to/hingecut]     (default build/hingecut)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$top/build/hingecut}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$top/bench/crafted_routines.py" "$work"
cd "$work"
limit_kib=$((128 * 1024))
worst=0
failed=0
for routine in *.LSP; do
  for sheet in "" --sheet; do
    status=0
    /usr/bin/time -v -o time.txt "$binary" --preview "$routine" $sheet -o out >/dev/null 2>err.txt || status=$?
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
    printf '%-24s %-7s %8d KiB  status %d  %s\n' "$routine" "$sheet" "$peak" "$status" "$(head -c 100 err.txt | head -n 1)"
    ((peak > worst)) && worst=$peak
    if ((peak >= limit_kib)) || ((status > 1)); then failed=1; fi
  done
done
echo "worst peak resident memory: $worst KiB ($((worst / 1024)) MiB; the bound is 128 MiB)"
exit $failed
