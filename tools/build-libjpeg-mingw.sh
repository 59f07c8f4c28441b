#!/bin/sh
# Cross-builds libjpeg (libjpeg-turbo's libjpeg interface) for Windows x86-64
# as a static library from Debian's libjpeg-turbo source package into a
# cache folder outside the repository, and reuses it while that version is
# still the one Debian offers. Prints the folder holding include/ and
# lib/libjpeg.a.
set -eu

. "$(dirname "$0")/debian-source.sh"
cache=${SERPLOW_CACHE:-$HOME/.cache/serplow}
out="$cache/libjpeg-mingw"

versions=$(debian_source_versions libjpeg-turbo)
if cached_build_is_current "$out" lib/libjpeg.a include/jpeglib.h; then
  echo "$out"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fetch_debian_source libjpeg-turbo

tar xf "$tarball"
src=$(find . -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
echo "build-libjpeg-mingw: building libjpeg-turbo $chosen for mingw-w64" >&2
# Static, without the SIMD code (it needs an assembler the build does not
# otherwise use). -fexceptions lets the viewer's error handler throw through
# the library's frames.
cmake -S "$src" -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=AMD64 \
  -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres \
  -DCMAKE_C_FLAGS="-fexceptions" \
  -DCMAKE_INSTALL_PREFIX="$work/install" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
  -DWITH_JPEG8=OFF -Wno-dev >/dev/null
cmake --build build --target jpeg-static >/dev/null

rm -rf "$out"
mkdir -p "$out/include" "$out/lib"
cp build/libjpeg.a "$out/lib/libjpeg.a"
cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" build/jconfig.h "$out/include/"
echo "$chosen" > "$out/version"
echo "$out"
