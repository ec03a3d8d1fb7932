# shellcheck shell=bash
# Sourced by .ci/run and by every leg under .ci/legs/: the repository's top as the working
# directory, strict mode, the parallel jobs and the sanitizers' settings, and the helpers the
# legs share.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=${JOBS:-$(nproc)}  # JOBS limits parallel builds and tests
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:exitcode=86
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86

# Configures folder $1 with the remaining arguments, builds everything and runs every test.
build_and_test() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -DHINGECUT_WERROR=ON -DHINGECUT_TESTS=ON "$@"
  cmake --build "$folder" -j"$jobs"
  ctest --test-dir "$folder" --output-on-failure --no-tests=error -j"$jobs"
  no_program_left "$folder"
}

# Fails when a process of folder $1's own hingecut is still running once its tests are done: a
# test left its program behind. Only that binary's (by /proc/PID/exe), since other builds may
# run on the machine; those found are killed.
no_program_left() {
  local binary exe target pid
  local left=()
  binary=$(realpath "$1/hingecut")
  for exe in /proc/[0-9]*/exe; do
    target=$(readlink "$exe" 2>/dev/null) || continue
    if [[ $target == "$binary" || $target == "$binary (deleted)" ]]; then
      pid=${exe#/proc/}
      left+=("${pid%/exe}")
    fi
  done
  if ((${#left[@]})); then
    echo "the tests left $binary running: ${left[*]}" >&2
    ps -o pid,ppid,stat,args -p "$(IFS=,; echo "${left[*]}")" >&2 || true
    kill -KILL "${left[@]}" 2>/dev/null || true
    return 1
  fi
}

# The README's test command: the line right above the comment that names it.
readme_test_command() {
  local command
  command=$(awk '/^<!-- .ci\/run runs the line above: the test command -->$/ { print previous; found = 1; exit }
                 { previous = $0 }
                 END { exit !found }' README.md) || { echo "README.md has no test command comment" >&2; return 1; }
  command=${command#"${command%%[! ]*}"}
  [[ $command == *"ctest"* ]] || { echo "README.md's test command holds no ctest: $command" >&2; return 1; }
  printf '%s\n' "$command"
}

# Whether one alternative of a Depends field ("libc6 (>= 2.34)", "libfoo:amd64") is installed.
dependency_installed() {
  local name=${1%% *} relation='' version='' installed
  name=${name%%:*}
  if [[ $1 =~ \((<<|<=|=|>=|>>)\ *([^\)]+)\) ]]; then
    relation=${BASH_REMATCH[1]} version=${BASH_REMATCH[2]}
  fi
  installed=$(dpkg-query -W -f='${db:Status-Status} ${Version}' "$name" 2>/dev/null) || return 1
  [[ $installed == "installed "* ]] || return 1
  [[ -z $relation ]] && return 0
  local -A operator=([<<]=lt [<=]=le [=]=eq [>=]=ge [>>]=gt)
  dpkg --compare-versions "${installed#installed }" "${operator[$relation]}" "$version"
}

# Every package that package $1 depends on is installed on this machine, as dpkg --install
# would demand; a missing one is named.
check_dependencies_installed() {
  local field clause alternative
  field=$(dpkg-deb -f "$1" Depends)
  echo "Depends: $field"
  local IFS=,
  for clause in $field; do
    local found=
    local IFS='|'
    for alternative in $clause; do
      alternative=${alternative#"${alternative%%[! ]*}"}
      alternative=${alternative%"${alternative##*[! ]}"}
      dependency_installed "$alternative" && found=1 && break
    done
    [[ -n $found ]] || { echo "$1 depends on$clause, which is not installed" >&2; return 1; }
  done
}

# Unpacks package $1 into the new folder $2, as dpkg would install it there, once its
# dependencies are found installed; nothing of the machine is changed.
unpack_package() {
  local package=$1 root=$2
  check_dependencies_installed "$package"
  mkdir -p "$root"
  dpkg-deb --extract "$package" "$root"
}

# The program and its version, and the man page found through MANPATH and shown, of the
# package $1 unpacked under $2.
check_unpacked_program() {
  local package=$1 root=$2
  local version
  version=$("$root/usr/bin/hingecut" --version)
  echo "$version"
  [[ $version == "hingecut $(dpkg-deb -f "$package" Version)" ]]
  local page
  page=$(MANPATH=$root/usr/share/man man -w hingecut)
  [[ $page == "$root/usr/share/man/man1/hingecut.1.gz" ]] || { echo "man -w found $page" >&2; return 1; }
  man -l "$page" 2>/dev/null | grep '^NAME' >/dev/null
}
