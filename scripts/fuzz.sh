#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) in build-fuzz/ and
# runs each for RUNS inputs (default 10 million).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang libclang-rt-14-dev
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZELVANI_TESTS=OFF -DZELVANI_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_todos
runs=${RUNS:-10000000}
for f in build-fuzz/tests/fuzz/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  echo "== $f"
  QT_QPA_PLATFORM=offscreen "$f" -runs="$runs" -max_len=64 "$@"
done
