#!/usr/bin/env bash
# Installs what building and testing need on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends \
  ca-certificates cmake make g++ \
  protobuf-compiler libprotobuf-dev libssl-dev openssl \
  googletest libgtest-dev libgmock-dev unicode-data \
  g++-mingw-w64-x86-64 wine64 wine64-preloader \
  clang libclang-rt-14-dev
