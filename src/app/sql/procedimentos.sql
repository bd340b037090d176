-- The log function and the budget triggers, re-created by every schema pass inside its
-- transaction. Each statement begins with a line "-- #": the pass runs them one by one,
-- each in its own savepoint, with @esquema@ the schema of the tables. Every function pins its
-- path with that schema before pg_temp: no temporary table of a session stands in for a table.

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
    PERFORM pg_advisory_xact_lock(23126, p_chave);
END
$$;

-- # zelvani_processos_seguintes: how far past the highest stored number a held one still counts
-- as a save's next: every session of the server numbering at once, ten each.
CREATE OR REPLACE FUNCTION zelvani_processos_seguintes()
RETURNS integer
LANGUAGE sql
IMMUTABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT 2000
$$;

-- # zelvani_chave_processo: the advisory lock of trip number n (two keys: 23130 + n / 2^31 and
-- n mod 2^31), held by a save of an earlier program while it writes that trip. Written here
-- only: every holder and reader of a number's lock takes it from here.
CREATE OR REPLACE FUNCTION zelvani_chave_processo(p_n numeric)
RETURNS integer[]
LANGUAGE sql
IMMUTABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT ARRAY[23130 + floor(p_n / 2147483648)::integer, (p_n % 2147483648)::integer]
$$;

-- # An earlier version's reading of the held numbers, which the savers' turn called.
DO $$
BEGIN
    IF to_regprocedure('@esquema@.zelvani_processos_reservados()') IS NOT NULL THEN
        DROP FUNCTION @esquema@.zelvani_processos_reservados();
    END IF;
END
$$;

-- # zelvani_proximo_por_reservar: for the saves of an earlier program: the next trip number past
-- the highest stored and past every number held among the next ones (this session's included:
-- the ones it was handed already). Reads pg_locks, which stops every lock of the server while it
-- copies them: never in the savers' turn.
CREATE OR REPLACE FUNCTION zelvani_proximo_por_reservar()
RETURNS numeric
LANGUAGE sql
STABLE
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
    SELECT greatest(m.n, COALESCE(max(h.n) + 1, 0)) FROM
        (SELECT COALESCE(MAX(idprocesso::numeric), 0) + 1 AS n FROM @esquema@.movviagens
          WHERE idprocesso ~ '^[0-9]+$') m
        -- The number back from its key (zelvani_chave_processo).
        LEFT JOIN (SELECT (l.classid::bigint - 23130) * 2147483648 + l.objid::bigint AS n
                     FROM pg_locks l
                    WHERE l.locktype = 'advisory' AND l.objsubid = 2 AND l.granted
                      AND l.classid BETWEEN 23130 AND 23134
                      AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())) h
          ON h.n < m.n + @esquema@.zelvani_processos_seguintes()
     GROUP BY m.n
$$;

-- # zelvani_limita_reservas: a save holds one number, two at most; a session that asks for many
-- would fill the server's lock table, which every database shares.
CREATE OR REPLACE FUNCTION zelvani_limita_reservas(p_quantos integer)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF p_quantos + (SELECT count(DISTINCT (l.classid, l.objid)) FROM pg_locks l
                     WHERE l.pid = pg_backend_pid() AND l.locktype = 'advisory' AND l.objsubid = 2
                       AND l.classid BETWEEN 23130 AND 23134) > 10 THEN
        RAISE EXCEPTION 'Uma gravação não pode reservar mais de 10 números de processo.'
            USING ERRCODE = 'program_limit_exceeded';
    END IF;
END
$$;

-- # zelvani_proximo_processo: the next trip number: the highest stored plus one, past the numbers
-- that saves of an earlier program hold (they write their rows under them before their commit,
-- holding the number's lock, zelvani_chave_processo). A free number's lock is taken until the
-- transaction ends, so such a save passes over it in turn. Read afresh at each call: with
-- the Locker row held it sees every number the saves before committed. Past the next ones every
-- session of the server could hold (zelvani_processos_seguintes) a held number counts for
-- nothing. 10000000000 and over: the numbering is exhausted (the callers refuse it).
CREATE OR REPLACE FUNCTION zelvani_proximo_processo()
RETURNS numeric
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_primeiro numeric;
    v_n numeric;
    v_k integer[];
BEGIN
    SELECT COALESCE(MAX(idprocesso::numeric), 0) + 1 INTO v_primeiro
      FROM @esquema@.movviagens WHERE idprocesso ~ '^[0-9]+$';
    v_n := v_primeiro;
    WHILE v_n <= 9999999999 AND v_n < v_primeiro + @esquema@.zelvani_processos_seguintes() LOOP
        v_k := @esquema@.zelvani_chave_processo(v_n);
        EXIT WHEN pg_try_advisory_xact_lock(v_k[1], v_k[2]);
        v_n := v_n + 1;
    END LOOP;
    IF v_n >= v_primeiro + @esquema@.zelvani_processos_seguintes() THEN
        v_n := v_primeiro;
    END IF;
    RETURN v_n;
END
$$;

-- # zelvani_reserva_processos: for the saves of an earlier program, which write a new trip under
-- a number held from the start: the next p_quantos trip numbers, held by this transaction until
-- it ends. A number two sessions both took for next goes to the one whose lock comes first; one
-- stored meanwhile (read again once held) is passed over. Returns the numbers in order; the next
-- alone when it runs past 10 digits (the caller refuses it).
CREATE OR REPLACE FUNCTION zelvani_reserva_processos(p_quantos integer)
RETURNS SETOF numeric
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_n numeric;
    v_k integer[];
    v_feitos integer := 0;
BEGIN
    IF p_quantos IS NULL OR p_quantos < 1 THEN
        RAISE EXCEPTION 'Não é possível reservar % números de processo.', coalesce(p_quantos::text, '(nulo)')
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    PERFORM @esquema@.zelvani_limita_reservas(p_quantos);
    -- Shared among the savers; an import, which numbers a run of trips, holds it exclusive.
    PERFORM pg_advisory_xact_lock_shared(23126, 9);
    WHILE v_feitos < p_quantos LOOP
        IF v_n IS NULL THEN
            v_n := @esquema@.zelvani_proximo_por_reservar();
        END IF;
        IF v_n > 9999999999 THEN
            RETURN NEXT v_n;
            RETURN;
        END IF;
        v_k := @esquema@.zelvani_chave_processo(v_n);
        IF pg_try_advisory_xact_lock(v_k[1], v_k[2]) THEN
            IF NOT EXISTS (SELECT 1 FROM @esquema@.movviagens
                            WHERE idprocesso ~ '^[0-9]+$' AND idprocesso::numeric = v_n) THEN
                RETURN NEXT v_n;
                v_feitos := v_feitos + 1;
                v_n := v_n + 1;
            ELSE
                v_n := NULL;
            END IF;
        ELSE
            v_n := NULL;
        END IF;
    END LOOP;
END
$$;

-- # zelvani_reserva_processo: for the saves of an earlier program: holds the number of a stored
-- trip written again, waiting for a save in progress that holds it. A number no stored trip has
-- is refused: held, it would only keep a colleague's new trip from it.
CREATE OR REPLACE FUNCTION zelvani_reserva_processo(p_processo text)
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_n numeric;
BEGIN
    IF p_processo IS NULL OR p_processo !~ '^[0-9]+$' THEN
        RETURN;
    END IF;
    v_n := p_processo::numeric;
    IF v_n > 9999999999 OR NOT EXISTS (SELECT 1 FROM @esquema@.movviagens
                                        WHERE idprocesso ~ '^[0-9]+$' AND idprocesso::numeric = v_n) THEN
        RAISE EXCEPTION 'O número de processo % não é de uma viagem guardada.', p_processo
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    PERFORM @esquema@.zelvani_limita_reservas(1);
    PERFORM pg_advisory_xact_lock_shared(23126, 9);
    PERFORM pg_advisory_xact_lock(k[1], k[2]) FROM @esquema@.zelvani_chave_processo(v_n) AS k;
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
    PERFORM pg_advisory_xact_lock(23126, 7);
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

-- # The earlier signature, without the centre rows.
DO $$
BEGIN
    IF to_regprocedure('@esquema@.zelvani_numera_viagem(varchar, varchar, varchar, varchar, json)') IS NOT NULL THEN
        DROP FUNCTION @esquema@.zelvani_numera_viagem(varchar, varchar, varchar, varchar, json);
    END IF;
END
$$;

-- # zelvani_numera_viagem: the end of a new trip's save. Its header and legs were written under
-- this session's provisional key ('#' and the backend's pid, 10 characters), side by side with
-- the other saves; here, in the savers' turn and with the Locker row held, the trip takes the
-- next number, so that any writer that takes the Locker row first is waited for and a save that
-- failed leaves no gap. Its header and legs move to the number, its centre rows (p_centros:
-- [centre, year, month, weight, amount], in their order) are written with it, which moves the
-- budget rows within the turn, its unsaved documents are taken in and the save's log lines
-- (p_log: [accao, descricao] pairs, each description beginning "Processo: " and the key) are
-- written with the number. Raises ZV002,
-- changing nothing, when legs or centre rows of that number are stored already: the one-by-one
-- writers must take them in, and the caller saves again so. Returns the number and whether the
-- log took its lines (a log that fails never fails the save).
CREATE OR REPLACE FUNCTION zelvani_numera_viagem(p_descricao varchar, p_utilizador varchar, p_machinename varchar,
                                                 p_opcao varchar, p_log json, p_centros json)
RETURNS TABLE (numero text, registado boolean)
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    -- Compared as the columns are (citext), or no index of the trip's rows is used.
    v_chave citext := '#' || lpad(pg_backend_pid()::text, 9, '0');
    v_n numeric;
    v_numero citext;
    v_registado boolean := true;
    v_agora timestamp;
    v_data text;
    v_hora text;
    v_autor text;
BEGIN
    PERFORM @esquema@.zelvani_prende_numeracao(p_descricao);
    v_n := @esquema@.zelvani_proximo_processo();
    IF v_n > 9999999999 THEN
        RAISE EXCEPTION 'O número de processo seguinte (%) excede 10 dígitos.', v_n USING ERRCODE = 'ZV001';
    END IF;
    v_numero := lpad(v_n::text, 10, '0');
    IF EXISTS (SELECT 1 FROM @esquema@.movviagens_linhas WHERE idprocesso = v_numero)
       OR EXISTS (SELECT 1 FROM @esquema@.movviagens_ccustos WHERE idprocesso = v_numero) THEN
        RAISE EXCEPTION 'O processo % tem linhas guardadas sem viagem.', v_numero USING ERRCODE = 'ZV002';
    END IF;
    UPDATE @esquema@.movviagens SET idprocesso = v_numero WHERE idprocesso = v_chave;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Esta sessão não tem nenhuma viagem por numerar.' USING ERRCODE = 'no_data_found';
    END IF;
    UPDATE @esquema@.movviagens_linhas SET idprocesso = v_numero WHERE idprocesso = v_chave;
    INSERT INTO @esquema@.movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar)
    SELECT v_numero, e->>0, e->>1, e->>2, (e->>3)::numeric, (e->>4)::numeric, 'N'
      FROM json_array_elements(p_centros) WITH ORDINALITY AS t(e, n)
     ORDER BY n;
    UPDATE @esquema@.movdocumentos SET gravado = 'S' WHERE idprocesso = CAST('Viagem_' || v_numero AS citext)
                                                        AND gravado = 'N';
    -- In one statement, as lancloggeral writes each line: the savers wait for this stretch.
    BEGIN
        v_agora := now() AT TIME ZONE @esquema@.zelvani_fuso_da_base();
        v_data := to_char(v_agora, 'YYYY-MM-DD');
        v_hora := to_char(v_agora, 'HH24:MI:SS');
        v_autor := left(@esquema@.zelvani_autor_log(p_utilizador), 128);
        INSERT INTO @esquema@.loggeral (data, hora, utilizador, machinename, opcao, accao, descricao, detalhe)
        SELECT v_data, v_hora, v_autor, left(p_machinename, 128), left(p_opcao, 100),
               left(e->>0, 30),
               left(CASE WHEN left(e->>1, 20) = 'Processo: ' || v_chave
                         THEN 'Processo: ' || v_numero || substr(e->>1, 21)
                         ELSE e->>1 END, 200),
               ''
          FROM json_array_elements(p_log) WITH ORDINALITY AS t(e, n)
         ORDER BY n;
    EXCEPTION WHEN OTHERS THEN
        v_registado := false;
    END;
    RETURN QUERY SELECT v_numero::text, v_registado;
END
$$;

-- # m_trigger_orc: a budget row's Executado is always the sum of its centre, year and month over
-- the trips' cost-centre rows. A new row or a changed key waits for the trip saves in progress
-- (lock 23126/2, which they hold shared) and sums; so does any other update of a client (which
-- already holds the row: waiting for the lock there could deadlock with a trip save, and the
-- fresh snapshot after the row lock suffices). An update from m_trigger brings the sum moved by
-- the trip rows' change, on the row as committed last: kept, as summing the centre's month again
-- on every save costs more the more trips the month has.
-- Planned on every call: a plan kept from a session that began on an empty table reads the
-- whole table on every later save.
CREATE OR REPLACE FUNCTION m_trigger_orc()
RETURNS trigger
LANGUAGE plpgsql
SET plan_cache_mode = force_custom_plan
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        PERFORM @esquema@.zelvani_bloqueia(2);
    ELSIF (NEW.centrocusto, NEW.ano, NEW.mes) IS DISTINCT FROM (OLD.centrocusto, OLD.ano, OLD.mes) THEN
        PERFORM @esquema@.zelvani_bloqueia(2);
    ELSIF pg_trigger_depth() > 1 AND NEW.executado IS NOT NULL THEN
        RETURN NEW;
    END IF;
    NEW.executado := COALESCE((SELECT sum(c.valor)
                                 FROM @esquema@.movviagens_ccustos c
                                WHERE c.centrocusto = NEW.centrocusto
                                  AND c.ano = NEW.ano
                                  AND c.mes = NEW.mes), 0);
    RETURN NEW;
END
$$;

-- #
CREATE OR REPLACE TRIGGER m_trigger_orc
    BEFORE INSERT OR UPDATE ON movcentrocustosorc
    FOR EACH ROW EXECUTE FUNCTION m_trigger_orc();

-- # m_trigger: a statement that changes trips' cost-centre rows moves Executado of the budget rows
-- of their centres, years and months by what it added and took away, once per budget row however
-- many rows it wrote (a restore of a hundred thousand rows on a few budget rows updates each of
-- them once), and at once: a reader in the same transaction sees the moved amount, a rollback
-- undoes it. The changes reach the budget rows in the savers' turn (23126/7), so that two writers
-- never wait for each other in a circle over them: a new trip writes its centre rows within its
-- turn, at the end of its save, and a stored trip's save takes the turn here, after its legs. A
-- statement that moves no amount (a trip renumbered, a row marked) takes nothing. The budget
-- lock is held shared, so that a new budget row (which takes it exclusive) sees every one. The
-- order of all these locks: docs/desenvolvimento.md.
CREATE OR REPLACE FUNCTION m_trigger()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    -- Each: the summed change per budget row (codes grouped as citext compares them), the two
    -- locks only when some amount moves, taken before any budget row is.
    IF TG_OP = 'INSERT' THEN
        WITH d AS (SELECT min(centrocusto::text) AS centrocusto, ano, mes, sum(COALESCE(valor, 0)) AS v
                     FROM novas GROUP BY centrocusto, ano, mes HAVING sum(COALESCE(valor, 0)) <> 0),
             l AS MATERIALIZED (SELECT pg_advisory_xact_lock(23126, 7), pg_advisory_xact_lock_shared(23126, 2)
                                 WHERE EXISTS (SELECT 1 FROM d))
        UPDATE @esquema@.movcentrocustosorc o SET executado = o.executado + d.v FROM l, d
         WHERE o.centrocusto = d.centrocusto::citext AND o.ano = d.ano AND o.mes = d.mes;
    ELSIF TG_OP = 'DELETE' THEN
        WITH d AS (SELECT min(centrocusto::text) AS centrocusto, ano, mes, -sum(COALESCE(valor, 0)) AS v
                     FROM antigas GROUP BY centrocusto, ano, mes HAVING sum(COALESCE(valor, 0)) <> 0),
             l AS MATERIALIZED (SELECT pg_advisory_xact_lock(23126, 7), pg_advisory_xact_lock_shared(23126, 2)
                                 WHERE EXISTS (SELECT 1 FROM d))
        UPDATE @esquema@.movcentrocustosorc o SET executado = o.executado + d.v FROM l, d
         WHERE o.centrocusto = d.centrocusto::citext AND o.ano = d.ano AND o.mes = d.mes;
    ELSE
        WITH d AS (SELECT min(centrocusto::text) AS centrocusto, ano, mes, sum(v) AS v
                     FROM (SELECT centrocusto, ano, mes, COALESCE(valor, 0) AS v FROM novas
                           UNION ALL
                           SELECT centrocusto, ano, mes, -COALESCE(valor, 0) FROM antigas) m
                    GROUP BY centrocusto, ano, mes HAVING sum(v) <> 0),
             l AS MATERIALIZED (SELECT pg_advisory_xact_lock(23126, 7), pg_advisory_xact_lock_shared(23126, 2)
                                 WHERE EXISTS (SELECT 1 FROM d))
        UPDATE @esquema@.movcentrocustosorc o SET executado = o.executado + d.v FROM l, d
         WHERE o.centrocusto = d.centrocusto::citext AND o.ano = d.ano AND o.mes = d.mes;
    END IF;
    RETURN NULL;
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
