#!/usr/bin/env bash
# The kept cluster of the run command: durable settings, its superuser over the socket by peer
# only, every other role over the socket with its password, a wrong password refused over TCP
# and over the socket, the server's own databases closed to every login but the administrators;
# a cluster left by an earlier version (trust line, every role by peer over
# the socket, started without fsync) is brought in line by the next start and still lets its
# owner in.
set -euo pipefail

pgcluster=${1:?pgcluster.sh}
bin=/usr/lib/postgresql/15/bin

raiz=$(mktemp -d /tmp/zpgk.XXXXXX)
chmod 711 "$raiz" # the postgres account reaches the cluster folder inside
pasta=$raiz/c
estado=$raiz/estado.env
trap 'bash "$pgcluster" stop "$estado" || true; rm -rf "$raiz"' EXIT

falha() { echo "FALHOU: $*" >&2; exit 1; }

bash "$pgcluster" start "$estado" "$pasta"
# shellcheck disable=SC1090
. "$estado"
[ "$ZPG_THROWAWAY" = 0 ] || falha "o cluster guardado ficou marcado como descartável"

su_sql() { "$bin/psql" -h "$ZPG_SOCKET" -p "$ZPG_PORT" -U "$ZPG_SUPERUSER" -d postgres -qAtX -v ON_ERROR_STOP=1 -c "$1"; }

verifica_duravel() {
  for s in fsync full_page_writes synchronous_commit; do
    v=$(su_sql "SHOW $s")
    [ "$v" = on ] || falha "$s = $v"
  done
  n=$(su_sql "SELECT count(*) FROM pg_hba_file_rules WHERE auth_method = 'trust'")
  [ "$n" = 0 ] || falha "$n linhas trust em pg_hba.conf"
}

tcp_entra() {
  PGPASSWORD=$1 PGCONNECT_TIMEOUT=10 "$bin/psql" -h 127.0.0.1 -p "$ZPG_PORT" -U "$ZPG_SUPERUSER" -d postgres \
    -qAtX -c 'SELECT 1' >/dev/null 2>&1
}

# An office login (not the operating-system account) over the socket the login window proposes,
# into a database of its own (the server's own databases are closed to it).
socket_entra() {
  PGPASSWORD=$1 PGCONNECT_TIMEOUT=10 "$bin/psql" -h "$ZPG_SOCKET" -p "$ZPG_PORT" -U maria -d "${2:-zt_maria}" \
    -qAtX -c 'SELECT 1' >/dev/null 2>&1
}

# The server's own databases refuse maria with her right password, over the socket and TCP.
verifica_bases_fechadas() {
  for base in postgres template1; do
    if socket_entra 'Maria#2024' "$base"; then falha "maria entrou em $base pelo socket ($1)"; fi
    if PGPASSWORD='Maria#2024' PGCONNECT_TIMEOUT=10 "$bin/psql" -h 127.0.0.1 -p "$ZPG_PORT" -U maria -d "$base" \
         -qAtX -c 'SELECT 1' >/dev/null 2>&1; then
      falha "maria entrou em $base por TCP ($1)"
    fi
  done
}

verifica_duravel
su_sql "CREATE ROLE maria LOGIN PASSWORD 'Maria#2024'"
su_sql "CREATE DATABASE zt_maria"
verifica_bases_fechadas "primeiro arranque"
socket_entra 'Maria#2024' || falha "a password certa de maria foi recusada pelo socket"
if socket_entra 'errada'; then falha "maria entrou pelo socket com uma password errada"; fi
if socket_entra ''; then falha "maria entrou pelo socket sem password"; fi
su_sql "ALTER ROLE \"$ZPG_SUPERUSER\" PASSWORD 'Certa#2024'"
tcp_entra 'Certa#2024' || falha "a password certa foi recusada por TCP"
if tcp_entra 'errada'; then falha "uma password errada entrou por TCP"; fi
if tcp_entra ''; then falha "sem password entrou por TCP"; fi

# Over the socket the superuser's role is for its own operating-system account only.
if [ "$(id -u)" -eq 0 ] && [ "$ZPG_SUPERUSER" != postgres ]; then
  if runuser -u postgres -- env PGPASSWORD='Certa#2024' "$bin/psql" -h "$ZPG_SOCKET" -p "$ZPG_PORT" \
       -U "$ZPG_SUPERUSER" -d postgres -qAtX -c 'SELECT 1' >/dev/null 2>&1; then
    falha "outra conta do sistema entrou como $ZPG_SUPERUSER pelo socket"
  fi
fi

# Started again while running: nothing changes, the same server answers.
porta=$ZPG_PORT
bash "$pgcluster" start "$estado" "$pasta"
. "$estado"
[ "$ZPG_PORT" = "$porta" ] || falha "um segundo arranque mudou a porta"

# As an earlier version left it: a trust line for the superuser, every role by peer over the
# socket, the server without fsync.
como_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
su_sql "GRANT CONNECT, TEMPORARY ON DATABASE postgres, template1 TO PUBLIC"
como_pg "$bin/pg_ctl" -D "$pasta/data" -m fast -w stop >/dev/null
printf 'local   all   %s                trust\nlocal   all   all                       peer\nhost    all   all         127.0.0.1/32  scram-sha-256\n' \
  "$ZPG_SUPERUSER" > "$raiz/hba"
como_pg cp "$raiz/hba" "$pasta/data/pg_hba.conf"
como_pg "$bin/pg_ctl" -D "$pasta/data" -l "$pasta/log" -w \
  -o "-p $ZPG_PORT -k $ZPG_SOCKET -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off" start >/dev/null
[ "$(su_sql 'SHOW fsync')" = off ] || falha "o servidor antigo não ficou sem fsync"
if socket_entra 'Maria#2024'; then falha "o servidor antigo deixou maria entrar pelo socket"; fi

bash "$pgcluster" start "$estado" "$pasta"
. "$estado"
verifica_duravel
[ "$(su_sql 'SELECT session_user')" = "$ZPG_SUPERUSER" ] || falha "o dono não entra pelo socket"
tcp_entra 'Certa#2024' || falha "a password certa foi recusada depois do acerto"
if tcp_entra 'errada'; then falha "uma password errada entrou depois do acerto"; fi
socket_entra 'Maria#2024' || falha "maria não entra pelo socket depois do acerto"
verifica_bases_fechadas "servidor antigo acertado"
if socket_entra 'errada'; then falha "maria entrou pelo socket com uma password errada depois do acerto"; fi

# A second start of the corrected cluster keeps it as it is.
bash "$pgcluster" start "$estado" "$pasta"
. "$estado"
verifica_duravel
socket_entra 'Maria#2024' || falha "maria não entra pelo socket depois do segundo arranque"
[ "$(grep -c scram-sha-256 "$pasta/data/pg_hba.conf")" = 2 ] || falha "o segundo arranque mudou pg_hba.conf"
echo "cluster guardado: duradouro, sem trust, logins com password pelo socket, password errada recusada"
