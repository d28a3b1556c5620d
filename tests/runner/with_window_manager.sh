#!/usr/bin/env bash
# Runs a command on a virtual X screen of the given size (WIDTHxHEIGHT) under
# a real window manager, Xvfb and openbox, with Qt on X11: what the main
# window meets on a desktop, where the frame is the window manager's and is
# known only once the window is mapped. Exits 77 (skipped) where Xvfb or
# openbox is not installed (scripts/install-deps.sh installs them).
set -uo pipefail
size=$1
shift

for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "with_window_manager: $tool is not installed; skipped"
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it listens.
# -noreset: by default the server resets when its last client leaves, so the
# probe below closing could leave openbox knocking on a server mid-reset.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
display=
for _ in $(seq 200); do
  display=$(cat "$work/display" 2>/dev/null)
  [ -n "$display" ] && break
  sleep 0.05
done
if [ -z "$display" ]; then
  echo "with_window_manager: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$display
# On a busy machine the number can come before the server takes clients,
# and a loaded machine can take many seconds to get there.
accepting=
for _ in $(seq 600); do
  if xprop -root >/dev/null 2>&1; then
    accepting=1
    break
  fi
  sleep 0.05
done
if [ -z "$accepting" ]; then
  echo "with_window_manager: Xvfb took no clients on :$display:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# The window manager is up once it names its check window on the root.
ready=
for _ in $(seq 600); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    ready=1
    break
  fi
  sleep 0.05
done
if [ -z "$ready" ]; then
  echo "with_window_manager: openbox did not start:" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi

QT_QPA_PLATFORM=xcb "$@"
