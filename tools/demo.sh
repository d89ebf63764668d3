#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the tests of the frame layer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
./build/vrnconfig/vrnusb/frame_test
