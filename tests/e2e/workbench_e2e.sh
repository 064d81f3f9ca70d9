#!/usr/bin/env bash
# The real workbench under Xvfb in an empty folder, once per layout: the
# fourteen files are written, the layout question comes up, Run on
# "tutor01.prg" shows the hello-world box, and the program ends with status 0.
#   tests/e2e/workbench_e2e.sh PATH/TO/lumenkite [SHOT_DIR]
set -euo pipefail
program=$(realpath "$1")
shots=${2:-}
source "$(dirname "$0")/../../scripts/e2e-lib.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

check_files() {
  local f n=0
  for f in Lumenkite.ch tutor01.prg tutor02.prg controls.prg dialog.prg toolbar.prg browse.prg \
           console.prg tdesign.prg designer.prg folder.prg layout.prg layouts.prg list0.prg; do
    [ -f "$E2E_DIR/$f" ] || fail "$f not written"
    [ "$(tail -c 2 "$E2E_DIR/$f" | od -An -tx1 | tr -d ' ')" = "0a1a" ] || fail "$f does not end in LF 0x1A"
    n=$((n + 1))
  done
  [ "$(ls "$E2E_DIR" | wc -l)" -eq 14 ] || fail "the folder holds more than the fourteen files: $(ls "$E2E_DIR")"
}

# Clicks at an offset inside the main dialog.
click_in_main() {
  local id geo x y
  id=$(e2e_wait_window "^Lumenkite$" 20)
  eval "$(xdotool getwindowgeometry --shell "$id")"
  e2e_click $((X + $1)) $((Y + $2))
}

run_layout() {
  local layout=$1 answer run_x run_y
  e2e_begin 1366x768
  e2e_launch "$program"
  e2e_wait_window "Please select" 30 >/dev/null || fail "no layout question"
  check_files
  if [ "$layout" = phone ]; then e2e_key Return; run_x=319; run_y=413
  else e2e_key Tab Return; run_x=741; run_y=422; fi
  e2e_wait_window "^Lumenkite$" 20 >/dev/null || fail "no main dialog ($layout)"
  sleep 1
  [ -n "$shots" ] && e2e_shot "$shots/$layout-layout.png"
  click_in_main $run_x $run_y
  e2e_wait_window "^Information$" 20 >/dev/null || fail "Run showed no box ($layout)"
  [ -n "$shots" ] && e2e_shot "$shots/$layout-run.png"
  e2e_key Return
  sleep 1
  if [ "$layout" = tablet ]; then
    click_in_main 920 422            # Exit
  else
    e2e_key Escape                   # closing the main dialog ends the program too
  fi
  e2e_wait_exit 20 || fail "the program did not end ($layout)"
  [ "$E2E_STATUS" -eq 0 ] || fail "exit status $E2E_STATUS ($layout)"
  e2e_end
  echo "ok: $layout layout"
}

run_layout tablet
run_layout phone
