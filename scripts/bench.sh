#!/usr/bin/env bash
# Builds and runs the benchmarks (optimised build in build-bench/). Every benchmark runs and
# prints its figures even when an earlier one failed or went over a limit; the script fails at
# the end, naming each one that did.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVANI_TESTS=OFF -DZELVANI_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target bench_todos
falhas=()
for b in build-bench/bench/bench_*; do
  if [ -f "$b" ] && [ -x "$b" ]; then
    echo "=== $(basename "$b")"
    rc=0
    "$b" "$@" || rc=$?
    if [ "$rc" -ne 0 ]; then
      falhas+=("$(basename "$b") (exit $rc)")
    fi
  fi
done
if [ "${#falhas[@]}" -gt 0 ]; then
  echo "Benchmarks that failed or went over a limit:" >&2
  printf '  %s\n' "${falhas[@]}" >&2
  exit 1
fi
echo "Every benchmark within its limits."
