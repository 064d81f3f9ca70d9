#!/usr/bin/env bash
# End-to-end helpers: source this file, then
#   e2e_begin 1366x768            # Xvfb on a free display, a fresh work folder
#   e2e_launch PROGRAM [ARGS...]  # started in $E2E_DIR
#   e2e_wait_window "Title" 20    # waits for a window whose name matches
#   e2e_key Return / e2e_type "text" / e2e_click X Y / e2e_shot out.png
#   e2e_wait_exit 20              # the program's exit status in $E2E_STATUS
# Whatever was started is ended when the shell exits (trap), or by e2e_end.

E2E_DISPLAY=""; E2E_XVFB_PID=""; E2E_PID=""; E2E_DIR=""; E2E_STATUS=""

e2e_begin() {
  local size=${1:-1366x768}
  local n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { E2E_DISPLAY=":$n"; break; }
  done
  [ -n "$E2E_DISPLAY" ] || { echo "e2e: no free display" >&2; return 1; }
  Xvfb "$E2E_DISPLAY" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  E2E_XVFB_PID=$!
  export DISPLAY=$E2E_DISPLAY
  unset QT_QPA_PLATFORM
  local k
  for k in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || { echo "e2e: Xvfb did not start" >&2; e2e_end; return 1; }
  E2E_DIR=$(mktemp -d /tmp/lk-e2e.XXXXXX)
  trap e2e_end EXIT
}

e2e_launch() {
  ( cd "$E2E_DIR" && exec "$@" ) >"$E2E_DIR/.stdout" 2>"$E2E_DIR/.stderr" &
  E2E_PID=$!
}

# Waits until a window whose name matches appears; prints its id.
e2e_wait_window() {
  local name=$1 timeout=${2:-20} id="" k
  for k in $(seq 1 $((timeout * 10))); do
    id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then xdotool windowfocus "$id" 2>/dev/null || true; echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "e2e: no window matching '$name' after ${timeout}s" >&2
  return 1
}

e2e_key() { xdotool key --clearmodifiers "$@"; }
e2e_type() { xdotool type --delay 20 "$1"; }
e2e_click() { xdotool mousemove "$1" "$2" click 1; }
e2e_shot() { import -window root "$1"; }

e2e_wait_exit() {
  local timeout=${1:-20} k
  for k in $(seq 1 $((timeout * 10))); do
    if ! kill -0 "$E2E_PID" 2>/dev/null; then
      wait "$E2E_PID"; E2E_STATUS=$?; return 0
    fi
    sleep 0.1
  done
  echo "e2e: program still running after ${timeout}s" >&2
  return 1
}

e2e_end() {
  if [ -n "$E2E_PID" ]; then
    kill "$E2E_PID" 2>/dev/null || true
    sleep 0.2
    kill -9 "$E2E_PID" 2>/dev/null || true
  fi
  if [ -n "$E2E_XVFB_PID" ]; then kill "$E2E_XVFB_PID" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  if [ -n "$E2E_DIR" ] && [ -z "${E2E_KEEP:-}" ]; then rm -rf "$E2E_DIR"; fi
  E2E_PID=""; E2E_XVFB_PID=""
  trap - EXIT
  return 0
}
