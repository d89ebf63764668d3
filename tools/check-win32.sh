#!/usr/bin/env bash
# The Windows code must keep compiling: check every *_win32.cc with mingw-w64.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=x86_64-w64-mingw32-g++-posix
shopt -s nullglob
for src in platform/*_win32.cc platform/win32_*.cc vrncli/*_win32.cc; do
  echo "mingw-w64: $src"
  "$cxx" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I. "$src"
done
