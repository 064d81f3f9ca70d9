#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit tests, Qt tests
# (offscreen), the conformance corpus and the end-to-end checks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
cd "$root/build"
status=0
ctest --output-on-failure -j "${LK_JOBS:-$(nproc)}" --timeout 600 || status=1
# The corpus count, also for cases not yet listed as passing.
if [ -x bin/conformance_tests ]; then
  bin/conformance_tests --gtest_filter='Corpus.Summary' | grep -E 'conformance cases pass' || true
fi
exit $status
