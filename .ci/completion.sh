# shellcheck shell=bash
# Sourced by the package legs: the bash completion of an unpacked package, tried word by word.

# Completes the words after "hingecut" with the completion file $1 (loaded as bash-completion
# loads it) in folder $2, and prints the words offered, sorted, on one line. The words are given
# as bash splits the line: "--walls=pl" with the default COMP_WORDBREAKS is --walls, = and pl.
completion_of() {
  local file=$1 folder=$2
  shift 2
  (cd "$folder" && bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    shift
    COMP_WORDS=(hingecut "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    _hingecut
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " "' _ "$file" "$@")
}

# The options, routine files (.lsp in either case, and folders) after --preview, the scene values;
# values after "=", split off by bash or kept in the word; the routine file after "--".
check_completion() {
  local file=$1 folder
  folder=$(mktemp -d)
  mkdir "$folder/sub"
  touch "$folder/door.lsp" "$folder/OTHER.LSP" "$folder/notes.txt" "$folder/sub/DOOR.LSP"
  expect_completion() {
    local want=$1
    shift
    local got
    got=$(completion_of "$file" "$folder" "$@")
    if [[ $got != "$want" ]]; then
      echo "completing 'hingecut $*' gave '$got', not '$want'" >&2
      return 1
    fi
  }
  expect_completion "--help --preview --version -h" ""
  expect_completion "--preview" --pr
  expect_completion "OTHER.LSP door.lsp sub" --preview ""
  expect_completion "1 2" --preview door.lsp --hinge-wall ""
  expect_completion "ahead back" --preview door.lsp --direction ""
  expect_completion "far hinge" --preview door.lsp --basepoint ""
  expect_completion "" --preview door.lsp --angle ""
  expect_completion "line pline" --preview door.lsp --walls ""
  expect_completion "" --preview door.lsp --pick-off ""
  expect_completion "basepoint direction hinge move opposite width" --preview door.lsp --cancel-at ""
  expect_completion "hinge opposite" --preview door.lsp --miss ""
  expect_completion "direction width" --preview door.lsp --enter-at ""
  expect_completion "" --preview door.lsp --direction-off ""
  expect_completion "" --preview door.lsp --osmode ""
  expect_completion "--cancel-at" --preview door.lsp --c
  expect_completion "--direction --direction-off" --preview door.lsp --dir
  expect_completion "--osmode" --preview door.lsp --no-blipmode --o
  expect_completion "--wall --walls" --preview door.lsp --width 900 --wa
  expect_completion "--walls" --preview door.lsp --wall 150 --wa
  expect_completion "--pick-along --pick-off --plinewid" --preview door.lsp --p
  expect_completion "--sheet --shift" --preview door.lsp --s
  expect_completion "--angle --aperture --basepoint --cancel-at --direction --direction-off --enter-at --hinge-wall --lock-wait --miss --no-blipmode --osmode --pick-along --pick-off --plinewid --sheet --shift --wall --walls -o" \
    --preview door.lsp --width 900 -
  expect_completion "--angle --aperture --basepoint --cancel-at --direction-off --enter-at --lock-wait --miss --no-blipmode --osmode --pick-along --pick-off --plinewid --shift --wall --walls --width -o" \
    --preview door.lsp --sheet -
  expect_completion "--shift" --preview door.lsp --direction back --s
  # Routine files whatever the case typed.
  expect_completion "door.lsp" --preview d
  expect_completion "door.lsp" --preview D
  expect_completion "OTHER.LSP" --preview o
  expect_completion "sub/DOOR.LSP" --preview sub/d
  # Values after "=".
  expect_completion "1 2" --preview door.lsp --hinge-wall =
  expect_completion "pline" --preview door.lsp --walls = pl
  expect_completion "--walls=pline" --preview door.lsp --walls=pl
  expect_completion "door.lsp" --preview = d
  expect_completion "--preview=door.lsp" --preview=d
  expect_completion "" --preview door.lsp --sheet =
  expect_completion "" --preview door.lsp --width = ""
  expect_completion "--wall --walls" --preview door.lsp --width = 900 --wa
  expect_completion "--wall --walls" --preview door.lsp --width=900 --wa
  expect_completion "--walls" --preview door.lsp --wall=150 --wa
  expect_completion "--direction --direction-off" --preview door.lsp -oplan --d
  expect_completion "--pick-along --pick-off --plinewid" --preview door.lsp -oplan --p
  expect_completion "" --preview door.lsp -oplan -o
  # After "--" only the routine file.
  expect_completion "OTHER.LSP door.lsp sub" --preview -- ""
  expect_completion "" --preview door.lsp -- --w
  rm -rf "$folder"
}
