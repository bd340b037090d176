#!/usr/bin/env bash
# Installs the Debian packages of the whole stack that are not there yet. Idempotent.
set -euo pipefail

pacotes=(
  g++ cmake ninja-build ccache
  qt6-base-dev libqt6sql6-psql qt6-translations-l10n
  postgresql-15 postgresql-client-15 postgresql-contrib libpq-dev
  libzip-dev zlib1g-dev libisal-dev libxlsxwriter-dev libcurl4-openssl-dev libssl-dev libqpdf-dev libsane-dev
  fonts-liberation2 libbenchmark-dev
  # Report output: the default printer, signed PDF files checked, the mail tests' SMTP server.
  libcups2-dev poppler-utils openssl python3-aiosmtpd
  # The benchmarks' anchors: PDF files joined by a command-line tool, a dump zipped by another.
  qpdf zip unzip
  # Old-format workbooks that the trip import tests read, written by the tests themselves.
  python3-xlwt
  # The workstation's package: dpkg-shlibdeps finds the libraries it depends on.
  dpkg-dev
  # The message boxes' check on a real X server: a virtual screen and two window managers.
  xvfb twm openbox
)
# Extra packages a caller asks for (the fuzz build wants clang).
pacotes+=("$@")

em_falta=()
for p in "${pacotes[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    em_falta+=("$p")
  fi
done
[ ${#em_falta[@]} -eq 0 ] && exit 0

echo "A instalar: ${em_falta[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
else
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${em_falta[@]}"
