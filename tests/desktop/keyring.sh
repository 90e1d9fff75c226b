#!/usr/bin/env bash
# The token vault against a real Secret Service: a private session bus, a keyring daemon of its
# own unlocked with a throw-away password, and a temporary home, so the machine's own keyring and
# bus are never touched. Each step runs the test program anew.
#   keyring.sh TEST_PROGRAM
set -uo pipefail
program=$1
for tool in dbus-run-session dbus-send gnome-keyring-daemon secret-tool; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh (scripts/packages/test.list)" >&2; exit 1; }
done
if [ -z "${ZV_KEYRING_ROOT:-}" ]; then
  # Everything lives under one temporary folder, the home and the bus's own configuration
  # included; the bus activates no service, so nothing can start a keyring on the real home.
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  trap 'exit 1' TERM INT
  cat > "$root/bus.conf" <<END
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$root</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
END
  export HOME="$root/home" XDG_DATA_HOME="$root/home/.local/share" XDG_CONFIG_HOME="$root/home/.config" \
    XDG_CACHE_HOME="$root/home/.cache" XDG_RUNTIME_DIR="$root/run"
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  ZV_KEYRING_ROOT=$root dbus-run-session --config-file="$root/bus.conf" -- bash "$0" "$@" 2>&1 |
    grep -v "Failed to set fd limit"
  exit "${PIPESTATUS[0]}"
fi

root=$ZV_KEYRING_ROOT
keyring=
stop_keyring() { [ -z "$keyring" ] || { kill "$keyring" 2>/dev/null; wait "$keyring" 2>/dev/null; }; }
trap stop_keyring EXIT
trap 'exit 1' TERM INT
# A desktop QtKeychain takes to the Secret Service.
export XDG_CURRENT_DESKTOP=GNOME
unset KDE_SESSION_VERSION KDE_FULL_SESSION DESKTOP_SESSION GNOME_KEYRING_CONTROL
export ZV_PROFILE="$HOME/profile" ZV_OLD_TOKEN="zv-legacy-7c41e9" ZV_NEW_TOKEN="zv-typed-2b90d3"

printf 'throw-away' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
up=
for _ in $(seq 100); do
  if dbus-send --session --print-reply --reply-timeout=1000 --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    up=1; break
  fi
  sleep 0.1
done
[ -n "$up" ] || { echo "FAILED: the keyring daemon did not come up" >&2; exit 1; }

failures=0
check() {  # check WHAT CONDITION...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
step() {  # step TEST_NAME
  "$program" --gtest_filter="KeyringVault.$1" --gtest_brief=1
  check "$1" test $? -eq 0
}
stored() { secret-tool search --all user tovrix_access_token 2>/dev/null | sed -n 's/^secret = //p'; }
in_no_file() { ! grep -rlF --devices=skip -e "$ZV_OLD_TOKEN" -e "$ZV_NEW_TOKEN" "$root" >/dev/null 2>&1; }

step LegacyTokenMovesIntoTheKeyring
check "the keyring holds the moved token" test "$(stored)" = "$ZV_OLD_TOKEN"
check "no file holds it in plain text" in_no_file
step NextRunReadsTheMovedTokenAndReplacesIt
check "the keyring holds only the replacement" test "$(stored)" = "$ZV_NEW_TOKEN"
step NextRunReadsTheReplacementAndRemovesIt
check "nothing is left in the keyring" test -z "$(secret-tool search --all user tovrix_access_token 2>&1)"
check "nor in any file" in_no_file
[ "$failures" -eq 0 ]
