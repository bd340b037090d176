#!/usr/bin/env bash
# A private PostgreSQL 15 cluster on a private socket and a free loopback port.
#   pgcluster.sh start STATEFILE [DATAFOLDER]   without DATAFOLDER: a throw-away cluster
#   pgcluster.sh stop STATEFILE
# STATEFILE receives KEY=VALUE lines: ZPG_DIR, ZPG_SOCKET, ZPG_PORT, ZPG_SUPERUSER, ZPG_PEERUSER.
# The cluster accepts: the superuser over the socket without password (trust), every other
# role over the socket as its operating-system account (peer), and every role over TCP on
# 127.0.0.1 with a scram-sha-256 password.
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
start) ;;
*) echo "uso: $0 start|stop STATEFILE [DATAFOLDER]" >&2; exit 2 ;;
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

if [ ! -f "$pasta/data/PG_VERSION" ]; then
  como_pg "$bin/initdb" -D "$pasta/data" -U "$superuser" -E UTF8 --locale=C -A trust >/dev/null
  cat > "$pasta/data/pg_hba.conf.new" <<HBA
local   all   $superuser                trust
local   all   all                       peer
host    all   all         127.0.0.1/32  scram-sha-256
HBA
  como_pg cp "$pasta/data/pg_hba.conf.new" "$pasta/data/pg_hba.conf"
  rm -f "$pasta/data/pg_hba.conf.new"
  if [ "$descartavel" = 0 ]; then
    echo "$superuser" > "$pasta/superuser"
  fi
fi

# Already running (the run command calls this every time)?
if [ -f "$estado" ]; then
  . "$estado"
  if [ "$ZPG_DIR" = "$pasta" ] && como_pg "$bin/pg_ctl" -D "$pasta/data" status >/dev/null 2>&1; then
    exit 0
  fi
fi

porta=""
base=$(( 20000 + (RANDOM * 7 + $$) % 30000 ))
for i in $(seq 0 24); do
  p=$(( base + i * 97 ))
  porta_livre "$p" || continue
  if como_pg "$bin/pg_ctl" -D "$pasta/data" -l "$pasta/log" -w -t 60 \
       -o "-p $p -k $socket -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off" start >/dev/null; then
    porta=$p
    break
  fi
done
[ -n "$porta" ] || { echo "não foi possível arrancar o PostgreSQL" >&2; tail -20 "$pasta/log" >&2 || true; exit 1; }

psql_su() { "$bin/psql" -h "$socket" -p "$porta" -U "$superuser" -d postgres -v ON_ERROR_STOP=1 -qAt "$@"; }
if [ "$peeruser" != "$superuser" ] && [ -z "$(psql_su -c "select 1 from pg_roles where rolname = '$peeruser'")" ]; then
  psql_su -c "create role \"$peeruser\" login createdb createrole"
fi

cat > "$estado" <<STATE
ZPG_DIR=$pasta
ZPG_SOCKET=$socket
ZPG_PORT=$porta
ZPG_SUPERUSER=$superuser
ZPG_PEERUSER=$peeruser
ZPG_THROWAWAY=$descartavel
STATE
