#!/usr/bin/env bash
# Checks the end-to-end helpers on any X program: starts it under Xvfb, waits
# for its window, takes a screenshot, and ends it.
#   scripts/e2e-smoke.sh OUT.png WINDOW-NAME PROGRAM [ARGS...]
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
out=$(realpath -m "$1"); name=$2; shift 2
e2e_begin 1366x768
e2e_launch "$@"
e2e_wait_window "$name" 20 >/dev/null
e2e_shot "$out"
e2e_end
test -s "$out"
echo "screenshot: $out"
