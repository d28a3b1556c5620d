#!/usr/bin/env bash
# Runs the test suite. Tests that need real desktop services (a Secret Service
# keyring, a notification server) run inside a private D-Bus session that this
# script starts, so they never touch the user's own session.
set -euo pipefail
build_dir=${1:-build}
jobs=${2:-$(nproc)}
export QT_QPA_PLATFORM=offscreen

ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE desktop

if ctest --test-dir "$build_dir" -N -L desktop | grep -q "Total Tests: [1-9]"; then
  if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
    dbus-run-session -- "$(dirname "$0")/with-desktop-services.sh" \
      ctest --test-dir "$build_dir" --output-on-failure -L desktop
  else
    echo "run-tests: no D-Bus session tools; desktop-service tests skipped"
  fi
fi
