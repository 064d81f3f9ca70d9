#!/usr/bin/env bash
# Times each benchmark script through lkrun: one line per script with the
# median wall time of several runs, followed by what the script itself printed
# on its last run. Scripts named qt_*.prg run with --qt.
#   bench/run.sh [BUILD_DIR] [RUNS] [PATTERN]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
pattern=${3:-*.prg}
lkrun=$build/bin/lkrun
[ -x "$lkrun" ] || { echo "no lkrun in $build/bin (build first)"; exit 1; }
cd "$here"
for f in $pattern; do
  [ -f "$f" ] || continue
  flags=""
  case "$f" in qt_*) flags="--qt" ;; esac
  times=()
  last=""
  ok=1
  for ((k = 0; k < runs; k++)); do
    t0=$(date +%s%N)
    last=$(QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$lkrun" $flags "$f" 2>&1) || ok=0
    t1=$(date +%s%N)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  status=""; [ $ok -eq 1 ] || status=" (failed)"
  printf '%-24s %8.3f s%s  %s\n' "$f" "$median" "$status" "$(echo "$last" | tr '\n' ' ' | cut -c1-100)"
done
