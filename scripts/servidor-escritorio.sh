#!/usr/bin/env bash
# Makes this machine the office's database server: a PostgreSQL 15 cluster of the distribution
# (pg_createcluster, service postgresql@15-<name>, started at boot) on a fixed port, listening on
# the office address, reached from the office network only over TLS with SCRAM passwords, with
# durable settings, its own databases closed to the program's logins, a memory limit under which
# an oversized request fails in its own session, and the program's first administrator login.
# Run again, it leaves what is right alone and mends what is not.
#
#   sudo scripts/servidor-escritorio.sh 192.168.1.0/24
#   sudo scripts/servidor-escritorio.sh 192.168.1.0/24 --porta 5433 --nome zelvani \
#        --endereco 192.168.1.10 --administrador administrador \
#        --certificado servidor.crt --chave servidor.key
#
# The administrator's password is asked for on the terminal (or taken from ZELVANI_SENHA) the
# first time only; --nova-senha sets it again.
set -euo pipefail

uso() {
  sed -n '/^#   sudo/,/^#        --cert/p' "$0" | sed 's/^# \{0,3\}//' >&2
  exit 2
}

rede=
porta=5433
nome=zelvani
endereco=
administrador=administrador
certificado=
chave=
nova_senha=0
while [ $# -gt 0 ]; do
  case $1 in
    --porta) porta=$2; shift 2 ;;
    --nome) nome=$2; shift 2 ;;
    --endereco) endereco=$2; shift 2 ;;
    --administrador) administrador=$2; shift 2 ;;
    --certificado) certificado=$2; shift 2 ;;
    --chave) chave=$2; shift 2 ;;
    --nova-senha) nova_senha=1; shift ;;
    -h|--help) uso ;;
    -*) echo "Opção desconhecida: $1" >&2; uso ;;
    *) [ -z "$rede" ] || uso; rede=$1; shift ;;
  esac
done

falha() { echo "ERRO: $*" >&2; exit 1; }
diz() { echo "== $*"; }

[ "$(id -u)" -eq 0 ] || falha "corra com sudo."
[ -n "$rede" ] || uso
# One IPv4 address, each part 0-255 written without leading zeros: the parts go to shell arithmetic
# (which would read 010 as octal and run what an expression names) and to the server's settings.
ipv4() {
  local IFS=. partes p
  [[ $1 =~ ^[0-9]{1,3}(\.[0-9]{1,3}){3}$ ]] || return 1
  read -ra partes <<<"$1"
  for p in "${partes[@]}"; do
    [[ $p =~ ^(0|[1-9][0-9]*)$ ]] && [ "$p" -le 255 ] || return 1
  done
}
[[ $rede =~ ^([^/]+)/([0-9]|[12][0-9]|3[0-2])$ ]] && ipv4 "${BASH_REMATCH[1]}" \
  || falha "rede inválida: $rede (uma rede IPv4 com o comprimento do prefixo, ex.: 192.168.1.0/24)"
[ -z "$endereco" ] || ipv4 "$endereco" \
  || falha "endereço inválido: $endereco (um só endereço IPv4 desta máquina, ex.: 192.168.1.10)"
[[ $porta =~ ^[0-9]+$ ]] && [ "$porta" -ge 1 ] && [ "$porta" -le 65535 ] || falha "porta inválida: $porta"
[[ $nome =~ ^[a-z0-9_]+$ ]] || falha "nome do cluster inválido: $nome (letras minúsculas, algarismos, _)"
[[ $administrador =~ ^[a-z_][a-z0-9_]*$ ]] || falha "login inválido: $administrador (letras minúsculas, algarismos, _)"
case $administrador in sa|supervisor) falha "o login $administrador é dos utilizadores do programa." ;; esac
if [ -n "$certificado$chave" ]; then
  [ -f "$certificado" ] && [ -f "$chave" ] || falha "--certificado e --chave: os dois ficheiros."
fi

# --- Packages ---
pacotes=(postgresql-15 postgresql-client-15 postgresql-contrib openssl iproute2)
em_falta=()
for p in "${pacotes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || em_falta+=("$p")
done
if [ ${#em_falta[@]} -gt 0 ]; then
  diz "A instalar: ${em_falta[*]}"
  # A first install of PostgreSQL would also make and start a cluster "main" that nobody uses.
  if [ ! -e /etc/postgresql-common/createcluster.conf ]; then
    mkdir -p /etc/postgresql-common/createcluster.d
    echo "create_main_cluster = false" >/etc/postgresql-common/createcluster.d/zelvani.conf
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${em_falta[@]}" >/dev/null
fi

# --- The office address: this machine's IPv4 address inside the network ---
ip_num() {
  local IFS=. a b c d
  read -r a b c d <<<"$1"
  echo $(((10#$a << 24) | (10#$b << 16) | (10#$c << 8) | 10#$d))
}
na_rede() {
  local bits=${rede#*/} base mascara
  base=$(ip_num "${rede%/*}")
  mascara=$(((0xFFFFFFFF << (32 - bits)) & 0xFFFFFFFF))
  [ $(($(ip_num "$1") & mascara)) -eq $((base & mascara)) ]
}
if [ -z "$endereco" ]; then
  while read -r a; do
    if na_rede "${a%/*}"; then endereco=${a%/*}; break; fi
  done < <(ip -o -4 addr show | awk '{print $4}')
  [ -n "$endereco" ] || falha "esta máquina não tem endereço na rede $rede (indique --endereco)."
fi
na_rede "$endereco" || falha "o endereço $endereco não pertence à rede $rede."
# The server listens on the loopback and on this one address, which must be the machine's own: on
# any other it could not listen and the workstations would find nobody.
ip -o -4 addr show | awk '{print $4}' | cut -d/ -f1 | grep -qxF "$endereco" \
  || falha "o endereço $endereco não é desta máquina (ip -4 addr); o servidor só escuta nos endereços da máquina."

servidor=$(hostname -f 2>/dev/null || hostname)
curto=$(hostname -s 2>/dev/null || hostname)

# --- The cluster ---
conf=/etc/postgresql/15/$nome
if [ ! -f "$conf/postgresql.conf" ]; then
  diz "A criar o cluster 15/$nome na porta $porta"
  # Checksums: damage on disk is found when read, not passed on to backups.
  pg_createcluster 15 "$nome" --port "$porta" --encoding UTF8 --locale C.UTF-8 --start-conf auto \
    -- --auth-local peer --auth-host scram-sha-256 --data-checksums >/dev/null
fi
dados=$(pg_conftool -s 15 "$nome" show data_directory)
[ -d "$dados" ] || falha "a pasta de dados do cluster 15/$nome não existe: $dados"

mudou_conf=0
mudou_hba=0
define() { # key value: written only when it differs
  local actual
  actual=$(pg_conftool -s 15 "$nome" show "$1" 2>/dev/null || true)
  if [ "$actual" != "$2" ]; then
    pg_conftool 15 "$nome" set "$1" "$2"
    mudou_conf=1
  fi
}

# --- TLS: the given certificate, or one made for this server's name and address ---
crt=$conf/zelvani-servidor.crt
key=$conf/zelvani-servidor.key
cert_serve() {
  [ -f "$crt" ] && [ -f "$key" ] || return 1
  openssl x509 -in "$crt" -noout -checkend $((30 * 86400)) >/dev/null 2>&1 || return 1
  [ "$(openssl x509 -in "$crt" -noout -pubkey 2>/dev/null)" = "$(openssl pkey -in "$key" -pubout 2>/dev/null)" ] || return 1
  [ -n "$certificado" ] && return 0
  local nomes
  nomes=$(openssl x509 -in "$crt" -noout -ext subjectAltName 2>/dev/null || true)
  grep -q "DNS:$servidor\b" <<<"$nomes" && grep -q "IP Address:$endereco\b" <<<"$nomes"
}
if [ -n "$certificado" ]; then
  if ! cmp -s "$certificado" "$crt" || ! cmp -s "$chave" "$key"; then
    install -o postgres -g postgres -m 0644 "$certificado" "$crt"
    install -o postgres -g postgres -m 0600 "$chave" "$key"
    mudou_conf=1
  fi
  cert_serve || falha "o certificado não serve: expira em menos de 30 dias ou não é o da chave."
elif ! cert_serve; then
  diz "A fazer o certificado do servidor para $servidor ($endereco)"
  nomes="DNS:$servidor,IP:$endereco"
  [ "$curto" = "$servidor" ] || nomes="$nomes,DNS:$curto"
  openssl req -x509 -newkey rsa:3072 -nodes -sha256 -days 3650 -subj "/CN=$servidor" \
    -addext "subjectAltName=$nomes" -addext "basicConstraints=critical,CA:TRUE" \
    -keyout "$key.novo" -out "$crt.novo" 2>/dev/null
  install -o postgres -g postgres -m 0600 "$key.novo" "$key"
  install -o postgres -g postgres -m 0644 "$crt.novo" "$crt"
  rm -f "$key.novo" "$crt.novo"
  mudou_conf=1
fi
chown postgres:postgres "$crt" "$key"
chmod 0600 "$key"

define port "$porta"
define listen_addresses "localhost,$endereco"
define ssl on
define ssl_cert_file "$crt"
define ssl_key_file "$key"
define ssl_min_protocol_version TLSv1.2
define password_encryption scram-sha-256
# Each program login may hold up to 20 connections; a full office needs more than the default.
define max_connections 200
# Durable: a commit is on disk before the program is told so, and a crash leaves no torn page.
define fsync on
define synchronous_commit on
define full_page_writes on
define wal_sync_method fdatasync
# A connection that has not authenticated within 10 s is dropped: half-open logins cannot hold
# the 200 connections for a minute each.
define authentication_timeout 10s
# No session fills the disk with temporary files (a sort or a hash spilled to disk).
define temp_file_limit 2GB
# A transaction left open by a database client holds its locks and rows for 5 min at most; the
# program's own transactions never wait that long between two statements. pg_dump and
# pg_restore turn it off for themselves.
define idle_in_transaction_session_timeout 5min
# The shared memory in huge pages where the kernel keeps them (below), in ordinary ones elsewhere.
define huge_pages try

# --- Who may connect: the office network over TLS only ---
hba=$(pg_conftool -s 15 "$nome" show hba_file)
marca='# zelvani: rede do escritório, só por TLS (scripts/servidor-escritorio.sh)'
{
  echo "$marca"
  echo "hostnossl all all $rede reject"
  echo "hostssl   all all $rede scram-sha-256"
  # Earlier lines of this script (another network or port) and any line that lets the network
  # in some other way are dropped.
  awk -v marca="$marca" -v rede="$rede" '
    $0 == marca { salta = 2; next }
    salta > 0 && ($1 == "hostnossl" || $1 == "hostssl") { salta--; next }
    { salta = 0 }
    ($1 == "host" || $1 == "hostssl" || $1 == "hostnossl" || $1 == "hostgssenc" || $1 == "hostnogssenc") && $4 == rede { next }
    { print }' "$hba"
} >"$hba.novo"
if cmp -s "$hba.novo" "$hba"; then
  rm -f "$hba.novo"
else
  diz "A escrever $hba"
  chown postgres:postgres "$hba.novo"
  chmod 0640 "$hba.novo"
  mv "$hba.novo" "$hba"
  mudou_hba=1
fi

# --- Memory: a request larger than the machine fails alone ---
# Without a limit the kernel lets every process promise itself more memory than there is, and
# when one backend takes it (a clerk's `SET work_mem` and a large DISTINCT) the kernel ends a
# backend and the server restarts every session of every workstation. With strict accounting
# (vm.overcommit_memory = 2) the allocation beyond the limit fails, and only that session reads
# "out of memory". The limit is the RAM less what the kernel and the page cache keep (a tenth,
# at least 512 MB), swap included; the shared buffers are counted in it, or kept apart in huge
# pages (below), so they always fit.
# Where the kernel's setting cannot be changed (a container) or the machine already promised
# more than that, each server process gets an address-space limit instead (a quarter of that
# memory beyond the shared memory): one session's request fails alone all the same. That limit
# is each process's: sessions each under it can still take the machine together, so the server
# as a whole (the service's control group, every session in it) is also capped at that memory
# (systemd's MemoryMax): past it the kernel ends a session of the server's, never another
# program of the machine.
sysctl_conf=${ZELVANI_SYSCTL_CONF:-/etc/sysctl.d/60-zelvani-servidor.conf}
kb_de() { awk -v c="$1:" '$1 == c {print $2}' /proc/meminfo; }
ram_kb=$(kb_de MemTotal)
swap_kb=$(kb_de SwapTotal)
reserva_kb=$((ram_kb / 10))
[ $reserva_kb -ge 524288 ] || reserva_kb=524288
util_kb=$((ram_kb - reserva_kb))
razao=$(((util_kb - swap_kb) * 100 / ram_kb))
[ $razao -ge 50 ] || razao=50
[ $razao -le 95 ] || razao=95
limite_kb=$((swap_kb + ram_kb * razao / 100))
conteudo="# zelvani: pedidos maiores do que a máquina falham na sua sessão (scripts/servidor-escritorio.sh)
vm.overcommit_memory = 2
vm.overcommit_ratio = $razao"
memoria=limite
if [ "$(cat "$sysctl_conf" 2>/dev/null)" != "$conteudo" ] \
   || [ "$(cat /proc/sys/vm/overcommit_memory)" != 2 ] || [ "$(cat /proc/sys/vm/overcommit_ratio)" != "$razao" ]; then
  if [ "$(kb_de Committed_AS)" -ge "$limite_kb" ]; then
    memoria=processo
  else
    printf '%s\n' "$conteudo" >"$sysctl_conf.novo"
    if sysctl -q -p "$sysctl_conf.novo" >/dev/null 2>&1; then
      mv "$sysctl_conf.novo" "$sysctl_conf"
      diz "A limitar a memória prometida: $((limite_kb / 1024)) MB ($sysctl_conf)"
    else
      rm -f "$sysctl_conf.novo"
      memoria=processo
    fi
  fi
fi
# The per-process limit: the shared memory (the buffers and 256 MB) and a quarter of the rest.
kb_do_valor() { # a memory setting of postgresql.conf: "128MB", "1GB", "16384" (8 kB pages)
  local n=${1%%[!0-9]*}
  case ${1#"$n"} in
    kB) echo "$n" ;;
    MB) echo $((n * 1024)) ;;
    GB) echo $((n * 1048576)) ;;
    TB) echo $((n * 1073741824)) ;;
    '') echo $((n * 8)) ;;
    *) echo 131072 ;;
  esac
}
buffers=$(pg_conftool -s 15 "$nome" show shared_buffers 2>/dev/null || echo 128MB)
limite_processo=$((($(kb_do_valor "$buffers") + 262144 + util_kb / 4) * 1024))
servico=postgresql@15-$nome
com_systemd=0
[ -d /run/systemd/system ] && com_systemd=1
# Written also without systemd running (a chroot, a container): the service takes it when
# systemd starts it.
dropin=${ZELVANI_SYSTEMD_DIR:-/etc/systemd/system}/$servico.service.d/zelvani-memoria.conf
conteudo="[Service]
MemoryMax=${util_kb}K"
[ $memoria = limite ] || conteudo="$conteudo
LimitAS=$limite_processo"
if [ "$(cat "$dropin" 2>/dev/null)" != "$conteudo" ]; then
  mkdir -p "$(dirname "$dropin")"
  printf '%s\n' "$conteudo" >"$dropin.novo"
  mv "$dropin.novo" "$dropin"
  diz "A limitar a memória do servidor inteiro: $((util_kb / 1024)) MB ($dropin)"
  if [ $com_systemd = 1 ]; then
    systemctl daemon-reload
    mudou_conf=1
  fi
fi

# --- The server's processes keep their heap ---
# The C library gives a process's heap back to the kernel whenever its top has more than 128 kB
# free, which a backend reaches after nearly every statement, and takes it again on the next one.
# Each give-back makes the kernel flush the address cache of every core the process ran on and
# wait for the busy ones: on a busy server the saves slow down several times. With the threshold
# at 1 GB a backend keeps what it used (within the caps above) and the kernel is left alone. The
# server's processes take their environment from the cluster's `environment` file only (the
# service's own environment does not reach them).
ambiente=$conf/environment
heap="GLIBC_TUNABLES = 'glibc.malloc.trim_threshold=1073741824'"
if ! grep -qxF "$heap" "$ambiente" 2>/dev/null; then
  { grep -v '^GLIBC_TUNABLES\b' "$ambiente" 2>/dev/null || true; printf '%s\n' "$heap"; } >"$ambiente.novo"
  chown postgres:postgres "$ambiente.novo"
  chmod 0644 "$ambiente.novo"
  mv "$ambiente.novo" "$ambiente"
  diz "Os processos do servidor guardam a memória que usaram ($ambiente)"
  mudou_conf=1
fi

[ "$(cat "$conf/start.conf" 2>/dev/null)" = auto ] || { echo auto >"$conf/start.conf"; mudou_conf=1; }
if [ $com_systemd = 1 ]; then
  systemctl -q is-enabled postgresql 2>/dev/null || systemctl -q enable postgresql
  systemctl -q is-enabled "$servico" 2>/dev/null || systemctl -q enable "$servico"
else
  # Without systemd running (a chroot, a container) the links are made for the next boot.
  systemctl -q enable postgresql "$servico" 2>/dev/null || echo "Aviso: sem systemd; o arranque no boot não foi activado."
fi
a_correr() { pg_lsclusters -h 15 "$nome" | awk '{print $4}' | grep -q online; }
if ! a_correr; then
  diz "A iniciar o cluster 15/$nome"
  if [ $com_systemd = 1 ]; then systemctl start "$servico"; else pg_ctlcluster 15 "$nome" start; fi
elif [ $mudou_conf = 1 ]; then
  # Port, addresses, TLS and the processes' environment take a restart; the network's lines only
  # a reload.
  diz "A reiniciar o cluster 15/$nome"
  if [ $com_systemd = 1 ]; then systemctl restart "$servico"; else pg_ctlcluster 15 "$nome" restart; fi
elif [ $mudou_hba = 1 ]; then
  diz "A recarregar o cluster 15/$nome"
  if [ $com_systemd = 1 ]; then systemctl reload "$servico"; else pg_ctlcluster 15 "$nome" reload; fi
fi
a_correr || falha "o cluster 15/$nome não arrancou: veja /var/log/postgresql/postgresql-15-$nome.log"
aviso_memoria=
if [ $memoria = processo ] && [ $com_systemd = 0 ]; then
  # Without systemd the running server takes the limit now (every backend it starts inherits
  # it); a start by other means does not: this script, run again, sets it again.
  # As the server's own account: lowering a limit takes no privilege, and a container may deny
  # root the change of another account's process.
  pid=$(head -1 "$dados/postmaster.pid")
  runuser -u postgres -- prlimit --pid "$pid" --as="$limite_processo:$limite_processo" \
    || echo "Aviso: o limite de memória por processo não foi aplicado ao servidor (pid $pid)." >&2
  aviso_memoria="Sem systemd: depois de reiniciar o servidor por outra via, corra este script de novo."
fi

# --- The shared memory in huge pages ---
# Each session maps the server's shared memory (the buffers) as it first touches it, 4 kB at a
# time: every session a desk opens takes thousands of page faults, many of them while it holds
# the savers' turn, which the whole office then waits for (on a virtual machine each fault costs
# the more). In 2 MB pages the same memory is a few dozen mappings: forty desks' saves took a
# quarter less time at the 95th percentile. The kernel keeps as many as the server's shared memory
# takes (the running server's own count); the server takes them at its next start, restarted
# here once they are there, and where the kernel gives fewer it starts in ordinary pages, as
# before (huge_pages = try).
psql_pg() { (cd / && runuser -u postgres -- psql -X -q -v ON_ERROR_STOP=1 -p "$porta" -d postgres "$@"); }
paginas_conf=${ZELVANI_SYSCTL_PAGINAS:-/etc/sysctl.d/61-zelvani-paginas.conf}
# The huge pages free for the server: those a running server has reserved are not.
paginas_livres() {
  awk '$1 == "HugePages_Free:" {f = $2} $1 == "HugePages_Rsvd:" {r = $2} END {print f - r}' /proc/meminfo
}
# Whether the running server's shared memory is in them (one of its mappings in 2 MB pages).
em_paginas_grandes() { grep -q '^KernelPageSize: *2048 kB' "/proc/$(head -1 "$dados/postmaster.pid")/smaps" 2>/dev/null; }
precisa=$(psql_pg -Atc 'SHOW shared_memory_size_in_huge_pages')
[[ $precisa =~ ^[0-9]+$ ]] || falha "o servidor não disse quantas páginas grandes a sua memória partilhada ocupa: $precisa"
conteudo="# zelvani: a memória partilhada do servidor em páginas grandes (scripts/servidor-escritorio.sh)
vm.nr_hugepages = $precisa"
if [ "$(cat "$paginas_conf" 2>/dev/null)" != "$conteudo" ]; then
  printf '%s\n' "$conteudo" >"$paginas_conf.novo"
  if sysctl -q -p "$paginas_conf.novo" >/dev/null 2>&1; then
    mv "$paginas_conf.novo" "$paginas_conf"
    diz "A reservar $precisa páginas grandes (2 MB) para a memória partilhada do servidor ($paginas_conf)"
    # A server in ordinary pages takes them at a restart.
    livres=$(paginas_livres)
    if em_paginas_grandes; then
      :
    elif [ "$livres" -ge "$precisa" ]; then
      diz "A reiniciar o cluster 15/$nome na memória reservada"
      if [ $com_systemd = 1 ]; then systemctl restart "$servico"; else pg_ctlcluster 15 "$nome" restart; fi
      a_correr || falha "o cluster 15/$nome não arrancou: veja /var/log/postgresql/postgresql-15-$nome.log"
    else
      echo "Aviso: o núcleo só tem $livres das $precisa páginas grandes livres; o servidor fica em páginas normais até as ter (reinicie a máquina e corra este script de novo)." >&2
    fi
  else
    rm -f "$paginas_conf.novo"
    echo "Aviso: o núcleo não deixou reservar páginas grandes (vm.nr_hugepages); o servidor fica em páginas normais." >&2
  fi
fi

# --- The program's first administrator: the server's administrator for the program ("SA") ---
# 0: no such login; 1: with a SCRAM verifier; 2: without one (a run cut short, an older password).
existe=$(psql_pg -Atc "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM pg_authid WHERE rolname = '$administrador') THEN 0
                                   WHEN EXISTS (SELECT 1 FROM pg_authid WHERE rolname = '$administrador'
                                                AND rolpassword LIKE 'SCRAM-SHA-256\$%') THEN 1 ELSE 2 END")
if [ "$existe" != 1 ] || [ $nova_senha = 1 ]; then
  senha=${ZELVANI_SENHA:-}
  if [ -z "$senha" ]; then
    [ -t 0 ] || falha "indique a password do login $administrador em ZELVANI_SENHA."
    read -rsp "Password do login $administrador: " senha; echo
    read -rsp "Repita a password: " outra; echo
    [ "$senha" = "$outra" ] || falha "as passwords não coincidem."
  fi
  [ ${#senha} -ge 8 ] || falha "a password tem de ter pelo menos 8 caracteres."
  [[ $senha != *$'\n'* ]] || falha "a password não pode ter mudanças de linha."
  if [ "$existe" = 0 ]; then
    diz "A criar o login $administrador"
    psql_pg -c "CREATE ROLE $administrador LOGIN SUPERUSER"
  else
    diz "A mudar a password do login $administrador"
  fi
  # psql's \password makes the SCRAM-SHA-256 verifier on this machine and sends only that: the
  # password is in no statement (the server's log, pg_stat_activity) nor in the process list.
  # Without a terminal (setsid) psql reads it, twice, from standard input.
  if ! erro=$(cd / && printf '%s\n%s\n' "$senha" "$senha" \
                | setsid -w runuser -u postgres -- psql -X -q -v ON_ERROR_STOP=1 -p "$porta" -d postgres \
                    -c "\\password $administrador" 2>&1 >/dev/null); then
    falha "a password do login $administrador não foi definida: $(sed 's/Enter new password[^:]*: //; s/Enter it again: //' <<<"$erro")"
  fi
  [ "$(psql_pg -Atc "SELECT rolpassword LIKE 'SCRAM-SHA-256\$%' FROM pg_authid WHERE rolname = '$administrador'")" = t ] \
    || falha "a password do login $administrador não ficou guardada como SCRAM-SHA-256."
fi
psql_pg -Atc "SELECT rolcanlogin AND rolsuper FROM pg_roles WHERE rolname = '$administrador'" | grep -qx t \
  || psql_pg -c "ALTER ROLE $administrador LOGIN SUPERUSER"

# --- The server's own databases: its administrators' alone ---
# From postgres or template1 any login could take advisory locks until the server's lock table
# is full (every new connection to every database then fails) or hold the lock of the database
# creation. A superuser passes CONNECT; a login that may create the company database without
# being one (CREATEDB, and CREATEROLE or the owner role's membership) keeps CONNECT on postgres,
# where the program creates it.
psql_pg <<'SQL'
REVOKE CONNECT, TEMPORARY ON DATABASE postgres, template1 FROM PUBLIC;
DO $$
DECLARE r name;
BEGIN
  FOR r IN SELECT l.rolname FROM pg_roles l WHERE l.rolcanlogin AND l.rolcreatedb AND NOT l.rolsuper
             AND (l.rolcreaterole OR EXISTS (SELECT 1 FROM pg_roles o
                                             WHERE o.rolname = 'zelvani_dono' AND pg_has_role(l.oid, o.oid, 'MEMBER'))) LOOP
    EXECUTE format('GRANT CONNECT ON DATABASE postgres TO %I', r);
  END LOOP;
END $$;
SQL

# --- The watch over the server's lock table ---
# One transaction with tens of thousands of savepoints fills the lock table the whole server
# shares: every save of every company then fails and nobody can connect, the superuser neither,
# and a clerk's limits on his idle time and statements are his own to turn off. The watch keeps a
# superuser session open from the start and ends the sessions of a program login holding more
# locks than any program transaction takes, long before the table fills; where it is full all the
# same, it signals them from the server's own account (scripts/vigia-bloqueios.sh). It runs as
# its own service, bound to the server's and wanted by it: started with it whenever it starts (at
# boot, by hand, after it died), restarted with it, started again should it end on its own.
vigia_dir=${ZELVANI_VIGIA_DIR:-/usr/local/lib/zelvani}
vigia=$vigia_dir/vigia-bloqueios.sh
vigia_servico=zelvani-vigia-15-$nome
unidade=${ZELVANI_SYSTEMD_DIR:-/etc/systemd/system}/$vigia_servico.service
mudou_vigia=0
if ! cmp -s "$(dirname "${BASH_SOURCE[0]}")/vigia-bloqueios.sh" "$vigia"; then
  mkdir -p "$vigia_dir"
  install -m 0755 "$(dirname "${BASH_SOURCE[0]}")/vigia-bloqueios.sh" "$vigia.novo"
  mv "$vigia.novo" "$vigia"
  mudou_vigia=1
fi
conteudo=$(bash "$vigia" --unidade "$nome" "$porta" "$vigia")
if [ "$(cat "$unidade" 2>/dev/null)" != "$conteudo" ]; then
  mkdir -p "$(dirname "$unidade")"
  printf '%s\n' "$conteudo" >"$unidade.novo"
  mv "$unidade.novo" "$unidade"
  diz "A instalar a vigia da tabela de bloqueios ($unidade)"
  mudou_vigia=1
fi
if [ $com_systemd = 1 ]; then
  [ $mudou_vigia = 0 ] || systemctl daemon-reload
  # A changed unit is enabled anew: an earlier one was wanted by the boot alone.
  if [ $mudou_vigia = 1 ]; then
    systemctl -q reenable "$vigia_servico"
  else
    systemctl -q is-enabled "$vigia_servico" 2>/dev/null || systemctl -q enable "$vigia_servico"
  fi
  if [ $mudou_vigia = 1 ]; then
    systemctl restart "$vigia_servico"
  else
    systemctl -q is-active "$vigia_servico" || systemctl start "$vigia_servico"
  fi
else
  # Without systemd the watch is started here, as the server was, and the links are made for the
  # next boot. Its pid in the server's run folder; its words in the server's log folder.
  systemctl -q reenable "$vigia_servico" 2>/dev/null || true
  vigia_pid=/run/postgresql/$vigia_servico.pid
  pid=$(cat "$vigia_pid" 2>/dev/null || true)
  if [[ $pid =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$vigia --porta $porta "; then
    [ $mudou_vigia = 0 ] || { kill "$pid"; pid=; }
  else
    pid=
  fi
  if [ -z "$pid" ]; then
    mkdir -p /run/postgresql
    chown postgres:postgres /run/postgresql
    # setsid and setpriv each become the next program: the pid is the watch's own.
    (cd / && exec setsid setpriv --reuid=postgres --regid=postgres --init-groups -- "$vigia" --porta "$porta" \
       </dev/null >>"/var/log/postgresql/$vigia_servico.log" 2>&1) &
    echo $! >"$vigia_pid"
  fi
fi

# --- The firewall, when one is active ---
# It lets the office network in; it does not count connections. A workstation needs at most 20
# per login; to keep one address from taking the 200 the server has, limit each address's open
# connections where the firewall allows it, e.g. with iptables:
#   iptables -I INPUT -p tcp --syn --dport PORTA -m connlimit --connlimit-above 30 --connlimit-mask 32 \
#            -j REJECT --reject-with tcp-reset
# (ufw: the same line in /etc/ufw/before.rules, chain ufw-before-input, before the COMMIT).
if command -v ufw >/dev/null && ufw status 2>/dev/null | grep -q '^Status: active'; then
  ufw allow from "$rede" to any port "$porta" proto tcp >/dev/null
fi

impressao=$(openssl x509 -in "$crt" -noout -fingerprint -sha256 | cut -d= -f2)
nomes_cert="o nome $servidor (ou $endereco)"
[ -z "$certificado" ] || nomes_cert="um nome que o certificado tenha"
cat <<FIM

Servidor do escritório pronto: cluster 15/$nome ($servico), porta $porta, em $endereco.
Nas estações, janela de entrada: "Autenticação SQL", Servidor $endereco:$porta, login $administrador.
Ligações da rede $rede só por TLS; impressão digital SHA-256 do certificado:
  $impressao
Uma autenticação por concluir é cortada ao fim de 10 s. Para que um só endereço não tome as
200 ligações do servidor, limite no firewall as ligações abertas por endereço à porta $porta, ex.:
  iptables -I INPUT -p tcp --syn --dport $porta -m connlimit --connlimit-above 30 --connlimit-mask 32 -j REJECT
As estações só enviam a password a este servidor com o seu certificado: copie $crt para
~/.postgresql/root.crt de cada utilizador e use $nomes_cert no Servidor.
FIM
if [ $memoria = limite ]; then
  echo "Memória: o sistema não promete mais de $((limite_kb / 1024)) MB aos processos; um pedido maior falha só na sua sessão."
else
  echo "Memória: cada processo do servidor tem no máximo $((limite_processo / 1048576)) MB de espaço de endereços."
  [ -z "$aviso_memoria" ] || echo "$aviso_memoria"
fi
if [ $com_systemd = 1 ]; then
  echo "Bloqueios: $vigia_servico desactiva o login do programa que encha a tabela de bloqueios do servidor e termina as suas sessões."
else
  echo "Bloqueios: a vigia da tabela de bloqueios está a correr; no boot, só quando o systemd iniciar $vigia_servico."
fi
if [ $com_systemd = 1 ]; then
  echo "Memória: o servidor inteiro ($servico) não usa mais de $((util_kb / 1024)) MB."
else
  echo "Memória: o servidor inteiro não usa mais de $((util_kb / 1024)) MB quando o systemd iniciar $servico (sem systemd agora)."
fi
if em_paginas_grandes; then
  echo "Memória partilhada do servidor: em páginas grandes ($precisa de 2 MB)."
else
  echo "Memória partilhada do servidor: em páginas normais (o núcleo não tem livres as $precisa páginas grandes que ocupa)."
fi
