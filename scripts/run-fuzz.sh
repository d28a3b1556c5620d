#!/usr/bin/env bash
# Runs the fuzz harnesses of a fuzz build (make fuzz) for a while each, at low
# priority, `jobs` of them at a time (1 unless given), and prints per harness
# the executions and what was found.
# Usage: run-fuzz.sh <fuzz build dir> <seconds each> [-j jobs] [harness...]
# (all harnesses of the build when none is named)
#
# Each harness starts from its seed corpus and its regression inputs in the
# tree (fuzz/corpus/<name>/, fuzz/regressions/<name>/) and from what earlier
# runs found, kept in <build>/fuzz-corpus/<name>/, which only grows there:
# the tree's corpus stays small. An input that breaks a harness lands in
# <build>/fuzz-findings/<name>/; once the fault is mended, move it into
# fuzz/regressions/<name>/, where `make test` replays it for good.
set -uo pipefail
usage="usage: $0 <fuzz build dir> <seconds each> [-j jobs] [harness...]"
build_dir=${1:?$usage}
seconds=${2:?$usage}
shift 2
jobs=1
if [ "${1:-}" = "-j" ]; then
  jobs=${2:?$usage}
  shift 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  mapfile -t harnesses < "$build_dir/fuzz-harnesses.txt"
fi
for name in "${harnesses[@]}"; do
  if [ ! -x "$build_dir/bin/fuzz_$name" ]; then
    echo "run-fuzz: no harness $build_dir/bin/fuzz_$name (build it with make fuzz-build)" >&2
    exit 2
  fi
done

# One harness for `seconds`; its summary line goes to <findings>.summary.
run_one() {
  local name=$1
  local corpus="$build_dir/fuzz-corpus/$name"
  local findings="$build_dir/fuzz-findings/$name"
  local log="$findings.log"
  mkdir -p "$corpus" "$findings"
  local options=(-max_total_time="$seconds" -timeout=30 -print_final_stats=1
                 -artifact_prefix="$findings/")
  local dictionary="$here/fuzz/dictionaries/$name.dict"
  [ -f "$dictionary" ] && options+=(-dict="$dictionary")
  local seeds=() folder
  for folder in "$here/fuzz/corpus/$name" "$here/fuzz/regressions/$name"; do
    [ -d "$folder" ] && seeds+=("$folder")
  done
  # A slow unit (one input past ten seconds, often only a loaded machine) is
  # kept but is no failure; crashes, leaks, timeouts and memory blow-ups are.
  local before
  before=$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)
  echo "run-fuzz: $name for ${seconds}s"
  nice -n 10 "$build_dir/bin/fuzz_$name" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1
  local status=$?
  local runs new
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  new=$(( $(find "$findings" -type f ! -name 'slow-unit-*' | wc -l) - before ))
  if [ $status -ne 0 ] || [ $new -gt 0 ]; then
    echo "$name: ${runs:-?} executions, FOUND $new input(s) in $findings (log: $log)" \
      > "$findings.summary"
    tail -n 40 "$log"
  else
    echo "$name: ${runs:-?} executions, nothing found" > "$findings.summary"
  fi
}

for name in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n
  done
  run_one "$name" &
done
wait

echo "run-fuzz: summary"
found_any=0
for name in "${harnesses[@]}"; do
  line=$(cat "$build_dir/fuzz-findings/$name.summary")
  echo "  $line"
  case $line in *FOUND*) found_any=1 ;; esac
done
exit $found_any
