#!/usr/bin/env bash
# Installs the dependencies, builds, checks that the Windows code compiles,
# runs the Windows tests under Wine, a short run of every fuzz target, the
# whole suite with AddressSanitizer and UndefinedBehaviorSanitizer, and last
# the whole suite of the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
bash tools/check-win32.sh
bash tools/wine-tests
bash tools/fuzz.sh 30
bash tools/sanitize.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
