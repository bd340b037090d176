#!/usr/bin/env bash
# A private PostgreSQL 15 cluster on a private socket and a free loopback port.
#   pgcluster.sh start STATEFILE [DATAFOLDER]   without DATAFOLDER: a throw-away cluster
#   pgcluster.sh stop STATEFILE
#   pgcluster.sh restart STATEFILE fast|immediate   the same cluster, its sessions cut off
#   pgcluster.sh halt STATEFILE                     the server stopped, its folder kept for a restart
# STATEFILE receives KEY=VALUE lines: ZPG_DIR, ZPG_SOCKET, ZPG_PORT, ZPG_SUPERUSER, ZPG_PEERUSER.
# Every role logs in over TCP on 127.0.0.1 with a scram-sha-256 password. Over the socket:
# - the cluster kept in a DATAFOLDER (the run command's, with the office's real data) lets the
#   operating-system account in as its own role (peer) and every other role with its
#   scram-sha-256 password, so that a login made on the users screen gets in where the login
#   window proposes; PostgreSQL's durable defaults; no trust anywhere. A cluster made by an
#   earlier version is brought in line at its next start.
# - a throw-away cluster lets every role in as its operating-system account (peer) and its own
#   superuser without password (trust), and trades durability for speed (fsync off) unless
#   ZPG_DURAVEL=1 asks for an office's durability (fsync and synchronous_commit on), as the
#   benchmarks do. Its log lines name the database, so that a test finds its own.
# The server's processes keep their heap, as on an office's server (scripts/servidor-escritorio.sh);
# ZPG_HEAP_DEVOLVIDO=1 starts it with the C library's default instead (to measure the difference).
# A durable throw-away cluster also keeps its shared memory in huge pages, as that server does
# (ZPG_PAGINAS_PEQUENAS=1: in ordinary pages).
# ZPG_REDE=ADDRESS/BITS (throw-away clusters only): the cluster also listens on ADDRESS and takes
# scram-sha-256 logins from that network, over TLS only (a certificate made for the address), as
# an office's server does.
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
accao=${1:?start|stop}
estado=${2:?state file}
superuser=zelvani_su
peeruser=$(id -un | tr '[:upper:]' '[:lower:]')

como_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# pg_ctl with the environment the server's processes get.
pg_ctl_servidor() {
  if [ "${ZPG_HEAP_DEVOLVIDO:-0}" = 1 ]; then
    como_pg env -u GLIBC_TUNABLES "$bin/pg_ctl" "$@"
  else
    como_pg env GLIBC_TUNABLES=glibc.malloc.trim_threshold=1073741824 "$bin/pg_ctl" "$@"
  fi
}

porta_livre() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

parar() {
  [ -f "$estado" ] || return 0
  # shellcheck disable=SC1090
  . "$estado"
  if [ -d "$ZPG_DIR/data" ]; then
    como_pg "$bin/pg_ctl" -D "$ZPG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  if [ "${ZPG_THROWAWAY:-0}" = 1 ]; then
    rm -rf "$ZPG_DIR"
  fi
  rm -f "$estado"
}

case "$accao" in
stop)
  parar
  exit 0
  ;;
restart)
  # shellcheck disable=SC1090
  . "$estado"
  pg_ctl_servidor -D "$ZPG_DIR/data" -l "$ZPG_DIR/log" -m "${3:-fast}" -w -t 60 restart >/dev/null
  exit 0
  ;;
halt)
  # shellcheck disable=SC1090
  . "$estado"
  como_pg "$bin/pg_ctl" -D "$ZPG_DIR/data" -m fast -w -t 60 stop >/dev/null
  exit 0
  ;;
start) ;;
*) echo "uso: $0 start|stop|restart|halt STATEFILE [DATAFOLDER|MODE]" >&2; exit 2 ;;
esac

pasta=${3:-}
descartavel=0
if [ -z "$pasta" ]; then
  parar
  pasta=$(mktemp -d /tmp/zpg.XXXXXX)
  descartavel=1
fi
mkdir -p "$pasta"
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$pasta"
fi
chmod 700 "$pasta"
# The socket lives in the cluster's own folder: its path must stay short.
socket=$pasta
[ ${#socket} -lt 80 ] || { echo "pasta do cluster demasiado longa: $socket" >&2; exit 1; }

# The private cluster of the run command has the invoking user as its bootstrap superuser, so
# that the first "Autenticação Windows" login on it may create the company database and get in.
# A throw-away test cluster keeps a superuser of its own besides the peer user.
if [ "$descartavel" = 0 ]; then
  if [ -f "$pasta/superuser" ]; then
    superuser=$(cat "$pasta/superuser")
  elif [ ! -f "$pasta/data/PG_VERSION" ]; then
    superuser=$peeruser
  fi
fi

rede=""
escuta=127.0.0.1
if [ "$descartavel" = 1 ] && [ -n "${ZPG_REDE:-}" ]; then
  rede=$ZPG_REDE
  escuta="127.0.0.1,${rede%/*}"
fi

# Written through a copy: as root the file belongs to the postgres account.
escreve_hba() {
  cat > "$pasta/hba.new"
  como_pg cp "$pasta/hba.new" "$pasta/data/pg_hba.conf"
  rm -f "$pasta/hba.new"
}

# The kept cluster's socket: peer for the operating-system account (and for a bootstrap
# superuser of another name, as it had), a password for every other role. The peer line comes
# first, so the account's own role never takes a password from another account.
linhas_socket_guardado() {
  local contas=$peeruser
  [ "$superuser" = "$peeruser" ] || contas="$peeruser,$superuser"
  echo "local   all   $contas                       peer"
  echo "local   all   all                       scram-sha-256"
}

novo=0
if [ ! -f "$pasta/data/PG_VERSION" ]; then
  novo=1
  # initdb's own connections before the lines below are in place: over the socket only.
  como_pg "$bin/initdb" -D "$pasta/data" -U "$superuser" -E UTF8 --locale=C \
    --auth-local=peer --auth-host=scram-sha-256 >/dev/null
  {
    if [ "$descartavel" = 1 ]; then
      echo "local   all   $superuser                trust"
      echo "local   all   all                       peer"
    else
      linhas_socket_guardado
    fi
    echo "host    all   all         127.0.0.1/32  scram-sha-256"
    if [ -n "$rede" ]; then
      echo "hostssl all   all         $rede  scram-sha-256"
    fi
  } | escreve_hba
  if [ "$descartavel" = 0 ]; then
    echo "$superuser" > "$pasta/superuser"
  fi
fi

# A kept cluster made by an earlier version let its superuser in over the socket by trust:
# that line goes (the superuser then comes in by peer, as the operating-system account).
mudou_hba=0
linha_trust="^local[[:space:]]+all[[:space:]]+$superuser[[:space:]]+trust[[:space:]]*\$"
if [ "$descartavel" = 0 ] && [ "$novo" = 0 ] && grep -Eq "$linha_trust" "$pasta/data/pg_hba.conf"; then
  grep -Ev "$linha_trust" "$pasta/data/pg_hba.conf" | escreve_hba
  mudou_hba=1
fi
# It also let every role in over the socket by peer only, so a login with a password could not
# get in where the login window proposes: that line becomes the two of linhas_socket_guardado.
linha_peer='^local[[:space:]]+all[[:space:]]+all[[:space:]]+peer[[:space:]]*$'
if [ "$descartavel" = 0 ] && [ "$novo" = 0 ] && grep -Eq "$linha_peer" "$pasta/data/pg_hba.conf"; then
  novas=$(linhas_socket_guardado)
  while IFS= read -r linha; do
    if [[ $linha =~ $linha_peer ]]; then
      printf '%s\n' "$novas"
    else
      printf '%s\n' "$linha"
    fi
  done < "$pasta/data/pg_hba.conf" | escreve_hba
  mudou_hba=1
fi

# The server's own databases (postgres, template1) are closed to every login but the
# administrators: from them any login could fill the server's lock table or hold the lock of the
# database creation. A login that may create the company database without being a superuser
# (CREATEDB, and CREATEROLE or the owner role's membership) keeps CONNECT on postgres, where it
# creates it. Over the socket as the superuser; idempotent.
fecha_bases() {
  "$bin/psql" -h "$socket" -p "$1" -U "$superuser" -d postgres -v ON_ERROR_STOP=1 -qAtX <<'SQL'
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
}
fecha_bases_ou_avisa() {
  fecha_bases "$1" >/dev/null 2>&1 \
    || echo "Aviso: as bases postgres e template1 não foram fechadas aos logins (sem acesso de $superuser)." >&2
}

# Already running (the run command calls this every time)? A kept cluster that an earlier
# version started without fsync is restarted with the durable defaults.
if [ -f "$estado" ]; then
  . "$estado"
  if [ "$ZPG_DIR" = "$pasta" ] && como_pg "$bin/pg_ctl" -D "$pasta/data" status >/dev/null 2>&1; then
    if [ "$descartavel" = 0 ] && grep -q 'fsync=off' "$pasta/data/postmaster.opts" 2>/dev/null; then
      como_pg "$bin/pg_ctl" -D "$pasta/data" -m fast -w stop >/dev/null
    else
      if [ "$mudou_hba" = 1 ]; then
        como_pg "$bin/pg_ctl" -D "$pasta/data" reload >/dev/null
      fi
      fecha_bases_ou_avisa "$ZPG_PORT"
      exit 0
    fi
  fi
fi

opcoes="-c listen_addresses=$escuta -c max_connections=200"
duravel=1
if [ "$descartavel" = 1 ]; then
  if [ "${ZPG_DURAVEL:-0}" = 1 ]; then
    opcoes="$opcoes -c fsync=on -c synchronous_commit=on"
  else
    # The tests' cluster also checks the order of the program's locks (zelvani_verifica_ordem).
    opcoes="$opcoes -c fsync=off -c zelvani.verifica_ordem_bloqueios=on"
    duravel=0
  fi
  if [ "$novo" = 1 ]; then
    echo "log_line_prefix = '%m [%p] %q%d '" | como_pg tee -a "$pasta/data/postgresql.conf" >/dev/null
  fi
fi
if [ -n "$rede" ]; then
  if [ ! -f "$pasta/data/servidor.key" ]; then
    como_pg openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=${rede%/*}" \
      -addext "subjectAltName=IP:${rede%/*}" -keyout "$pasta/data/servidor.key" -out "$pasta/data/servidor.crt" \
      2>/dev/null
  fi
  opcoes="$opcoes -c ssl=on -c ssl_cert_file=servidor.crt -c ssl_key_file=servidor.key"
fi

# The durable clusters the benchmarks measure keep their shared memory in huge pages, as an
# office's server does (scripts/servidor-escritorio.sh): the kernel is asked for the pages this
# cluster lacks (root only; elsewhere, or where the kernel has no more to give, the server starts
# in ordinary pages). ZPG_PAGINAS_PEQUENAS=1 starts it in ordinary pages (to measure the difference).
if [ "$descartavel" = 1 ] && [ "${ZPG_DURAVEL:-0}" = 1 ]; then
  if [ "${ZPG_PAGINAS_PEQUENAS:-0}" = 1 ]; then
    opcoes="$opcoes -c huge_pages=off"
  elif [ "$(id -u)" -eq 0 ]; then
    # shellcheck disable=SC2086
    precisa=$(como_pg "$bin/postgres" -D "$pasta/data" $opcoes -C shared_memory_size_in_huge_pages 2>/dev/null || echo 0)
    paginas() { awk -v c="HugePages_$1:" '$1 == c {print $2}' /proc/meminfo; }
    # Free pages a running server has reserved are not free for this one.
    livres=$(($(paginas Free) - $(paginas Rsvd)))
    if [[ $precisa =~ ^[0-9]+$ ]] && [ "$precisa" -gt "$livres" ]; then
      sysctl -q -w vm.nr_hugepages=$(($(paginas Total) + precisa - livres)) >/dev/null 2>&1 || true
    fi
  fi
fi

porta=""
base=$(( 20000 + (RANDOM * 7 + $$) % 30000 ))
for i in $(seq 0 24); do
  p=$(( base + i * 97 ))
  porta_livre "$p" || continue
  if pg_ctl_servidor -D "$pasta/data" -l "$pasta/log" -w -t 60 \
       -o "-p $p -k $socket $opcoes" start >/dev/null; then
    porta=$p
    break
  fi
done
[ -n "$porta" ] || { echo "não foi possível arrancar o PostgreSQL" >&2; tail -20 "$pasta/log" >&2 || true; exit 1; }

psql_su() { "$bin/psql" -h "$socket" -p "$porta" -U "$superuser" -d postgres -v ON_ERROR_STOP=1 -qAt "$@"; }
if [ "$descartavel" = 1 ] && [ "$peeruser" != "$superuser" ] \
   && [ -z "$(psql_su -c "select 1 from pg_roles where rolname = '$peeruser'")" ]; then
  psql_su -c "create role \"$peeruser\" login createdb createrole"
fi
if [ "$descartavel" = 1 ]; then
  fecha_bases "$porta" >/dev/null
else
  fecha_bases_ou_avisa "$porta"
fi

cat > "$estado" <<STATE
ZPG_DIR=$pasta
ZPG_SOCKET=$socket
ZPG_PORT=$porta
ZPG_SUPERUSER=$superuser
ZPG_PEERUSER=$peeruser
ZPG_THROWAWAY=$descartavel
ZPG_DURABLE=$duravel
STATE
