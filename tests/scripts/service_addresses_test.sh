#!/usr/bin/env bash
# The configure step's check of the service a build talks to: the REST API
# base and the IM service's address go together. Each case runs the check on
# its own; the last configures the real project with an API base alone.
# Usage: service_addresses_test.sh <source dir> <cmake>
set -uo pipefail
src=${1:?usage: $0 <source dir> <cmake>}
cmake=${2:-cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cat >"$work/check.cmake" <<'CHECK'
include(${SRC}/cmake/ServiceAddresses.cmake)
if(API STREQUAL "<placeholder>")
  set(API "${SORVANE_PLACEHOLDER_API_BASE_URL}")
endif()
sorvane_check_service_addresses("${API}" "${IM}")
CHECK

# API base | IM address | "ok" or a text the refusal must contain
cases=(
  "<placeholder>|||ok"
  "https://api.example.com/api/v1|wss://im.example.com||ok"
  "http://127.0.0.1:48711/api/v1|ws://127.0.0.1:48712||ok"
  "https://api.example.com/api/v1|||SORVANE_IM_SERVICE_URL is not"
  "https://api.example.com/api/v1|   ||SORVANE_IM_SERVICE_URL is not"
  "<placeholder>|wss://im.example.com||SORVANE_API_BASE_URL is not"
  "https://api.example.com/api/v1|https://im.example.com||must be a ws:// or wss:// address"
  "api.example.com/api/v1|wss://im.example.com||must be an http:// or https:// address"
  "||| is empty"
)
for case in "${cases[@]}"; do
  IFS='|' read -r api im _ expected <<<"$case"
  output=$("$cmake" -DSRC="$src" -DAPI="$api" -DIM="$im" -P "$work/check.cmake" 2>&1)
  status=$?
  if [ "$expected" = ok ]; then
    if [ $status -ne 0 ]; then
      echo "FAIL: api='$api' im='$im' was refused: $output"
      failures=$((failures + 1))
    fi
  elif [ $status -eq 0 ]; then
    echo "FAIL: api='$api' im='$im' was accepted"
    failures=$((failures + 1))
  elif [[ $output != *"$expected"* ]] || [[ $output != *"-DSORVANE_IM_SERVICE_URL=wss://"* ]]; then
    echo "FAIL: api='$api' im='$im' refused without saying '$expected' and both options: $output"
    failures=$((failures + 1))
  fi
done

# The project itself stops.
output=$("$cmake" -S "$src" -B "$work/build" -DSORVANE_API_BASE_URL=https://api.example.com/api/v1 2>&1)
status=$?
if [ $status -eq 0 ] || [[ $output != *"SORVANE_IM_SERVICE_URL is not"* ]]; then
  echo "FAIL: configuring with an API base alone did not stop (status $status): $output"
  failures=$((failures + 1))
fi

[ $failures -eq 0 ] && echo "service address check: all cases pass"
exit $((failures > 0))
