#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan into build-fuzz and
# runs each for the given number of seconds (default 30) from its committed
# seeds. A crash, a sanitizer report or a broken property fails the run; the
# input that shows it is kept in build-fuzz/artifacts/<target>/.
#   tools/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true
build=build-fuzz
jobs="${VRNCLI_FUZZ_JOBS:-$(nproc)}"

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
flags+=" -fno-omit-frame-pointer -g -O1"
cmake -S . -B "$build" -DVRNCLI_FUZZ=ON -DVRNCLI_WERROR=ON \
  -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzzer.cc; do
    targets+=("$(basename "$src" .cc)")
  done
fi
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  echo "== $target: ${seconds} s"
  # New inputs go to the build tree; the committed seeds stay as they are.
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts" \
      "$corpus" "fuzz/corpus/$target" >"$build/$target.log" 2>&1; then
    tail -n 40 "$build/$target.log"
    echo "== $target FAILED (log: $build/$target.log)"
    status=1
  else
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$build/$target.log" || true
  fi
done
exit "$status"
