#!/usr/bin/env bash
# The watch over the server's lock table, run directly against a throw-away cluster (no systemd):
# a clerk whose nested savepoints pass the bound is ended within seconds of passing it, his login
# disabled as the users screen disables one (a new connection refused until it is enabled
# again), and a colleague's write then goes through; a login that passes it only in the sum of
# two sessions loses both; four sessions of one login that reconnect and refill are ended and
# kept out; a session that keeps the new trips' queue while it runs nothing, outside any
# transaction, is ended and named, one that keeps it at work or in a transaction is not; the
# administrator's work (a superuser, a member of the owner role) is left alone
# however many locks it holds; after the server restarts, is stopped and started, or is killed
# and started, and after the watch itself is killed and started again (as its service's
# Restart=always does), the watch is back at work; with the bound out of reach the table fills,
# and the clerk is ended by a signal all the same (nothing else works then) and disabled once it
# has room; killed and started again onto a full table, where no session opens, it ends the
# clerk all the same from the server's processes. A clerk holding his own login's row (his
# password changed in a transaction left open) is disabled within the look all the same; a row
# held by another is named in the log at each look until NOLOGIN takes. The server's log names
# who and why. The service's unit is checked as text (no systemd runs here): wanted by the
# server's service, bound to it, restarted always.
set -euo pipefail

vigia=${1:?vigia-bloqueios.sh}
pgcluster=${2:?pgcluster.sh}
bin=/usr/lib/postgresql/15/bin

falha() {
  echo "FALHOU: $*" >&2
  echo "--- a vigia disse:" >&2
  cat "$raiz/vigia.err" >&2 2>/dev/null || true
  exit 1
}
passo() { echo "$(date +%T) $*"; }

raiz=$(mktemp -d /tmp/zvig.XXXXXX)
chmod 755 "$raiz"
mkdir "$raiz/vigia"
[ "$(id -u)" -ne 0 ] || chown postgres: "$raiz/vigia"
estado=$raiz/cluster.env
vigia_pid=
limpa() {
  [ -z "$vigia_pid" ] || kill "$vigia_pid" 2>/dev/null || true
  bash "$pgcluster" stop "$estado" >/dev/null 2>&1 || true
  rm -rf "$raiz"
}
trap limpa EXIT

# --- The unit of the office server's service: bound to the server's, as its account ---
unidade=$(bash "$vigia" --unidade zelvani 5433 /usr/local/lib/zelvani/vigia-bloqueios.sh)
for linha in BindsTo=postgresql@15-zelvani.service After=postgresql@15-zelvani.service \
             PartOf=postgresql@15-zelvani.service User=postgres Restart=always \
             WantedBy=postgresql@15-zelvani.service \
             'ExecStart=/usr/local/lib/zelvani/vigia-bloqueios.sh --porta 5433'; do
  grep -qxF -- "$linha" <<<"$unidade" || falha "a unidade não tem a linha $linha: $unidade"
done
# Started by the server's start alone: wanted by the boot, BindsTo would start a server left stopped.
[ "$(grep -c '^WantedBy=' <<<"$unidade")" = 1 ] || falha "a unidade é pedida por mais do que o servidor: $unidade"

bash "$pgcluster" start "$estado"
# shellcheck disable=SC1090
. "$estado"
log=$ZPG_DIR/log
como_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
su_sql() { "$bin/psql" -X -qAt -v ON_ERROR_STOP=1 -h "$ZPG_SOCKET" -p "$ZPG_PORT" -U "$ZPG_SUPERUSER" "$@"; }

# The company's roles as the program makes them: the program's logins in the group, the owner's
# member in both, a superuser of the server's.
su_sql -d postgres >/dev/null <<'SQL'
CREATE ROLE zelvani_grupo NOLOGIN;
CREATE ROLE zelvani_dono NOLOGIN;
CREATE ROLE zt_balcao LOGIN PASSWORD 'Balcao#1' IN ROLE zelvani_grupo;
CREATE ROLE zt_balcao2 LOGIN PASSWORD 'Balcao#2' IN ROLE zelvani_grupo;
CREATE ROLE zt_balcao3 LOGIN PASSWORD 'Balcao#3' IN ROLE zelvani_grupo;
CREATE ROLE zt_balcao4 LOGIN PASSWORD 'Balcao#4' IN ROLE zelvani_grupo;
CREATE ROLE zt_balcao5 LOGIN PASSWORD 'Balcao#5' IN ROLE zelvani_grupo;
CREATE ROLE zt_colega LOGIN PASSWORD 'Colega#1' IN ROLE zelvani_grupo;
CREATE ROLE zt_fila LOGIN PASSWORD 'Fila#1' IN ROLE zelvani_grupo;
CREATE ROLE zelvani_empresa_1 NOLOGIN;
GRANT zelvani_empresa_1 TO zt_balcao;
COMMENT ON ROLE zt_balcao IS 'zelvani: login; empresas 1';
CREATE ROLE zt_dono LOGIN PASSWORD 'Dono#1' IN ROLE zelvani_grupo, zelvani_dono;
CREATE ROLE zt_adm LOGIN SUPERUSER PASSWORD 'Adm#1';
CREATE DATABASE zt_vigia;
SQL
su_sql -d zt_vigia >/dev/null <<'SQL'
CREATE TABLE anomalias (n integer, quem text DEFAULT session_user);
GRANT CONNECT ON DATABASE zt_vigia TO zelvani_grupo;
GRANT SELECT, INSERT ON anomalias TO zelvani_grupo;
SQL
senha() { case $1 in zt_balcao) echo 'Balcao#1' ;; zt_balcao2) echo 'Balcao#2' ;; zt_balcao3) echo 'Balcao#3' ;;
                     zt_balcao4) echo 'Balcao#4' ;; zt_balcao5) echo 'Balcao#5' ;;
                     zt_colega) echo 'Colega#1' ;; zt_fila) echo 'Fila#1' ;;
                     zt_dono) echo 'Dono#1' ;; zt_adm) echo 'Adm#1' ;; esac; }
# A login's session over TCP reading its statements from standard input.
sessao() { # login
  PGPASSWORD=$(senha "$1") PGAPPNAME=$1 "$bin/psql" -X -qAt -h 127.0.0.1 -p "$ZPG_PORT" -U "$1" -d zt_vigia
}
# N nested savepoints, each appending a row; at the bound's savepoint a line in the server's log
# marks the moment it is passed.
marca_sql="DO \$\$BEGIN RAISE LOG 'zt-marca: limite passado'; END\$\$;"
savepoints() { # n [mark-at]
  echo "BEGIN;"
  awk -v n="$1" -v m="${2:-0}" -v marca="$marca_sql" 'BEGIN {
    for (i = 1; i <= n; i++) {
      printf "SAVEPOINT s%d; INSERT INTO anomalias (n) VALUES (%d);\n", i, i
      if (i == m) print marca
    }
  }'
}
# Then the transaction stays open, its session sent an empty statement every tenth of a second
# (the client sees at once that its session ended, and the feeder ends on the broken pipe).
aberta() { # seconds
  local i
  for ((i = 0; i < $1 * 10; i++)); do echo ";"; sleep 0.1; done
}
# The moment of a log line, in milliseconds.
momento() { # line of the log
  local d
  d=$(awk '{print $1 " " $2}' <<<"$1")
  echo $(($(date -d "$d" +%s%N) / 1000000))
}
# The watch writes its lines to the server's log at the end of its look, after it has ended the
# sessions: a line is waited for (10 s), not read once as soon as they are gone.
no_registo() { # pattern (grep's)
  local i
  for ((i = 0; i < 100; i++)); do
    grep -q -- "$1" "$log" && return 0
    sleep 0.1
  done
  return 1
}
escreve_colega() {
  r=$(sessao zt_colega <<<"INSERT INTO anomalias (n) VALUES (-1) RETURNING n;" 2>&1) || falha "o colega não gravou: $r"
  [ "$r" = -1 ] || falha "o colega não gravou: $r"
}
espera_fim() { # pid seconds
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
# Four sessions of `login`, each below the bound and the four above it, each connecting again at
# once when ended, until the server refuses the login; fails naming `quem` if any keeps entering.
quatro_que_se_religam() { # login quem
  local login=$1 quem=$2 s p
  local -a pids=()
  for s in 1 2 3 4; do
    ( for _ in $(seq 50); do
        { savepoints 700; aberta 30; } 2>/dev/null | sessao "$login" >>"$raiz/${login}_$s.out" 2>&1 || true
        grep -q 'is not permitted to log in' "$raiz/${login}_$s.out" && exit 0
        sleep 0.1
      done
      exit 1 ) &
    pids+=($!)
  done
  for p in "${pids[@]}"; do
    espera_fim "$p" 120 || falha "uma sessão do login $quem continua a entrar"
    wait "$p" || falha "uma sessão do login $quem nunca foi recusada"
  done
}
inicia_vigia() { # bound
  # As the server's own account, as its service runs it: only that account may signal the
  # server's processes.
  como_pg bash -c 'echo $$ >"$1"; shift; exec bash "$@"' _ "$raiz/vigia/pid" "$vigia" --porta "$ZPG_PORT" \
    --socket "$ZPG_SOCKET" --utilizador "$ZPG_SUPERUSER" --limite "$1" 2>>"$raiz/vigia.err" &
  for _ in $(seq 100); do
    [ -s "$raiz/vigia/pid" ] && [ "$(su_sql -d postgres -c \
      "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'zelvani-vigia'")" = 1 ] && break
    sleep 0.1
  done
  vigia_pid=$(cat "$raiz/vigia/pid")
  [ "$(su_sql -d postgres -c "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'zelvani-vigia'")" = 1 ] \
    || falha "a vigia não se ligou: $(cat "$raiz/vigia.err")"
}
# A login the watch disabled: as the users screen leaves one (zelvani_logins.desactivado), and a
# new connection refused.
desactivado() { # login
  local r
  r=$(su_sql -d postgres -c "SELECT rolcanlogin, (SELECT count(*) FROM pg_auth_members WHERE member = r.oid),
                                    shobj_description(r.oid, 'pg_authid') FROM pg_roles r WHERE rolname = '$1'")
  [[ $r == "f|0|zelvani: login desactivado"* ]] || falha "o login $1 não ficou desactivado como o ecrã o deixa: $r"
  r=$(sessao "$1" <<<"SELECT 1;" 2>&1) && falha "o login $1 desactivado voltou a entrar"
  grep -q "role \"$1\" is not permitted to log in" <<<"$r" || falha "o login $1 foi recusado de outra forma: $r"
}
# What the users screen's enabling does (zelvani_logins.cria_login, tested with the program).
reactiva() { # login
  su_sql -d postgres -c "GRANT zelvani_grupo TO $1; ALTER ROLE $1 LOGIN; COMMENT ON ROLE $1 IS 'zelvani: login'" >/dev/null
}
para_vigia() {
  kill "$vigia_pid"
  espera_fim "$vigia_pid" 10 || falha "a vigia não parou"
  vigia_pid=
  rm -f "$raiz/vigia/pid"
}

limite=2000
inicia_vigia $limite

# --- The administrator's work holds more than the bound and is left alone ---
passo "o trabalho do administrador"
adm=()
for quem in zt_adm zt_dono; do
  { savepoints 3000; echo "SELECT pg_sleep(3);"; echo "COMMIT;"; } | sessao "$quem" >"$raiz/$quem.out" 2>&1 &
  adm+=($!)
done
wait "${adm[@]}" || falha "o trabalho do administrador foi interrompido: $(cat "$raiz/zt_adm.out" "$raiz/zt_dono.out")"
[ "$(su_sql -d zt_vigia -c "SELECT count(*) FROM anomalias WHERE quem IN ('zt_adm', 'zt_dono')")" = 6000 ] \
  || falha "o trabalho do administrador não ficou gravado"
! grep -q 'zelvani-vigia:' "$log" || falha "a vigia actuou sobre o administrador: $(grep 'zelvani-vigia:' "$log")"

# --- A clerk's 25,000 nested savepoints: ended within seconds of passing the bound ---
passo "o balcão"
: >"$raiz/balcao.out"
{ savepoints 25000 $limite; aberta 60; } 2>/dev/null | sessao zt_balcao >"$raiz/balcao.out" 2>&1 &
balcao=$!
espera_fim $balcao 120 || falha "o balcão não foi terminado: $(tail -3 "$raiz/balcao.out")"
grep -q 'terminating connection due to administrator command' "$raiz/balcao.out" \
  || falha "o balcão acabou de outra forma: $(tail -3 "$raiz/balcao.out")"
marca=$(grep -m1 'zt-marca: limite passado' "$log") || falha "o balcão não passou o limite"
pid_balcao=$(sed -n 's/.*\[\([0-9]*\)\].*zt-marca.*/\1/p' <<<"$marca")
fim=$(grep -m1 "\[$pid_balcao\] .*FATAL:  terminating connection due to administrator command" "$log") \
  || falha "o registo do servidor não tem o fim do balcão"
demora=$(($(momento "$fim") - $(momento "$marca")))
echo "balcão terminado $demora ms depois de passar o limite de $limite"
# The watch looks once a second and disables the login (a commit) before it ends his sessions;
# a machine busy with the whole suite adds a second or two.
[ $demora -le 5000 ] || falha "o balcão foi terminado $demora ms depois de passar o limite"
no_registo "LOG:  zelvani-vigia: sessões do login \"zt_balcao\" terminadas (processos $pid_balcao; de 127.0.0.1): detinham [0-9]* entradas da tabela de bloqueios do servidor, acima do limite de $limite por login" \
  || falha "o registo do servidor não diz quem nem porquê: $(grep 'zelvani-vigia' "$log")"
grep -q "vigia-bloqueios: sessões do login de oid [0-9]* terminadas (processos $pid_balcao;" "$raiz/vigia.err" \
  || falha "a vigia não o disse na sua saída de erros"
no_registo "LOG:  zelvani-vigia: login \"zt_balcao\" desactivado: detinha [0-9]* entradas da tabela de bloqueios do servidor" \
  || falha "o registo do servidor não diz que o login foi desactivado: $(grep 'zelvani-vigia' "$log")"
desactivado zt_balcao
# When and why, for the users screen, and its companies kept for it, which enables it again only
# from one of them.
nota=$(su_sql -d postgres -c "SELECT shobj_description(oid, 'pg_authid') FROM pg_roles WHERE rolname = 'zt_balcao'")
[[ $nota =~ ^zelvani:\ login\ desactivado\;\ pela\ vigia\ em\ [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z:\ detinha\ [0-9]+\ entradas\ da\ tabela\ de\ bloqueios\ do\ servidor,\ acima\ do\ limite\ de\ $limite\ por\ login\;\ empresas\ 1$ ]] \
  || falha "a marca do login não diz quando nem porquê, ou perdeu as suas empresas: $nota"
reactiva zt_balcao
[ "$(su_sql -d zt_vigia -c "SELECT count(*) FROM anomalias WHERE quem = 'zt_balcao'")" = 0 ] \
  || falha "as linhas do balcão ficaram"
escreve_colega

# --- One login over the bound only in the sum of its two sessions: both end ---
passo "duas sessões"
for s in 1 2; do
  { savepoints 1500; aberta 60; } 2>/dev/null | sessao zt_balcao2 >"$raiz/balcao2_$s.out" 2>&1 &
  eval "b$s=\$!"
done
# shellcheck disable=SC2154
for p in "$b1" "$b2"; do
  espera_fim "$p" 120 || falha "uma sessão do login acima do limite na soma continua"
done
no_registo "zelvani-vigia: sessões do login \"zt_balcao2\" terminadas (processos [0-9]*, [0-9]*; de 127.0.0.1)" \
  || falha "o registo não tem as duas sessões do login: $(grep 'zelvani-vigia' "$log")"
escreve_colega

# --- The new trips' queue kept by a session that runs nothing: ended, and named in the log ---
passo "a fila das viagens novas"
fila_do_colega() { # what a colleague's new trip needs: the queue, within a second
  local r
  r=$(sessao zt_colega <<<"SET lock_timeout = '1s'; SELECT pg_advisory_lock(23126, 10); SELECT pg_advisory_unlock(23126, 10);" 2>&1)
  [ "$r" = "$(printf '\nt')" ] || falha "o colega não teve a fila: $r"
}
# Held inside a transaction, or by a statement at work, past the watch's moment: left alone.
r=$( { echo "BEGIN; SELECT pg_advisory_lock(23126, 10);"; sleep 4; echo "SELECT pg_advisory_unlock(23126, 10); COMMIT;"; } \
     | sessao zt_fila 2>&1) || falha "a sessão com a fila numa transação foi terminada: $r"
r=$(sessao zt_fila <<<"SELECT pg_advisory_lock(23126, 10), pg_sleep(4) IS NULL, pg_advisory_unlock(23126, 10);" 2>&1) \
  || falha "a sessão com a fila a trabalhar foi terminada: $r"
! grep -q 'zelvani-vigia: sessão do login "zt_fila"' "$log" || falha "a vigia terminou quem trabalhava: $(grep 'zelvani-vigia' "$log")"
# Held by a session idle outside any transaction: ended within seconds, and the queue free.
# Its input stays open, sending nothing, until the feeder is ended.
{ echo "SELECT pg_backend_pid(), pg_advisory_lock(23126, 10);"; echo $BASHPID >"$raiz/fila.pid"; exec sleep 300; } \
  | sessao zt_fila >"$raiz/fila.out" 2>&1 &
fila=$!
pid_fila=
for _ in $(seq 50); do
  pid_fila=$(sed -n '1s/|.*//p' "$raiz/fila.out")
  [ -n "$pid_fila" ] && break
  sleep 0.1
done
[ -n "$pid_fila" ] || falha "a sessão não tomou a fila: $(cat "$raiz/fila.out")"
desde=$SECONDS
while [ $((SECONDS - desde)) -lt 15 ]; do
  [ "$(su_sql -d postgres -c "SELECT count(*) FROM pg_stat_activity WHERE pid = $pid_fila")" = 0 ] && break
  sleep 0.1
done
[ "$(su_sql -d postgres -c "SELECT count(*) FROM pg_stat_activity WHERE pid = $pid_fila")" = 0 ] \
  || falha "a sessão parada com a fila continua"
no_registo "LOG:  zelvani-vigia: sessão do login \"zt_fila\" terminada (processo $pid_fila; de 127.0.0.1; aplicação \"zt_fila\"; base zt_vigia): detinha a fila das viagens novas sem executar nada nem estar numa transação" \
  || falha "o registo do servidor não diz quem: $(grep 'zelvani-vigia' "$log")"
grep -q "vigia-bloqueios: sessão do login de oid [0-9]* terminada (processo $pid_fila; de 127.0.0.1): detinha a fila" "$raiz/vigia.err" \
  || falha "a vigia não o disse na sua saída de erros"
fila_do_colega
kill "$(cat "$raiz/fila.pid")" 2>/dev/null || true
wait "$fila" 2>/dev/null || true

# --- Four sessions of one login that reconnect and refill: all ended, the login kept out ---
passo "quatro sessões que se religam"
quatro_que_se_religam zt_balcao3 "que se religa"
[ "$(su_sql -d postgres -c "SELECT count(*) FROM pg_stat_activity WHERE usename = 'zt_balcao3'")" = 0 ] \
  || falha "ficaram sessões do login que se religa"
no_registo "zelvani-vigia: login \"zt_balcao3\" desactivado" || falha "o registo não diz que o login foi desactivado"
desactivado zt_balcao3
escreve_colega

# --- A clerk holding his own login's row (his password changed in a transaction left open) and
# refilling from four sessions: out of the group first (which does not wait for that row), his
# sessions ended, the row's holder among them, then NOLOGIN in the same look ---
passo "o próprio login preso"
{ echo "BEGIN; ALTER ROLE zt_balcao4 PASSWORD 'Balcao#4';"; aberta 60; } 2>/dev/null | sessao zt_balcao4 >"$raiz/preso.out" 2>&1 &
preso=$!
linha_presa() { # login: the sessions of login holding a role's row in an open transaction
  su_sql -d postgres -c "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid
                          WHERE l.locktype = 'relation' AND l.relation = 'pg_authid'::regclass
                            AND l.mode = 'RowExclusiveLock' AND a.usename = '$1'"
}
for _ in $(seq 50); do [ "$(linha_presa zt_balcao4)" = 1 ] && break; sleep 0.1; done
[ "$(linha_presa zt_balcao4)" = 1 ] || falha "o balcão não prendeu a sua linha: $(cat "$raiz/preso.out")"
quatro_que_se_religam zt_balcao4 "que prende a sua linha"
espera_fim $preso 10 || falha "a sessão que prendia a linha do login continua"
grep -q 'terminating connection due to administrator command' "$raiz/preso.out" \
  || falha "a sessão que prendia a linha acabou de outra forma: $(cat "$raiz/preso.out")"
desactivado zt_balcao4
no_registo "zelvani-vigia: login \"zt_balcao4\" desactivado: detinha [0-9]* entradas .*; fora do grupo do programa e das suas empresas" \
  || falha "o registo não diz que o login saiu do grupo: $(grep 'zelvani-vigia' "$log")"
no_registo "zelvani-vigia: login \"zt_balcao4\" com NOLOGIN" || falha "o registo não diz que o login ficou sem entrada"
# In the look that found it: never left for a later one.
! grep -q "zelvani-vigia: login \"zt_balcao4\" ainda sem NOLOGIN" "$log" \
  || falha "o NOLOGIN esperou por outra volta: $(grep 'zt_balcao4' "$log")"
escreve_colega

# --- The login's row held by another (the server's administrator, a transaction left open): out
# of the group at once, the failure of NOLOGIN logged at each look naming who holds it, and
# NOLOGIN taken once he commits ---
passo "a linha do login presa por outro"
# Held until the test lets it go.
{ echo "BEGIN; ALTER ROLE zt_balcao5 PASSWORD 'Balcao#5';"
  while [ ! -e "$raiz/solta" ]; do echo ";"; sleep 0.1; done
  echo "COMMIT;"; } | sessao zt_adm >"$raiz/adm_preso.out" 2>&1 &
adm_preso=$!
for _ in $(seq 50); do [ "$(linha_presa zt_adm)" = 1 ] && break; sleep 0.1; done
[ "$(linha_presa zt_adm)" = 1 ] || falha "o administrador não prendeu a linha: $(cat "$raiz/adm_preso.out")"
{ savepoints 2500; aberta 60; } 2>/dev/null | sessao zt_balcao5 >"$raiz/balcao5.out" 2>&1 &
espera_fim $! 60 || falha "o balcão com a linha presa por outro não foi terminado"
[ "$(su_sql -d postgres -c "SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member
                             WHERE r.rolname = 'zt_balcao5'")" = 0 ] || falha "o login não saiu do grupo"
sem_nologin='zelvani-vigia: login "zt_balcao5" ainda sem NOLOGIN'
for _ in $(seq 100); do [ "$(grep -c "$sem_nologin" "$log")" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -c "$sem_nologin" "$log")" -ge 2 ] || falha "o registo não diz, a cada volta, que o NOLOGIN falhou: $(grep 'zelvani-vigia' "$log")"
[ "$(su_sql -d postgres -c "SELECT rolcanlogin FROM pg_roles WHERE rolname = 'zt_balcao5'")" = t ] \
  || falha "o NOLOGIN não esperou por quem tinha a linha"
touch "$raiz/solta"
wait $adm_preso || falha "a transação do administrador falhou: $(cat "$raiz/adm_preso.out")"
for _ in $(seq 50); do
  [ "$(su_sql -d postgres -c "SELECT rolcanlogin FROM pg_roles WHERE rolname = 'zt_balcao5'")" = f ] && break
  sleep 0.1
done
desactivado zt_balcao5
no_registo "zelvani-vigia: login \"zt_balcao5\" ainda sem NOLOGIN: a sua linha do catálogo de logins está presa por uma transação por terminar (processo [0-9]* do login zt_adm, de 127.0.0.1); tentado de novo a cada volta" \
  || falha "o registo não diz quem prendia a linha: $(grep 'zelvani-vigia' "$log")"
grep -q "vigia-bloqueios: login de oid [0-9]* ainda sem NOLOGIN: .*zt_adm" "$raiz/vigia.err" \
  || falha "a vigia não o disse na sua saída de erros"

# --- The server restarted: the watch connects again and keeps watching ---
passo "o reinício"
antes=$(su_sql -d postgres -c "SELECT pid FROM pg_stat_activity WHERE application_name = 'zelvani-vigia'")
bash "$pgcluster" restart "$estado" fast
for _ in $(seq 100); do
  depois=$(su_sql -d postgres -c "SELECT pid FROM pg_stat_activity WHERE application_name = 'zelvani-vigia'")
  [ -z "$depois" ] || break
  sleep 0.1
done
[ -n "$depois" ] && [ "$depois" != "$antes" ] || falha "a vigia não voltou a ligar-se depois do reinício"
volta_a_vigiar() { # what happened
  local n
  n=$(grep -c 'zelvani-vigia: sessões do login "zt_balcao"' "$log")
  { savepoints 25000; aberta 60; } 2>/dev/null | sessao zt_balcao >"$raiz/balcao.out" 2>&1 &
  espera_fim $! 120 || falha "o balcão não foi terminado depois $1"
  [ "$(grep -c 'zelvani-vigia: sessões do login "zt_balcao"' "$log")" -gt "$n" ] || falha "sem registo depois $1"
  desactivado zt_balcao
  reactiva zt_balcao
  escreve_colega
}
espera_vigia() { # what happened
  local _
  for _ in $(seq 150); do
    [ -n "$(su_sql -d postgres -c "SELECT pid FROM pg_stat_activity WHERE application_name = 'zelvani-vigia'" 2>/dev/null)" ] \
      && return 0
    sleep 0.1
  done
  falha "a vigia não voltou a ligar-se depois $1"
}
volta_a_vigiar "do reinício"

# --- The server stopped a while and started, then killed and started: the same watch comes back ---
# With the options it was started with (its port and socket among them).
opcoes_servidor=$(sed 's/^[^ ]* //' "$ZPG_DIR/data/postmaster.opts")
inicia_servidor() {
  local _
  for _ in $(seq 50); do
    como_pg env GLIBC_TUNABLES=glibc.malloc.trim_threshold=1073741824 "$bin/pg_ctl" -D "$ZPG_DIR/data" -l "$log" \
      -o "$opcoes_servidor" -w -t 60 start >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  falha "o servidor não voltou a arrancar"
}
passo "o servidor parado e arrancado"
bash "$pgcluster" halt "$estado"
sleep 3
kill -0 "$vigia_pid" || falha "a vigia parou com o servidor"
inicia_servidor
espera_vigia "de o servidor parar e arrancar"
volta_a_vigiar "de o servidor parar e arrancar"
passo "o servidor morto e arrancado"
kill -KILL "$(head -1 "$ZPG_DIR/data/postmaster.pid")"
sleep 2
kill -0 "$vigia_pid" || falha "a vigia parou com a morte do servidor"
inicia_servidor
espera_vigia "da morte do servidor"
volta_a_vigiar "da morte do servidor"

# --- The watch killed and started again, as its service's Restart=always does ---
passo "a vigia morta e reiniciada"
kill -KILL "$vigia_pid"
espera_fim "$vigia_pid" 10 || falha "a vigia não morreu"
rm -f "$raiz/vigia/pid"
inicia_vigia $limite
volta_a_vigiar "de a vigia ser reiniciada"

# --- The bound out of reach: the table fills, and the clerk is ended by a signal ---
passo "a tabela cheia"
para_vigia
inicia_vigia 100000000
{ savepoints 60000; aberta 300; } 2>/dev/null | sessao zt_balcao >"$raiz/balcao.out" 2>&1 &
balcao=$!
espera_fim $balcao 300 || falha "o balcão não foi terminado com a tabela cheia: $(head -3 "$raiz/balcao.out")"
grep -q 'out of shared memory' "$raiz/balcao.out" || falha "a tabela não chegou a encher: $(head -3 "$raiz/balcao.out")"
grep -q 'terminating connection due to administrator command' "$raiz/balcao.out" \
  || falha "o balcão acabou de outra forma: $(tail -3 "$raiz/balcao.out")"
no_registo 'LOG:  zelvani-vigia: tabela de bloqueios do servidor cheia: sessões do login "zt_balcao" terminadas por sinal (processos [0-9]*; de 127.0.0.1), o login do programa que mais detinha ([0-9]* entradas)' \
  || falha "o registo do servidor não diz quem nem porquê: $(grep 'zelvani-vigia' "$log")"
# Disabled once the table has room again.
for _ in $(seq 50); do
  [ "$(su_sql -d postgres -c "SELECT rolcanlogin FROM pg_roles WHERE rolname = 'zt_balcao'")" = f ] && break
  sleep 0.1
done
desactivado zt_balcao
escreve_colega
kill -0 "$vigia_pid" || falha "a vigia parou"

# --- The watch killed, the table filled meanwhile, the watch started again: no session opens,
# and it ends the filler from the server's processes all the same, then disables him ---
passo "a vigia reiniciada com a tabela cheia"
reactiva zt_balcao
sleep 2
kill -KILL "$vigia_pid"
espera_fim "$vigia_pid" 10 || falha "a vigia não morreu"
rm -f "$raiz/vigia/pid"
{ savepoints 60000; aberta 300; } 2>/dev/null | sessao zt_balcao >"$raiz/balcao.out" 2>&1 &
balcao=$!
for _ in $(seq 1200); do grep -q 'out of shared memory' "$raiz/balcao.out" && break; sleep 0.1; done
grep -q 'out of shared memory' "$raiz/balcao.out" || falha "a tabela não chegou a encher: $(head -3 "$raiz/balcao.out")"
como_pg bash -c 'echo $$ >"$1"; shift; exec bash "$@"' _ "$raiz/vigia/pid" "$vigia" --porta "$ZPG_PORT" \
  --socket "$ZPG_SOCKET" --utilizador "$ZPG_SUPERUSER" --limite 100000000 2>>"$raiz/vigia.err" &
for _ in $(seq 50); do [ -s "$raiz/vigia/pid" ] && break; sleep 0.1; done
vigia_pid=$(cat "$raiz/vigia/pid")
espera_fim $balcao 120 || falha "a vigia reiniciada não terminou o balcão: $(tail -3 "$raiz/balcao.out")"
grep -q 'terminating connection due to administrator command' "$raiz/balcao.out" \
  || falha "o balcão acabou de outra forma: $(tail -3 "$raiz/balcao.out")"
grep -q "vigia-bloqueios: tabela de bloqueios do servidor cheia e a vigia sem sessão: sessões do login de oid [0-9]* terminadas por sinal" "$raiz/vigia.err" \
  || falha "a vigia não disse quem terminou sem sessão"
espera_vigia "de a vigia ser reiniciada com a tabela cheia"
for _ in $(seq 50); do
  [ "$(su_sql -d postgres -c "SELECT rolcanlogin FROM pg_roles WHERE rolname = 'zt_balcao'")" = f ] && break
  sleep 0.1
done
desactivado zt_balcao
no_registo 'LOG:  zelvani-vigia: tabela de bloqueios do servidor cheia e a vigia sem sessão: sessões do login "zt_balcao" terminadas por sinal' \
  || falha "o registo do servidor não diz quem nem porquê: $(grep 'zelvani-vigia' "$log")"
escreve_colega
kill -0 "$vigia_pid" || falha "a vigia parou"

echo "ok"
