#!/usr/bin/env bash
# The set-up scripts on a machine they cannot change: fake npm, sudo, id and dpkg-query on PATH.
#   setup_test.sh SOURCE_DIR
set -uo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check WHAT CONDITION...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

tree="$work/tree"
mkdir -p "$tree/scripts/packages" "$work/bin"
cp "$src"/scripts/*.sh "$tree/scripts/"
echo "fake-package" > "$tree/scripts/packages/test.list"
export XDG_CACHE_HOME="$work/cache"

# A registry that cannot be reached.
cat > "$work/bin/npm" <<'END'
#!/bin/sh
echo "npm ERR! code ENOTFOUND" >&2
exit 1
END
# A regular user with sudo rights, on a machine that misses a package.
cat > "$work/bin/id" <<'END'
#!/bin/sh
echo 1000
END
cat > "$work/bin/dpkg-query" <<'END'
#!/bin/sh
exit 1
END
cat > "$work/bin/sudo" <<END
#!/bin/sh
echo "\$*" >> "$work/sudo.log"
END
chmod +x "$work"/bin/*

PATH="$work/bin:$PATH" bash "$tree/scripts/setup.sh" >"$work/out" 2>"$work/err"
rc=$?
check "a failed font download fails the set-up" test "$rc" -ne 0
check "it says so in one line" test "$(wc -l < "$work/err")" -eq 1
check "the line names the package, its version and npm's reason" \
  grep -q "npm pack @expo-google-fonts/ibm-plex-sans-arabic@[0-9.]*: npm ERR! code ENOTFOUND" "$work/err"
check "the line says how to retry" grep -q "run bash scripts/setup.sh again" "$work/err"
check "no font is left half in place" test ! -e "$tree/assets/fonts/IBMPlexSansArabic-Regular.ttf"
check "a regular user is told that sudo installs" \
  grep -qx "setup: installing the missing packages through sudo: fake-package" "$work/out"
check "apt-get runs through sudo" grep -q "apt-get install -y -q --no-install-recommends fake-package" "$work/sudo.log"

# Without sudo: one line that says what to do, and nothing tried.
rm "$work/bin/sudo"
PATH="$work/bin:/usr/bin:/bin" bash "$tree/scripts/setup.sh" >"$work/out" 2>"$work/err"
rc=$?
if command -v sudo >/dev/null 2>&1 && [ "$(command -v sudo)" != "$work/bin/sudo" ]; then
  echo "skipped: this machine has sudo of its own"
else
  check "without sudo the set-up stops" test "$rc" -ne 0
  check "and says why in one line" grep -qx "setup: missing packages (fake-package); install them as root, or install sudo, and run this again" "$work/err"
fi

# The run command's set-up installs what running needs and none of the test tools.
cat > "$work/bin/sudo" <<END
#!/bin/sh
echo "\$*" >> "$work/sudo-run.log"
END
chmod +x "$work/bin/sudo"
echo "run-package" > "$tree/scripts/packages/base.list"
PATH="$work/bin:$PATH" bash "$tree/scripts/setup.sh" run >"$work/out" 2>"$work/err"
check "the run set-up installs the building and running packages" \
  grep -q "apt-get install -y -q --no-install-recommends run-package$" "$work/sudo-run.log"
check "and no test package" bash -c "! grep -q fake-package '$work/sudo-run.log'"

[ "$failures" -eq 0 ]
