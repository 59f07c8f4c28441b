#!/bin/sh
# Installs what is missing, builds both trees and runs every test: the native
# tests first, then the Windows tests under Wine on a private Xvfb display.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$("$top/tools/jobs.sh")

"$top/tools/install-deps.sh"
"$top/tools/configure.sh" native windows

cmake --build "$top/build/native" -j "$jobs"
ctest --test-dir "$top/build/native" -j "$jobs" --output-on-failure

cmake --build "$top/build/windows" -j "$jobs"
prefix="$top/build/windows/wineprefix"
"$top/tools/wine-prefix.sh" "$prefix"

# One Xvfb and one wineserver for the whole Windows run, always stopped.
xvfb_pid=""
cleanup() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT INT TERM
display=""
for n in $(seq 90 120); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  # Xvfb may lose the race for a display number; wait for its socket.
  i=0
  while [ $i -lt 50 ] && [ ! -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; do
    sleep 0.1; i=$((i + 1))
  done
  if [ -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  xvfb_pid=""
done
[ -n "$display" ] || { echo "test: could not start Xvfb" >&2; exit 1; }
export DISPLAY="$display"
WINEPREFIX="$prefix" WINEDEBUG=-all wineserver -p
# The first Wine program starts the prefix's services, which inherit its
# output; start them here so no test's output pipe is held open after it.
"$top/build/windows/wine-run.sh" cmd.exe /c exit >/dev/null 2>&1 </dev/null
# Each test runs once: a test that fails or hangs is a fault to fix, not
# luck to retry (cmake/wine-run.sh.in says why a passed window test
# once seemed to hang).
wine_log="$top/build/windows/wine-errors.log"
rm -f "$wine_log"
status=0
ctest --test-dir "$top/build/windows" -j "$jobs" --output-on-failure || status=$?
if [ "$status" -ne 0 ] && [ -s "$wine_log" ]; then
  echo "Wine's own errors during the run ($wine_log):"
  tail -n 60 "$wine_log"
fi
exit "$status"
