#!/usr/bin/env bash
# Soaks the desktop roads: runs every test labelled `desktop` ROUNDS times,
# each round in a fresh private desktop session, with the machine loaded by a
# busy loop per core and every answer of the stand-in (and of the unit tests'
# loopback server) lagged by a time drawn per answer. Prints per road the runs
# passed and, for a road that failed, where its first failure's log is and an
# excerpt of it. Fails when any run failed.
#
# usage: scripts/soak.sh BUILD_DIR [ROUNDS] [LAG_MS]
#   LAG_MS  "N" or "N-M" milliseconds (default 0-40)
#   SOAK_BUSY_LOOPS  how many busy loops (default: one per core)
set -uo pipefail
build_dir=${1:?usage: scripts/soak.sh BUILD_DIR [ROUNDS] [LAG_MS]}
rounds=${2:-10}
lag=${3:-0-40}
loops=${SOAK_BUSY_LOOPS:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
out=$(cd "$build_dir" && pwd)/soak
rm -rf "$out"
mkdir -p "$out"

busy=()
stop_busy() {
  [ ${#busy[@]} -eq 0 ] && return
  kill "${busy[@]}" 2>/dev/null
  wait "${busy[@]}" 2>/dev/null
  busy=()
}
trap stop_busy EXIT
trap 'exit 130' INT TERM HUP
for _ in $(seq "$loops"); do
  (while :; do :; done) &
  busy+=($!)
done

export QT_QPA_PLATFORM=offscreen
export SORVANE_TEST_REPLY_LAG_MS=$lag
echo "soak: $rounds round(s) of the desktop roads in $build_dir," \
     "reply lag $lag ms, $loops busy loop(s); logs in $out"

declare -A passed runs first_failure
order=()
for round in $(seq "$rounds"); do
  log=$out/round-$round.log
  "$here/with-desktop-services.sh" ctest --test-dir "$build_dir" --output-on-failure \
    -L desktop >"$log" 2>&1
  # "  3/41 Test  #3: e2e_feedback ......   Passed   20.1 sec"; a failure's
  # output follows its line up to the next test's.
  while read -r name status; do
    [ -n "${runs[$name]+x}" ] || { order+=("$name"); runs[$name]=0; passed[$name]=0; }
    runs[$name]=$((runs[$name] + 1))
    case $status in
      Passed*|Skipped*) passed[$name]=$((passed[$name] + 1)) ;;
      *)
        if [ -z "${first_failure[$name]+x}" ]; then
          excerpt=$out/$name.first-failure.log
          awk -v name="$name" '
            / Test +#[0-9]+: / { inside = ($4 == name) ; if (inside) { print; next } }
            /^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { inside = 0 }
            inside' "$log" >"$excerpt"
          first_failure[$name]="$excerpt (round $round)"
        fi ;;
    esac
  done < <(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.*[ ]*(.*)$/\1 \2/p' "$log")
  echo "soak: round $round done ($(grep -c 'Test *#' "$log") tests)"
done
stop_busy

failed=0
echo
echo "soak: runs passed per road"
for name in "${order[@]}"; do
  printf '  %-40s %s/%s\n' "$name" "${passed[$name]}" "${runs[$name]}"
done
for name in "${order[@]}"; do
  [ -n "${first_failure[$name]+x}" ] || continue
  failed=1
  excerpt=${first_failure[$name]% (round*}
  echo
  echo "soak: $name first failed: ${first_failure[$name]}"
  # What names the fault: a test's failure, a sanitizer's report, a signal.
  grep -m 15 -E 'Failure|FAILED|ERROR: |SUMMARY: |Expected|Which is|Value of|Exception|Timeout|Segmentation|Aborted' \
    "$excerpt" | sed 's/^/    /'
done
[ ${#order[@]} -gt 0 ] || { echo "soak: no desktop tests ran (see $out/round-1.log)"; exit 1; }
exit $failed
