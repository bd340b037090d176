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
  # Old-format workbooks that the trip import tests read, written by the tests themselves; the
  # exported workbooks read back by another program.
  python3-xlwt python3-openpyxl
  # The users' locale, under which the tests run (generated below).
  locales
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

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
else
  sudo_cmd=(sudo)
fi

if [ ${#em_falta[@]} -gt 0 ]; then
  echo "A instalar: ${em_falta[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${em_falta[@]}"
fi

# The users' locale: the tests run under it (tests/CMakeLists.txt). Kept in /etc/locale.gen, so
# that a later locale-gen keeps it too.
if ! locale -a 2>/dev/null | grep -qix 'pt_PT\.utf-\?8'; then
  echo "A gerar o locale pt_PT.UTF-8"
  if grep -qE '^#[[:space:]]*pt_PT\.UTF-8 UTF-8' /etc/locale.gen; then
    "${sudo_cmd[@]}" sed -i -E 's/^#[[:space:]]*(pt_PT\.UTF-8 UTF-8)/\1/' /etc/locale.gen
  elif ! grep -qE '^pt_PT\.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'pt_PT.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen
fi
