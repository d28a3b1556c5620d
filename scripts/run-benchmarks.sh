#!/usr/bin/env bash
# Runs every benchmark executable of a benchmark build and prints its figures.
# A program that fails is named and the rest still run; the script then exits
# non-zero.
set -uo pipefail
build_dir=${1:-build-bench}
export QT_QPA_PLATFORM=offscreen
failed=()
for b in "$build_dir"/bin/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "== $name"
  # Line-buffered, so the figures printed before a crash reach a file too.
  stdbuf -oL -eL "$b"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "!! $name failed (exit status $status)" >&2
    failed+=("$name")
  fi
done
if [ "${#failed[@]}" -ne 0 ]; then
  echo "benchmarks that failed: ${failed[*]}" >&2
  exit 1
fi
