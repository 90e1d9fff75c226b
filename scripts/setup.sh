#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine is missing to build and test Zarvela.
# Quick and silent when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  qt6-pdf-dev qt6-charts-dev qt6-connectivity-dev qt6-svg-dev
  libgl1-mesa-dev qcoro-qt6-dev nlohmann-json3-dev qtkeychain-qt6-dev
  libqrencode-dev libzbar-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils python3
)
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
