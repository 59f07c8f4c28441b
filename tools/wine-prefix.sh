#!/bin/sh
# Makes the Windows tree's Wine prefix once; later calls only check it.
set -eu
# Wine takes only an absolute prefix; a relative one would fail unseen.
prefix=$(realpath -m "$1")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Runs a Wine command quietly; if it fails, says which and shows what it
# printed, so a failing set-up is not one silent exit code.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
quiet() {
  if ! "$@" >"$log" 2>&1; then
    echo "wine-prefix: failed: $*" >&2
    tail -n 40 "$log" >&2
    df -h "$(dirname "$prefix")" >&2 || true
    exit 1
  fi
}
if [ ! -f "$prefix/system.reg" ]; then
  echo "making the Wine prefix $prefix"
  # A first boot that fails gets one more try on a fresh folder, and what it
  # printed is shown, before the run gives up.
  if ! wineboot -i >"$log" 2>&1 || ! wineserver -w >>"$log" 2>&1 || [ ! -f "$prefix/system.reg" ]; then
    echo "wine-prefix: the first boot failed, trying again:" >&2
    tail -n 20 "$log" >&2
    wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    quiet wineboot -i
    quiet wineserver -w
  fi
fi
# Windows the X server shows without a window manager (Xvfb has none):
# managed windows make every activation wait for a manager that never
# answers, about two seconds per window shown.
if ! grep -q '"Managed"="N"' "$prefix/user.reg" 2>/dev/null; then
  quiet wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  quiet wineserver -w
fi
# A program that crashes has Wine's debugger print the backtrace on the
# program's standard error and end it. Its crash dialog would wait on the
# X server for a click nobody makes, and the test would hang until its
# time-out with nothing said.
if ! grep -q '"ShowCrashDialog"=dword:00000000' "$prefix/user.reg" 2>/dev/null; then
  quiet wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
  quiet wineserver -w
fi
# This Wine build does not find the fonts of its own data folder, so they
# are put into the prefix. Wine draws caption buttons, check marks and
# scroll arrows with Marlett: without it the title bar shows the letters
# "0 1 r". Tahoma is the system's menu and dialog font: without it Wine
# falls back to WenQuanYi Zen Hei, whose small glyphs it draws one column
# short (the right stroke of an "N" is lost).
for font in marlett.ttf tahoma.ttf tahomabd.ttf; do
  target="$prefix/drive_c/windows/Fonts/$font"
  if [ ! -f "$target" ] && [ -f "/usr/share/wine/fonts/$font" ]; then
    mkdir -p "$(dirname "$target")"
    cp "/usr/share/wine/fonts/$font" "$target"
  fi
done
# The windows show text in any script, as on Windows: the Chinese and
# Japanese glyphs the fonts they use lack come from Debian's WenQuanYi font
# (tools/install-deps.sh), linked to those fonts through the system's
# font-link settings. Without it such keywords draw as boxes.
cjk=/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
if [ -f "$cjk" ] && ! grep -q 'wqy-zenhei.ttc,WenQuanYi' "$prefix/system.reg" 2>/dev/null; then
  link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  for face in "MS Sans Serif" "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" Tahoma \
      "Segoe UI" Arial "Liberation Sans" "Times New Roman" "Courier New"; do
    quiet wine reg add "$link" /v "$face" /t REG_MULTI_SZ /d 'wqy-zenhei.ttc,WenQuanYi Zen Hei' /f
  done
  quiet wineserver -w
fi
