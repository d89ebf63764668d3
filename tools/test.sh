#!/usr/bin/env bash
# Installs the dependencies, builds, runs a short run of every fuzz target,
# the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer, the
# whole suite of the normal build, and last vrncli.exe and the Windows tests
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
bash tools/fuzz.sh 30
bash tools/sanitize.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
VRNCLI_HOST_BUILD="$PWD/build" bash tools/wine-tests
