#!/usr/bin/env bash
# Fails when clang-format would change a C++ file under src/, tests/, bench/ or fuzz/, naming each
# such file with the number of its lines that would change, and the total. CLANG_FORMAT names
# the program (default clang-format; the layout is that of version 14).
set -euo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format}
"$format" --version
files=0 lines=0
while IFS= read -r -d '' file; do
  "$format" --style=file --dry-run --Werror "$file" 2>/dev/null && continue
  changed=$("$format" --style=file "$file" | diff "$file" - | grep -c '^<' || true)
  echo "$file: $changed lines would change (clang-format -i $file)"
  files=$((files + 1))
  lines=$((lines + changed))
done < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | LC_ALL=C sort -z)
if ((files)); then
  echo "clang-format would change $lines lines in $files files" >&2
  exit 1
fi
echo "clang-format changes nothing"
