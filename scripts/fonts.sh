#!/usr/bin/env bash
# Puts the two bundled fonts into assets/fonts/ from the pinned npm package; cached outside the
# tree so that every checkout gets them without asking the registry again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# Pinned: a new release of the package cannot change the fonts unnoticed.
package=@expo-google-fonts/ibm-plex-sans-arabic@0.4.2

fonts="$here/assets/fonts"
regular="$fonts/IBMPlexSansArabic-Regular.ttf"
bold="$fonts/IBMPlexSansArabic-Bold.ttf"
[ -s "$regular" ] && [ -s "$bold" ] && exit 0

cache="${XDG_CACHE_HOME:-$HOME/.cache}/zarvela-fonts/${package##*@}"
cached_regular="$cache/package/400Regular/IBMPlexSansArabic_400Regular.ttf"
cached_bold="$cache/package/700Bold/IBMPlexSansArabic_700Bold.ttf"
if [ ! -s "$cached_regular" ] || [ ! -s "$cached_bold" ]; then
  rm -rf "$cache" && mkdir -p "$cache"
  log="$cache/npm.log"
  if ! (cd "$cache" && npm pack --silent "$package" >"$log" 2>&1 && tar xzf ./*.tgz) ||
     [ ! -s "$cached_regular" ] || [ ! -s "$cached_bold" ]; then
    reason=$(grep -m1 -i 'err' "$log" 2>/dev/null || true)
    echo "setup: downloading the fonts failed (npm pack $package${reason:+: $reason}); check the network and the npm registry, then run bash scripts/setup.sh again" >&2
    rm -rf "$cache"
    exit 1
  fi
fi
mkdir -p "$fonts"
cp "$cached_regular" "$regular"
cp "$cached_bold" "$bold"
