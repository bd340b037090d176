#!/usr/bin/env bash
# The watch over the server's lock table. Every subtransaction that writes (a savepoint, a
# PL/pgSQL exception block) keeps a lock of its own until its transaction ends, and all of them
# sit in the one table the whole server shares: a single session with tens of thousands of
# savepoints fills it, and from then every lock of every session fails ("out of shared
# memory"), new connections included, the superuser's too. So this watch keeps a superuser
# session of its own open from the start, sums the locks of every program login (the members of
# zelvani_grupo that are neither superusers nor members of zelvani_dono) once a second and ends
# the login that holds more than the bound, long before the table fills. It is disabled as the
# users screen disables a login, in the same order: first out of the group and of its companies'
# roles, with the program's mark on the role (when and why, which that screen shows, and its
# companies, so that screen enables it again), committed; none of that waits for the role's own
# row in the catalogue, which the login may hold itself by changing its own password in a
# transaction left open. From then it connects to no company. Then every session of it ends, and
# then it gets NOLOGIN, which waits for whoever holds that row: a session of its own lets it go
# as it ends; any other holder is named in the log and NOLOGIN tried again at every look.
# Sessions that reconnect are refused, and any that slipped in are ended at the next look.
# Where the table is full all the same (a bound set too high, many sessions at once), the
# watch's own queries on the roles fail: it reads the locks and sessions through functions that
# need no lock of the shared table, or takes what it saw last, and ends the sessions of the
# program login holding most by a signal from the server's own account, as pg_terminate_backend
# itself then fails; that login is disabled as soon as the table has room. Started again onto a
# full table (no session opens then), it reads the server's processes from /proc and the program
# logins it kept in the data directory, and ends the processes of the login that hold most. A
# session that keeps the new trips' queue while it runs nothing is ended too (see fila). Who and
# why go to the server's log (and to standard error).
#
#   vigia-bloqueios.sh --porta 5433 [--socket /var/run/postgresql] [--utilizador postgres]
#                      [--limite 5000] [--intervalo 1]
#
# Run as the server's own account (its peer login over the socket is the superuser, and only it
# may signal the server's processes). The office server's service starts it
# (scripts/servidor-escritorio.sh); `--unidade CLUSTER PORT SCRIPT` prints that service's unit.
set -o pipefail
# Numbers with a decimal point (the clock, the interval) and psql's own words unlocalised, whatever
# the locale.
export LC_ALL=C.UTF-8

# A program transaction (a table restore, a trip import) took at most 130 locks over the test
# suite, the administrator's schema pass about 850. 5000 is well above both and, at the pace a
# session adds them (about 4000 a second), leaves the table of the office server (64 for each of
# its 222 server processes, 14208, with some room beyond) far from full at the next look.
LIMITE_OMISSAO=5000

if [ "${1:-}" = --unidade ]; then
  nome=${2:?nome do cluster}
  porta=${3:?porta}
  script=${4:?script}
  servico=postgresql@15-$nome.service
  # Bound to the server's service: wanted by it, so started with it whenever it starts (at boot,
  # by hand, after it died), stopped and restarted with it, started again whenever it ends on
  # its own. Not wanted by the boot itself: BindsTo would then start a server left stopped.
  cat <<UNIDADE
# zelvani: vigia da tabela de bloqueios do cluster 15/$nome (scripts/servidor-escritorio.sh)
[Unit]
Description=Zelvani: vigia da tabela de bloqueios do cluster 15/$nome
BindsTo=$servico
After=$servico
PartOf=$servico

[Service]
User=postgres
Group=postgres
ExecStart=$script --porta $porta
Restart=always
RestartSec=2

[Install]
WantedBy=$servico
UNIDADE
  exit 0
fi

porta=
socket=/var/run/postgresql
utilizador=$(id -un)
limite=$LIMITE_OMISSAO
intervalo=1
while [ $# -gt 0 ]; do
  case $1 in
    --porta) porta=$2; shift 2 ;;
    --socket) socket=$2; shift 2 ;;
    --utilizador) utilizador=$2; shift 2 ;;
    --limite) limite=$2; shift 2 ;;
    --intervalo) intervalo=$2; shift 2 ;;
    *) echo "uso: $0 --porta PORTA [--socket PASTA] [--utilizador LOGIN] [--limite N] [--intervalo S]" >&2; exit 2 ;;
  esac
done
[[ $porta =~ ^[0-9]+$ ]] || { echo "vigia: porta inválida: '$porta'" >&2; exit 2; }
[[ $limite =~ ^[1-9][0-9]*$ ]] || { echo "vigia: limite inválido: '$limite'" >&2; exit 2; }
[[ $intervalo =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "vigia: intervalo inválido: '$intervalo'" >&2; exit 2; }

diz() { echo "vigia-bloqueios: $*" >&2; }

# --- The session, a psql coprocess; each request ends with a line of its own ---
FIM=__vigia_fim__
sessao_pid=
liga() {
  # Its own limits, whatever the server's defaults: a look never waits, and the session is
  # never ended for being idle.
  coproc SESSAO {
    PGAPPNAME=zelvani-vigia PGCONNECT_TIMEOUT=5 PGCLIENTENCODING=UTF8 \
    PGOPTIONS='-c statement_timeout=5s -c lock_timeout=1s -c idle_session_timeout=0 -c idle_in_transaction_session_timeout=0 -c lc_messages=C -c log_min_error_statement=fatal' \
      exec psql -X -qAt -F '|' -v VERBOSITY=sqlstate -h "$socket" -p "$porta" -U "$utilizador" -d postgres 2>&1
  }
  sessao_pid=$SESSAO_PID
  # Copies of the coprocess's pipes, kept until desliga: bash closes its own when psql ends, and
  # a read or write then must fail, not stop the watch.
  { exec {para_psql}>&"${SESSAO[1]}"; } 2>/dev/null || para_psql=
  { exec {de_psql}<&"${SESSAO[0]}"; } 2>/dev/null || de_psql=
  [ -n "$para_psql" ] && [ -n "$de_psql" ] || return 1
  local l
  pede 'SHOW data_directory;' || return 1
  l=${resposta[0]:-}
  [ -d "$l" ] || return 1
  dados=$l
  # The entries the table is made for: so many per server process that may hold locks (its
  # shared memory keeps some room beyond, taken as the table fills).
  pede "SELECT current_setting('max_locks_per_transaction')::int
               * (current_setting('max_connections')::int + current_setting('autovacuum_max_workers')::int + 1
                  + current_setting('max_worker_processes')::int + current_setting('max_wal_senders')::int
                  + current_setting('max_prepared_transactions')::int);" || return 1
  tabela=${resposta[0]:-0}
  [[ $tabela =~ ^[0-9]+$ ]] || return 1
  return 0
}
para_psql=
de_psql=
desliga() {
  [ -z "$para_psql" ] || exec {para_psql}>&-
  [ -z "$de_psql" ] || exec {de_psql}<&-
  para_psql='' de_psql=''
  if [ -n "$sessao_pid" ]; then
    kill "$sessao_pid" 2>/dev/null
    wait "$sessao_pid" 2>/dev/null
  fi
  sessao_pid=
}
# Sends one statement; its lines in `resposta`. Fails on a server error (its SQLSTATE in `erro`)
# and on a lost session (erro=sessao, psql's last words in `falha`).
pede() {
  erro=
  falha=
  resposta=()
  if [ -z "$para_psql" ] || ! kill -0 "$sessao_pid" 2>/dev/null; then
    erro=sessao
    return 1
  fi
  printf '%s\n\\echo %s\n' "$1" "$FIM" 2>/dev/null 1>&"$para_psql" || { erro=sessao; return 1; }
  local l
  while :; do
    if ! IFS= read -r -t 10 l <&"$de_psql"; then
      erro=sessao
      return 1
    fi
    [ "$l" = "$FIM" ] && break
    if [[ $l =~ (ERROR|FATAL|PANIC):\ +([0-9A-Z]{5})$ ]]; then
      erro=${BASH_REMATCH[2]}
    elif [[ $l =~ ^(WARNING|NOTICE|INFO):\  ]]; then
      : # a signal to a process already gone, say
    elif [[ $l =~ ^psql:|^$'\t'|connection\ to\ server|server\ closed ]]; then
      erro=sessao
      falha="$falha $l"
    else
      resposta+=("$l")
    fi
  done
  [ -z "$erro" ]
}

# --- What was seen last: per server process, its login's oid, its locks and its address ---
declare -A login_de=() conta_de=() endereco_de=()
logins=""       # the program logins' oids, comma-separated (the disabled ones among them)
desactivados="" # the oids of the logins the program disabled
dados=""
tabela=0
declare -a pendentes=() # log lines still to write (the table was full)

postmaster() { head -1 "$dados/postmaster.pid" 2>/dev/null; }
# A server process of this cluster: a child of its postmaster.
do_servidor() {
  local pm
  pm=$(postmaster)
  [ -n "$pm" ] && [ "$(awk '/^PPid:/ {print $2}' "/proc/$1/status" 2>/dev/null)" = "$pm" ]
}

# The program logins, and apart those the program disabled (a session of one still starting, or
# in before the disabling committed, is ended); among these, those still without NOLOGIN (it
# waited for a session holding the login's row), set at the next look. Their names and oids are
# kept in the data directory, for a watch started again while the table is full.
le_logins() {
  pede "SELECT coalesce(string_agg(r.oid::text, ',') FILTER (WHERE r.rolcanlogin AND NOT m.marcado), '') || '|'
               || coalesce(string_agg(r.oid::text, ',') FILTER (WHERE NOT r.rolcanlogin OR m.marcado), '') || '|'
               || coalesce(string_agg(r.oid::text, ',') FILTER (WHERE r.rolcanlogin AND m.marcado), '') || '|'
               || coalesce(string_agg(r.oid::text || ':' || r.rolname, ','), '')
          FROM pg_roles r,
               LATERAL (SELECT split_part(coalesce(shobj_description(r.oid, 'pg_authid'), ''), ';', 1)
                                 = 'zelvani: login desactivado' AS marcado) m
         WHERE NOT r.rolsuper
           AND ((EXISTS (SELECT 1 FROM pg_roles g WHERE g.rolname = 'zelvani_grupo' AND pg_has_role(r.oid, g.oid, 'MEMBER'))
                 AND NOT EXISTS (SELECT 1 FROM pg_roles d
                                  WHERE d.rolname = 'zelvani_dono' AND pg_has_role(r.oid, d.oid, 'MEMBER')))
                OR m.marcado);" || return 1
  local activos sem_nologin nomes oid
  IFS='|' read -r activos desactivados sem_nologin nomes <<<"${resposta[0]:-}"
  [[ $activos =~ ^[0-9,]*$ ]] || activos=""
  [[ $desactivados =~ ^[0-9,]*$ ]] || desactivados=""
  [[ $sem_nologin =~ ^[0-9,]*$ ]] || sem_nologin=""
  logins=$activos${activos:+${desactivados:+,}}$desactivados
  for oid in ${sem_nologin//,/ }; do por_fechar[$oid]=1; done
  guarda_nomes "$nomes"
}
# "oid name" lines, of the names a server process shows in its title (a program login's).
guarda_nomes() { # oid:name,...
  [ -n "$dados" ] && [ -d "$dados" ] || return 0
  local lista=() pares=() par
  IFS=',' read -r -a pares <<<"$1"
  for par in "${pares[@]}"; do
    [[ $par =~ ^([0-9]+):([a-z0-9áàâãçéêíóôõúü._-]+)$ ]] && lista+=("${BASH_REMATCH[1]} ${BASH_REMATCH[2]}")
  done
  local texto
  texto=$(printf '%s\n' "${lista[@]}")
  [ "$texto" = "$nomes_guardados" ] && return 0
  printf '%s\n' "$texto" >"$dados/$ESTADO.novo" 2>/dev/null && mv -f "$dados/$ESTADO.novo" "$dados/$ESTADO" 2>/dev/null \
    && nomes_guardados=$texto
}
ESTADO=zelvani-vigia.logins
nomes_guardados=""
declare -A por_fechar=()
desactivado() { [[ ",$desactivados," == *",$1,"* ]]; }

# The locks of the program logins' processes, through functions alone: no lock of the shared
# table is needed, so this works with the table full.
le_bloqueios() {
  if [ -z "$logins" ]; then
    login_de=() conta_de=() endereco_de=()
    return 0
  fi
  pede "SELECT a.usesysid, a.pid, count(*), coalesce(host(a.client_addr), '')
          FROM pg_lock_status() l JOIN pg_stat_get_activity(NULL) a ON a.pid = l.pid
         WHERE a.usesysid IN ($logins) GROUP BY 1, 2, 4;" || return 1
  login_de=() conta_de=() endereco_de=()
  local l oid pid n end
  for l in "${resposta[@]}"; do
    IFS='|' read -r oid pid n end <<<"$l"
    [[ $oid =~ ^[0-9]+$ && $pid =~ ^[0-9]+$ && $n =~ ^[0-9]+$ ]] || continue
    [[ $end =~ ^[0-9a-fA-F.:]*$ ]] || end=""
    login_de[$pid]=$oid
    conta_de[$pid]=$n
    endereco_de[$pid]=$end
  done
}

# The sum of each login's locks: "oid total" lines, the largest first.
somas() {
  local pid
  for pid in "${!login_de[@]}"; do echo "${login_de[$pid]} ${conta_de[$pid]}"; done \
    | awk '{s[$1] += $2} END {for (o in s) print o, s[o]}' | sort -k2,2nr
}

# The log line, written by the server; the login's name read there from its oid (only numbers
# and addresses go into the statement).
regista() { # oid pids addresses total reason
  local oid=$1 pids=$2 ends=$3 total=$4 motivo=$5 texto
  case $motivo in
    limite) texto="sessões do login \"%\" terminadas (processos $pids${ends:+; de $ends}): detinham $total entradas da tabela de bloqueios do servidor, acima do limite de $limite por login" ;;
    cheia) texto="tabela de bloqueios do servidor cheia: sessões do login \"%\" terminadas por sinal (processos $pids${ends:+; de $ends}), o login do programa que mais detinha ($total entradas)" ;;
    forcada) texto="sessões do login \"%\" terminadas à força (SIGKILL, processos $pids; o servidor reinicia as outras sessões): não terminaram com SIGTERM" ;;
    desactivado) texto="login \"%\" desactivado: detinha $total entradas da tabela de bloqueios do servidor, acima do limite de $limite por login ou com a tabela cheia; fora do grupo do programa e das suas empresas, só volta a entrar quando um administrador o reactivar na Tabela de Utilizadores" ;;
    sem_login) texto="sessões do login \"%\" terminadas (processos $pids${ends:+; de $ends}): o login está desactivado" ;;
    sem_saida) texto="login \"%\" ainda no grupo do programa: o servidor recusou tirá-lo (erro $total; 53200 é a tabela de bloqueios cheia); tentado de novo a cada volta" ;;
    sem_nologin) texto="login \"%\" ainda sem NOLOGIN: a sua linha do catálogo de logins está presa por uma transação por terminar ($total); tentado de novo a cada volta" ;;
    nologin) texto="login \"%\" com NOLOGIN: já não abre sessões" ;;
    sem_sessao) texto="tabela de bloqueios do servidor cheia e a vigia sem sessão: sessões do login \"%\" terminadas por sinal (processos $pids), o login do programa cujos processos mais memória ocupavam ($total kB)" ;;
  esac
  diz "${texto/\"%\"/de oid $oid}"
  pendentes+=("DO \$vigia\$BEGIN RAISE LOG 'zelvani-vigia: $texto', coalesce((SELECT rolname FROM pg_roles WHERE oid = $oid), '$oid'); END\$vigia\$;")
}
escreve_pendentes() {
  while [ ${#pendentes[@]} -gt 0 ]; do
    pede "${pendentes[0]}" || return 1
    pendentes=("${pendentes[@]:1}")
  done
}

# The login disabled as the users screen disables one (zelvani_logins.desactiva_login), in its
# order: first out of the program's group and of its companies' roles, with the program's mark
# on the role (its companies kept, so that screen enables it again; when and why, which that
# screen and the server's log show), committed at once: none of it touches the role's own row in
# the catalogue, which the login may hold itself (its own password changed in a transaction left
# open), and from then it connects to no company. Then its sessions are ended (termina), and
# then NOLOGIN (fecha), which waits for whoever holds that row. A step that cannot be taken now
# (the table full, the row held) is tried again at every look: oid -> the locks it held.
declare -A por_desactivar=() motivo_de=()
desactiva() { # oid total
  local oid=$1 total=$2 motivo
  motivo=${motivo_de[$oid]:-"detinha $total entradas da tabela de bloqueios do servidor, acima do limite de $limite por login"}
  if pede "DO \$vigia\$
DECLARE
  v_nome text;
  v_nota text;
  v_papel text;
BEGIN
  SELECT rolname, coalesce(shobj_description(oid, 'pg_authid'), '') INTO v_nome, v_nota
    FROM pg_roles WHERE oid = $oid AND NOT rolsuper;
  IF v_nome IS NULL THEN
    RETURN;
  END IF;
  FOR v_papel IN
    SELECT g.rolname FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
     WHERE m.member = $oid AND (g.rolname = 'zelvani_grupo' OR g.rolname ~ '^zelvani_empresa_[0-9]+\$')
  LOOP
    EXECUTE format('REVOKE %I FROM %I', v_papel, v_nome);
  END LOOP;
  IF v_nota = '' OR v_nota LIKE 'zelvani: login%' THEN
    EXECUTE format('COMMENT ON ROLE %I IS %L', v_nome,
                   'zelvani: login desactivado; pela vigia em '
                   || to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') || ': ' || '$motivo'
                   || coalesce('; empresas ' || (regexp_match(v_nota, '; empresas ([0-9]+(,[0-9]+)*)\$'))[1], ''));
  END IF;
END\$vigia\$;"; then
    unset "por_desactivar[$oid]" "motivo_de[$oid]"
    desactivado "$oid" || desactivados="$desactivados${desactivados:+,}$oid"
    por_fechar[$oid]=1
    regista "$oid" "" "" "$total" desactivado
  else
    # Said once: tried again at every look.
    [ -n "${por_desactivar[$oid]:-}" ] || regista "$oid" "" "" "${erro:-?}" sem_saida
    por_desactivar[$oid]=$total
  fi
}
desactiva_pendentes() {
  local oid
  for oid in "${!por_desactivar[@]}"; do
    desactiva "$oid" "${por_desactivar[$oid]}"
  done
}

# Its sessions ended (those that hold no lock too), then NOLOGIN, waiting the session's lock
# bound for the row: a session of its own that held it lets it go as it ends. Held by another
# (an administrator's transaction left open), the failure is logged naming who, and tried again.
fecha() { # oid
  local oid=$1 quem
  pede "SELECT count(*) FILTER (WHERE pg_terminate_backend(a.pid)) FROM pg_stat_get_activity(NULL) a
         WHERE a.usesysid = $oid AND a.pid <> pg_backend_pid();" || return 1
  if pede "DO \$vigia\$
DECLARE
  v_nome text;
BEGIN
  SELECT rolname INTO v_nome FROM pg_roles WHERE oid = $oid AND rolcanlogin AND NOT rolsuper;
  IF v_nome IS NOT NULL THEN
    EXECUTE format('ALTER ROLE %I NOLOGIN', v_nome);
  END IF;
END\$vigia\$;"; then
    unset "por_fechar[$oid]"
    regista "$oid" "" "" 0 nologin
    return 0
  fi
  # Who holds it: the transaction whose id is the row's xmax.
  [ "$erro" = 55P03 ] || [ "$erro" = 57014 ] || return 1
  quem="quem a tem não se deixou ler"
  pede "SELECT coalesce(string_agg(format('processo %s do login %s, de %s', a.pid,
                                          coalesce((SELECT u.rolname::text FROM pg_roles u WHERE u.oid = a.usesysid), '?'),
                                          coalesce(host(a.client_addr), 'o próprio servidor')), ', '), 'quem a tinha já terminou')
          FROM pg_authid r JOIN pg_lock_status() l ON l.locktype = 'transactionid' AND l.transactionid = r.xmax AND l.granted
          JOIN pg_stat_get_activity(NULL) a ON a.pid = l.pid
         WHERE r.oid = $oid;" && quem=${resposta[0]:-$quem}
  quem=${quem//[\'%]/}
  regista "$oid" "" "" "$quem" sem_nologin
  return 1
}
fecha_pendentes() {
  local oid
  for oid in "${!por_fechar[@]}"; do
    fecha "$oid"
  done
}

# Processes signalled and not yet gone: pid -> "oid second".
declare -A sinalizados=()
GRACA=20

termina() { # oid reason total
  local oid=$1 motivo=$2 total=$3 pid pids="" ends="" e
  # Out of the group and its companies first, while the table has room; with it full, once it has.
  if [ "$motivo" = cheia ]; then
    if ! desactivado "$oid"; then
      por_desactivar[$oid]=$total
      motivo_de[$oid]="a tabela de bloqueios do servidor encheu e era o login do programa que mais detinha ($total entradas)"
    fi
  elif [ "$motivo" = limite ]; then
    desactiva "$oid" "$total"
  fi
  for pid in "${!login_de[@]}"; do
    # Signalled already: it is ending (the abort of a long transaction takes a moment).
    [ "${login_de[$pid]}" = "$oid" ] && [ -z "${sinalizados[$pid]:-}" ] || continue
    pids="$pids${pids:+, }$pid"
    e=${endereco_de[$pid]}
    [ -z "$e" ] || [[ ", $ends, " == *", $e, "* ]] || ends="$ends${ends:+, }$e"
    # pg_terminate_backend where the table lets it; else SIGTERM from the server's own account
    # (the same signal).
    if [ "$motivo" = cheia ] || ! pede "SELECT pg_terminate_backend($pid);" || [ "${resposta[0]:-}" != t ]; then
      do_servidor "$pid" && kill -TERM "$pid" 2>/dev/null
    fi
    sinalizados[$pid]="$oid $SECONDS"
  done
  [ -z "$pids" ] || regista "$oid" "$pids" "$ends" "$total" "$motivo"
  # Then NOLOGIN, once its sessions are ended.
  [ "$motivo" = cheia ] || [ -z "${por_fechar[$oid]:-}" ] || fecha "$oid"
}

# A process that did not end within the grace: SIGKILL, the last resort (the server then restarts
# every session), only while it is still a process of the server.
acaba_teimosos() {
  local pid oid desde
  for pid in "${!sinalizados[@]}"; do
    read -r oid desde <<<"${sinalizados[$pid]}"
    if ! do_servidor "$pid"; then
      unset "sinalizados[$pid]"
    elif [ $((SECONDS - desde)) -ge $GRACA ]; then
      kill -KILL "$pid" 2>/dev/null
      unset "sinalizados[$pid]"
      regista "$oid" "$pid" "" 0 forcada
    fi
  done
}

# The table is full: the program login holding most, when it holds a tenth of the table or more
# (below that it is not what filled it).
cheia() {
  local oid total
  read -r oid total < <(somas)
  [ -n "${oid:-}" ] || return 0
  [ "$tabela" -gt 0 ] && [ "$total" -lt $((tabela / 10)) ] && return 0
  termina "$oid" cheia "$total"
}

# The table is full and no session opens (the watch started again meanwhile: it saw nobody):
# the server's processes are read from /proc, their login from their title, against the program
# logins last kept in the data directory (found, like the postmaster, from the socket's lock
# file), and the login whose processes hold most private memory (a session's locks live in it
# too, several hundred bytes each) has them ended by a signal; it is disabled once a session
# opens.
sem_sessao() {
  local trinco="$socket/.s.PGSQL.$porta.lock" pm dir oid nome p pid titulo kb melhor="" mais=0
  [ -r "$trinco" ] || return 0
  { read -r pm; read -r dir; } <"$trinco"
  [[ $pm =~ ^[0-9]+$ ]] && [ -d "$dir" ] || return 0
  dados=$dir
  if [ ! -r "$dados/$ESTADO" ]; then
    diz "tabela de bloqueios cheia e sem sessão, sem a lista dos logins do programa em $dados/$ESTADO: ninguém terminado"
    return 0
  fi
  local -A oid_do=() kb_de=() pids_de=()
  while read -r oid nome; do
    [[ $oid =~ ^[0-9]+$ && -n $nome ]] && oid_do[$nome]=$oid
  done <"$dados/$ESTADO"
  for p in /proc/[0-9]*; do
    pid=${p#/proc/}
    [ "$(awk '/^PPid:/ {print $2}' "$p/status" 2>/dev/null)" = "$pm" ] || continue
    [ -z "${sinalizados[$pid]:-}" ] || continue
    titulo=$(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)
    # "postgres: [cluster: ]login database address activity"
    titulo=${titulo#postgres: }
    [[ $titulo =~ ^[^\ ]*:\  ]] && titulo=${titulo#* }
    nome=${titulo%% *}
    oid=${oid_do[$nome]:-}
    [ -n "$oid" ] || continue
    kb=$(awk '/^RssAnon:/ {print $2}' "$p/status" 2>/dev/null)
    [[ $kb =~ ^[0-9]+$ ]] || kb=0
    kb_de[$oid]=$(( ${kb_de[$oid]:-0} + kb ))
    pids_de[$oid]="${pids_de[$oid]:-}${pids_de[$oid]:+, }$pid"
  done
  for oid in "${!kb_de[@]}"; do
    if [ "${kb_de[$oid]}" -gt "$mais" ]; then melhor=$oid; mais=${kb_de[$oid]}; fi
  done
  [ -n "$melhor" ] || return 0
  for pid in ${pids_de[$melhor]//,/}; do
    do_servidor "$pid" && kill -TERM "$pid" 2>/dev/null
    sinalizados[$pid]="$melhor $SECONDS"
  done
  if ! desactivado "$melhor"; then
    por_desactivar[$melhor]=0
    motivo_de[$melhor]="a tabela de bloqueios do servidor encheu e era o login do programa que mais ocupava"
  fi
  regista "$melhor" "${pids_de[$melhor]}" "" "$mais" sem_sessao
}

# The new trips' queue (23126/10 in a company database) is the one lock of the session a save
# takes, let go before its statement ends and by the program again after a failed save. A
# session holding it while it runs nothing, outside any transaction, past a moment (the
# program's own let-go after a failure comes at once) keeps every colleague's new trip waiting
# for as long as it lives, and no idle limit ends it: it is ended, whoever it is, and the
# server's log names its login, address and application (read there: none of it goes into a
# statement).
GRACA_FILA=2
FILA="l.locktype = 'advisory' AND l.classid = 23126 AND l.objid = 10 AND l.objsubid = 2 AND l.granted"
PARADA="a.state = 'idle' AND a.state_change < clock_timestamp() - interval '$GRACA_FILA s'"
fila() {
  pede "SELECT DISTINCT a.pid, a.usesysid, coalesce(host(a.client_addr), '')
          FROM pg_lock_status() l JOIN pg_stat_get_activity(NULL) a ON a.pid = l.pid
         WHERE $FILA AND $PARADA AND a.pid <> pg_backend_pid();" || return 1
  local l pid oid end
  local -a parados=("${resposta[@]}")
  for l in "${parados[@]}"; do
    IFS='|' read -r pid oid end <<<"$l"
    [[ $pid =~ ^[0-9]+$ && $oid =~ ^[0-9]+$ ]] || continue
    [[ $end =~ ^[0-9a-fA-F.:]*$ ]] || end=""
    [ -z "${sinalizados[$pid]:-}" ] || continue
    # Checked again as it is ended; P0002 when it ran a statement meanwhile.
    pede "DO \$vigia\$
DECLARE
  r record;
BEGIN
  SELECT coalesce(u.rolname, a.usesysid::text) AS login, coalesce(host(a.client_addr), 'local') AS endereco,
         coalesce(a.application_name, '') AS aplicacao, coalesce(d.datname, '') AS base INTO r
    FROM pg_stat_get_activity($pid) a
    LEFT JOIN pg_roles u ON u.oid = a.usesysid LEFT JOIN pg_database d ON d.oid = a.datid
   WHERE $PARADA AND EXISTS (SELECT 1 FROM pg_lock_status() l WHERE l.pid = $pid AND $FILA);
  IF NOT FOUND OR NOT pg_terminate_backend($pid) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002';
  END IF;
  RAISE LOG 'zelvani-vigia: sessão do login \"%\" terminada (processo $pid; de %; aplicação \"%\"; base %): detinha a fila das viagens novas sem executar nada nem estar numa transação',
    r.login, r.endereco, r.aplicacao, r.base;
END\$vigia\$;" || continue
    sinalizados[$pid]="$oid $SECONDS"
    diz "sessão do login de oid $oid terminada (processo $pid${end:+; de $end}): detinha a fila das viagens novas sem executar nada nem estar numa transação"
  done
}

diz "a vigiar a tabela de bloqueios do servidor na porta $porta (limite de $limite por login)"
trap 'desliga; exit 0' TERM INT
# A session that died under a request is a failed write, not the end of the watch.
trap '' PIPE
# Sleeps what is left of the interval since the look began: a slow look does not push the next.
dorme_resto() {
  local resto
  resto=$(awk -v i="$intervalo" -v a="$inicio" -v b="$EPOCHREALTIME" 'BEGIN { r = i - (b - a); printf "%.3f", (r > 0.05 ? r : 0.05) }')
  sleep "$resto"
}
while :; do
  inicio=$EPOCHREALTIME
  if [ -z "$para_psql" ] || ! kill -0 "$sessao_pid" 2>/dev/null; then
    desliga
    # The cluster dropped: nothing left to watch.
    if [ -n "$dados" ] && [ ! -d "$dados" ]; then
      diz "a pasta de dados $dados já não existe"
      exit 0
    fi
    if ! liga; then
      desliga
      # A new session cannot get in with the table full: what was seen last says who.
      if [[ $falha == *"out of shared memory"* || $erro == 53200 ]]; then
        if [ ${#login_de[@]} -gt 0 ]; then cheia; else sem_sessao; fi
      fi
      acaba_teimosos
      dorme_resto
      continue
    fi
  fi
  acaba_teimosos
  desactiva_pendentes
  escreve_pendentes
  cheio=0
  # The locks first, by the logins read at the last look (so the bound is acted on at once),
  # then the logins for the next.
  [ -n "$logins" ] || le_logins || { [ "$erro" = 53200 ] && cheio=1; }
  if le_bloqueios; then
    while read -r oid total; do
      [ -n "$oid" ] || continue
      if desactivado "$oid"; then
        termina "$oid" sem_login "$total"
      elif [ "$total" -gt "$limite" ]; then
        termina "$oid" limite "$total"
        cheio=0
      fi
    done < <(somas)
  else
    [ "$erro" = 53200 ] && cheio=1
  fi
  le_logins || { [ "$erro" = 53200 ] && cheio=1; }
  [ $cheio = 1 ] || fecha_pendentes
  [ $cheio = 1 ] || fila
  # With the table full and nobody over the bound: the one holding most.
  [ $cheio = 0 ] || cheia
  escreve_pendentes
  dorme_resto
done
