#!/usr/bin/env bash
# Runs every benchmark executable of a benchmark build and prints its figures.
set -euo pipefail
build_dir=${1:-build-bench}
export QT_QPA_PLATFORM=offscreen
for b in "$build_dir"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
