#!/usr/bin/env bash
# Installs what is missing and builds everything into build/ (programs in build/bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=${LK_JOBS:-$(nproc)}
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=${LK_BUILD_TYPE:-RelWithDebInfo} >/dev/null
ninja -C "$root/build" -j "$jobs"
