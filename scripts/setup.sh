#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine is missing to build and test Zarvela.
# Quick and silent when everything is already there.
#   setup.sh        everything: building, running, the tests, the fuzzers and the Windows step
#   setup.sh run    only what building and running the program need (base.list and the fonts)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/as_user.sh"

# One list per concern under scripts/packages/ (blank lines and "#" comments allowed).
lists=("$here"/scripts/packages/*.list)
[ "${1:-}" != run ] || lists=("$here/scripts/packages/base.list")
packages=()
for list in "${lists[@]}"; do
  [ -f "$list" ] || continue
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
  sudo=()
  if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup: missing packages (${missing[*]}); install them as root, or install sudo, and run this again" >&2
      exit 1
    fi
    echo "setup: installing the missing packages through sudo: ${missing[*]}"
    sudo=(sudo)
  else
    echo "installing: ${missing[*]}"
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The fonts land in the user's own tree and cache, so they are fetched as that user.
as_user bash "$here/scripts/fonts.sh"
