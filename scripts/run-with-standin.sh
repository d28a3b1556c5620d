#!/usr/bin/env bash
# `make run`: starts the local stand-in service on fixed loopback ports (the
# REST API and the IM service's WebSocket), then the client built against
# them, and stops the stand-in when the window closes.
# The stand-in's console (demo SMS codes) shows here; its request log goes to
# <build dir>/standin.log.
set -uo pipefail
build_dir=${1:-build-run}
port=${2:-48620}
im_port=${3:-48621}
shift 3 2>/dev/null || shift $#
# Further arguments go to the stand-in (e.g. --reset).
# CLIENTS=2 starts a second client beside the first, on a profile of its own
# (its own home, keyring and data under <build dir>/second-client), so two
# accounts can chat with each other.
clients=${CLIENTS:-1}

console=$(mktemp -t sorvane-standin.XXXXXX)
request_log="$build_dir/standin.log"
"$build_dir/bin/sorvane-standin" --port "$port" --im-port "$im_port" --control "$@" > >(tee "$console") 2> "$request_log" &
standin=$!
second=
cleanup() {
  [ -n "$second" ] && kill "$second" 2>/dev/null && wait "$second" 2>/dev/null
  kill "$standin" 2>/dev/null
  wait "$standin" 2>/dev/null
  rm -f "$console"
}
trap cleanup EXIT

for _ in $(seq 1 200); do
  grep -q '^listening on ' "$console" && break
  if ! kill -0 "$standin" 2>/dev/null; then
    echo "make run: the stand-in service did not start:" >&2
    cat "$request_log" >&2
    echo "make run: if port $port or $im_port is taken, pick others:" \
      "make run STANDIN_PORT=<port> STANDIN_IM_PORT=<port>" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q '^listening on ' "$console"; then
  echo "make run: the stand-in service did not answer in time" >&2
  exit 1
fi

cat <<MSG
Demo accounts: 13800000001 (complete profile), 13800000002 (new, goes to onboarding);
13800000004 to 13800000008 are more complete accounts: friends and groups with 13800000001.
Sign in with "验证码登录"; the SMS code is printed below as "sms ... code=NNNNNN".
The stand-in's control makes the world act, e.g. an account whose chat is still being set up:
  curl -H 'Content-Type: application/json' -d '{"phone": "13800000001", "account_status": "provisioning"}' http://127.0.0.1:$port/control/im-session-status
The control's other calls: standin/social/social_control.h.
MSG
if [ "$clients" = 2 ]; then
  echo "A second client starts on its own profile ($build_dir/second-client): sign in there as another account."
  SORVANE_PROFILE_DIR="$(realpath -m "$build_dir/second-client")" SORVANE_KEEP_DISPLAY=1 \
    "$(dirname "$0")/with-desktop-services.sh" "$build_dir/bin/sorvane" &
  second=$!
fi
"$build_dir/bin/sorvane"
