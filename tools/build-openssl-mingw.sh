#!/bin/sh
# Cross-builds OpenSSL 3 for Windows x86-64 from Debian's openssl source
# package into a cache folder outside the repository, and reuses it while
# that version is still the one Debian offers. Prints the folder holding
# libssl-3-x64.dll and libcrypto-3-x64.dll.
set -eu

. "$(dirname "$0")/debian-source.sh"
cache=${SERPLOW_CACHE:-$HOME/.cache/serplow}
out="$cache/openssl-mingw"

versions=$(debian_source_versions openssl)
if cached_build_is_current "$out" libssl-3-x64.dll libcrypto-3-x64.dll; then
  echo "$out"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fetch_debian_source openssl

tar xf "$tarball"
src=$(find . -maxdepth 1 -type d -name 'openssl-*' | head -n 1)
cd "$src"
echo "build-openssl-mingw: building OpenSSL $chosen for mingw-w64 (a few minutes)" >&2
# -static-libgcc keeps the DLLs free of the compiler's runtime DLLs.
./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- shared no-tests \
  -static-libgcc >/dev/null
make -j "$(nproc)" build_libs >/dev/null 2>&1 || make build_libs >&2

mkdir -p "$out"
cp libssl-3-x64.dll libcrypto-3-x64.dll "$out/"
echo "$chosen" > "$out/version"
echo "$out"
