#!/usr/bin/env bash
# The README's run command on a machine without GoogleTest builds the program alone; asking for
# the tests there fails at configure time and says how to get GoogleTest.
# shellcheck source=.ci/common.sh
source "$(dirname "$0")/../common.sh"

# With tmux missing from PATH, asking for the tests stops at configure time and names its package;
# the program alone still configures.
configure_fails_without_tmux() {
  local bare
  bare=$(mktemp -d)
  local folder program
  for folder in ${PATH//:/ }; do
    [[ -d $folder ]] || continue
    for program in "$folder"/*; do
      [[ -x $program && ! -e $bare/${program##*/} && ${program##*/} != tmux ]] && ln -s "$program" "$bare/"
    done
  done
  local said
  if said=$(PATH=$bare cmake -S . -B build-ci-notmux -DHINGECUT_TESTS=ON 2>&1); then
    echo "configure with -DHINGECUT_TESTS=ON passed without tmux" >&2
    return 1
  fi
  grep -E 'apt-get install( [a-z0-9-]+)* tmux' <<<"$said"
  rm -rf build-ci-notmux
  PATH=$bare cmake -S . -B build-ci-notmux >/dev/null
  rm -rf "$bare" build-ci-notmux
}

cmake -S . -B build-ci-nogtest -DHINGECUT_WERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
cmake --build build-ci-nogtest -j"$jobs" --target hingecut
build-ci-nogtest/hingecut --version
if said=$(cmake -S . -B build-ci-nogtest-tests -DHINGECUT_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1); then
  echo "configure with -DHINGECUT_TESTS=ON passed without GoogleTest" >&2
  exit 1
fi
grep -q 'apt-get install libgtest-dev' <<<"$said"
configure_fails_without_tmux
