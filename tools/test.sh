#!/usr/bin/env bash
# Installs the dependencies, builds, checks that the Windows code compiles,
# runs every test, then the Windows tests under Wine, the whole suite again
# with AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of
# every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
bash tools/check-win32.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
bash tools/wine-tests
bash tools/sanitize.sh
bash tools/fuzz.sh 30
