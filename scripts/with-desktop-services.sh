#!/usr/bin/env bash
# Inside a private D-Bus session: start an unlocked keyring and a notification
# server, run the given command, then stop them again.
set -uo pipefail
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
export HOME_FOR_KEYRING=$(mktemp -d)
export XDG_DATA_HOME=$HOME_FOR_KEYRING
pids=()
if command -v gnome-keyring-daemon >/dev/null; then
  eval "$(printf '' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
fi
if command -v dunst >/dev/null && [ -n "${DISPLAY:-}" ]; then
  dunst >/dev/null 2>&1 &
  pids+=($!)
fi
"$@"
rc=$?
for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
[ -n "${GNOME_KEYRING_CONTROL:-}" ] && pkill -f "gnome-keyring-daemon" 2>/dev/null || true
rm -rf "$HOME_FOR_KEYRING"
exit $rc
