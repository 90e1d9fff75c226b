#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine is missing to build and test Zarvela.
# Quick and silent when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# One list per concern under scripts/packages/ (blank lines and "#" comments allowed).
packages=()
for list in "$here"/scripts/packages/*.list; do
  while read -r line; do
    line=${line%%#*}
    for p in $line; do packages+=("$p"); done
  done < "$list"
done
# npm fetches the fonts; machines of this kind ship Node.js, Debian's npm only where they do not.
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The two bundled fonts come from the npm package; cached outside the tree so
# that every checkout gets them without asking the registry again.
fonts="$here/assets/fonts"
regular="$fonts/IBMPlexSansArabic-Regular.ttf"
bold="$fonts/IBMPlexSansArabic-Bold.ttf"
if [ ! -s "$regular" ] || [ ! -s "$bold" ]; then
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/zarvela-fonts"
  if [ ! -s "$cache/package/400Regular/IBMPlexSansArabic_400Regular.ttf" ] ||
     [ ! -s "$cache/package/700Bold/IBMPlexSansArabic_700Bold.ttf" ]; then
    rm -rf "$cache" && mkdir -p "$cache"
    (cd "$cache" && npm pack --silent @expo-google-fonts/ibm-plex-sans-arabic >/dev/null && tar xzf ./*.tgz)
  fi
  mkdir -p "$fonts"
  cp "$cache/package/400Regular/IBMPlexSansArabic_400Regular.ttf" "$regular"
  cp "$cache/package/700Bold/IBMPlexSansArabic_700Bold.ttf" "$bold"
fi
