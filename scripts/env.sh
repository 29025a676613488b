# Sourced by the scripts: where things are, and the environment Windows programs run in.
TARN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# TARN_BUILD_DIR lets a second working copy of the build live beside the first.
TARN_BUILD="${TARN_BUILD_DIR:-$TARN_ROOT/build}"
export WINEPREFIX="$TARN_BUILD/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes its ANSI code page from the locale: 1251 for ru_RU. A test of another Windows
# language sets TARN_LC_ALL (en_US.UTF-8: code page 1252).
export LC_ALL=${TARN_LC_ALL:-ru_RU.UTF-8}

# Some machines cannot run 32-bit Linux programs (the kernel's 32-bit emulation is off), and so
# no 32-bit Wine. There the tests and the demo run the 64-bit build of the same sources
# (TARN_TEST_ARCH). Where both Wines run, the shipped 32-bit build is tested, and the 64-bit
# build's Windows unit tests run as well (TARN_OTHER_ARCH), so that a fault of either word size
# shows on both kinds of machine. TARN_WIN64_ONLY=1 tests as a machine without 32-bit Wine does.
# Asked again once scripts/deps has installed Wine: before, neither runs.
tarn_choose_wine() {
  if [ -z "${TARN_WIN64_ONLY:-}" ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
    TARN_WINE=wine
    TARN_TEST_ARCH=win32
    TARN_OTHER_ARCH=""
    /usr/lib/wine/wine64 --version >/dev/null 2>&1 && TARN_OTHER_ARCH=win64
  else
    TARN_WINE=/usr/lib/wine/wine64
    TARN_TEST_ARCH=win64
    TARN_OTHER_ARCH=""
  fi
}
tarn_choose_wine

# Switches WINEPREFIX to a prefix of its own beside the common one, build/wineprefix-NAME, made
# once by linking the common prefix's unchanging files and copying its registry and settings.
tarn_own_prefix() { # name
  local base="$TARN_BUILD/wineprefix"
  if [ ! -f "$base/system.reg" ]; then
    echo "$(basename "$0"): no Wine prefix at $base; run scripts/build first" >&2
    return 2
  fi
  export WINEPREFIX="$TARN_BUILD/wineprefix-$1"
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  cp -al "$base/drive_c" "$WINEPREFIX/"
  # Settings files are rewritten in place: each gets a copy of its own.
  find "$WINEPREFIX/drive_c" -iname '*.ini' -type f | while read -r file; do
    cp -p "$file" "$file.own" && mv -f "$file.own" "$file"
  done
  cp -a "$base/dosdevices" "$WINEPREFIX/"
  [ -f "$base/.update-timestamp" ] && cp -a "$base/.update-timestamp" "$WINEPREFIX/"
  # The registry last: its system.reg marks the prefix as made.
  cp -a "$base/userdef.reg" "$base/user.reg" "$WINEPREFIX/"
  cp -a "$base/system.reg" "$WINEPREFIX/"
}
