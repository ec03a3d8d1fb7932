#!/usr/bin/env bash
# Counts the write and ftruncate calls that a real run makes on the routine file (under strace)
# and sets them against ceil(n/512) for a file of n bytes.
#   bench/output_writes.sh [path/to/hingecut]        (default: build/hingecut)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$top/build/hingecut}")
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: $1 = label, $2 = answers file text. Prints n, ceil(n/512), writes, cuts on DOOR.LSP.
measure() {
  local label=$1 answers=$2
  rm -f "$work"/DOOR.LSP "$work"/DOORSIZE.MNU "$work"/trace
  printf '%b' "$answers" >"$work/answers"
  (cd "$work" && strace -f -qq -e trace=openat,write,ftruncate,close -o trace "$binary" <answers >/dev/null) || true
  local size expected
  size=$(stat -c %s "$work/DOOR.LSP")
  expected=$(( (size + 511) / 512 ))
  # Calls on the descriptor of the temporary file that becomes DOOR.LSP (.hingecut-XXXXXXXXXX.LSP).
  read -r writes cuts < <(awk '
    /openat\(.*\.hingecut-[A-Za-z0-9]*\.LSP"/ { split($0, r, "= "); fd = r[2] + 0; writes = 0; cuts = 0; next }
    fd != "" && $0 ~ "write\\(" fd ", " { writes++ }
    fd != "" && $0 ~ "ftruncate\\(" fd ", " { cuts++ }
    fd != "" && $0 ~ "close\\(" fd "\\)" { done = writes " " cuts }
    END { print done }' "$work/trace")
  printf '%-34s n=%6d  ceil(n/512)=%3d  write calls=%3d  ftruncate calls=%d\n' \
    "$label" "$size" "$expected" "$writes" "$cuts"
  [ "$writes" -eq "$expected" ] && [ "$cuts" -eq 1 ]
}

long=$(printf 'L%.0s' $(seq 250))
status=0
measure "defaults (99 lines)" 'door\n\n\n\n\n\n\n\n\n' || status=1
measure "everything given, menu (104 lines)" 'door\nWALLS\nDOORS\nARCS\n1\n3\n45\n60\ny\n' || status=1
measure "250-character layer names" "door\n$long\n$long\n$long\n1\n3\n45\n60\ny\n" || status=1
echo "summary for the last run (strace -c -e trace=write,ftruncate, all descriptors):"
(cd "$work" && printf '%b' "door\n$long\n$long\n$long\n1\n3\n45\n60\ny\n" >answers &&
  strace -f -c -e trace=write,ftruncate "$binary" <answers >/dev/null 2>"$work/summary") || true
grep -E 'calls|write|ftruncate' "$work/summary" || true
exit $status
