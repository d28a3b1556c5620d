#!/usr/bin/env bash
# Runs the test suite. Tests labelled `desktop` need real desktop services (a
# Secret Service keyring, a session bus); they run inside a private D-Bus
# session and temporary home that with-desktop-services.sh sets up, so they never touch the user's own session.
# Where that cannot be done they are skipped with a message.
set -uo pipefail
build_dir=${1:-build}
jobs=${2:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
export QT_QPA_PLATFORM=offscreen

ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE desktop
rc=$?

if ctest --test-dir "$build_dir" -N -L desktop | grep -q "Total Tests: [1-9]"; then
  missing=()
  for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    "$here/with-desktop-services.sh" ctest --test-dir "$build_dir" --output-on-failure -L desktop
    desktop_rc=$?
    [ $rc -eq 0 ] && rc=$desktop_rc
  else
    echo "run-tests: desktop-service tests skipped (missing: ${missing[*]};" \
         "scripts/install-deps.sh installs them)"
  fi
fi
exit $rc
