#!/bin/sh
# Configures the build trees named as arguments when they are not configured
# yet. Called by run.sh and test.sh.
#   native   Linux, Debug, with AddressSanitizer, UBSan and the standard
#            library's checks: where the tests find faults
#   windows  mingw-w64, optimised with line information: the program a user
#            runs, and the one the Windows tests run
#   release  Linux, optimised, no sanitizers: the native tests as optimised
#            code runs them, and the benchmarks
#   debug    mingw-w64, unoptimised, for a debugger
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
for tree in "$@"; do
  dir="$top/build/$tree"
  [ -f "$dir/build.ninja" ] && continue
  case "$tree" in
    native)  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug ;;
    windows) cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
               -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" ;;
    release) cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
               -DSERPLOW_SANITIZE=OFF ;;
    debug)   cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
               -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" ;;
    *) echo "configure: unknown tree $tree" >&2; exit 2 ;;
  esac
done
