#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) in build-fuzz/ and
# runs each over its seeds (tests/fuzz/corpus/<target>) and what earlier runs found
# (build-fuzz/corpus/<target>, where new inputs go).
#
#   scripts/fuzz.sh                      each target for RUNS inputs (default 10 million)
#   SECONDS_EACH=600 scripts/fuzz.sh     each target for that many seconds instead
#   TARGETS="fuzz_zip fuzz_rtf" ...      only those targets
#   PARALLEL=3 ...                       that many targets at once (logs in build-fuzz/logs/)
#   JOBS=3 ...                           build parallelism (default: the number of CPUs)
# Extra arguments go to every target: "-fork=1 -ignore_crashes=1" keeps a target running past
# a fault it keeps meeting (new crashes land in build-fuzz/artefactos/<target>/). First, every
# saved crash under tests/fuzz/achados/<target>/ is run again: one that still fails is
# reported, and the script ends in failure, unless a note <file>.contido beside it says why
# the fault lies in a library the program only runs in a child process it outlives.
#
# fuzz_folha_xls hands each input to the .xls reading process (zelvani_leitor_xls) under the
# program's own limits. That process gives libFuzzer no coverage feedback: it is another
# program, built here with the sanitizers but reporting its coverage to no one.
# No coverage of it is gathered at all; libFuzzer is guided only by what this process does with
# the answer, so around the seeds the inputs are mutated blind. What the target does catch is
# any death of the process (a sanitizer report in it, or a signal), which fails the input.
# fuzz_livro_xls runs that process's reader (src/xls/) in its own process instead, where
# libFuzzer follows its coverage.
# tests/fuzz/corre_sementes.cpp runs every target's seeds once in the normal test build
# (ctest -R '^fuzz_.*_sementes$').
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang libclang-rt-14-dev
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZELVANI_TESTS=OFF -DZELVANI_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"${JOBS:-$(nproc)}" --target fuzz_todos

# Longest input per target: the file readers need room for a whole small file.
max_len() {
  case "$1" in
    fuzz_folha_xlsx | fuzz_folha_xls | fuzz_livro_xls | fuzz_zip) echo 65536 ;;
    fuzz_folha_xml | fuzz_tabela_dat | fuzz_tabela_xml | fuzz_info_empresa | fuzz_vcard) echo 16384 ;;
    fuzz_rtf | fuzz_resposta_xls) echo 8192 ;;
    fuzz_cifras) echo 1024 ;;
    *) echo 64 ;;
  esac
}

# Longest run of one input: the .xls targets wait for the reading process as the program does
# (90 s at most, LimitesLeitorXls), so libFuzzer waits longer than that before it calls a hang.
tempo_limite() {
  case "$1" in
    fuzz_folha_xls | fuzz_resposta_xls) echo 120 ;;
    *) echo 60 ;;
  esac
}

export QT_QPA_PLATFORM=offscreen
alvos=()
for f in build-fuzz/tests/fuzz/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  t=$(basename "$f")
  if [ -n "${TARGETS:-}" ] && [[ " $TARGETS " != *" $t "* ]]; then
    continue
  fi
  alvos+=("$t")
done

falhas=0
for t in "${alvos[@]}"; do
  achados=tests/fuzz/achados/$t
  [ -d "$achados" ] || continue
  for a in "$achados"/*; do
    [ -f "$a" ] || continue
    [[ "$a" == *.contido ]] && continue
    registo=build-fuzz/regressao/$t-$(basename "$a").log
    mkdir -p build-fuzz/regressao
    if ! build-fuzz/tests/fuzz/"$t" "$a" >"$registo" 2>&1; then
      if [ -f "$a.contido" ]; then
        echo "== $t: $a still fails inside the library, contained: $(head -1 "$a.contido")"
      else
        echo "== $t: $a still fails ($registo)"
        falhas=$((falhas + 1))
      fi
    fi
  done
done

corre() {
  local t=$1
  shift
  local corpus=build-fuzz/corpus/$t sementes=tests/fuzz/corpus/$t artefactos=build-fuzz/artefactos/$t/
  mkdir -p "$corpus" "$sementes" "$artefactos"
  local limite=(-runs="${RUNS:-10000000}")
  [ -n "${SECONDS_EACH:-}" ] && limite=(-max_total_time="$SECONDS_EACH")
  build-fuzz/tests/fuzz/"$t" "${limite[@]}" -max_len="$(max_len "$t")" -timeout="$(tempo_limite "$t")" -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$artefactos" "$@" "$corpus" "$sementes"
}

mkdir -p build-fuzz/logs
if [ "${PARALLEL:-1}" -le 1 ]; then
  for t in "${alvos[@]}"; do
    echo "== $t"
    corre "$t" "$@" || falhas=$((falhas + 1))
  done
else
  declare -A pids=()
  for t in "${alvos[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$PARALLEL" ]; do
      wait -n || true
    done
    echo "== $t (build-fuzz/logs/$t.log)"
    corre "$t" "$@" >"build-fuzz/logs/$t.log" 2>&1 &
    pids[$t]=$!
  done
  for t in "${!pids[@]}"; do
    if ! wait "${pids[$t]}"; then
      echo "== $t failed: build-fuzz/logs/$t.log"
      falhas=$((falhas + 1))
    fi
  done
  for t in "${alvos[@]}"; do
    grep -h -m1 'stat::number_of_executed_units' "build-fuzz/logs/$t.log" | sed "s/^/$t: /" || true
  done
fi
[ "$falhas" -eq 0 ]
