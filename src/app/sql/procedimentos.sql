-- The log function and the budget triggers, re-created by every schema pass inside its
-- transaction. Each statement begins with a line "-- #": the pass runs them one by one,
-- each in its own savepoint, with @esquema@ the schema of the tables. Every function pins its
-- path with that schema before pg_temp: no temporary table of a session stands in for a table.

-- # zelvani_ordem_bloqueios: the program's locks in the one order they are taken
-- (docs/desenvolvimento.md): its advisory keys (23126, n) and the tables of its writers, each with
-- its place. A writer may leave any of them out, but never asks for one while it holds one placed
-- after it; while it holds lock 8, the turn (7) and the budget lock (2) may come after rows
-- placed 9 and beyond (lock 8 keeps every writer that takes the turn first away).
CREATE OR REPLACE FUNCTION zelvani_ordem_bloqueios()
RETURNS TABLE (tipo text, nome text, ordem numeric)
LANGUAGE sql
IMMUTABLE
SET search_path = pg_catalog, pg_temp
AS $$
    VALUES ('bloqueio', '1', 1), ('tabela', 'movviagens', 3), ('tabela', 'movviagens_linhas', 4),
           ('bloqueio', '9', 5), ('bloqueio', '10', 5.5), ('bloqueio', '8', 6), ('bloqueio', '7', 7),
           ('tabela', 'locker', 8), ('tabela', 'movviagens_ccustos', 9), ('bloqueio', '2', 10),
           ('tabela', 'movcentrocustosorc', 11), ('tabela', 'movdocumentos', 12), ('tabela', 'movdocumentosbin', 12),
           ('tabela', 'loggeral', 13)
$$;

-- # zelvani_verifica_ordem: raises ZV004 when this session, holding some lock of the program's,
-- asks for lock p_chave while it holds a lock or a table placed after it (zelvani_ordem_bloqueios).
-- A lock held already is no new wait. The schema pass (lock 1) changes tables as structure, not
-- as a writer of their rows: its table locks are not compared. Run only where the server's setting
-- zelvani.verifica_ordem_bloqueios is on (the test cluster): a check of the program, not a guard.
CREATE OR REPLACE FUNCTION zelvani_verifica_ordem(p_chave integer)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_ordem numeric;
    v_base oid := (SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database());
    v_chaves integer[];
    v_depois record;
BEGIN
    SELECT o.ordem INTO v_ordem FROM @esquema@.zelvani_ordem_bloqueios() o
     WHERE o.tipo = 'bloqueio' AND o.nome = p_chave::text;
    SELECT array_agg(l.objid::integer) INTO v_chaves FROM pg_catalog.pg_locks l
     WHERE l.pid = pg_backend_pid() AND l.granted AND l.locktype = 'advisory' AND l.database = v_base
       AND l.classid = 23126 AND l.objsubid = 2;
    IF v_ordem IS NULL OR v_chaves IS NULL OR p_chave = ANY (v_chaves) THEN
        RETURN;
    END IF;
    SELECT o.tipo, o.nome, o.ordem INTO v_depois
      FROM pg_catalog.pg_locks l
      JOIN @esquema@.zelvani_ordem_bloqueios() o
        ON (l.locktype = 'advisory' AND o.tipo = 'bloqueio' AND o.nome = l.objid::text AND l.classid = 23126
            AND l.objsubid = 2)
        OR (l.locktype = 'relation' AND o.tipo = 'tabela' AND l.relation = to_regclass('@esquema@.' || o.nome)
            AND l.mode NOT IN ('AccessShareLock', 'RowShareLock'))
     WHERE l.pid = pg_backend_pid() AND l.granted AND l.database = v_base AND o.ordem > v_ordem
       AND NOT (8 = ANY (v_chaves) AND v_ordem >= 7 AND o.ordem >= 9)
       AND NOT (1 = ANY (v_chaves) AND o.tipo = 'tabela')
     ORDER BY o.ordem DESC
     LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION 'O bloqueio % do programa foi pedido fora da ordem dos bloqueios: a sessão já tem % %, que vem depois dele.',
            p_chave, CASE v_depois.tipo WHEN 'tabela' THEN 'a tabela' ELSE 'o bloqueio' END, v_depois.nome
            USING ERRCODE = 'ZV004';
    END IF;
END
$$;

-- # zelvani_toma_bloqueio: the one way the program takes a lock of its own (23126, p_chave):
-- the transaction's, shared with p_partilhado, or the session's with p_sessao (the new trips'
-- queue only). In the order checked where the server asks for it. The owner's only.
CREATE OR REPLACE FUNCTION zelvani_toma_bloqueio(p_chave integer, p_partilhado boolean DEFAULT false,
                                                 p_sessao boolean DEFAULT false)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF current_setting('zelvani.verifica_ordem_bloqueios', true) = 'on' THEN
        PERFORM @esquema@.zelvani_verifica_ordem(p_chave);
    END IF;
    IF p_sessao THEN
        PERFORM pg_advisory_lock(23126, p_chave);
    ELSIF p_partilhado THEN
        PERFORM pg_advisory_xact_lock_shared(23126, p_chave);
    ELSE
        PERFORM pg_advisory_xact_lock(23126, p_chave);
    END IF;
END
$$;

-- # zelvani_bloqueia: the program's transaction locks (23126, p_chave) for its own keys only
-- (esquema.h: structure 1, budget 2, parameters 3, cards 5, barcodes 6, trips' centre rows 8,
-- trip numbering 9).
-- The server's lock functions are no login's to call: one could fill the whole server's lock
-- table with them.
CREATE OR REPLACE FUNCTION zelvani_bloqueia(p_chave integer)
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF p_chave IS NULL OR p_chave NOT IN (1, 2, 3, 5, 6, 8, 9) THEN
        RAISE EXCEPTION 'O bloqueio % não é um bloqueio do programa.', coalesce(p_chave::text, '(nulo)')
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    PERFORM @esquema@.zelvani_toma_bloqueio(p_chave);
END
$$;

-- # What no program of this version calls: the numbers held by the saves of an earlier program
-- (refused entry now). Held in an open transaction, they left gaps in the numbering for good.
DO $$
DECLARE
    v_funcao text;
BEGIN
    FOREACH v_funcao IN ARRAY ARRAY['zelvani_reserva_processos(integer)', 'zelvani_reserva_processo(text)',
                                    'zelvani_proximo_por_reservar()', 'zelvani_limita_reservas(integer)',
                                    'zelvani_chave_processo(numeric)', 'zelvani_processos_seguintes()'] LOOP
        IF to_regprocedure('@esquema@.' || v_funcao) IS NOT NULL THEN
            EXECUTE 'DROP FUNCTION @esquema@.' || v_funcao;
        END IF;
    END LOOP;
END
$$;

-- # zelvani_numeracao_esgotada: the refusal when the next trip number would pass 10 digits
-- (p_seguinte), naming the trip that holds the highest number and who stored it, as the
-- activity log tells it: a number typed into the table by hand stops every save, and the one who
-- can mend it must know which trip it is.
CREATE OR REPLACE FUNCTION zelvani_numeracao_esgotada(p_seguinte numeric)
RETURNS text
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_viagem text;
    v_passageiro text;
    v_log record;
    v_texto text;
BEGIN
    SELECT idprocesso::text, passageiro::text INTO v_viagem, v_passageiro FROM @esquema@.movviagens
     WHERE idprocesso ~ '^[0-9]+$' ORDER BY idprocesso::numeric DESC LIMIT 1;
    v_texto := format('O número de processo seguinte (%s) excede 10 dígitos', p_seguinte);
    IF v_viagem IS NULL THEN
        RETURN v_texto || '.';
    END IF;
    v_texto := v_texto || format(': a viagem %s', v_viagem)
               || CASE WHEN coalesce(v_passageiro, '') <> '' THEN format(' (passageiro %s)', v_passageiro) ELSE '' END
               || ' tem o maior número de processo possível';
    -- The save that added it, after the last deletion of a trip of that number.
    SELECT utilizador::text AS utilizador, machinename, data, hora INTO v_log FROM @esquema@.loggeral
     WHERE descricao LIKE 'Processo: ' || v_viagem || '  Passageiro%' AND accao = 'Adicionou'
       AND numregisto > coalesce((SELECT max(numregisto) FROM @esquema@.loggeral
                                   WHERE descricao LIKE 'Processo: ' || v_viagem || '  Passageiro%'
                                     AND accao = 'Eliminou'), 0)
     ORDER BY numregisto LIMIT 1;
    IF FOUND THEN
        v_texto := v_texto || format(' e foi gravada por %s%s em %s %s', v_log.utilizador,
                                     CASE WHEN coalesce(v_log.machinename, '') <> ''
                                          THEN format(' (posto %s)', v_log.machinename) ELSE '' END,
                                     substr(v_log.data, 9, 2) || '-' || substr(v_log.data, 6, 2) || '-'
                                         || substr(v_log.data, 1, 4),
                                     v_log.hora);
    ELSE
        v_texto := v_texto || ' e o histórico não diz quem a gravou (foi escrita fora do programa)';
    END IF;
    RETURN v_texto || '. Nenhuma viagem nova pode ser gravada até que essa viagem tenha um número mais baixo: '
                   || 'fale com o administrador.';
END
$$;

-- # zelvani_numero_seguinte: the next trip number, the highest stored plus one, read in the
-- savers' turn (taken here when the caller has not taken it yet): a number is never held for
-- later, so nobody can leave a gap, and none is stored meanwhile. With p_quantos, the first of
-- that many. Past 10 digits the numbering is exhausted and refused, naming the trip that holds
-- the last number. With 0, read without the turn, only to ready the statement
-- (zelvani_prepara_numeracao). The owner's only: the logins' numbers come through
-- zelvani_proximo_processo.
CREATE OR REPLACE FUNCTION zelvani_numero_seguinte(p_quantos integer DEFAULT 1)
RETURNS numeric
LANGUAGE plpgsql
VOLATILE
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_n numeric;
BEGIN
    IF p_quantos > 0 THEN
        PERFORM @esquema@.zelvani_toma_bloqueio(7);
    END IF;
    -- A statement of its own after the wait: it sees every number committed before the turn.
    SELECT COALESCE(MAX(idprocesso::numeric), 0) + 1 INTO v_n
      FROM @esquema@.movviagens WHERE idprocesso ~ '^[0-9]+$';
    IF v_n + p_quantos - 1 > 9999999999 THEN
        RAISE EXCEPTION '%', @esquema@.zelvani_numeracao_esgotada(greatest(v_n, 10000000000))
            USING ERRCODE = 'ZV001';
    END IF;
    RETURN v_n;
END
$$;

-- # zelvani_marca_numeros: the numbers the numbering handed to this transaction, each for one
-- header (zelvani_numeracao_guarda takes it). A temporary table of the owner's, dropped at the
-- end of the transaction: a login may neither make one (no TEMPORARY) nor write this one, so
-- no statement can hand itself a number. The owner's only.
CREATE OR REPLACE FUNCTION zelvani_marca_numeros(p_primeiro numeric, p_quantos integer)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF to_regclass('pg_temp.zelvani_numeros_dados') IS NULL THEN
        CREATE TEMPORARY TABLE zelvani_numeros_dados (numero numeric PRIMARY KEY) ON COMMIT DROP;
    END IF;
    INSERT INTO pg_temp.zelvani_numeros_dados (numero)
    SELECT n FROM generate_series(p_primeiro, p_primeiro + p_quantos - 1) AS g(n)
    ON CONFLICT DO NOTHING;
END
$$;

-- # zelvani_proximo_processo: the next trip number for a header a login writes (the one-by-one
-- writers), in the savers' turn, handed to this transaction for one header.
CREATE OR REPLACE FUNCTION zelvani_proximo_processo()
RETURNS numeric
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_n numeric := @esquema@.zelvani_numero_seguinte();
BEGIN
    PERFORM @esquema@.zelvani_marca_numeros(v_n, 1);
    RETURN v_n;
END
$$;

-- # zelvani_proximos_processos: the first of p_quantos numbers in a row for the import's headers,
-- in the savers' turn, each handed to this transaction for one header. At most a million: no
-- spreadsheet holds more trips. Only for a login whose rights run the import: a clerk's own
-- client would spend the numbering a million at a time.
CREATE OR REPLACE FUNCTION zelvani_proximos_processos(p_quantos integer)
RETURNS numeric
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_n numeric;
BEGIN
    IF NOT @esquema@.zelvani_direito(session_user::text, @chave_importa@, @chave_importa_processar@) THEN
        RAISE EXCEPTION 'Só um utilizador com acesso a "Processar" em "Importar de Viagens (Ficheiro de Excel)" pode pedir números de processo para várias viagens de uma vez.'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF p_quantos IS NULL OR p_quantos < 1 OR p_quantos > 1000000 THEN
        RAISE EXCEPTION 'Não se podem pedir % números de processo de uma vez (de 1 a 1000000).',
            coalesce(p_quantos::text, '(nulo)') USING ERRCODE = 'program_limit_exceeded';
    END IF;
    v_n := @esquema@.zelvani_numero_seguinte(p_quantos);
    PERFORM @esquema@.zelvani_marca_numeros(v_n, p_quantos);
    RETURN v_n;
END
$$;

-- # zelvani_toma_numeros: of the numbers a statement's new headers carry (p_numeros), those the
-- numbering did not hand to this transaction; the others are taken, each once, and only with
-- their header stored (the caller is the numbering's guard, after the statement) and in order:
-- a number handed is never taken while one handed before it is not, so no run of numbers given
-- and never used can be stored ahead of the next trip.
CREATE OR REPLACE FUNCTION zelvani_toma_numeros(p_numeros text[])
RETURNS text[]
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_soltos text[];
    v_ultimo numeric;
    v_antes numeric;
BEGIN
    IF to_regclass('pg_temp.zelvani_numeros_dados') IS NULL THEN
        RETURN p_numeros;
    END IF;
    WITH e AS (SELECT x, row_number() OVER (PARTITION BY x::numeric) AS k FROM unnest(p_numeros) AS u(x)),
         t AS (DELETE FROM pg_temp.zelvani_numeros_dados m
                WHERE m.numero IN (SELECT e.x::numeric FROM e
                                    WHERE char_length(e.x) = 10
                                      AND EXISTS (SELECT 1 FROM @esquema@.movviagens v WHERE v.idprocesso = e.x::citext))
               RETURNING m.numero)
    SELECT coalesce(array_agg(e.x), '{}'), (SELECT max(t.numero) FROM t) INTO v_soltos, v_ultimo FROM e
     WHERE e.k > 1 OR char_length(e.x) <> 10 OR NOT EXISTS (SELECT 1 FROM t WHERE t.numero = e.x::numeric);
    SELECT min(m.numero) INTO v_antes FROM pg_temp.zelvani_numeros_dados m WHERE m.numero < v_ultimo;
    IF v_antes IS NOT NULL THEN
        RAISE EXCEPTION 'O número de processo % só pode ser gravado depois do %: os números que a numeração do programa dá são gravados um a seguir ao outro, sem deixar nenhum por usar.',
            lpad(v_ultimo::text, 10, '0'), lpad(v_antes::text, 10, '0') USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN v_soltos;
END
$$;

-- # zelvani_chave_provisoria: the key a new trip's header and legs are written under until it
-- takes its number (zelvani_numera_viagem), made by the server for each transaction at random:
-- no other session can know it beforehand and plant a row under it. Kept for the transaction
-- only (a setting of its own, local).
CREATE OR REPLACE FUNCTION zelvani_chave_provisoria()
RETURNS text
LANGUAGE plpgsql
VOLATILE
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_chave text := current_setting('zelvani.chave_provisoria', true);
BEGIN
    IF coalesce(v_chave, '') = '' THEN
        -- Letters only: never one of the pid-made keys of an earlier version.
        v_chave := '#' || translate(left(replace(gen_random_uuid()::text, '-', ''), 9), '0123456789', 'ghijklmnop');
        PERFORM set_config('zelvani.chave_provisoria', v_chave, true);
    END IF;
    RETURN v_chave;
END
$$;

-- # zelvani_chave_provisoria_guarda: a row under a provisional key ('#...') never outlives its
-- transaction: the save that wrote it gives it its number before the commit. Checked once per
-- trip, at the commit, from its header: a header written under such a key, or moved to one, finds
-- nothing left under it in the trip's three tables (the check runs for that version of the row
-- even when the header was moved or deleted since). A leg or a centre row takes such a key only
-- beside its header (zelvani_chave_provisoria_linha), so whatever a client leaves under a key is
-- refused at the commit, and no session ever reads another's provisional rows nor finds its own
-- key taken.
CREATE OR REPLACE FUNCTION zelvani_chave_provisoria_guarda()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_tabela text;
BEGIN
    IF EXISTS (SELECT 1 FROM @esquema@.movviagens WHERE idprocesso = NEW.idprocesso) THEN
        v_tabela := 'MovViagens';
    ELSIF EXISTS (SELECT 1 FROM @esquema@.movviagens_linhas WHERE idprocesso = NEW.idprocesso) THEN
        v_tabela := 'MovViagens_Linhas';
    ELSIF EXISTS (SELECT 1 FROM @esquema@.movviagens_ccustos WHERE idprocesso = NEW.idprocesso) THEN
        v_tabela := 'MovViagens_CCustos';
    END IF;
    IF v_tabela IS NOT NULL THEN
        RAISE EXCEPTION 'A tabela % não pode guardar registos com a chave provisória %: só a gravação de uma viagem nova a usa, até lhe dar o número.',
            v_tabela, NEW.idprocesso USING ERRCODE = 'integrity_constraint_violation';
    END IF;
    RETURN NULL;
END
$$;

-- # zelvani_chave_provisoria_linha: a leg or a centre row takes a provisional key only while its
-- trip's header is under it (a header under such a key is seen by its own transaction alone), so
-- the header's check at the commit covers it. At once, before the row is written: nothing of it
-- waits for the commit, which a new trip's save reaches in the savers' turn.
CREATE OR REPLACE FUNCTION zelvani_chave_provisoria_linha()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM @esquema@.movviagens WHERE idprocesso = NEW.idprocesso) THEN
        RAISE EXCEPTION 'A tabela % não pode guardar registos com a chave provisória %: só a gravação de uma viagem nova a usa, até lhe dar o número.',
            CASE TG_TABLE_NAME WHEN 'movviagens_linhas' THEN 'MovViagens_Linhas' ELSE 'MovViagens_CCustos' END,
            NEW.idprocesso USING ERRCODE = 'integrity_constraint_violation';
    END IF;
    RETURN NEW;
END
$$;

-- # The guard on the three tables of a trip: the header's checked at the commit, the legs' and
-- the centre rows' as they are written (an earlier version checked those at the commit too).
-- Each spelled out: the pass knows the program's triggers by the names written here.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgname = 'movviagens_chave_provisoria'
                      AND tgrelid = '@esquema@.movviagens'::regclass) THEN
        CREATE CONSTRAINT TRIGGER movviagens_chave_provisoria
            AFTER INSERT OR UPDATE OF idprocesso ON @esquema@.movviagens DEFERRABLE INITIALLY DEFERRED
            FOR EACH ROW WHEN (NEW.idprocesso LIKE '#%') EXECUTE FUNCTION @esquema@.zelvani_chave_provisoria_guarda();
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgname = 'movviagens_linhas_chave_provisoria'
                  AND tgrelid = '@esquema@.movviagens_linhas'::regclass AND tgconstraint <> 0) THEN
        DROP TRIGGER movviagens_linhas_chave_provisoria ON @esquema@.movviagens_linhas;
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgname = 'movviagens_ccustos_chave_provisoria'
                  AND tgrelid = '@esquema@.movviagens_ccustos'::regclass AND tgconstraint <> 0) THEN
        DROP TRIGGER movviagens_ccustos_chave_provisoria ON @esquema@.movviagens_ccustos;
    END IF;
END
$$;

-- #
CREATE OR REPLACE TRIGGER movviagens_linhas_chave_provisoria
    BEFORE INSERT OR UPDATE OF idprocesso ON movviagens_linhas
    FOR EACH ROW WHEN (NEW.idprocesso LIKE '#%') EXECUTE FUNCTION zelvani_chave_provisoria_linha();

-- #
CREATE OR REPLACE TRIGGER movviagens_ccustos_chave_provisoria
    BEFORE INSERT OR UPDATE OF idprocesso ON movviagens_ccustos
    FOR EACH ROW WHEN (NEW.idprocesso LIKE '#%') EXECUTE FUNCTION zelvani_chave_provisoria_linha();

-- # zelvani_numero_linha: a leg or a centre row takes a trip number (all digits) only while that
-- trip's header exists: rows a login writes under the next number would join the colleague's
-- trip that is given it. The header is held FOR KEY SHARE, as a foreign key holds it, so a
-- delete of the trip waits for this transaction or this row is refused; one being deleted is
-- skipped, never waited for (a restore of these rows alone holds this table before it would
-- reach the header). The owner role (the numbering, which writes a new trip's rows under its
-- number, the schema pass, a restore as the owner) and the server's superuser pass, and so does
-- a restore of these rows: the table held whole by a login who may restore copies.
CREATE OR REPLACE FUNCTION zelvani_numero_linha()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    IF TG_OP = 'UPDATE' AND NEW.idprocesso = OLD.idprocesso THEN
        RETURN NEW;
    END IF;
    IF current_user = (SELECT pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c WHERE c.oid = TG_RELID)
       OR EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = current_user AND rolsuper) THEN
        RETURN NEW;
    END IF;
    PERFORM 1 FROM @esquema@.movviagens v WHERE v.idprocesso = NEW.idprocesso FOR KEY SHARE SKIP LOCKED;
    IF FOUND THEN
        RETURN NEW;
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                WHERE l.pid = pg_backend_pid() AND l.locktype = 'relation' AND l.relation = TG_RELID AND l.granted
                  AND l.mode IN ('ExclusiveLock', 'AccessExclusiveLock'))
       AND @esquema@.zelvani_direito(session_user::text, @chave_segurancas@, @chave_segurancas_executar@) THEN
        RETURN NEW;
    END IF;
    RAISE EXCEPTION 'A tabela % não pode guardar registos com o número de processo %: não existe nenhuma viagem com esse número.',
        CASE TG_TABLE_NAME WHEN 'movviagens_linhas' THEN 'MovViagens_Linhas' ELSE 'MovViagens_CCustos' END,
        NEW.idprocesso USING ERRCODE = 'integrity_constraint_violation';
END
$$;

-- #
CREATE OR REPLACE TRIGGER movviagens_linhas_numero
    BEFORE INSERT OR UPDATE OF idprocesso ON movviagens_linhas
    FOR EACH ROW WHEN (NEW.idprocesso ~ '^[0-9]+$') EXECUTE FUNCTION zelvani_numero_linha();

-- #
CREATE OR REPLACE TRIGGER movviagens_ccustos_numero
    BEFORE INSERT OR UPDATE OF idprocesso ON movviagens_ccustos
    FOR EACH ROW WHEN (NEW.idprocesso ~ '^[0-9]+$') EXECUTE FUNCTION zelvani_numero_linha();

-- # zelvani_numeracao_guarda: a trip number (all digits) comes from the numbering only. A new
-- header a program login writes under one must, in the savers' turn (23126/7, which only the
-- program's functions take), carry a number the numbering handed to this transaction
-- (zelvani_proximo_processo, zelvani_proximos_processos), each once and in the order handed (none
-- stored while one handed before it is not: zelvani_toma_numeros); or a stored trip's own
-- number written again after its trip was deleted: ten digits, at most the highest number
-- stored before the statement plus one (the unique index keeps it to one such row, so no
-- statement makes a run of numbers of its own). A number typed ahead leaves those before it never given, and one near
-- the end would stop every colleague's save. A stored trip keeps its number. The owner role (the
-- numbering itself, the schema pass, a restore as the owner) and the server's superuser pass,
-- and so does a restore of the trips, which puts back the numbers its copy holds: the table held
-- whole by a login who may restore copies.
CREATE OR REPLACE FUNCTION zelvani_numeracao_guarda()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_numero text;
    v_vez boolean;
    v_soltos text[];
    v_maior numeric;
    v_seguinte numeric;
BEGIN
    -- Most statements write a provisional key: nothing to ask of them. (The rows are there only
    -- for the statement's call.)
    IF TG_LEVEL = 'STATEMENT' THEN
        IF NOT EXISTS (SELECT 1 FROM novas WHERE idprocesso ~ '^[0-9]+$') THEN
            RETURN NULL;
        END IF;
    END IF;
    IF current_user = (SELECT pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c WHERE c.oid = TG_RELID)
       OR EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = current_user AND rolsuper) THEN
        RETURN NULL;
    END IF;
    IF TG_LEVEL = 'ROW' THEN
        RAISE EXCEPTION 'A viagem % não pode passar a ter o número de processo %: uma viagem guardada mantém o seu número, e só a numeração do programa dá números às viagens novas.',
            OLD.idprocesso, NEW.idprocesso USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                WHERE l.pid = pg_backend_pid() AND l.locktype = 'relation' AND l.relation = TG_RELID AND l.granted
                  AND l.mode IN ('ExclusiveLock', 'AccessExclusiveLock'))
       AND @esquema@.zelvani_direito(session_user::text, @chave_segurancas@, @chave_segurancas_executar@) THEN
        RETURN NULL;
    END IF;
    v_vez := EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                      WHERE l.pid = pg_backend_pid() AND l.locktype = 'advisory' AND l.granted
                        AND l.classid = 23126 AND l.objid = 7 AND l.objsubid = 2
                        AND l.database = (SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database()));
    IF v_vez THEN
        v_soltos := @esquema@.zelvani_toma_numeros(ARRAY(SELECT n.idprocesso::text FROM novas n
                                                          WHERE n.idprocesso ~ '^[0-9]+$'));
    ELSE
        v_soltos := ARRAY(SELECT n.idprocesso::text FROM novas n WHERE n.idprocesso ~ '^[0-9]+$');
    END IF;
    IF cardinality(v_soltos) = 0 THEN
        RETURN NULL;
    END IF;
    -- The highest number stored before this statement, through the numbers' own index.
    SELECT v.idprocesso::numeric INTO v_maior FROM @esquema@.movviagens v
     WHERE v.idprocesso ~ '^[0-9]+$' AND NOT EXISTS (SELECT 1 FROM novas n WHERE n.idprocesso = v.idprocesso)
     ORDER BY v.idprocesso::numeric DESC LIMIT 1;
    SELECT x INTO v_numero FROM unnest(v_soltos) AS u(x)
     WHERE NOT v_vez OR char_length(x) <> 10 OR x::numeric > coalesce(v_maior, 0) + 1
     ORDER BY x::numeric LIMIT 1;
    IF v_numero IS NULL THEN
        RETURN NULL;
    END IF;
    v_seguinte := coalesce(v_maior, 0) + 1;
    RAISE EXCEPTION 'O número de processo % não foi dado pela numeração do programa: uma viagem nova recebe o seu número ao ser gravada (o seguinte é %), e nenhum número pode ser escrito à mão.',
        v_numero, lpad(v_seguinte::text, 10, '0') USING ERRCODE = 'insufficient_privilege';
END
$$;

-- # The numbering's guard on the trips' headers: a new number at the end of each statement that
-- writes headers, a stored trip's number on each change of it.
CREATE OR REPLACE TRIGGER movviagens_numeracao
    AFTER INSERT ON @esquema@.movviagens REFERENCING NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION @esquema@.zelvani_numeracao_guarda();

-- # The owner's changes pass unasked (the function lets them pass too): the numbering renames
-- each new trip in the savers' turn, where a call costs every waiting colleague.
DO $$
BEGIN
    EXECUTE format($t$CREATE OR REPLACE TRIGGER movviagens_numero_mantido
        AFTER UPDATE OF idprocesso ON @esquema@.movviagens
        FOR EACH ROW WHEN (NEW.idprocesso IS DISTINCT FROM OLD.idprocesso AND NEW.idprocesso ~ '^[0-9]+$'
                           AND current_user <> %L)
        EXECUTE FUNCTION @esquema@.zelvani_numeracao_guarda()$t$,
        (SELECT pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c WHERE c.oid = '@esquema@.movviagens'::regclass));
END
$$;

-- # zelvani_bloqueia_inventario: one inventory of a login's rights at a time (23128, its hash),
-- taken by that login's own session or by an administrator's. A transaction inventories a few
-- logins at most: an administrator naming names by the thousand would fill the server's lock
-- table, which every database shares.
CREATE OR REPLACE FUNCTION zelvani_bloqueia_inventario(p_login text)
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_chave integer;
BEGIN
    IF p_login IS NULL OR (lower(p_login) <> session_user::text
                           AND NOT @esquema@.zelvani_administrador(session_user::text)
                           AND NOT @esquema@.zelvani_dono_da_sessao()) THEN
        RAISE EXCEPTION 'Só o próprio utilizador ou um administrador pode fazer o inventário de acessos de %.',
            coalesce(p_login, '(nulo)') USING ERRCODE = 'insufficient_privilege';
    END IF;
    v_chave := hashtext(lower(p_login));
    IF (SELECT count(*) FILTER (WHERE l.objid <> v_chave::oid) >= 10
          FROM pg_locks l
         WHERE l.pid = pg_backend_pid() AND l.locktype = 'advisory' AND l.objsubid = 2
           AND l.classid = 23128) THEN
        RAISE EXCEPTION 'Uma transação não pode fazer o inventário de acessos de mais de 10 utilizadores.'
            USING ERRCODE = 'program_limit_exceeded';
    END IF;
    PERFORM pg_advisory_xact_lock(23128, v_chave);
END
$$;

-- # zelvani_fuso_da_base: the time zone the company database was made with (ALTER DATABASE ...
-- SET TimeZone), not the one a session chose; the session's when the database names none.
CREATE OR REPLACE FUNCTION zelvani_fuso_da_base()
RETURNS text
LANGUAGE sql
STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT coalesce((SELECT substr(c, length('TimeZone=') + 1)
                       FROM pg_db_role_setting s, unnest(s.setconfig) AS c
                      WHERE s.setdatabase = (SELECT oid FROM pg_database WHERE datname = current_database())
                        AND s.setrole = 0 AND c ILIKE 'timezone=%'
                      LIMIT 1),
                    current_setting('TimeZone'))
$$;

-- # lancloggeral: the only way an activity-log entry enters LogGeral (the program's logins may
-- only read the table). A line is written in the session's own login: the name given is kept
-- as typed when it is that login (role names are kept in lower case), and for the server's
-- superuser, who may act for anyone anyway; any other becomes the session's. Its date and time
-- are the server's, in the database's own time zone whatever the session set, written as the
-- program writes them: a line dated to suit would outlive the purge or fall to the next one.
-- The date and time given are not read. PostgreSQL ignores the lengths of varchar parameters,
-- so left() keeps "cut to the column" instead of "refused". The detail has no column width: it
-- is cut where the program cuts it (app/loggeral.h, 1048576 characters: a change text with
-- notes of half a million characters before and after), so that nobody fills a log kept for
-- 180 days with lines of a gigabyte. Parameter names can never change under CREATE OR REPLACE:
-- this signature is for good.
CREATE OR REPLACE FUNCTION zelvani_autor_log(p_utilizador varchar)
RETURNS text
LANGUAGE sql
STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CASE WHEN lower(p_utilizador) = session_user::text
                  OR EXISTS (SELECT 1 FROM pg_roles WHERE rolname = session_user AND rolsuper)
                THEN p_utilizador ELSE session_user::text END
$$;

-- #
CREATE OR REPLACE FUNCTION lancloggeral(p_data varchar, p_hora varchar, p_utilizador varchar,
                                        p_machinename varchar, p_opcao varchar, p_accao varchar,
                                        p_descricao varchar, p_detalhe text DEFAULT '')
RETURNS integer
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_utilizador text := @esquema@.zelvani_autor_log(p_utilizador);
    v_agora timestamp := now() AT TIME ZONE @esquema@.zelvani_fuso_da_base();
BEGIN
    INSERT INTO @esquema@.loggeral (data, hora, utilizador, machinename, opcao, accao, descricao, detalhe)
    VALUES (to_char(v_agora, 'YYYY-MM-DD'), to_char(v_agora, 'HH24:MI:SS'), left(v_utilizador, 128),
            left(p_machinename, 128),
            left(p_opcao, 100), left(p_accao, 30), left(p_descricao, 200),
            left(COALESCE(p_detalhe, ''), 1048576));
    RETURN 0;
END
$$;

-- # zelvani_prende_numeracao: a save of trips takes the Locker row through here as its last step
-- before the log and the commit, held until its transaction ends, so the program's logins need
-- no UPDATE on the table (with it they could also lock the table whole). Returns the rows it
-- took: anything but 1 is an error. The savers wait their turn in an advisory lock's queue
-- first (23126/7), which wakes one at a time, and find the row free when they get there; all of
-- them waiting at the row itself would be woken at every commit and go back to sleep but one.
CREATE OR REPLACE FUNCTION zelvani_prende_numeracao(p_descricao varchar)
RETURNS integer
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_linhas integer;
BEGIN
    PERFORM @esquema@.zelvani_toma_bloqueio(7);
    UPDATE @esquema@.locker SET descricao = left(p_descricao, 100);
    GET DIAGNOSTICS v_linhas = ROW_COUNT;
    -- Without its one row the lock orders nothing: the save must not go on (also when the caller
    -- sends its commit right behind and reads no answer in between).
    IF v_linhas <> 1 THEN
        RAISE EXCEPTION 'A tabela Locker deve ter exactamente um registo (tem %).', v_linhas
            USING ERRCODE = 'cardinality_violation';
    END IF;
    RETURN v_linhas;
END
$$;

-- # The earlier signatures (without the centre rows, without the legs, without the version) and
-- the functions of an earlier numbering, which took the number a saver expected before its turn.
DO $$
DECLARE
    v_funcao text;
BEGIN
    FOREACH v_funcao IN ARRAY ARRAY['zelvani_numera_viagem(varchar, varchar, varchar, varchar, json)',
                                    'zelvani_numera_viagem(varchar, varchar, varchar, varchar, json, json)',
                                    'zelvani_escreve_prevista(text, text, json)',
                                    'zelvani_regista_numerada(text, text, json, text, text, text, varchar, varchar)',
                                    'zelvani_escreve_numerada(text, text, json, json, text, text, text, varchar, varchar)'] LOOP
        IF to_regprocedure('@esquema@.' || v_funcao) IS NOT NULL THEN
            EXECUTE 'DROP FUNCTION @esquema@.' || v_funcao;
        END IF;
    END LOOP;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_proc
                WHERE oid = to_regprocedure('@esquema@.zelvani_numera_viagem(varchar, varchar, varchar, varchar, json, json, json)')
                  AND NOT 'versao' = ANY (proargnames)) THEN
        DROP FUNCTION @esquema@.zelvani_numera_viagem(varchar, varchar, varchar, varchar, json, json, json);
    END IF;
END
$$;

-- # zelvani_larga_fila: the new trips' queue (23126/10, a lock of the session) let go, as many
-- times as pg_locks shows this session holding it. Every way out of zelvani_numera_viagem calls
-- it, and the program again after a failed save: a lock timeout or a cancel that lands as the
-- queue is handed over is raised with the lock granted, and a queue kept by one session stops
-- every colleague's new trip until that session ends. Touches no other lock; anyone may call it
-- for his own session.
CREATE OR REPLACE FUNCTION zelvani_larga_fila()
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_vezes integer;
BEGIN
    SELECT count(*) INTO v_vezes FROM pg_catalog.pg_locks l
     WHERE l.pid = pg_backend_pid() AND l.locktype = 'advisory' AND l.granted
       AND l.classid = 23126 AND l.objid = 10 AND l.objsubid = 2
       AND l.database = (SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database());
    -- A session lock taken twice is held twice; one of the transaction (never taken) would count
    -- too, and its unlock then just finds nothing.
    FOR v_i IN 1 .. v_vezes LOOP
        EXIT WHEN NOT pg_advisory_unlock(23126, 10);
    END LOOP;
END
$$;

-- # zelvani_escreve_centros: a new trip's centre rows (p_centros: [centre, year, month, weight,
-- amount], in their order) under p_chave, the budget rows moved with them (m_trigger). With
-- p_chave null it writes nothing (zelvani_prepara_numeracao). Planned once for every call. The
-- owner's only.
CREATE OR REPLACE FUNCTION zelvani_escreve_centros(p_chave text, p_centros json)
RETURNS void
LANGUAGE plpgsql
SET plan_cache_mode = force_generic_plan
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    INSERT INTO @esquema@.movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar)
    SELECT p_chave, e->>0, e->>1, e->>2, (e->>3)::numeric, (e->>4)::numeric, 'N'
      FROM json_array_elements(p_centros) WITH ORDINALITY AS t(e, n)
     WHERE p_chave IS NOT NULL
     ORDER BY n;
END
$$;

-- # zelvani_escreve_pernas: a new trip's legs (p_pernas, as zelvani_numera_viagem takes them)
-- written under p_numero in the order given, so numbered as one by one; with p_numero null,
-- nothing. Planned once for every call. The owner's only.
CREATE OR REPLACE FUNCTION zelvani_escreve_pernas(p_numero text, p_pernas json)
RETURNS void
LANGUAGE plpgsql
SET plan_cache_mode = force_generic_plan
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    INSERT INTO @esquema@.movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino, hotel,
                                             hotelentrada, hotelsaida, listaespera, eliminar)
    SELECT p_numero, e->>1, e->>2, e->>3, e->>4, e->>5, e->>6, e->>7, (e->>8)::smallint, 'N'
      FROM json_array_elements(p_pernas) WITH ORDINALITY AS t(e, n)
     WHERE p_numero IS NOT NULL
     ORDER BY n;
END
$$;

-- # zelvani_escreve_numerada: what a new trip writes once it has its number (p_numero), in the
-- savers' turn: its header and its p_centros centre rows moved from p_chave to the number, its
-- legs (p_pernas, as zelvani_numera_viagem takes them) written with it, its unsaved documents
-- taken in, and the save's log lines (p_log: [accao, descricao], each description beginning
-- "Processo: " and the key) with the number, written as lancloggeral writes them by the author
-- and at the time given (p_autor null: none). Raises ZV002 when the number then holds other
-- rows than the trip's own (legs or centre rows a client stored under it): the one-by-one writers
-- must take them in, and the caller saves again so. Returns whether the log took its lines (a log
-- that fails never fails the save). With p_numero null it writes nothing
-- (zelvani_prepara_numeracao). Planned once for every call. The owner's only.
CREATE OR REPLACE FUNCTION zelvani_escreve_numerada(p_chave text, p_numero text, p_centros integer, p_pernas json,
                                                    p_log json, p_autor text, p_data text, p_hora text,
                                                    p_machinename varchar, p_opcao varchar)
RETURNS boolean
LANGUAGE plpgsql
SET plan_cache_mode = force_generic_plan
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    -- Compared as the columns are (citext), or no index of the trip's rows is used.
    v_chave citext := p_chave;
    v_numero citext := p_numero;
    v_movidas integer;
BEGIN
    UPDATE @esquema@.movviagens SET idprocesso = v_numero WHERE idprocesso = v_chave AND v_numero IS NOT NULL;
    -- Renamed, no amount moves: their trigger takes nothing in the turn.
    UPDATE @esquema@.movviagens_ccustos SET idprocesso = v_numero WHERE idprocesso = v_chave AND v_numero IS NOT NULL;
    GET DIAGNOSTICS v_movidas = ROW_COUNT;
    PERFORM @esquema@.zelvani_escreve_pernas(p_numero, p_pernas);
    IF v_numero IS NULL THEN
        RETURN false;
    END IF;
    -- The number holds the trip's own rows and nothing else: none moved short, none joined.
    IF v_movidas <> p_centros
       OR (SELECT count(*) FROM @esquema@.movviagens_ccustos WHERE idprocesso = v_numero) <> p_centros
       OR (SELECT count(*) FROM @esquema@.movviagens_linhas WHERE idprocesso = v_numero)
          <> json_array_length(p_pernas) THEN
        RAISE EXCEPTION 'O processo % tem linhas guardadas sem viagem.', p_numero USING ERRCODE = 'ZV002';
    END IF;
    UPDATE @esquema@.movdocumentos SET gravado = 'S' WHERE idprocesso = CAST('Viagem_' || p_numero AS citext)
                                                        AND gravado = 'N';
    IF p_autor IS NULL THEN
        RETURN false;
    END IF;
    -- In one statement, as lancloggeral writes each line: the savers wait for this stretch.
    BEGIN
        INSERT INTO @esquema@.loggeral (data, hora, utilizador, machinename, opcao, accao, descricao, detalhe)
        SELECT p_data, p_hora, p_autor, left(p_machinename, 128), left(p_opcao, 100),
               left(e->>0, 30),
               left(CASE WHEN left(e->>1, 20) = 'Processo: ' || p_chave
                         THEN 'Processo: ' || p_numero || substr(e->>1, 21)
                         ELSE e->>1 END, 200),
               ''
          FROM json_array_elements(p_log) WITH ORDINALITY AS t(e, n)
         ORDER BY n;
    EXCEPTION WHEN OTHERS THEN
        RETURN false;
    END;
    RETURN true;
END
$$;

-- # zelvani_centros_na_fila: a new trip's centre rows written under its key (zelvani_escreve_centros)
-- in the new trips' queue (23126/10, FIFO as the turn): one saver at a time moves its budget rows,
-- in the order they came. Lock 8 shared is taken before the first row: a restore of the centre
-- rows holds it exclusive before it takes the table. The queue is a lock of the session, the one
-- the save takes: let go before this returns, by every way out (zelvani_larga_fila), and by the
-- program again after a failed save. A database whose owner was not given the server's session
-- locks writes without the queue, only slower under many savers. The owner's only.
CREATE OR REPLACE FUNCTION zelvani_centros_na_fila(p_chave text, p_centros json)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    BEGIN
        IF has_function_privilege('pg_catalog.pg_advisory_lock(integer, integer)', 'EXECUTE')
           AND has_function_privilege('pg_catalog.pg_advisory_unlock(integer, integer)', 'EXECUTE') THEN
            PERFORM @esquema@.zelvani_toma_bloqueio(10, p_sessao => true);
        END IF;
        PERFORM @esquema@.zelvani_toma_bloqueio(8, true);
        PERFORM @esquema@.zelvani_escreve_centros(p_chave, p_centros);
    EXCEPTION WHEN OTHERS OR query_canceled THEN
        PERFORM @esquema@.zelvani_larga_fila();
        RAISE;
    END;
    PERFORM @esquema@.zelvani_larga_fila();
END
$$;

-- # zelvani_prepara_numeracao: what zelvani_numera_viagem runs in the savers' queue and turn, run
-- with nothing to write: planned, its tables, indexes and triggers loaded. A session's first new
-- trip would do that while the whole office waits for it; the program calls this before, in a
-- transaction of its own, so that its table locks (taken by the statements, nothing written) are
-- let go at once and never held in the queue, out of the savers' lock order. Only a matter of
-- speed: a table another session holds (a restore) is not waited for, and nothing is readied.
CREATE OR REPLACE FUNCTION zelvani_prepara_numeracao()
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET lock_timeout = '50ms'
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    -- The tables in the writers' one order (docs/desenvolvimento.md): the trip tables first.
    LOCK TABLE @esquema@.movviagens, @esquema@.movviagens_linhas IN ROW EXCLUSIVE MODE;
    PERFORM @esquema@.zelvani_escreve_centros(NULL, '[]');
    PERFORM @esquema@.zelvani_escreve_numerada(NULL, NULL, 0, '[]', '[]', '', '', '', '', '');
    -- Read only (no lock a writer waits for): the budget rows' and the Locker's tables loaded, the
    -- number's reading planned.
    PERFORM 1 FROM @esquema@.movcentrocustosorc WHERE false;
    PERFORM 1 FROM @esquema@.locker WHERE false;
    PERFORM @esquema@.zelvani_numero_seguinte(0);
EXCEPTION WHEN lock_not_available THEN
    RETURN;
END
$$;

-- # zelvani_numera_viagem: the end of a new trip's save. Its header was written under this
-- transaction's provisional key (zelvani_chave_provisoria), side by side with the other saves;
-- here, in the savers' turn and with the Locker row held, the trip takes the next number, so that
-- any writer that takes the Locker row first is waited for and a save that failed leaves no gap.
-- Its centre rows (p_centros: [centre, year, month, weight, amount], in their order, one per cost
-- centre at most) are written under the key before the turn, which moves the budget rows there;
-- its legs (p_pernas: [key, date, time, origin, destination, hotel, entry, exit, waiting list], in
-- their order) are written with the number; its unsaved documents are taken in and the save's log
-- lines (p_log: [accao, descricao] pairs, one per row the save wrote, each description beginning
-- "Processo: " and the key) are written with the number. What the lists hold is checked before
-- the turn is taken: a call with more than a trip can hold would keep every save waiting. Raises
-- ZV002 when legs or centre rows of that number are stored already (zelvani_escreve_numerada).
-- Returns the number, whether the log took its lines (a log that fails never fails the save) and
-- the header's version as stored.
CREATE OR REPLACE FUNCTION zelvani_numera_viagem(p_descricao varchar, p_utilizador varchar, p_machinename varchar,
                                                 p_opcao varchar, p_log json, p_centros json,
                                                 p_pernas json DEFAULT '[]')
RETURNS TABLE (numero text, registado boolean, versao text)
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    -- Compared as the columns are (citext), or no index of the trip's rows is used.
    v_chave citext := nullif(current_setting('zelvani.chave_provisoria', true), '');
    v_numero citext;
    v_registado boolean;
    v_agora timestamp;
    v_data text;
    v_hora text;
    v_autor text;
    v_centros integer;
    v_maximo bigint;
BEGIN
    -- Only a key of zelvani_chave_provisoria's form: the setting is anyone's to write, and a
    -- stored trip's number there would renumber that trip.
    IF v_chave IS NOT NULL AND v_chave::text !~ '^#[a-p]{9}$' THEN
        RAISE EXCEPTION 'A chave % não é uma chave provisória: só uma viagem nova, escrita sob a chave que o servidor deu à sua gravação, recebe um número.',
            v_chave USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF v_chave IS NULL OR NOT EXISTS (SELECT 1 FROM @esquema@.movviagens WHERE idprocesso = v_chave) THEN
        RAISE EXCEPTION 'Esta sessão não tem nenhuma viagem por numerar.' USING ERRCODE = 'no_data_found';
    END IF;
    IF json_typeof(p_centros) IS DISTINCT FROM 'array' OR json_typeof(p_log) IS DISTINCT FROM 'array'
       OR json_typeof(p_pernas) IS DISTINCT FROM 'array' THEN
        RAISE EXCEPTION 'A gravação da viagem não trouxe as listas de centros de custo e do histórico.'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    v_centros := json_array_length(p_centros);
    SELECT count(*) INTO v_maximo FROM @esquema@.tabcentrocustos;
    IF v_centros > v_maximo THEN
        RAISE EXCEPTION 'A viagem traz % linhas de centros de custo, mais do que os % centros de custo da tabela.',
            v_centros, v_maximo USING ERRCODE = 'program_limit_exceeded';
    END IF;
    -- A weight or an amount the columns hold (numeric(19,4)), never NaN nor an infinity.
    IF EXISTS (SELECT 1 FROM json_array_elements(p_centros) AS t(e)
                WHERE json_typeof(e) IS DISTINCT FROM 'array' OR json_array_length(e) <> 5
                   OR NOT (e->>3 ~ '^\s*[-+]?[0-9]{1,15}(\.[0-9]*)?\s*$')
                   OR NOT (e->>4 ~ '^\s*[-+]?[0-9]{1,15}(\.[0-9]*)?\s*$')) THEN
        RAISE EXCEPTION 'A gravação da viagem trouxe um peso ou um valor de centro de custo que não é um montante.'
            USING ERRCODE = 'invalid_text_representation';
    END IF;
    IF EXISTS (SELECT 1 FROM json_array_elements(p_pernas) AS t(e)
                WHERE json_typeof(e) IS DISTINCT FROM 'array' OR json_array_length(e) <> 9
                   OR NOT (e->>8 ~ '^\s*-?[0-9]{1,4}\s*$')) THEN
        RAISE EXCEPTION 'A gravação da viagem trouxe uma linha de itinerário que não é uma linha de itinerário.'
            USING ERRCODE = 'invalid_text_representation';
    END IF;
    IF json_array_length(p_log) > 1 + json_array_length(p_pernas) + v_centros THEN
        RAISE EXCEPTION 'A gravação da viagem trouxe % linhas para o histórico, mais do que os % registos que escreveu.',
            json_array_length(p_log), 1 + json_array_length(p_pernas) + v_centros USING ERRCODE = 'program_limit_exceeded';
    END IF;
    -- The log lines' author and time, as lancloggeral gives them (the transaction's), before the
    -- turn; a log that fails never fails the save.
    BEGIN
        v_agora := now() AT TIME ZONE @esquema@.zelvani_fuso_da_base();
        v_data := to_char(v_agora, 'YYYY-MM-DD');
        v_hora := to_char(v_agora, 'HH24:MI:SS');
        v_autor := left(@esquema@.zelvani_autor_log(p_utilizador), 128);
    EXCEPTION WHEN OTHERS THEN
        v_autor := NULL;
    END;
    -- The numbering, shared: a writer that numbers one row at a time (the import, a new trip
    -- written so) takes it exclusive, so none writes under a number while one of these holds it.
    PERFORM @esquema@.zelvani_toma_bloqueio(9, true);
    -- The centre rows and their budget moves need no number: written under the key before the
    -- turn, by one saver at a time in the order they came (the queue), who lets the queue go once
    -- they are written and then waits for the turn. So the budget rows are moved beside the turn,
    -- never in it, and held only by savers already on their way to it.
    PERFORM @esquema@.zelvani_centros_na_fila(v_chave::text, p_centros);
    PERFORM @esquema@.zelvani_prende_numeracao(p_descricao);
    v_numero := lpad(@esquema@.zelvani_numero_seguinte()::text, 10, '0');
    v_registado := @esquema@.zelvani_escreve_numerada(v_chave::text, v_numero::text, v_centros, p_pernas, p_log,
                                                      v_autor, v_data, v_hora, p_machinename, p_opcao);
    -- The version a later save of the trip is checked against: the header's as stored.
    RETURN QUERY SELECT v_numero::text, v_registado, v.xmin::text
                   FROM @esquema@.movviagens v WHERE v.idprocesso = v_numero;
END
$$;

-- # zelvani_marca_orcamento_somado: this transaction summed a budget row itself (m_trigger_orc),
-- maybe in the very statement that also writes centre rows; m_trigger then sums rather than adds.
-- The mark is a temporary table of the owner's, dropped at the end of the transaction: no login
-- may make one (they lack TEMPORARY) nor drop or empty this one, so no statement can hide a sum
-- it made. A mark a session forged could only make its own saves sum.
CREATE OR REPLACE FUNCTION zelvani_marca_orcamento_somado()
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF to_regclass('pg_temp.zelvani_orcamento_somado') IS NULL THEN
        CREATE TEMPORARY TABLE zelvani_orcamento_somado () ON COMMIT DROP;
    END IF;
END
$$;

-- # zelvani_recusa_executado: a budget month whose Executado would pass the largest amount the
-- program reads (its money type), refused naming the centre, year and month (ZV003, as a centre
-- row beyond it): every report and notice of that month could no longer be read.
CREATE OR REPLACE FUNCTION zelvani_recusa_executado(p_centro text, p_ano text, p_mes text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    RAISE EXCEPTION 'O valor executado do orçamento passa o máximo que o programa aceita (%) no centro de custo %, ano %, mês %: nada foi gravado.',
        replace('@maior_valor_centro@', '.', ','), coalesce(p_centro, '(nulo)'), coalesce(p_ano, '(nulo)'),
        coalesce(p_mes, '(nulo)') USING ERRCODE = 'ZV003';
END
$$;

-- # m_trigger_orc: a budget row's Executado is always the sum of its centre, year and month over
-- the trips' cost-centre rows. A new row or a changed key waits for the trip saves in progress
-- (lock 23126/2, which they hold shared) and sums in a statement of its own after the wait, so it
-- counts what they committed; so does any other update of a client (which already holds the row:
-- waiting for the lock there could deadlock with a trip save, and the fresh snapshot after the
-- row lock suffices). An update from m_trigger brings the sum it read after its locks: kept.
-- Only in READ COMMITTED: a transaction that reads from one snapshot would sum without what it
-- waited for.
-- Planned on every call: a plan kept from a session that began on an empty table reads the
-- whole table on every later save.
CREATE OR REPLACE FUNCTION m_trigger_orc()
RETURNS trigger
LANGUAGE plpgsql
SET plan_cache_mode = force_custom_plan
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    IF pg_trigger_depth() > 1 AND TG_OP = 'UPDATE' AND NEW.executado IS NOT NULL
       AND (NEW.centrocusto, NEW.ano, NEW.mes) IS NOT DISTINCT FROM (OLD.centrocusto, OLD.ano, OLD.mes) THEN
        RETURN NEW;
    END IF;
    PERFORM @esquema@.zelvani_so_leitura_confirmada();
    PERFORM @esquema@.zelvani_marca_orcamento_somado();
    IF TG_OP = 'INSERT' OR (NEW.centrocusto, NEW.ano, NEW.mes) IS DISTINCT FROM (OLD.centrocusto, OLD.ano, OLD.mes) THEN
        PERFORM @esquema@.zelvani_bloqueia(2);
    END IF;
    NEW.executado := COALESCE((SELECT sum(c.valor)
                                 FROM @esquema@.movviagens_ccustos c
                                WHERE c.centrocusto = NEW.centrocusto
                                  AND c.ano = NEW.ano
                                  AND c.mes = NEW.mes), 0);
    -- The owner (the schema pass, a whole restore) mends a month beyond it as it stands: the
    -- readers tell it; a login's row is refused.
    IF abs(NEW.executado) > @maior_valor_centro@ AND NEW.executado <> 'NaN'
       AND current_user <> (SELECT pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c WHERE c.oid = TG_RELID)
       AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = current_user AND rolsuper) THEN
        PERFORM @esquema@.zelvani_recusa_executado(NEW.centrocusto::text, NEW.ano, NEW.mes);
    END IF;
    RETURN NEW;
END
$$;

-- #
CREATE OR REPLACE TRIGGER m_trigger_orc
    BEFORE INSERT OR UPDATE ON movcentrocustosorc
    FOR EACH ROW EXECUTE FUNCTION m_trigger_orc();

-- # zelvani_so_leitura_confirmada: the budget triggers count what other transactions committed
-- while they waited for a lock; a transaction that reads from one snapshot taken before the wait
-- would miss it for good. The program writes in READ COMMITTED only.
CREATE OR REPLACE FUNCTION zelvani_so_leitura_confirmada()
RETURNS void
LANGUAGE plpgsql
STABLE
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION 'Os centros de custo das viagens e os orçamentos só se gravam em transações READ COMMITTED (esta é %).',
            upper(current_setting('transaction_isolation')) USING ERRCODE = 'feature_not_supported';
    END IF;
END
$$;

-- # m_trigger: a statement that changes trips' cost-centre rows keeps Executado of the budget rows
-- of their centres, years and months equal to the sum of their centre rows, at once: a reader in
-- the same transaction sees it, a rollback undoes it. It adds the statement's difference per
-- budget row, exact under the row's lock; a transaction that wrote a budget row itself (its
-- mark: zelvani_marca_orcamento_somado) instead sums the month again through
-- IDX_CentroCustoAnoMes: the same statement may have written the budget row too (a writable
-- WITH), whose own trigger then counted part of these rows already. Only the budget screens and
-- a clerk's statements sum; a trip save's turn stays short however many trips the month holds.
-- A centre row beyond the trip screen's largest amount is refused (ZV003), naming its centre,
-- year and month (NaN is its CHECK's), and so is a statement that takes a month's sum past it,
-- with a budget row or without one (its sum then read from the centre rows). When some amount
-- moves, it first takes the centre rows'
-- lock shared (23126/8: a writer of several statements of centre rows takes it exclusive, so
-- none runs beside it) and the budget lock shared (23126/2), which a new budget row takes
-- exclusive: whether or not a budget row exists yet, a budget row inserted meanwhile waits for
-- this transaction and sums what it committed. Then the budget rows, each statement in one order
-- (code, year, month), so that two movers never wait for each other in a circle; a new trip's
-- save takes them before the savers' turn, which it waits for with them held. The locks are
-- taken in a statement of their own, before the update, whose sums therefore count what was
-- committed before the wait. A statement that moves no amount (a trip renumbered, a row marked)
-- takes nothing: so inside the turn nothing is waited for here. The order of all these locks:
-- docs/desenvolvimento.md.
-- Its statements keep their plans: each budget row is reached by its own key, however many rows
-- the table holds; the sum (zelvani_soma_orcamentos) is planned on every call, as m_trigger_orc.
CREATE OR REPLACE FUNCTION m_trigger()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_i integer;
    v_centros text[];
    v_anos text[];
    v_meses text[];
    v_excede text[];
    v_valores numeric[];
    v_fora boolean;
    v_orcado boolean;
    v_soma numeric;
BEGIN
    -- The centres, years and months where an amount was written, taken away or moved (codes
    -- grouped as citext compares them); of an update, the month's new rows less its old ones,
    -- whatever their record numbers (nothing makes NumRegisto unique). In the order every mover
    -- takes the budget rows (the code as citext compares it, the year, the month).
    IF TG_OP = 'INSERT' THEN
        SELECT array_agg(g.centrocusto ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.ano ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.mes ORDER BY g.centrocusto::citext, g.ano, g.mes),
               min(g.excede),
               array_agg(g.v ORDER BY g.centrocusto::citext, g.ano, g.mes)
          INTO v_centros, v_anos, v_meses, v_excede, v_valores
          FROM (SELECT min(centrocusto::text) AS centrocusto, ano, mes,
                       CASE WHEN bool_or(abs(valor) > @maior_valor_centro@ AND valor <> 'NaN')
                            THEN ARRAY[min(centrocusto::text), ano, mes] END AS excede, sum(valor) AS v
                  FROM novas WHERE valor <> 0 GROUP BY centrocusto, ano, mes) g;
    ELSIF TG_OP = 'DELETE' THEN
        SELECT array_agg(g.centrocusto ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.ano ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.mes ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.v ORDER BY g.centrocusto::citext, g.ano, g.mes)
          INTO v_centros, v_anos, v_meses, v_valores
          FROM (SELECT min(centrocusto::text) AS centrocusto, ano, mes, -sum(valor) AS v
                  FROM antigas WHERE valor <> 0 GROUP BY centrocusto, ano, mes) g;
    ELSE
        SELECT array_agg(g.centrocusto ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.ano ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.mes ORDER BY g.centrocusto::citext, g.ano, g.mes),
               min(g.excede),
               array_agg(g.v ORDER BY g.centrocusto::citext, g.ano, g.mes)
          INTO v_centros, v_anos, v_meses, v_excede, v_valores
          FROM (SELECT min(centrocusto::text) AS centrocusto, ano, mes,
                       CASE WHEN bool_or(fora) THEN ARRAY[min(centrocusto::text), ano, mes] END AS excede,
                       sum(CASE WHEN nova THEN valor ELSE -valor END) AS v
                  FROM (SELECT n.centrocusto, n.ano, n.mes, n.valor, true AS nova,
                               CASE WHEN abs(n.valor) > @maior_valor_centro@ AND n.valor <> 'NaN'
                                    THEN NOT EXISTS (SELECT 1 FROM antigas a
                                                      WHERE a.centrocusto = n.centrocusto AND a.valor = n.valor
                                                        AND (a.ano, a.mes) IS NOT DISTINCT FROM (n.ano, n.mes))
                                    ELSE false END AS fora
                          FROM novas n WHERE n.valor <> 0
                        UNION ALL
                        SELECT a.centrocusto, a.ano, a.mes, a.valor, false, false FROM antigas a WHERE a.valor <> 0) m
                 GROUP BY centrocusto, ano, mes
                -- A transaction that summed a budget row itself sums every month the statement
                -- touched: that row's trigger may have counted part of these rows already.
                HAVING sum(CASE WHEN nova THEN valor ELSE -valor END) <> 0 OR bool_or(fora)
                    OR to_regclass('pg_temp.zelvani_orcamento_somado') IS NOT NULL) g;
    END IF;
    IF v_excede IS NOT NULL THEN
        RAISE EXCEPTION 'O valor de um centro de custo de viagem passa o máximo que o programa aceita (%) no centro de custo %, ano %, mês %: nada foi gravado.',
            replace('@maior_valor_centro@', '.', ','), coalesce(v_excede[1], '(nulo)'), coalesce(v_excede[2], '(nulo)'),
            coalesce(v_excede[3], '(nulo)') USING ERRCODE = 'ZV003';
    END IF;
    IF v_centros IS NULL THEN
        RETURN NULL;
    END IF;
    PERFORM @esquema@.zelvani_so_leitura_confirmada();
    PERFORM @esquema@.zelvani_toma_bloqueio(8, true);
    PERFORM @esquema@.zelvani_toma_bloqueio(2, true);
    -- Many budget rows at once (a restore, a clerk's statement): in one statement, planned for
    -- them, the rows taken first in the order every mover takes them.
    IF to_regclass('pg_temp.zelvani_orcamento_somado') IS NOT NULL OR array_length(v_centros, 1) > 8 THEN
        PERFORM 1 FROM @esquema@.movcentrocustosorc o
         WHERE (o.centrocusto, o.ano, o.mes) IN (SELECT d.centrocusto::citext, d.ano, d.mes
                                                   FROM unnest(v_centros, v_anos, v_meses) AS d(centrocusto, ano, mes))
         ORDER BY o.centrocusto, o.ano, o.mes, o.numregisto
           FOR UPDATE OF o;
        IF to_regclass('pg_temp.zelvani_orcamento_somado') IS NOT NULL THEN
            PERFORM @esquema@.zelvani_soma_orcamentos(v_centros, v_anos, v_meses);
        ELSE
            PERFORM @esquema@.zelvani_soma_orcamentos(v_centros, v_anos, v_meses, v_valores);
        END IF;
        SELECT ARRAY[o.centrocusto::text, o.ano, o.mes] INTO v_excede
          FROM unnest(v_centros, v_anos, v_meses, v_valores) AS d(centrocusto, ano, mes, v)
          JOIN @esquema@.movcentrocustosorc o
            ON o.centrocusto = d.centrocusto::citext AND o.ano = d.ano AND o.mes = d.mes
         WHERE abs(o.executado) > @maior_valor_centro@ AND o.executado <> 'NaN' AND sign(o.executado) = sign(d.v)
         LIMIT 1;
        -- A month without a budget row is bounded all the same: its sum, through the index.
        IF v_excede IS NULL THEN
            SELECT ARRAY[d.centrocusto, d.ano, d.mes] INTO v_excede
              FROM unnest(v_centros, v_anos, v_meses, v_valores) AS d(centrocusto, ano, mes, v)
             CROSS JOIN LATERAL (SELECT sum(c.valor) AS s FROM @esquema@.movviagens_ccustos c
                                  WHERE c.centrocusto = d.centrocusto::citext AND c.ano = d.ano AND c.mes = d.mes) c
             WHERE d.v <> 0 AND abs(c.s) > @maior_valor_centro@ AND c.s <> 'NaN' AND sign(c.s) = sign(d.v)
               AND NOT EXISTS (SELECT 1 FROM @esquema@.movcentrocustosorc o
                                WHERE o.centrocusto = d.centrocusto::citext AND o.ano = d.ano AND o.mes = d.mes)
             LIMIT 1;
        END IF;
        IF v_excede IS NOT NULL THEN
            PERFORM @esquema@.zelvani_recusa_executado(v_excede[1], v_excede[2], v_excede[3]);
        END IF;
        RETURN NULL;
    END IF;
    -- A row without a sum (written with the triggers off) has it made now. A month the statement
    -- takes past the largest amount is refused, whether or not it has a budget row (without one,
    -- its sum is read through the index, planned for its key); one beyond it already may come back.
    FOR v_i IN 1 .. array_length(v_centros, 1) LOOP
        CONTINUE WHEN v_valores[v_i] = 0;
        WITH m AS (
            UPDATE @esquema@.movcentrocustosorc o
               SET executado = CASE WHEN o.executado IS NOT NULL THEN o.executado + v_valores[v_i]
                                    ELSE COALESCE((SELECT sum(c.valor)
                                                     FROM @esquema@.movviagens_ccustos c
                                                    WHERE c.centrocusto = o.centrocusto
                                                      AND c.ano = o.ano
                                                      AND c.mes = o.mes), 0) END
             WHERE o.centrocusto = v_centros[v_i]::citext AND o.ano = v_anos[v_i] AND o.mes = v_meses[v_i]
            RETURNING o.executado)
        SELECT count(*) > 0, coalesce(bool_or(abs(m.executado) > @maior_valor_centro@ AND m.executado <> 'NaN'
                                              AND sign(m.executado) = sign(v_valores[v_i])), false)
          INTO v_orcado, v_fora FROM m;
        IF NOT v_orcado THEN
            EXECUTE 'SELECT coalesce(sum(c.valor), 0) FROM @esquema@.movviagens_ccustos c '
                    'WHERE c.centrocusto = $1::citext AND c.ano = $2 AND c.mes = $3'
               INTO v_soma USING v_centros[v_i], v_anos[v_i], v_meses[v_i];
            v_fora := abs(v_soma) > @maior_valor_centro@ AND v_soma <> 'NaN' AND sign(v_soma) = sign(v_valores[v_i]);
        END IF;
        IF v_fora THEN
            PERFORM @esquema@.zelvani_recusa_executado(v_centros[v_i], v_anos[v_i], v_meses[v_i]);
        END IF;
    END LOOP;
    RETURN NULL;
END
$$;

-- # zelvani_soma_orcamentos: the budget rows of these centres, years and months (codes as
-- citext compares them) set to the sum of their centre rows, through IDX_CentroCustoAnoMes; with
-- p_valores, moved by those differences instead (a row without a sum gets it). Planned on every
-- call, as m_trigger_orc.
CREATE OR REPLACE FUNCTION zelvani_soma_orcamentos(p_centros text[], p_anos text[], p_meses text[],
                                                   p_valores numeric[] DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql
SET plan_cache_mode = force_custom_plan
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    UPDATE @esquema@.movcentrocustosorc o
       SET executado = CASE WHEN p_valores IS NOT NULL AND o.executado IS NOT NULL THEN o.executado + d.v
                            ELSE COALESCE((SELECT sum(c.valor)
                                             FROM @esquema@.movviagens_ccustos c
                                            WHERE c.centrocusto = o.centrocusto
                                              AND c.ano = o.ano
                                              AND c.mes = o.mes), 0) END
      FROM unnest(p_centros, p_anos, p_meses, coalesce(p_valores, array_fill(NULL::numeric, ARRAY[cardinality(p_centros)])))
           AS d(centrocusto, ano, mes, v)
     WHERE o.centrocusto = d.centrocusto::citext AND o.ano = d.ano AND o.mes = d.mes
       AND (p_valores IS NULL OR d.v <> 0 OR o.executado IS NULL);
END
$$;

-- # The row trigger of an earlier version, which moved the budget rows at the commit.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_trigger
                WHERE tgname = 'm_trigger' AND tgrelid = '@esquema@.movviagens_ccustos'::regclass) THEN
        DROP TRIGGER m_trigger ON @esquema@.movviagens_ccustos;
    END IF;
END
$$;

-- #
CREATE OR REPLACE TRIGGER m_trigger_insercao
    AFTER INSERT ON movviagens_ccustos REFERENCING NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION m_trigger();

-- #
CREATE OR REPLACE TRIGGER m_trigger_alteracao
    AFTER UPDATE ON movviagens_ccustos REFERENCING OLD TABLE AS antigas NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION m_trigger();

-- #
CREATE OR REPLACE TRIGGER m_trigger_eliminacao
    AFTER DELETE ON movviagens_ccustos REFERENCING OLD TABLE AS antigas
    FOR EACH STATEMENT EXECUTE FUNCTION m_trigger();
