#!/usr/bin/env bash
# Installs what is missing, builds in build/ and starts Zelvani. When no server has been
# chosen yet, a private PostgreSQL cluster in the user's data folder serves as the default.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zelvani

if [ "$(id -u)" -eq 0 ]; then
  # The postgres account cannot reach root's home.
  dados=/var/lib/zelvani/cluster
  mkdir -p /var/lib/zelvani
else
  dados=${XDG_DATA_HOME:-$HOME/.local/share}/Zelvani/cluster
fi
estado=$(dirname "$dados")/cluster.env
[ "$(id -u)" -eq 0 ] || estado=${XDG_DATA_HOME:-$HOME/.local/share}/Zelvani/cluster.env
mkdir -p "$(dirname "$estado")"
scripts/pgcluster.sh start "$estado" "$dados"
export ZELVANI_EMBEDDED_CLUSTER=$estado
exec build/bin/zelvani "$@"
