-- The trip numbering: the next number read in the savers' turn, the numbers handed to a
-- transaction, a new trip's provisional key and the Locker row that orders the savers.
-- Each statement begins with a line "-- #": the schema pass runs them one by one, each in its
-- own savepoint, with @esquema@ the schema of the tables, re-created by every pass inside its
-- transaction. Every function pins its path with that schema before pg_temp: no temporary table
-- of a session stands in for a table.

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
-- later, so nobody can leave a gap, and none is stored meanwhile. The highest of the legs and the
-- centre rows too: rows left under a number without their header (an earlier version, the owner,
-- a restore of one table) are never handed to a new trip, whose save would take them in or purge
-- them. Each read through the table's own index of numbers. With p_quantos, the first of
-- that many. Past 10 digits the numbering is exhausted and refused, naming the trip that holds
-- the last number. With 0, read without the turn, only to ready the statement
-- (zelvani_prepara_numeracao). Planned once for every call: in the turn, a statement planned
-- anew for each of a session's first calls keeps the whole office waiting. The owner's only:
-- the logins' numbers come through zelvani_proximo_processo.
CREATE OR REPLACE FUNCTION zelvani_numero_seguinte(p_quantos integer DEFAULT 1)
RETURNS numeric
LANGUAGE plpgsql
VOLATILE
SET plan_cache_mode = force_generic_plan
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_n numeric;
BEGIN
    IF p_quantos > 0 THEN
        PERFORM @esquema@.zelvani_toma_bloqueio(7);
    END IF;
    -- Statements of their own after the wait: they see every number committed before the turn.
    SELECT COALESCE(max(idprocesso::numeric), 0) + 1 INTO v_n FROM @esquema@.movviagens
     WHERE idprocesso ~ '^[0-9]+$';
    -- The rows' numbers looked for from there up, which finds nothing and reads no row when none
    -- stands above the headers: the highest rows of the legs and centre rows, read in the turn,
    -- kept the whole office waiting. The order by the index keeps it on the index whatever the
    -- number's plan. Only when some stand, the highest of them.
    IF EXISTS (SELECT 1 FROM (SELECT 1 FROM @esquema@.movviagens_linhas
                               WHERE idprocesso ~ '^[0-9]+$' AND idprocesso::numeric >= v_n
                               ORDER BY idprocesso::numeric LIMIT 1) l)
       OR EXISTS (SELECT 1 FROM (SELECT 1 FROM @esquema@.movviagens_ccustos
                                  WHERE idprocesso ~ '^[0-9]+$' AND idprocesso::numeric >= v_n
                                  ORDER BY idprocesso::numeric LIMIT 1) c) THEN
        SELECT greatest(v_n - 1,
                        (SELECT max(idprocesso::numeric) FROM @esquema@.movviagens_linhas
                          WHERE idprocesso ~ '^[0-9]+$'),
                        (SELECT max(idprocesso::numeric) FROM @esquema@.movviagens_ccustos
                          WHERE idprocesso ~ '^[0-9]+$')) + 1 INTO v_n;
    END IF;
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

-- # zelvani_prende_numeracao: a save of trips takes the Locker row through here as its last step
-- before the log and the commit, held until its transaction ends, so the program's logins need
-- no UPDATE on the table (with it they could also lock the table whole). Returns the rows it
-- took: anything but 1 is an error. The savers wait their turn in an advisory lock's queue
-- first (23126/7), which wakes one at a time, and find the row free when they get there; all of
-- them waiting at the row itself would be woken at every commit and go back to sleep but one.
-- Planned once for every call, as the rest of the turn.
CREATE OR REPLACE FUNCTION zelvani_prende_numeracao(p_descricao varchar)
RETURNS integer
LANGUAGE plpgsql
SECURITY DEFINER
SET plan_cache_mode = force_generic_plan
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
