#!/usr/bin/env bash
# The package as the README makes it (Release, cpack -G DEB), twice: from two clones of the last
# commit in two folders, the two packages are the same bytes. lintian finds no hardening tag and
# nothing worse than a note; the package holds the bash completion, which completes when
# unpacked into a scratch folder, where the program and its man page are found too.
# shellcheck source=.ci/common.sh
source "$(dirname "$0")/../common.sh"
# shellcheck source=.ci/completion.sh
source .ci/completion.sh

top=$(mktemp -d)
commit=$(git rev-parse HEAD)
for clone in "$top/one/hingecut" "$top/other-folder/hc"; do
  git clone -q . "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  (cd "$clone" && cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build build -j"$jobs" >/dev/null && cd build && cpack -G DEB >/dev/null)
done
first=$(echo "$top"/one/hingecut/build/hingecut_*_*.deb)
second=$(echo "$top"/other-folder/hc/build/hingecut_*_*.deb)
sha256sum "$first" "$second"
cmp "$first" "$second"
tags=$(lintian -I --fail-on error,warning "$first") || { echo "$tags"; exit 1; }
echo "$tags"
if grep -q 'hardening-' <<<"$tags"; then
  echo "lintian reports a hardening tag" >&2
  exit 1
fi
dpkg-deb -c "$first" | grep ' ./usr/share/bash-completion/completions/hingecut$' >/dev/null
unpack_package "$first" "$top/root"
check_unpacked_program "$first" "$top/root"
check_completion "$top/root/usr/share/bash-completion/completions/hingecut"
rm -rf "$top"
