#!/usr/bin/env bash
# Runs a command with real desktop services, for the desktop-labelled tests:
# a private D-Bus session and a Secret Service keyring of its own, in a
# temporary home. Notification tests bring their own fake notification
# service. Nothing of the user's own desktop session (bus, keyring, display,
# home) is reached.
#
# The temporary home is set before the bus starts: a service the bus starts
# on demand inherits the bus's environment, not ours, and would otherwise
# open the keyring in the real home.
#
# A second client of `make run` uses it too, with two variables:
# SORVANE_PROFILE_DIR keeps the home (and so the keyring and the client's
# data) in that folder across runs, and SORVANE_KEEP_DISPLAY=1 keeps the
# display so the window shows.
set -uo pipefail

if [ "${1:-}" != --inside-bus ]; then
  if [ -n "${SORVANE_PROFILE_DIR:-}" ]; then
    work=$SORVANE_PROFILE_DIR
    rm -rf "$work/runtime"
  else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
  fi
  mkdir -p "$work/runtime" "$work/data/keyrings" "$work/home"
  chmod 700 "$work/runtime" "$work/data/keyrings"
  export XDG_RUNTIME_DIR=$work/runtime
  export XDG_DATA_HOME=$work/data
  export XDG_CONFIG_HOME=$work/home/.config
  export XDG_CACHE_HOME=$work/home/.cache
  export HOME=$work/home
  if [ "${SORVANE_KEEP_DISPLAY:-}" = 1 ]; then
    unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
  else
    unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
  fi
  # A plain-text login keyring is never locked, so no client ever makes the
  # daemon ask for a password (there is nobody to answer here).
  [ -f "$work/data/keyrings/login.keyring" ] ||
    printf '[keyring]\ndisplay-name=login\nctime=0\nmtime=0\nlock-on-idle=false\nlock-after=false\n' \
    >"$work/data/keyrings/login.keyring"
  printf 'login' >"$work/data/keyrings/default"
  chmod 600 "$work/data/keyrings/login.keyring" "$work/data/keyrings/default"
  dbus-run-session -- "$0" --inside-bus "$@"
  exit $?
fi
shift

gnome-keyring-daemon --start --foreground --components=secrets >/dev/null 2>&1 &
keyring_pid=$!
ready=
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true &&
    dbus-send --session --print-reply --dest=org.freedesktop.secrets \
      /org/freedesktop/secrets/collection/login org.freedesktop.DBus.Properties.Get \
      string:org.freedesktop.Secret.Collection string:Label >/dev/null 2>&1; then
    ready=1
    break
  fi
  sleep 0.1
done
[ -n "$ready" ] || echo "with-desktop-services: the keyring did not come up; keyring tests will fail" >&2

export SORVANE_DESKTOP_SERVICES=1
"$@"
rc=$?
kill "$keyring_pid" 2>/dev/null || true
wait "$keyring_pid" 2>/dev/null || true
exit $rc
