#!/usr/bin/env bash
# Runs the fuzz harnesses of a fuzz build (make fuzz) for a while each, one
# after the other, at low priority, and prints per harness the executions and
# what was found.
# Usage: run-fuzz.sh <fuzz build dir> <seconds each> [harness...]
# (all harnesses of the build when none is named)
#
# Each harness starts from its seed corpus and its regression inputs in the
# tree (fuzz/corpus/<name>/, fuzz/regressions/<name>/) and from what earlier
# runs found, kept in <build>/fuzz-corpus/<name>/, which only grows there:
# the tree's corpus stays small. An input that breaks a harness lands in
# <build>/fuzz-findings/<name>/; once the fault is mended, move it into
# fuzz/regressions/<name>/, where `make test` replays it for good.
set -uo pipefail
build_dir=${1:?usage: $0 <fuzz build dir> <seconds each> [harness...]}
seconds=${2:?usage: $0 <fuzz build dir> <seconds each> [harness...]}
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  mapfile -t harnesses < "$build_dir/fuzz-harnesses.txt"
fi

found_any=0
summary=()
for name in "${harnesses[@]}"; do
  program="$build_dir/bin/fuzz_$name"
  if [ ! -x "$program" ]; then
    echo "run-fuzz: no harness $program (build it with make fuzz-build)" >&2
    exit 2
  fi
  corpus="$build_dir/fuzz-corpus/$name"
  findings="$build_dir/fuzz-findings/$name"
  log="$build_dir/fuzz-findings/$name.log"
  mkdir -p "$corpus" "$findings"
  options=(-max_total_time="$seconds" -timeout=30 -print_final_stats=1
           -artifact_prefix="$findings/")
  dictionary="$here/fuzz/dictionaries/$name.dict"
  [ -f "$dictionary" ] && options+=(-dict="$dictionary")
  seeds=()
  for folder in "$here/fuzz/corpus/$name" "$here/fuzz/regressions/$name"; do
    [ -d "$folder" ] && seeds+=("$folder")
  done
  before=$(find "$findings" -type f | wc -l)
  echo "run-fuzz: $name for ${seconds}s"
  nice -n 10 "$program" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  new=$(( $(find "$findings" -type f | wc -l) - before ))
  if [ $status -ne 0 ] || [ $new -gt 0 ]; then
    found_any=1
    summary+=("$name: ${runs:-?} executions, FOUND $new input(s) in $findings (log: $log)")
    tail -n 40 "$log"
  else
    summary+=("$name: ${runs:-?} executions, nothing found")
  fi
done

echo "run-fuzz: summary"
printf '  %s\n' "${summary[@]}"
exit $found_any
