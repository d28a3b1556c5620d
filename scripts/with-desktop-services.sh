#!/usr/bin/env bash
# Runs a command with real desktop services, for the desktop-labelled tests:
# meant to run inside a private D-Bus session (dbus-run-session), where it
# starts an unlocked Secret Service keyring of its own in a temporary home.
# Notification tests bring their own fake notification service. Nothing of the
# user's own desktop session (bus, keyring, display) is reached.
set -uo pipefail

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "with-desktop-services: run under dbus-run-session" >&2
  exit 2
fi

work=$(mktemp -d)
mkdir -p "$work/runtime" "$work/data" "$work/home"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
export XDG_DATA_HOME=$work/data
export HOME=$work/home
unset DISPLAY WAYLAND_DISPLAY

# An empty password line on stdin creates and unlocks the login keyring (with
# no input at all it leaves the keyring to a password prompt, which fails here).
if ! printf '\n' | gnome-keyring-daemon --unlock --components=secrets >/dev/null; then
  echo "with-desktop-services: gnome-keyring-daemon did not start" >&2
fi
# The login collection appears a moment after the daemon returns; a client
# that comes earlier makes the daemon prompt for one, which fails here.
for _ in $(seq 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.secrets \
    /org/freedesktop/secrets/collection/login org.freedesktop.DBus.Properties.Get \
    string:org.freedesktop.Secret.Collection string:Label >/dev/null 2>&1 && break
  sleep 0.1
done

export SORVANE_DESKTOP_SERVICES=1
"$@"
rc=$?

# Stop the keyring we started, by its process id on our private bus (it would
# also leave with the session bus).
keyring_pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
  awk '/uint32/ {print $2}')
if [ -n "$keyring_pid" ]; then
  kill "$keyring_pid" 2>/dev/null || true
fi
rm -rf "$work"
exit $rc
