# Sourced by the set-up scripts. Under "sudo bash scripts/..." only the package installation needs
# root: everything that writes into the tree or the cache runs as the user who asked, so that no
# root-owned file is left behind to break their later runs.
invoking_user() {
  if [ "$(id -u)" = 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    echo "$SUDO_USER"
  fi
}
as_user() {
  local user
  user=$(invoking_user)
  if [ -n "$user" ]; then
    sudo -u "$user" -H -- "$@"
  else
    "$@"
  fi
}
