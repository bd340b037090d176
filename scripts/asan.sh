#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer in build-asan/ and runs every test:
# any use after free, double free or overflow fails its test with the sanitizer's report.
# Leaks are not reported (the libraries keep their caches until exit). The tests labelled
# memoria_limitada are left out: they limit a child's address space or check the allocator,
# where the sanitizer's own allocator and shadow memory stand. Extra arguments go to ctest
# (-R <regex> runs a subset); ZELVANI_ASAN_ALVOS="<target> ..." builds only those targets, and
# ZELVANI_ASAN_JOBS the number of compile jobs (the machine's processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANI_TESTS=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=address -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" >/dev/null
alvos=()
for a in ${ZELVANI_ASAN_ALVOS:-}; do
  alvos+=(--target "$a")
done
cmake --build build-asan -j"${ZELVANI_ASAN_JOBS:-$(nproc)}" "${alvos[@]}"
cd build-asan
ulimit -c 0
export QTEST_DISABLE_STACK_DUMP=1
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=0"
ctest --output-on-failure -j"$(nproc)" -LE memoria_limitada "$@"
