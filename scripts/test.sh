#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANI_TESTS=ON >/dev/null
# This build's use of the compiler cache is told at the end of the build, from its own log.
rm -f build/ccache-estatisticas.log
inicio=$(date +%s)
cmake --build build -j"$(nproc)"
echo "Build: $(( $(date +%s) - inicio )) s"
if command -v ccache >/dev/null && [ -f build/ccache-estatisticas.log ]; then
  CCACHE_STATSLOG=build/ccache-estatisticas.log ccache --show-log-stats | grep -Ei 'hits|misses|direct|preprocessed' || true
fi
cd build
# A test that crashes fails at once with its message: no stack dump from QtTest (it can hang on
# a corrupted heap), no core file.
ulimit -c 0
export QTEST_DISABLE_STACK_DUMP=1
ctest --output-on-failure -j"$(nproc)"
