-- A company as the last release left it, over a company this program made: that release's
-- functions of a new trip's save, taken from `git show ed48527:src/app/sql/procedimentos.sql`
-- (the last server SQL before the save took no expected number, 1487521), with public as
-- public; the queue's function of this program not there yet; the stamp of that release and no
-- digest. Run statement by statement (lines beginning "-- #") as the owner role, by
-- tests/support/estrutura_anterior.cpp.

-- # This program's save, whose result that release's did not have.
DROP FUNCTION public.zelvani_numera_viagem(varchar, varchar, varchar, varchar, json, json, json);

-- # ... nor this one.
DROP FUNCTION public.zelvani_larga_fila();

-- # zelvani_regista_numerada: what a new trip's save writes last, in the savers' turn, with its
-- number (p_numero): its unsaved documents taken in, and the save's log lines (p_log: [accao,
-- descricao], each description beginning "Processo: " and the key p_chave) with the number,
-- written as lancloggeral writes them by the author and at the time given (p_autor null: none).
-- Returns whether the log took its lines (a log that fails never fails the save). Planned once
-- for every call. The owner's only.
CREATE OR REPLACE FUNCTION zelvani_regista_numerada(p_chave text, p_numero text, p_log json, p_autor text,
                                                    p_data text, p_hora text, p_machinename varchar,
                                                    p_opcao varchar)
RETURNS boolean
LANGUAGE plpgsql
SET plan_cache_mode = force_generic_plan
SET search_path = pg_catalog, public, pg_temp
AS $$
BEGIN
    UPDATE public.movdocumentos SET gravado = 'S' WHERE idprocesso = CAST('Viagem_' || p_numero AS citext)
                                                        AND gravado = 'N';
    IF p_autor IS NULL THEN
        RETURN false;
    END IF;
    -- In one statement, as lancloggeral writes each line: the savers wait for this stretch.
    BEGIN
        INSERT INTO public.loggeral (data, hora, utilizador, machinename, opcao, accao, descricao, detalhe)
        SELECT p_data, p_hora, p_autor, left(p_machinename, 128), left(p_opcao, 100),
               left(e->>0, 30),
               left(CASE WHEN left(e->>1, 20) = 'Processo: ' || p_chave
                         THEN 'Processo: ' || p_numero || substr(e->>1, 21)
                         ELSE e->>1 END, 200),
               ''
          FROM json_array_elements(p_log) WITH ORDINALITY AS t(e, n)
         WHERE p_numero IS NOT NULL
         ORDER BY n;
    EXCEPTION WHEN OTHERS THEN
        RETURN false;
    END;
    RETURN true;
END
$$;

-- # zelvani_escreve_numerada: what a new trip writes once it has its number (p_numero), in the
-- savers' turn: its header and centre rows renamed from p_chave, its legs (p_pernas, as
-- zelvani_numera_viagem takes them), then zelvani_regista_numerada. Raises ZV002, changing
-- nothing, when legs or centre rows of that number are stored already. With p_numero null it
-- writes nothing (zelvani_prepara_numeracao). Planned once for every call. The owner's only.
CREATE OR REPLACE FUNCTION zelvani_escreve_numerada(p_chave text, p_numero text, p_pernas json, p_log json,
                                                    p_autor text, p_data text, p_hora text,
                                                    p_machinename varchar, p_opcao varchar)
RETURNS boolean
LANGUAGE plpgsql
SET plan_cache_mode = force_generic_plan
SET search_path = pg_catalog, public, pg_temp
AS $$
DECLARE
    -- Compared as the columns are (citext), or no index of the trip's rows is used.
    v_chave citext := p_chave;
    v_numero citext := p_numero;
BEGIN
    IF EXISTS (SELECT 1 FROM public.movviagens_linhas WHERE idprocesso = v_numero)
       OR EXISTS (SELECT 1 FROM public.movviagens_ccustos WHERE idprocesso = v_numero) THEN
        RAISE EXCEPTION 'O processo % tem linhas guardadas sem viagem.', p_numero USING ERRCODE = 'ZV002';
    END IF;
    UPDATE public.movviagens SET idprocesso = v_numero WHERE idprocesso = v_chave AND v_numero IS NOT NULL;
    -- Renamed, no amount moves: their trigger takes nothing in the turn.
    UPDATE public.movviagens_ccustos SET idprocesso = v_numero WHERE idprocesso = v_chave AND v_numero IS NOT NULL;
    PERFORM public.zelvani_escreve_pernas(p_numero, p_pernas);
    RETURN public.zelvani_regista_numerada(p_chave, p_numero, p_log, p_autor, p_data, p_hora, p_machinename,
                                              p_opcao);
END
$$;

-- # zelvani_escreve_prevista: a new trip's rows moved from its provisional key (p_chave) to the
-- number it expects (p_numero) and its legs written with it, before its turn, beside the other
-- saves; the turn then finds them under the number it gives. False, writing nothing, when rows
-- are stored under that number already (a database client's) or another session's header holds
-- it. With p_chave null it writes nothing (zelvani_prepara_numeracao). Planned once for every
-- call. The owner's only.
CREATE OR REPLACE FUNCTION zelvani_escreve_prevista(p_chave text, p_numero text, p_pernas json)
RETURNS boolean
LANGUAGE plpgsql
SET plan_cache_mode = force_generic_plan
SET search_path = pg_catalog, public, pg_temp
AS $$
DECLARE
    v_chave citext := p_chave;
    v_numero citext := p_numero;
BEGIN
    IF v_chave IS NULL
       OR EXISTS (SELECT 1 FROM public.movviagens WHERE idprocesso = v_numero)
       OR EXISTS (SELECT 1 FROM public.movviagens_linhas WHERE idprocesso = v_numero)
       OR EXISTS (SELECT 1 FROM public.movviagens_ccustos WHERE idprocesso = v_numero) THEN
        RETURN false;
    END IF;
    UPDATE public.movviagens SET idprocesso = v_numero WHERE idprocesso = v_chave;
    UPDATE public.movviagens_ccustos SET idprocesso = v_numero WHERE idprocesso = v_chave;
    PERFORM public.zelvani_escreve_pernas(p_numero, p_pernas);
    RETURN true;
EXCEPTION WHEN unique_violation THEN
    RETURN false;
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
-- ZV002, changing nothing, when legs or centre rows of that number are stored already: the
-- one-by-one writers must take them in, and the caller saves again so. Returns the number and
-- whether the log took its lines (a log that fails never fails the save).
CREATE OR REPLACE FUNCTION zelvani_numera_viagem(p_descricao varchar, p_utilizador varchar, p_machinename varchar,
                                                 p_opcao varchar, p_log json, p_centros json,
                                                 p_pernas json DEFAULT '[]')
RETURNS TABLE (numero text, registado boolean)
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp
AS $$
DECLARE
    -- Compared as the columns are (citext), or no index of the trip's rows is used.
    v_chave citext := nullif(current_setting('zelvani.chave_provisoria', true), '');
    v_n numeric;
    v_numero citext;
    v_registado boolean := true;
    v_agora timestamp;
    v_data text;
    v_hora text;
    v_autor text;
    v_pernas bigint;
    v_centros integer;
    v_maximo bigint;
    v_fila boolean := false;
    v_previsto numeric;
    v_previsto_texto citext;
    v_previsto_tomado boolean := false;
    v_escrita boolean := false;
    v_chave_numero integer;
    v_sessao boolean := false;
    v_prever boolean := false;
BEGIN
    -- Only a key of zelvani_chave_provisoria's form: the setting is anyone's to write, and a
    -- stored trip's number there would renumber that trip.
    IF v_chave IS NOT NULL AND v_chave::text !~ '^#[a-p]{9}$' THEN
        RAISE EXCEPTION 'A chave % não é uma chave provisória: só uma viagem nova, escrita sob a chave que o servidor deu à sua gravação, recebe um número.',
            v_chave USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF v_chave IS NULL OR NOT EXISTS (SELECT 1 FROM public.movviagens WHERE idprocesso = v_chave) THEN
        RAISE EXCEPTION 'Esta sessão não tem nenhuma viagem por numerar.' USING ERRCODE = 'no_data_found';
    END IF;
    IF json_typeof(p_centros) IS DISTINCT FROM 'array' OR json_typeof(p_log) IS DISTINCT FROM 'array'
       OR json_typeof(p_pernas) IS DISTINCT FROM 'array' THEN
        RAISE EXCEPTION 'A gravação da viagem não trouxe as listas de centros de custo e do histórico.'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    v_centros := json_array_length(p_centros);
    SELECT count(*) INTO v_maximo FROM public.tabcentrocustos;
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
    v_pernas := json_array_length(p_pernas);
    IF json_array_length(p_log) > 1 + v_pernas + v_centros THEN
        RAISE EXCEPTION 'A gravação da viagem trouxe % linhas para o histórico, mais do que os % registos que escreveu.',
            json_array_length(p_log), 1 + v_pernas + v_centros USING ERRCODE = 'program_limit_exceeded';
    END IF;
    -- The log lines' author and time, as lancloggeral gives them (the transaction's), before the
    -- turn; a log that fails never fails the save.
    BEGIN
        v_agora := now() AT TIME ZONE public.zelvani_fuso_da_base();
        v_data := to_char(v_agora, 'YYYY-MM-DD');
        v_hora := to_char(v_agora, 'HH24:MI:SS');
        v_autor := left(public.zelvani_autor_log(p_utilizador), 128);
    EXCEPTION WHEN OTHERS THEN
        v_autor := NULL;
    END;
    -- The numbering, shared: a writer that numbers one row at a time (the import, a new trip
    -- written so) takes it exclusive, so none writes under a number while one of these holds it.
    PERFORM pg_advisory_xact_lock_shared(23126, 9);
    -- The centre rows and their budget moves need no number: written under the key before the
    -- turn, by one saver at a time in the order they came (23126/10, FIFO as the turn), who lets
    -- that place go once they are written and then queues for the turn. So the budget rows are
    -- moved beside the turn, never in it, and held only by savers already on their way to it: a
    -- saver that held them through the whole queue would keep every colleague of a shared centre
    -- waiting twice. In that place, after its budget rows, the saver also takes the number it
    -- expects (23131, the number): the first after the highest committed that no saver ahead of it
    -- holds. A lock of the session, let go by every way out of here (a cancel included); the
    -- session's end lets it go too. A database whose owner was not given the server's session
    -- locks (a schema pass without the server's superuser) saves without the queue, only slower
    -- under many savers.
    BEGIN
        IF has_function_privilege('pg_catalog.pg_advisory_lock(integer, integer)', 'EXECUTE')
           AND has_function_privilege('pg_catalog.pg_advisory_unlock(integer, integer)', 'EXECUTE') THEN
            v_prever := has_function_privilege('pg_catalog.pg_try_advisory_lock(integer, integer)', 'EXECUTE');
            PERFORM pg_advisory_lock(23126, 10);
            v_fila := true;
        END IF;
        PERFORM public.zelvani_escreve_centros(v_chave::text, p_centros);
        -- Tried for the session first and kept for the transaction only when no trip is stored
        -- under it yet (a saver ahead may have committed it since the highest was read): nobody
        -- ever waits for a number already given.
        IF v_prever THEN
            v_previsto := public.zelvani_numero_seguinte(0);
            FOR v_i IN 1 .. 200 LOOP
                EXIT WHEN v_previsto > 9999999999;
                v_chave_numero := (v_previsto % 2147483648)::integer;
                IF pg_try_advisory_lock(23131, v_chave_numero) THEN
                    v_sessao := true;
                    IF NOT EXISTS (SELECT 1 FROM public.movviagens
                                    WHERE idprocesso = CAST(lpad(v_previsto::text, 10, '0') AS citext)) THEN
                        PERFORM pg_advisory_xact_lock(23131, v_chave_numero);
                        v_previsto_tomado := true;
                    END IF;
                    PERFORM pg_advisory_unlock(23131, v_chave_numero);
                    v_sessao := false;
                    EXIT WHEN v_previsto_tomado;
                END IF;
                v_previsto := v_previsto + 1;
            END LOOP;
        END IF;
    EXCEPTION WHEN OTHERS OR query_canceled THEN
        IF v_sessao THEN
            PERFORM pg_advisory_unlock(23131, v_chave_numero);
        END IF;
        IF v_fila THEN
            PERFORM pg_advisory_unlock(23126, 10);
        END IF;
        RAISE;
    END;
    IF v_fila THEN
        PERFORM pg_advisory_unlock(23126, 10);
    END IF;
    -- The trip's rows moved to that number and its legs written with it, beside the other saves;
    -- then the saver waits for the one that holds the number before it. So the savers reach the
    -- turn in their numbers' order and the turn holds only the number's check, the documents and
    -- the log. Each waits only for a lower number, whose holder has all its budget rows already.
    IF v_previsto_tomado THEN
        v_escrita := public.zelvani_escreve_prevista(v_chave::text, lpad(v_previsto::text, 10, '0'), p_pernas);
        IF v_previsto > 1 THEN
            PERFORM pg_advisory_xact_lock_shared(23131, ((v_previsto - 1) % 2147483648)::integer);
        END IF;
    END IF;
    PERFORM public.zelvani_prende_numeracao(p_descricao);
    IF v_escrita THEN
        -- The highest committed: the save's own header under the number it expects is not.
        SELECT COALESCE(MAX(idprocesso::numeric), 0) + 1 INTO v_n
          FROM public.movviagens WHERE idprocesso ~ '^[0-9]+$' AND idprocesso::numeric <> v_previsto;
    ELSE
        v_n := public.zelvani_numero_seguinte();
    END IF;
    v_numero := lpad(v_n::text, 10, '0');
    IF v_escrita AND v_n = v_previsto THEN
        -- Rows a database client stored under the number meanwhile are not the trip's.
        IF (SELECT count(*) FROM public.movviagens_linhas WHERE idprocesso = v_numero) <> v_pernas
           OR (SELECT count(*) FROM public.movviagens_ccustos WHERE idprocesso = v_numero) <> v_centros THEN
            RAISE EXCEPTION 'O processo % tem linhas guardadas sem viagem.', v_numero USING ERRCODE = 'ZV002';
        END IF;
        v_registado := public.zelvani_regista_numerada(v_chave::text, v_numero::text, p_log, v_autor, v_data,
                                                          v_hora, p_machinename, p_opcao);
        RETURN QUERY SELECT v_numero::text, v_registado;
        RETURN;
    END IF;
    -- Another number (a save ahead failed, a trip was deleted, a writer numbered meanwhile): the
    -- rows move to it in the turn. A number a later saver holds may have its rows already: this
    -- save is tried again (the caller does), never waited for.
    IF NOT (v_previsto_tomado AND v_n = v_previsto)
       AND NOT pg_try_advisory_xact_lock(23131, (v_n % 2147483648)::integer) THEN
        RAISE EXCEPTION 'O número de processo % está a ser gravado por outro posto.', v_numero
            USING ERRCODE = 'serialization_failure';
    END IF;
    IF v_escrita THEN
        v_previsto_texto := lpad(v_previsto::text, 10, '0');
        IF EXISTS (SELECT 1 FROM public.movviagens_linhas WHERE idprocesso = v_numero)
           OR EXISTS (SELECT 1 FROM public.movviagens_ccustos WHERE idprocesso = v_numero) THEN
            RAISE EXCEPTION 'O processo % tem linhas guardadas sem viagem.', v_numero USING ERRCODE = 'ZV002';
        END IF;
        UPDATE public.movviagens SET idprocesso = v_numero WHERE idprocesso = v_previsto_texto;
        UPDATE public.movviagens_ccustos SET idprocesso = v_numero WHERE idprocesso = v_previsto_texto;
        UPDATE public.movviagens_linhas SET idprocesso = v_numero WHERE idprocesso = v_previsto_texto;
        v_registado := public.zelvani_regista_numerada(v_chave::text, v_numero::text, p_log, v_autor, v_data,
                                                          v_hora, p_machinename, p_opcao);
    ELSE
        v_registado := public.zelvani_escreve_numerada(v_chave::text, v_numero::text, p_pernas, p_log, v_autor,
                                                          v_data, v_hora, p_machinename, p_opcao);
    END IF;
    RETURN QUERY SELECT v_numero::text, v_registado;
END
$$;


-- # That release's stamp, and no column for a digest.
ALTER TABLE public.actualiza DROP COLUMN resumoestrutura;

-- #
UPDATE public.actualiza SET versao = '000000010011';
