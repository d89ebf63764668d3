#!/usr/bin/env bash
# Builds vrncli.exe and the Windows tests with mingw-w64 into build-wine (or
# VRN_WINE_BUILD): installs what it needs, builds the cross libraries or reuses
# them from the cache (tools/build-windows-deps.sh), then the Windows tree.
# The last line printed is the path of vrncli.exe. Run as root on Debian 12.
#   VRNCLI_USB_VENDOR_ID: the gateway's vendor ID (default: the build's own)
#   VRNCLI_HOST_BUILD: a native build to take the host programs from (default:
#     one made inside the Windows tree)
#   VRNCLI_CERT_MAGIC: the certificate key built into vrncli.exe (default: the
#   build's own; a build without one refuses gen-cert)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VRN_WINE_BUILD:-$root/build-wine}
jobs=${VRNCLI_JOBS:-$(nproc)}

mkdir -p "$build"
bash tools/build-windows-deps.sh | tee "$build/deps.log" >&2
deps=$(tail -n 1 "$build/deps.log")
vendor=()
[ -n "${VRNCLI_USB_VENDOR_ID:-}" ] && vendor=(-DVRNCLI_USB_VENDOR_ID="$VRNCLI_USB_VENDOR_ID")
key=()
[ -n "${VRNCLI_CERT_MAGIC:-}" ] && key=(-DVRNCLI_CERT_MAGIC="$VRNCLI_CERT_MAGIC")
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRNCLI_WERROR=ON -DVRNCLI_WIN_DEPS="$deps" \
  -DVRNCLI_HOST_BUILD="${VRNCLI_HOST_BUILD:-}" "${vendor[@]}" "${key[@]}" \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j"$jobs" >&2
echo "$build/vrncli/vrncli.exe"
