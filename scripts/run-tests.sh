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

# The failed test cases of the last ctest run, one line each. A suite's output
# can be long, and a log cut to its tail should still name what failed.
failed_cases() {
  grep -h -E '^\[  FAILED  \] .*\([0-9]+ ms\)$' \
    "$build_dir/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u
}

ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE desktop
rc=$?
failed=$(failed_cases)

if ctest --test-dir "$build_dir" -N -L desktop | grep -q "Total Tests: [1-9]"; then
  missing=()
  for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    "$here/with-desktop-services.sh" ctest --test-dir "$build_dir" --output-on-failure -L desktop
    desktop_rc=$?
    failed=$(printf '%s\n%s\n' "$failed" "$(failed_cases)" | sed '/^$/d')
    [ $rc -eq 0 ] && rc=$desktop_rc
  else
    echo "run-tests: desktop-service tests skipped (missing: ${missing[*]};" \
         "scripts/install-deps.sh installs them)"
  fi
fi
if [ -n "$failed" ]; then
  echo "run-tests: failed test cases:"
  echo "$failed"
fi
exit $rc
