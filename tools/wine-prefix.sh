#!/bin/sh
# Makes the Windows tree's Wine prefix once; later calls only check it.
set -eu
# Wine takes only an absolute prefix; a relative one would fail unseen.
prefix=$(realpath -m "$1")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's programs run with the address space unrandomized, as
# cmake/wine-run.sh.in says why: else one start in a few thousand ends at
# once without a word.
fixed() { setarch "$(uname -m)" -R "$@"; }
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
  if ! fixed wineboot -i >"$log" 2>&1 || ! wineserver -w >>"$log" 2>&1 || [ ! -f "$prefix/system.reg" ]; then
    echo "wine-prefix: the first boot failed, trying again:" >&2
    tail -n 20 "$log" >&2
    wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    quiet fixed wineboot -i
    quiet wineserver -w
  fi
fi
# Windows the X server shows without a window manager (Xvfb has none):
# managed windows make every activation wait for a manager that never
# answers, about two seconds per window shown.
if ! grep -q '"Managed"="N"' "$prefix/user.reg" 2>/dev/null; then
  quiet fixed wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  quiet wineserver -w
fi
# A program that crashes has Wine's debugger print the backtrace on the
# program's standard error and end it. Its crash dialog would wait on the
# X server for a click nobody makes, and the test would hang until its
# time-out with nothing said.
if ! grep -q '"ShowCrashDialog"=dword:00000000' "$prefix/user.reg" 2>/dev/null; then
  quiet fixed wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
  quiet wineserver -w
fi
# Fonts: every face the program names gets a font of its own in the prefix.
# This Wine build does not find the fonts of its own data folder, so they
# are copied in: Marlett (caption buttons, check marks and scroll arrows;
# without it the title bar shows the letters "0 1 r"), Tahoma (the menu and
# dialog font, "MS Shell Dlg") and MS Sans Serif (the forms' own face, a
# bitmap font as on Windows). The other faces are Wine's replacements by
# Debian's fonts of the same metrics (tools/install-deps.sh), and Microsoft
# Sans Serif, the face of the trees, edits and the log, is Tahoma, its
# scalable relative. Chinese and Japanese glyphs that a scalable face lacks
# come from WenQuanYi Zen Hei, linked to each real face: a link never
# stands for a face without a font of its own, for Wine would then draw
# that face's Latin text with the CJK font's glyphs, one pixel column short
# ("a" reads "c"), as prefixes made before this set-up did. Edit controls
# (the log, the keyword edit, the notes) lay their text out by scripts and
# take no links: a run of a script their face lacks is drawn in the
# script's fallback face, which for Greek is "Microsoft Sans Serif" again
# (Tahoma here, which has no Greek letters) and for Chinese, Japanese and
# Korean faces the prefix lacks; so each of these scripts falls back to
# WenQuanYi Zen Hei, which has their glyphs. The set-up is redone when its
# version changes.
fonts_version=4
stamp="$prefix/serplow-fonts"
if [ "$(cat "$stamp" 2>/dev/null)" != "$fonts_version" ]; then
  for font in marlett.ttf tahoma.ttf tahomabd.ttf sserife.fon; do
    mkdir -p "$prefix/drive_c/windows/Fonts"
    cp "/usr/share/wine/fonts/$font" "$prefix/drive_c/windows/Fonts/$font"
  done
  # A one-string REG_MULTI_SZ value for regedit, which reads a file without
  # a byte-order mark as 8-bit text, hex(7) data too: the string's bytes,
  # then its end and the list's.
  multi_sz() {
    printf '%s' "$1" | od -An -v -tx1 | tr -s ' \n' ',,' | sed 's/^,//; s/,$/,00,00/'
  }
  cjk="hex(7):$(multi_sz 'wqy-zenhei.ttc,WenQuanYi Zen Hei')"
  # A script's name in the fallback settings: its four-letter tag read as a
  # little-endian number, in hexadecimal.
  script_tag() {
    printf '%s' "$1" | od -An --endian=little -tx4 | tr -d ' '
  }
  reg="$prefix/serplow-fonts.reg"
  {
    echo 'REGEDIT4'
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]'
    echo '"Microsoft Sans Serif"="Tahoma"'
    echo '"Arial"="Liberation Sans"'
    echo '"Times New Roman"="Liberation Serif"'
    echo '"Courier New"="Liberation Mono"'
    echo '"Verdana"="DejaVu Sans"'
    echo '"Lucida Console"="DejaVu Sans Mono"'
    echo
    echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]'
    # Wine looks a font's links up by the full name of the face it picked,
    # so each style of a family is linked: without "Liberation Serif Bold"
    # the news page's bold headings showed Chinese as boxes.
    for face in Tahoma "Tahoma Bold"; do
      echo "\"$face\"=$cjk"
    done
    for family in "Liberation Sans" "Liberation Serif" "Liberation Mono"; do
      for style in "" " Bold" " Italic" " Bold Italic"; do
        echo "\"$family$style\"=$cjk"
      done
    done
    for family in "DejaVu Sans" "DejaVu Sans Mono"; do
      for style in "" " Bold" " Oblique" " Bold Oblique"; do
        echo "\"$family$style\"=$cjk"
      done
    done
    # Links of faces that have no font of their own, as earlier set-ups made.
    for face in "MS Sans Serif" "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI" \
        Arial "Times New Roman" "Courier New"; do
      echo "\"$face\"=-"
    done
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine\Uniscribe\Fallback]'
    # Greek, Han, kana, Hangul, Bopomofo.
    for script in grek hani kana hang bopo; do
      echo "\"$(script_tag $script)\"=\"WenQuanYi Zen Hei\""
    done
  } >"$reg"
  quiet fixed wine regedit /S "$(fixed winepath -w "$reg" 2>/dev/null)"
  quiet wineserver -w
  rm -f "$reg"
  echo "$fonts_version" >"$stamp"
fi
