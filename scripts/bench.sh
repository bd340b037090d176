#!/usr/bin/env bash
# Builds and runs the benchmarks (optimised build in build-bench/). Every benchmark runs and
# prints its figures even when an earlier one failed or went over a limit; the script fails at
# the end, naming each one that did. The database benchmarks run on a durable throw-away cluster
# (fsync on), as an office's server is. At the end one table gives each figure beside its
# anchor (the same work done the plain way, in the same run) with the ratio and the machine's
# load before and after it was measured ("!" when either was above the machine's cores: such a
# figure should be taken again on a quieter machine); then the figures that have no anchor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVANI_TESTS=OFF -DZELVANI_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target bench_todos
falhas=()
linhas=$(mktemp)
trap 'rm -f "$linhas"' EXIT
for b in build-bench/bench/bench_*; do
  if [ -f "$b" ] && [ -x "$b" ]; then
    echo "=== $(basename "$b") (load $(cut -d' ' -f1-3 /proc/loadavg))"
    rc=0
    "$b" "$@" | tee -a "$linhas" || rc=$?
    # A program whose last line lacks its newline must not swallow the next one's first figure.
    echo >>"$linhas"
    if [ "$rc" -ne 0 ]; then
      falhas+=("$(basename "$b") (exit $rc)")
    fi
  fi
done
echo
echo "Figure beside its anchor (same run):"
printf '%-52s %14s  %-46s %14s %7s %6s %13s\n' figure value anchor "anchor value" ratio goal "load bef/aft"
# A run with no line of a kind gives an empty table, never an end to the script.
{ grep '^ANCORA|' "$linhas" || true; } | while IFS='|' read -r _ medida valor ancora valorAncora razao meta carga marca; do
  printf '%-52s %14s  %-46s %14s %6sx %5sx %13s %s\n' "$medida" "$valor" "$ancora" "$valorAncora" "$razao" "$meta" \
    "$carga" "$marca"
done
echo
echo "Figures without an anchor:"
printf '%-52s %14s %14s %13s\n' figure value limit "load bef/aft"
{ grep '^FIGURA|' "$linhas" || true; } | while IFS='|' read -r _ medida valor limite carga marca; do
  printf '%-52s %14s %14s %13s %s\n' "$medida" "$valor" "$limite" "$carga" "$marca"
done
echo "(! = load above the machine's $(nproc) cores before or after the figure: take it again when quieter.)"
if [ "${#falhas[@]}" -gt 0 ]; then
  echo "Benchmarks that failed or went over a limit:" >&2
  printf '  %s\n' "${falhas[@]}" >&2
  exit 1
fi
echo "Every benchmark within its limits."
