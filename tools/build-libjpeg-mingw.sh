#!/bin/sh
# Cross-builds libjpeg (libjpeg-turbo's libjpeg interface) for Windows x86-64
# as a static library from Debian's libjpeg-turbo source package into a
# cache folder outside the repository, and reuses it while that version is
# still the one Debian offers. Prints the folder holding include/ and
# lib/libjpeg.a.
set -eu

cache=${SERPLOW_CACHE:-$HOME/.cache/serplow}
out="$cache/libjpeg-mingw"
stamp="$out/version"

# Versions Debian's source lists offer, newest first (a local query).
versions=$(apt-cache showsrc libjpeg-turbo 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq)
[ -n "$versions" ] || { echo "build-libjpeg-mingw: no libjpeg-turbo source package listed (deb-src missing?)" >&2; exit 1; }

if [ -f "$stamp" ] && [ -f "$out/lib/libjpeg.a" ] && [ -f "$out/include/jpeglib.h" ]; then
  have=$(cat "$stamp")
  if printf '%s\n' "$versions" | grep -qxF "$have"; then
    echo "$out"
    exit 0
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Take the newest version that arrives whole, and fall back to an orig
# tarball alone (as for OpenSSL, a listed .dsc can be gone).
chosen=""
for v in $versions; do
  if apt-get source --download-only "libjpeg-turbo=$v" >/dev/null 2>&1; then
    chosen=$v
    break
  fi
  rm -f ./*.dsc ./*.debian.tar.* 2>/dev/null || true
done
tarball=$(ls libjpeg-turbo_*.orig.tar.* 2>/dev/null | sort -rV | head -n 1 || true)
[ -n "$tarball" ] || { echo "build-libjpeg-mingw: could not download libjpeg-turbo sources" >&2; exit 1; }
[ -n "$chosen" ] || chosen=$(printf '%s' "$tarball" | sed 's/^libjpeg-turbo_\(.*\)\.orig\.tar\..*$/\1/')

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
echo "$chosen" > "$stamp"
echo "$out"
