#!/usr/bin/env bash
# Cross-builds the Windows runner with MinGW-w64, checks the program's resources, and runs its
# tests under Wine: the test program, then zarvela.exe itself on a stand-in application library.
# Usage: scripts/windows.sh [build folder]  (default build-test/windows)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-test/windows"}
jobs=${JOBS:-$(nproc)}
mkdir -p "$build"
build=$(cd "$build" && pwd)

log="$build/build.log"
{ cmake -S "$here/src/runner/win32" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" &&
  cmake --build "$build" -j "$jobs"; } >"$log" 2>&1 || { tail -40 "$log"; echo "windows build: FAILED" >&2; exit 1; }
exe="$build/zarvela.exe"

# --- The resources, read back from the program file. ---
report="$build/resources.txt"
{
  echo "== wrestool -l zarvela.exe"
  wrestool -l "$exe"
  echo "== peres -l zarvela.exe"
  peres -l "$exe" 2>/dev/null | grep -v '^DEBUG'
  echo "== peres -v zarvela.exe"
  peres -v "$exe" 2>/dev/null | grep -v '^DEBUG'
  echo "== icon group 101 (icotool -l)"
  wrestool -x -t 14 -n 101 "$exe" >"$build/group101.ico"
  icotool -l "$build/group101.ico"
  echo "== manifest"
  wrestool --raw -x -t 24 "$exe"
  echo
  echo "== version block"
  wrestool --raw -x -t 16 "$exe" | python3 "$here/scripts/version_block.py"
} >"$report"
cat "$report"
fail() { echo "resource check: $*" >&2; exit 1; }
grep -q -- '--type=14 --name=101 ' "$report" || fail "no icon group 101"
for size in 16 32 48 64 128 256; do
  grep -q -- "--width=$size --height=$size --bit-depth=32" "$report" || fail "no ${size}px 32-bit icon"
done
grep -q '<dpiAwareness[^>]*>PerMonitorV2</dpiAwareness>' "$report" || fail "manifest is not per-monitor DPI aware"
grep -q 'level="asInvoker" uiAccess="false"' "$report" || fail "manifest execution level"
grep -q '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' "$report" || fail "manifest does not name Windows 10"
for pair in "ProductName=Zarvela" "FileDescription=Zarvela POS" "InternalName=zarvela" \
  "OriginalFilename=zarvela.exe" "FileVersion=1.1.0+2" "ProductVersion=1.1.0+2" "fixed file version=1.1.0.2"; do
  grep -qxF "$pair" "$report" || fail "version block lacks $pair"
done
echo "resource check: passed"

# --- Under Wine, headless: its null display driver lets windows exist without a screen. ---
wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
if [ -z "$wine" ]; then echo "wine tests: SKIPPED (wine64 is not installed)"; exit 0; fi
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
wineserver=$(dirname "$wine")/wineserver
if [ ! -f "$WINEPREFIX/.zarvela-null-display" ]; then
  if ! timeout 300 "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1; then
    echo "wine tests: SKIPPED (wine cannot start here)"
    exit 0
  fi
  # The driver is chosen when the server starts.
  "$wineserver" -k 2>/dev/null || true
  touch "$WINEPREFIX/.zarvela-null-display"
fi
timeout 300 "$wine" "$build/runner_win32_tests.exe" >"$build/wine-tests.log" 2>&1 || {
  cat "$build/wine-tests.log"; echo "wine tests: FAILED" >&2; exit 1; }
grep -E '^\[  PASSED  \]' "$build/wine-tests.log"

# The program end to end, started from another folder: data is found beside the program.
prog="$build/e2e/zarvela"
rm -rf "$build/e2e" && mkdir -p "$prog/data"
cp "$exe" "$prog/"
status=0
(cd / && timeout 120 "$wine" "$prog/zarvela.exe" >/dev/null 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "without data/app.so the exit code is $status, not 1"
cp "$build/fake/data/app.so" "$prog/data/"
status=0
(cd / && timeout 120 "$wine" "$prog/zarvela.exe" a "b c" زرفيلا >/dev/null 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "closing the window ended with $status, not 0"
expected=$'argument [a]\nargument [b c]\nargument [زرفيلا]\nplugin SecureStoragePlugin own registrar\nplugin BluetoothThermalPrinterPlugin own registrar\nplugin PrintingPlugin own registrar\nplugin UrlLauncherPlugin own registrar\nvisible before frame 0\nvisible after frame 1\nview is child 1\nreleased'
seen=$(grep -E '^(argument|plugin|visible|view|released)' "$prog/data/report.txt")
[ "$seen" = "$expected" ] || { cat "$prog/data/report.txt"; fail "the run under Wine went otherwise"; }
grep -qF 'icu Z:'"${prog//\//\\}"'\data\icudtl.dat' "$prog/data/report.txt" ||
  { cat "$prog/data/report.txt"; fail "the project's paths are not beside the program"; }
"$wineserver" -k 2>/dev/null || true
echo "windows: resources, the Wine tests and both runs of zarvela.exe are as expected"
