#!/usr/bin/env bash
# The office server made by its script on this machine (a cluster of its own name and port,
# dropped at the end): the server's own databases refuse a program login over TCP with its own
# password and let in the administrator and a login that may create databases; a transaction
# left idle is ended; a network or address that is not one IPv4 network or one address of this
# machine is refused before anything is done; the administrator's password reaches the server as
# a SCRAM verifier only, never in a statement it logs; the memory limit is the kernel's strict accounting where the kernel takes
# it, and each server process's address-space limit where it does not; the server as a whole is
# capped (systemd's MemoryMax in the service's drop-in, written in the test's folder, with the
# address-space limit beside it when that is in use), the same on every run; its processes keep
# their heap (the C library's trim threshold in the cluster's environment); the kernel is asked
# to keep as many huge pages as the server's shared memory takes, once; the lock table's watch
# is installed as a service bound to the server's and runs. The kernel of the
# machine running the tests is not changed: `sysctl` is a stand-in that notes what it was asked.
set -euo pipefail

script=${1:?servidor-escritorio.sh}
bin=/usr/lib/postgresql/15/bin
[ "$(id -u)" -eq 0 ] || { echo "só como root"; exit 77; }
command -v pg_createcluster >/dev/null || { echo "sem pg_createcluster"; exit 77; }

falha() { echo "FALHOU: $*" >&2; exit 1; }

raiz=$(mktemp -d /tmp/zesc.XXXXXX)
nome=zt_esc_$$
admin=zt_adm_$$
senha='Adm#2024-x'
porta=""
for i in $(seq 0 40); do
  p=$((21000 + (RANDOM * 7 + $$ + i * 131) % 30000))
  (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { porta=$p; break; }
done
[ -n "$porta" ] || falha "nenhuma porta livre"
vigia_pid=/run/postgresql/zelvani-vigia-15-$nome.pid
limpa() {
  # The lock table's watch the script started (no systemd here).
  kill "$(cat "$vigia_pid" 2>/dev/null)" 2>/dev/null || true
  rm -f "$vigia_pid" "/var/log/postgresql/zelvani-vigia-15-$nome.log"
  pg_dropcluster --stop 15 "$nome" >/dev/null 2>&1 || true
  rm -rf "/etc/postgresql/15/$nome" # the certificate the script put there
  systemctl -q disable "postgresql@15-$nome" >/dev/null 2>&1 || true
  rm -rf "$raiz"
}
trap limpa EXIT

# The kernel's setting, noted and not applied; failing when asked to, as in a container.
mkdir "$raiz/bin"
cat >"$raiz/bin/sysctl" <<'STUB'
#!/bin/sh
echo "$*" >>"$ZT_SYSCTL_PEDIDOS"
[ "${ZT_SYSCTL_FALHA:-0}" = 0 ] || { echo "sysctl: permission denied on key 'vm.overcommit_memory'" >&2; exit 255; }
STUB
chmod +x "$raiz/bin/sysctl"
export ZT_SYSCTL_PEDIDOS=$raiz/pedidos ZELVANI_SYSCTL_CONF=$raiz/60-zelvani.conf ZELVANI_SENHA=$senha
export ZELVANI_SYSTEMD_DIR=$raiz/systemd ZELVANI_VIGIA_DIR=$raiz/lib ZELVANI_SYSCTL_PAGINAS=$raiz/61-zelvani-paginas.conf
# The watch runs from there as the server's account.
chmod 755 "$raiz"
dropin=$ZELVANI_SYSTEMD_DIR/postgresql@15-$nome.service.d/zelvani-memoria.conf
# The whole server's cap: the RAM less a tenth (at least 512 MB), as the kernel's limit counts it.
kb() { awk -v c="$1:" '$1 == c {print $2}' /proc/meminfo; }
ram_kb=$(kb MemTotal)
reserva_kb=$((ram_kb / 10))
[ $reserva_kb -ge 524288 ] || reserva_kb=524288
memoria_max="MemoryMax=$((ram_kb - reserva_kb))K"

corre() {
  PATH="$raiz/bin:$PATH" bash "$script" 127.0.0.0/8 --endereco 127.0.0.1 --porta "$porta" --nome "$nome" \
    --administrador "$admin" "$@" >"$raiz/saida" 2>&1 || { cat "$raiz/saida" >&2; falha "o script falhou"; }
}
su_sql() { (cd / && runuser -u postgres -- "$bin/psql" -X -qAt -v ON_ERROR_STOP=1 -p "$porta" -d postgres -c "$1"); }
# A login over TCP with its password; prints the server's refusal, if any.
entra() { # login password database
  PGPASSWORD=$2 PGCONNECT_TIMEOUT=10 PGSSLMODE=require "$bin/psql" -X -qAt -h 127.0.0.1 -p "$porta" -U "$1" \
    -d "$3" -c 'SELECT 1' 2>&1
}

# --- Addresses that are not one IPv4 network and one address of this machine: refused in words,
# before any package, cluster or file is touched, and nothing they hold is run ---
recusa() { # expected words, then the script's arguments
  local esperado=$1 r
  shift
  r=$(PATH="$raiz/bin:$PATH" bash "$script" "$@" --porta "$porta" --nome "$nome" --administrador "$admin" 2>&1) \
    && falha "aceitou $*"
  grep -q "^ERRO: $esperado" <<<"$r" || falha "recusa de $* sem as palavras \"$esperado\": $r"
  [ ! -e "$raiz/injectado" ] || falha "$* correu o que o endereço continha"
  [ ! -e "/etc/postgresql/15/$nome" ] || falha "$* deixou o cluster criado"
}
injeccao="a[\$(touch $raiz/injectado)]"
recusa "endereço inválido" 127.0.0.0/8 --endereco "$injeccao"
recusa "endereço inválido" 127.0.0.0/8 --endereco '*'
recusa "endereço inválido" 127.0.0.0/8 --endereco '127.0.0.1,0.0.0.0'
recusa "endereço inválido" 127.0.0.0/8 --endereco 127.0.0.256
recusa "endereço inválido" 127.0.0.0/8 --endereco 127.0.0.01
recusa "endereço inválido" 127.0.0.0/8 --endereco 127.0.0.1/32
recusa "rede inválida" "$injeccao/8" --endereco 127.0.0.1
recusa "rede inválida" 127.0.0.0/33 --endereco 127.0.0.1
recusa "rede inválida" 300.0.0.0/8 --endereco 127.0.0.1
recusa "rede inválida" 127.0.0.0/8,0.0.0.0/0 --endereco 127.0.0.1
# Well formed, but no address of this machine: it could not listen there.
recusa "o endereço 0.0.0.0 não é desta máquina" 0.0.0.0/0 --endereco 0.0.0.0
recusa "o endereço 10.254.253.252 não é desta máquina" 10.254.253.0/24 --endereco 10.254.253.252

# --- First run: the kernel takes the setting (unless this machine has already promised more
# memory than the limit: then the script rightly keeps to the per-process limit, tested below) ---
# Every statement of the script's own sessions is in the server's log.
PGOPTIONS='-c log_statement=all' corre
log=/var/log/postgresql/postgresql-15-$nome.log
grep -q "CREATE ROLE $admin LOGIN SUPERUSER" "$log" || falha "o registo do servidor não tem as instruções do script"
! grep -qF -- "$senha" "$log" || falha "a password do administrador está no registo do servidor"
[ "$(su_sql "SELECT rolpassword LIKE 'SCRAM-SHA-256\$4096:%' FROM pg_authid WHERE rolname = '$admin'")" = t ] \
  || falha "a password do administrador não está guardada como SCRAM-SHA-256"
grep -qx "$memoria_max" "$dropin" || falha "o servidor inteiro sem $memoria_max: $(cat "$dropin" 2>&1)"
grep -q "o servidor inteiro .*não usa mais de $(((ram_kb - reserva_kb) / 1024)) MB" "$raiz/saida" \
  || falha "a saída não diz o limite do servidor inteiro"
if grep -q "cada processo do servidor" "$raiz/saida"; then
  echo "esta máquina já prometeu mais memória do que o limite: só o limite por processo é verificado"
  grep -q '^LimitAS=[0-9]\+$' "$dropin" || falha "sem LimitAS ao lado do limite do servidor: $(cat "$dropin")"
else
  ! grep -q '^LimitAS=' "$dropin" || falha "LimitAS com o limite do núcleo em vigor: $(cat "$dropin")"
  grep -qx 'vm.overcommit_memory = 2' "$ZELVANI_SYSCTL_CONF" || falha "sem vm.overcommit_memory = 2: $(cat "$ZELVANI_SYSCTL_CONF")"
  razao=$(awk '$1 == "vm.overcommit_ratio" {print $3}' "$ZELVANI_SYSCTL_CONF")
  [[ $razao =~ ^[0-9]+$ ]] && [ "$razao" -ge 50 ] && [ "$razao" -le 95 ] || falha "vm.overcommit_ratio fora de 50..95: '$razao'"
  grep -q -- "-p $ZELVANI_SYSCTL_CONF.novo" "$ZT_SYSCTL_PEDIDOS" || falha "o sysctl não foi aplicado: $(cat "$ZT_SYSCTL_PEDIDOS")"
  grep -q "um pedido maior falha só na sua sessão" "$raiz/saida" || falha "a saída não diz o limite de memória"
  # The limit holds what the machine has promised so far (the shared buffers among it) and
  # stays inside the RAM and swap.
  limite_kb=$(($(kb SwapTotal) + $(kb MemTotal) * razao / 100))
  [ "$limite_kb" -gt "$(kb Committed_AS)" ] || falha "limite de $limite_kb kB abaixo do já prometido"
  [ "$limite_kb" -lt $(($(kb SwapTotal) + $(kb MemTotal))) ] || falha "limite de $limite_kb kB além da memória"
fi

[ "$(su_sql 'SHOW idle_in_transaction_session_timeout')" = 5min ] || falha "idle_in_transaction_session_timeout"

# The server's processes keep their heap: the postmaster, and so every backend, runs with the
# C library's trim threshold raised.
dados=$(pg_conftool -s 15 "$nome" show data_directory)
tr '\0' '\n' <"/proc/$(head -1 "$dados/postmaster.pid")/environ" \
  | grep -qx 'GLIBC_TUNABLES=glibc.malloc.trim_threshold=1073741824' \
  || falha "o servidor corre sem o limiar de devolução da memória: $(cat "/etc/postgresql/15/$nome/environment")"

# The shared memory in huge pages: as many as the server counts, asked of the kernel.
paginas=$(su_sql 'SHOW shared_memory_size_in_huge_pages')
[[ $paginas =~ ^[1-9][0-9]*$ ]] || falha "o servidor não conta as páginas grandes: $paginas"
grep -qx "vm.nr_hugepages = $paginas" "$ZELVANI_SYSCTL_PAGINAS" \
  || falha "sem vm.nr_hugepages = $paginas: $(cat "$ZELVANI_SYSCTL_PAGINAS" 2>&1)"
grep -q -- "-p $ZELVANI_SYSCTL_PAGINAS.novo" "$ZT_SYSCTL_PEDIDOS" || falha "as páginas grandes não foram pedidas: $(cat "$ZT_SYSCTL_PEDIDOS")"
[ "$(su_sql 'SHOW huge_pages')" = try ] || falha "huge_pages: $(su_sql 'SHOW huge_pages')"
grep -q "^== A reservar $paginas páginas grandes" "$raiz/saida" || falha "a saída não diz as páginas grandes pedidas"
grep -q "^Memória partilhada do servidor: em páginas" "$raiz/saida" || falha "a saída não diz em que páginas está o servidor"

# The lock table's watch: its service bound to the server's and wanted by it, and (without
# systemd) started by the script, its superuser session open.
unidade=$ZELVANI_SYSTEMD_DIR/zelvani-vigia-15-$nome.service
for linha in "BindsTo=postgresql@15-$nome.service" "PartOf=postgresql@15-$nome.service" Restart=always \
             "WantedBy=postgresql@15-$nome.service" \
             "ExecStart=$ZELVANI_VIGIA_DIR/vigia-bloqueios.sh --porta $porta"; do
  grep -qxF -- "$linha" "$unidade" || falha "a unidade da vigia sem $linha: $(cat "$unidade" 2>&1)"
done
vigia_sessao() { su_sql "SELECT pid FROM pg_stat_activity WHERE application_name = 'zelvani-vigia' AND usename = 'postgres'"; }
for _ in $(seq 100); do [ -n "$(vigia_sessao)" ] && break; sleep 0.1; done
[ -n "$(vigia_sessao)" ] || falha "a vigia não está ligada: $(cat "/var/log/postgresql/zelvani-vigia-15-$nome.log" 2>&1)"
vigia_antes=$(cat "$vigia_pid")

# Run again as it stands: the cap is left as it was.
cp "$dropin" "$raiz/dropin.antes"
touch -d '2000-01-01' "$dropin"
corre
cmp -s "$dropin" "$raiz/dropin.antes" || falha "o limite do servidor mudou sem razão: $(cat "$dropin")"
[ "$(stat -c %Y "$dropin")" = "$(date -d '2000-01-01' +%s)" ] || falha "o limite do servidor foi reescrito"
! grep -q "A limitar a memória do servidor inteiro" "$raiz/saida" || falha "o limite do servidor foi reescrito"
! grep -q "guardam a memória" "$raiz/saida" || falha "o ambiente do servidor foi reescrito"
! grep -q "A reservar .* páginas grandes" "$raiz/saida" || falha "as páginas grandes foram pedidas de novo"
! grep -q "A instalar a vigia" "$raiz/saida" || falha "a vigia foi reinstalada"
[ "$(cat "$vigia_pid")" = "$vigia_antes" ] && kill -0 "$vigia_antes" || falha "a vigia foi reiniciada sem razão"

# A clerk with his own password: no way into the server's own databases, so no advisory lock
# (nor the database creation's) taken there; no temporary table either.
su_sql "CREATE ROLE zt_balcao LOGIN PASSWORD 'Balcao#2024'"
su_sql "CREATE ROLE zt_criador LOGIN CREATEDB CREATEROLE PASSWORD 'Criador#2024'"
for base in postgres template1; do
  r=$(entra zt_balcao 'Balcao#2024' "$base" || true)
  grep -q "permission denied for database \"$base\"" <<<"$r" || falha "o balcão entrou em $base: $r"
  [ "$(su_sql "SELECT has_database_privilege('zt_balcao', '$base', 'TEMPORARY')")" = f ] || falha "TEMPORARY em $base"
done
r=$(entra "$admin" "$senha" postgres) || falha "o administrador não entrou em postgres: $r"

# --- Run again, the kernel refusing the setting: each server process gets its limit ---
rm -f "$ZELVANI_SYSCTL_CONF" "$ZELVANI_SYSCTL_PAGINAS"
: >"$ZT_SYSCTL_PEDIDOS"
ZT_SYSCTL_FALHA=1 corre
[ ! -e "$ZELVANI_SYSCTL_CONF" ] || falha "o ficheiro do sysctl ficou sem ter sido aplicado"
# Nor the huge pages: said, and the server goes on in ordinary pages.
[ ! -e "$ZELVANI_SYSCTL_PAGINAS" ] || falha "o ficheiro das páginas grandes ficou sem ter sido aplicado"
grep -q "não deixou reservar páginas grandes" "$raiz/saida" || falha "a saída não diz que as páginas grandes foram recusadas"
dados=$(pg_conftool -s 15 "$nome" show data_directory)
pid=$(head -1 "$dados/postmaster.pid")
as=$(awk '/^Max address space/ {print $4}' "/proc/$pid/limits")
[[ $as =~ ^[0-9]+$ ]] || falha "o servidor não tem limite de espaço de endereços: $as"
[ "$as" -gt $((512 * 1048576)) ] || falha "limite de espaço de endereços pequeno demais: $as"
grep -q "espaço de endereços" "$raiz/saida" || falha "a saída não diz o limite por processo"
# The service takes both limits: the server's and each process's, the one the server has now.
grep -qx "$memoria_max" "$dropin" || falha "o servidor inteiro sem $memoria_max: $(cat "$dropin")"
grep -qx "LimitAS=$as" "$dropin" || falha "LimitAS do serviço diferente do aplicado ($as): $(cat "$dropin")"
# A backend started now inherits it.
PGAPPNAME=zt_sono PGPASSWORD=$senha PGSSLMODE=require "$bin/psql" -X -qAt -h 127.0.0.1 -p "$porta" -U "$admin" \
  -d postgres -c 'SELECT pg_sleep(5)' >/dev/null &
sono=$!
bpid=""
for _ in $(seq 50); do
  bpid=$(su_sql "SELECT pid FROM pg_stat_activity WHERE application_name = 'zt_sono'")
  [ -z "$bpid" ] || break
  sleep 0.1
done
[ -n "$bpid" ] || falha "a sessão de espera não apareceu"
[ "$(awk '/^Max address space/ {print $4}' "/proc/$bpid/limits")" = "$as" ] || falha "a sessão não herdou o limite"
wait "$sono"

# A login that may create databases without being a superuser keeps postgres, where it creates
# them (made after the first run: the second gave it CONNECT).
r=$(entra zt_criador 'Criador#2024' postgres) || falha "o criador não entrou em postgres: $r"
r=$(entra zt_criador 'Criador#2024' template1 || true)
grep -q 'permission denied for database "template1"' <<<"$r" || falha "o criador entrou em template1: $r"
r=$(entra zt_balcao 'Balcao#2024' postgres || true)
grep -q 'permission denied for database "postgres"' <<<"$r" || falha "o balcão entrou em postgres: $r"

# A new password, the server logging every statement of every session: neither password is in
# its log, and the new one lets the administrator in.
su_sql "ALTER SYSTEM SET log_statement = 'all'"
su_sql "SELECT pg_reload_conf()" >/dev/null
nova='Nova#2025-y'"'"'z'
ZELVANI_SENHA=$nova corre --nova-senha
grep -q "A mudar a password do login $admin" "$raiz/saida" || falha "a password não foi mudada: $(cat "$raiz/saida")"
grep -q "ALTER USER $admin PASSWORD 'SCRAM-SHA-256" "$log" || falha "o registo não tem a mudança de password"
for s in "$senha" "$nova"; do
  ! grep -qF -- "$s" "$log" || falha "uma password está no registo do servidor"
done
r=$(entra "$admin" "$nova" postgres) || falha "o administrador não entrou com a nova password: $r"
r=$(entra "$admin" "$senha" postgres || true)
grep -q 'password authentication failed' <<<"$r" || falha "a password antiga ainda serve: $r"

echo "ok"
