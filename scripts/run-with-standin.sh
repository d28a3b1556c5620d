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

console=$(mktemp -t sorvane-standin.XXXXXX)
request_log="$build_dir/standin.log"
"$build_dir/bin/sorvane-standin" --port "$port" --im-port "$im_port" --control "$@" > >(tee "$console") 2> "$request_log" &
standin=$!
cleanup() {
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
Demo accounts: 13800000001 (complete profile), 13800000002 (new, goes to onboarding).
Sign in with "验证码登录"; the SMS code is printed below as "sms ... code=NNNNNN".
The stand-in's control makes the world act, e.g. an account whose chat is still being set up:
  curl -H 'Content-Type: application/json' -d '{"phone": "13800000001", "account_status": "provisioning"}' http://127.0.0.1:$port/control/im-session-status
MSG
"$build_dir/bin/sorvane"
