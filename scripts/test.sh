#!/usr/bin/env bash
# Installs what is missing, builds Zarvela with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test; then the saver's and the online link's tests
# under ThreadSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
. "$here/scripts/as_user.sh"
# Under sudo the packages are in now; the build belongs to the user who asked.
user=$(invoking_user)
[ -z "$user" ] || exec sudo -u "$user" -H -- bash "$0" "$@"
# Formatting first: a minute's build is not spent on a tree that fails anyway.
bash "$here/scripts/check_format.sh"
build="$here/build-test"
jobs=$(nproc)
# GCC 12 mishandles temporaries and ?: inside co_await statements: refuse them before building.
python3 "$here/scripts/check_coawait.py" "$here/src"
# The screens' subsystems include one way only.
python3 "$here/scripts/check_rooms.py" "$here/src"
# Each target in a few large units: a sanitised build of every file alone takes most of an hour on two cores.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARVELA_TESTS=ON -DZARVELA_SANITIZE=ON \
  -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$build" -j "$jobs"
# The Windows runner, cross-built and run under Wine; before the suite, so ctest's summary closes the run.
bash "$here/scripts/windows.sh" "$build/windows"
export TZ=Africa/Cairo QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
# What runs on more than one thread (the saver with its journal and file writer, the online link)
# once more under ThreadSanitizer, in a build folder of its own: about a minute of tests.
tsan="$here/build-tsan"
cmake -S "$here" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVELA_TESTS=ON -DZARVELA_TSAN=ON \
  -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$tsan" -j "$jobs" --target tsan_tests
TSAN_OPTIONS="suppressions=$here/tests/tsan/qt.supp halt_on_error=1 second_deadlock_stack=1" "$tsan/tests/tsan_tests" \
  --gtest_filter='StoreSave*:NamedCommit*:CounterCommits*:Journal*:SaveTrouble*:StoreDocument*:StreamDigest*:DocumentSaver*:FilePreferences*:Sync*:Client*:Vault*:Tovrix*'
# The readers of outside text, fuzzed for a minute each.
bash "$here/scripts/fuzz.sh" 60
