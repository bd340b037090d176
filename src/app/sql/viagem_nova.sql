-- A new trip's save, in small steps: its centre rows in the new trips' queue, its number in the
-- savers' turn, its rows moved to it, its log.
-- Each statement begins with a line "-- #": the schema pass runs them one by one, each in its
-- own savepoint, with @esquema@ the schema of the tables, re-created by every pass inside its
-- transaction. Every function pins its path with that schema before pg_temp: no temporary table
-- of a session stands in for a table.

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
-- times as pg_locks shows this session holding it. Every failed way out of zelvani_centros_na_fila
-- calls it, and the program again after a failed save: a lock timeout or a cancel that lands as
-- the queue is handed over is raised with the lock granted, and a queue kept by one session stops
-- every colleague's new trip until that session ends. A cancel or a time limit landing while it
-- lets go ends only that try: the next reads pg_locks again and lets go what is still held.
-- Raises query_canceled when cancels kept every try from ending. Touches no other lock; anyone
-- may call it for his own session.
CREATE OR REPLACE FUNCTION zelvani_larga_fila()
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_vezes integer;
BEGIN
    FOR v_tentativa IN 1 .. 20 LOOP
        BEGIN
            SELECT count(*) INTO v_vezes FROM pg_catalog.pg_locks l
             WHERE l.pid = pg_backend_pid() AND l.locktype = 'advisory' AND l.granted
               AND l.classid = 23126 AND l.objid = 10 AND l.objsubid = 2
               AND l.database = (SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database());
            -- A session lock taken twice is held twice; one of the transaction (never taken) would
            -- count too, and its unlock then just finds nothing.
            FOR v_i IN 1 .. v_vezes LOOP
                EXIT WHEN NOT pg_advisory_unlock(23126, 10);
            END LOOP;
            RETURN;
        EXCEPTION WHEN query_canceled THEN
            NULL;
        END;
    END LOOP;
    RAISE EXCEPTION 'A fila das viagens novas não foi largada: a sessão foi cancelada a cada tentativa.'
        USING ERRCODE = 'query_canceled';
END
$$;

-- # zelvani_escreve_centros: a new trip's centre rows (p_centros: [centre, year, month, weight,
-- amount], in their order) under p_chave, the budget rows moved with them (m_trigger). With
-- p_chave null it writes nothing. Planned once for every call. The owner's only.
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
-- that fails never fails the save). With p_numero null it writes nothing. Planned once for every
-- call. The owner's only.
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
-- the save takes (the transaction's would be kept through the turn to the commit): let go before
-- this returns, by every way out, and by the program again after a failed save. A database whose
-- owner was not given the server's session locks writes without the queue, only slower under many
-- savers. The owner's only.
CREATE OR REPLACE FUNCTION zelvani_centros_na_fila(p_chave text, p_centros json)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_fila boolean := has_function_privilege('pg_catalog.pg_advisory_lock(integer, integer)', 'EXECUTE')
                      AND has_function_privilege('pg_catalog.pg_advisory_unlock(integer, integer)', 'EXECUTE');
    v_largada boolean := false;
BEGIN
    -- Two blocks: a cancel or a time limit landing as the inner handler lets the queue go, or
    -- between its statements, still ends in a handler that lets it go (zelvani_larga_fila, whose
    -- own tries outlast further cancels).
    BEGIN
        BEGIN
            IF v_fila THEN
                PERFORM @esquema@.zelvani_toma_bloqueio(10, p_sessao => true);
            END IF;
            PERFORM @esquema@.zelvani_toma_bloqueio(8, true);
            PERFORM @esquema@.zelvani_escreve_centros(p_chave, p_centros);
            -- Taken once and nothing failed: let go once, without reading pg_locks, which stops
            -- the whole server's lock manager while it copies it; inside the block, so a cancel
            -- landing at it is caught.
            IF v_fila THEN
                PERFORM pg_advisory_unlock(23126, 10);
            END IF;
        EXCEPTION WHEN OTHERS OR query_canceled THEN
            -- Granted or not, whatever pg_locks shows held goes.
            PERFORM @esquema@.zelvani_larga_fila();
            v_largada := true;
            RAISE;
        END;
    EXCEPTION WHEN query_canceled THEN
        IF NOT v_largada THEN
            PERFORM @esquema@.zelvani_larga_fila();
        END IF;
        RAISE;
    END;
END
$$;

-- # zelvani_prepara_numeracao: what zelvani_numera_viagem runs in the savers' queue and turn, run
-- before, in a transaction of its own: a session's first new trip would otherwise compile and plan
-- its functions, triggers and statements there, while the whole office waits for it. A trip is
-- written as a save writes it, under a key of its own (the centre row under a centre no budget
-- row has, so no budget row is taken), moved to a number of its own and checked, its log line
-- written, and undone: every statement runs once, nothing stays. The number is this session's
-- process id after a zero: all digits, so the indexes and guards of numbers are readied too, and
-- shorter than the ten digits the numbering hands out, so neither a trip's nor a colleague
-- readying's; the save's own checks run first, up to its queue. Its table locks (taken by the
-- statements) are let go with its commit and never held in the queue, out of the savers' lock
-- order; neither the queue nor the turn is taken. Only a matter of speed: a table or a lock
-- another session holds (a restore, a new budget row) is not waited for, and whatever fails only
-- leaves less readied.
CREATE OR REPLACE FUNCTION zelvani_prepara_numeracao()
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET lock_timeout = '50ms'
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_chave text := '#' || translate(left(replace(gen_random_uuid()::text, '-', ''), 9), '0123456789', 'ghijklmnop');
    v_numero text := '0' || pg_backend_pid();
BEGIN
    -- The tables in the writers' one order (docs/desenvolvimento.md): the trip tables first.
    LOCK TABLE @esquema@.movviagens, @esquema@.movviagens_linhas IN ROW EXCLUSIVE MODE;
    PERFORM @esquema@.zelvani_numero_seguinte(0);
    PERFORM 1 FROM @esquema@.locker WHERE false;
    BEGIN
        INSERT INTO @esquema@.movviagens (idprocesso) VALUES (v_chave);
        -- The save's own checks, before its queue: a log of more lines than rows ends it there.
        PERFORM set_config('zelvani.chave_provisoria', v_chave, true);
        BEGIN
            PERFORM @esquema@.zelvani_numera_viagem('', '', '', '', '[[], [], [], []]',
                                                    json_build_array(json_build_array('', '', '', 1, 1)),
                                                    '[["", "", "", "", "", "", "", "", 0]]');
        EXCEPTION WHEN program_limit_exceeded THEN
            NULL;
        END;
        PERFORM @esquema@.zelvani_toma_bloqueio(8, true);
        -- A month of its own (letters for a year: no trip's), so no colleague readying at the
        -- same time waits for its lock.
        PERFORM @esquema@.zelvani_escreve_centros(v_chave, json_build_array(json_build_array('', substr(v_chave, 2, 4),
                                                                                             substr(v_chave, 6, 2), 1, 1)));
        PERFORM @esquema@.zelvani_escreve_numerada(v_chave, v_numero, 1, '[["", "", "", "", "", "", "", "", 0]]',
                                                   json_build_array(json_build_array('', 'Processo: ' || v_chave)),
                                                   '', '', '', '', '');
        -- The guard the commit runs; then all of it undone.
        SET CONSTRAINTS @esquema@.movviagens_chave_provisoria IMMEDIATE;
        RAISE EXCEPTION USING ERRCODE = 'P0001';
    EXCEPTION WHEN SQLSTATE 'ZV004' THEN
        -- The lock order checked where the server asks for it: a fault of the program's.
        RAISE;
    WHEN OTHERS THEN
        NULL;
    END;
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
