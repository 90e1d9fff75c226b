#!/usr/bin/env bash
# The quick local check: formatting, an optimised build without the sanitizers, and the tests.
# No package installs, no fuzzing and no Windows step: the README's test command runs the whole suite.
#   check.sh [CTEST_ARGS...]     e.g. check.sh -R Sales
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/check_format.sh"
python3 "$here/scripts/check_coawait.py" "$here/src"
python3 "$here/scripts/check_rooms.py" "$here/src"
build="$here/build-check"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVELA_TESTS=ON -DZARVELA_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
TZ=Africa/Cairo QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
