#!/usr/bin/env bash
# Installs the dependencies, builds, checks that the Windows code compiles,
# runs every test, then the Windows tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
bash tools/check-win32.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
bash tools/wine-tests
