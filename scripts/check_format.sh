#!/usr/bin/env bash
# Fails, naming the files, when a committed C++ file is not as clang-format writes it.
#   check_format.sh [SOURCE_DIR]      (fix with: clang-format -i FILE...)
set -euo pipefail
here=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$here"
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || exit 0
bad=()
while read -r f; do bad+=("$f"); done < <(
  printf '%s\0' "${files[@]}" |
    xargs -0 -n 40 -P "$(nproc)" sh -c 'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh)
if [ ${#bad[@]} -gt 0 ]; then
  echo "check_format: not formatted (clang-format -i them):" >&2
  printf '  %s\n' "${bad[@]}" | sort >&2
  exit 1
fi
