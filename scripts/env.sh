# Sourced by the scripts: where things are, and the environment Windows programs run in.
TARN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# TARN_BUILD_DIR lets a second working copy of the build live beside the first.
TARN_BUILD="${TARN_BUILD_DIR:-$TARN_ROOT/build}"
export WINEPREFIX="$TARN_BUILD/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=ru_RU.UTF-8

# Some machines cannot run 32-bit Linux programs (the kernel's 32-bit emulation is off), and so
# no 32-bit Wine. There the tests and the demo run the 64-bit build of the same sources.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  TARN_WINE=wine
  TARN_TEST_ARCH=win32
else
  TARN_WINE=/usr/lib/wine/wine64
  TARN_TEST_ARCH=win64
fi
