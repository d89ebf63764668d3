#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehavior-
# Sanitizer into build-asan and runs it. Fails on a failing test and on any
# sanitizer report, also one from a child process whose exit status a test
# does not look at: every report is also written under build-asan/reports/.
#   tools/sanitize.sh [compiler]   (default g++, the compiler of the normal
#   build; clang++ 14 lacks some C++20 that the code uses)
set -euo pipefail
cd "$(dirname "$0")/.."
cxx="${1:-g++}"
build=build-asan
jobs="${VRNCLI_JOBS:-$(nproc)}"

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_COMPILER="$cxx" -DVRNCLI_CERT_MAGIC=0x5EC0DE42 \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j"$jobs"

reports="$PWD/$build/reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" || status=1
if [ -n "$(ls -A "$reports")" ]; then
  echo "== sanitizer reports:"
  for report in "$reports"/*; do
    echo "-- $report"
    cat "$report"
  done
  status=1
fi
exit "$status"
