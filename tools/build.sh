#!/usr/bin/env bash
# Configures and builds into build/ with warnings treated as errors, with the
# certificate key that the gateway simulator of the demo takes.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRNCLI_WERROR=ON \
  -DVRNCLI_CERT_MAGIC=0x5EC0DE42
cmake --build build -j"$(nproc)"
