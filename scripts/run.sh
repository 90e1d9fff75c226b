#!/usr/bin/env bash
# Installs what is missing, builds Zarvela and runs it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh" run
. "$here/scripts/as_user.sh"
# Under sudo the packages are in now; the build belongs to the user who asked.
user=$(invoking_user)
[ -z "$user" ] || exec sudo -u "$user" -H -- bash "$0" "$@"
build="$here/build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVELA_TESTS=OFF >/dev/null
cmake --build "$build"
exec "$build/zarvela" "$@"
