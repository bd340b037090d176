#!/usr/bin/env bash
# Builds the workstation's Debian package once, in build/pacote/zelvani_<version>_<arch>.deb.
# On each workstation: sudo apt install ./zelvani_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zelvani zelvani_leitor_xls
cd build
rm -f pacote/*.deb
cpack -G DEB >/dev/null
ls "$PWD"/pacote/*.deb
