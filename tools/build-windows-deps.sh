#!/usr/bin/env bash
# Cross-builds the Windows program's libraries from Debian's source packages:
# a static libcrypto (OpenSSL) and a static libprotobuf of the same version as
# the host's protoc. Run as root on Debian 12. The result is cached outside
# the clone, keyed by the source versions, the compiler version and the build
# options; a complete entry is reused, an interrupted build leaves none.
# The last line printed is the folder to pass as VRNCLI_WIN_DEPS.
#   tools/build-windows-deps.sh        (VRNCLI_JOBS: parallel jobs, default nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${VRNCLI_WIN_DEPS_CACHE:-/var/cache/vrncli-win-deps}
jobs=${VRNCLI_JOBS:-$(nproc)}
step=starting
trap 'echo "build-windows-deps: failed at step: $step" >&2' ERR

openssl_options=(no-shared no-tests no-module no-dso no-engine no-legacy no-sock
  no-ssl no-tls no-dtls no-srp no-psk no-ocsp no-cms no-ts no-ct no-comp
  no-idea no-rc2 no-rc4 no-rc5 no-md4 no-mdc2 no-whirlpool no-bf no-cast no-seed
  no-camellia no-aria no-sm2 no-sm3 no-sm4 no-siphash no-scrypt no-des no-dsa no-dh)
protobuf_options=(-DCMAKE_BUILD_TYPE=Release -Dprotobuf_BUILD_TESTS=OFF
  -Dprotobuf_BUILD_PROTOC_BINARIES=OFF -Dprotobuf_BUILD_LIBPROTOC=OFF
  -Dprotobuf_BUILD_SHARED_LIBS=OFF -Dprotobuf_WITH_ZLIB=ON -Dprotobuf_BUILD_EXAMPLES=OFF)

# A source entry for bookworm main on the mirror that this machine's binary
# entries already use (deb822 files or the one-line list).
add_source_entry() {
  local list=/etc/apt/sources.list.d/vrncli-deb-src.sources uri
  [ -e "$list" ] && return 0
  uri=$(awk 'BEGIN { RS = "" }
    /Types:[^\n]*deb([ \n]|$)/ && /Suites:([^\n]* )?bookworm( |\n|$)/ {
      if (match($0, /URIs: *[^ \n]+/)) { u = substr($0, RSTART, RLENGTH); sub(/URIs: */, "", u); print u; exit } }' \
    /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) bookworm .*/\2/p' /etc/apt/sources.list | head -n 1)
  fi
  if [ -z "$uri" ]; then
    echo "no bookworm entry in the apt sources to take the mirror from" >&2
    return 1
  fi
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' \
    "$uri" /usr/share/keyrings/debian-archive-keyring.gpg >"$list"
}

# The newest version of a source package that apt knows.
newest_source() {
  local best='' version
  for version in $(apt-cache showsrc "$1" | sed -n 's/^Version: //p'); do
    if [ -z "$best" ] || dpkg --compare-versions "$version" gt "$best"; then best=$version; fi
  done
  [ -n "$best" ] && echo "$best"
}

step="apt sources"
add_source_entry
step="apt-get install"
if ! [ -x /usr/bin/x86_64-w64-mingw32-g++-posix ] || ! dpkg -s libz-mingw-w64-dev dpkg-dev \
    cmake make wine64 wine64-preloader protobuf-compiler >/dev/null 2>&1 ||
    ! apt-cache showsrc openssl >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends dpkg-dev libz-mingw-w64-dev \
    g++-mingw-w64-x86-64 wine64 wine64-preloader cmake make protobuf-compiler
fi

step="versions"
openssl_version=$(newest_source openssl)
protobuf_version=$(dpkg-query -W -f='${source:Version}' protobuf-compiler)
compiler_version=$(x86_64-w64-mingw32-g++-posix --version | head -n 1)
zlib_version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
description="openssl $openssl_version (${openssl_options[*]})
protobuf $protobuf_version (${protobuf_options[*]})
zlib $zlib_version
$compiler_version
$(cat cmake/mingw-w64.cmake)"
key="openssl-${openssl_version}_protobuf-${protobuf_version}_$(sha256sum <<<"$description" | cut -c1-12)"
entry=$cache/$key
if [ -f "$entry/KEY" ]; then
  echo "== reusing $entry"
  echo "$entry"
  exit 0
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/.building.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt fetches the sources as its own user
prefix=$work/prefix

step="apt-get source openssl=$openssl_version protobuf=$protobuf_version"
(cd "$work" && apt-get source -q --download-only "openssl=$openssl_version" \
  "protobuf=$protobuf_version" >/dev/null)
(cd "$work" && for dsc in *.dsc; do dpkg-source -q -x "$dsc" >/dev/null; done)

step="openssl configure"
openssl_src=$(echo "$work"/openssl-*/)
(cd "$openssl_src" && CC=gcc-posix CXX=g++-posix ./Configure mingw64 "${openssl_options[@]}" \
  --prefix="$prefix" --libdir=lib --cross-compile-prefix=x86_64-w64-mingw32- >"$work/openssl-configure.log" 2>&1) ||
  { tail -n 30 "$work/openssl-configure.log"; false; }
step="openssl build"
(cd "$openssl_src" && make -j"$jobs" build_libs >"$work/openssl-build.log" 2>&1 &&
  make install_dev >>"$work/openssl-build.log" 2>&1) ||
  { tail -n 30 "$work/openssl-build.log"; false; }

step="protobuf configure"
protobuf_src=$(echo "$work"/protobuf-*/)
cmake -S "$protobuf_src" -B "$work/protobuf-build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${protobuf_options[@]}" >"$work/protobuf-configure.log" 2>&1 ||
  { tail -n 30 "$work/protobuf-configure.log"; false; }
step="protobuf build"
(cmake --build "$work/protobuf-build" -j"$jobs" && cmake --install "$work/protobuf-build") \
  >"$work/protobuf-build.log" 2>&1 || { tail -n 30 "$work/protobuf-build.log"; false; }

step="cache entry"
echo "$description" >"$prefix/KEY"
rm -rf "$entry"
mv "$prefix" "$entry"
echo "== built $entry"
echo "$entry"
