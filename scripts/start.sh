#!/usr/bin/env bash
# Installs what is missing, builds, and starts the workbench in the current
# directory. The workbench writes its header and samples where it starts, so it
# never starts inside the source tree: there it uses ~/lumenkite-work instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
here=$(pwd -P)
case "$here/" in
  "$root"/*)
    mkdir -p "$HOME/lumenkite-work"
    cd "$HOME/lumenkite-work"
    echo "starting in $(pwd) (not inside the source tree)"
    ;;
esac
exec "$root/build/bin/lumenkite" "$@"
