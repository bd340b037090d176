-- The program's own locks: their one order as data, the one function that takes them, and the
-- rights inventory's.
-- Each statement begins with a line "-- #": the schema pass runs them one by one, each in its
-- own savepoint, with @esquema@ the schema of the tables, re-created by every pass inside its
-- transaction. Every function pins its path with that schema before pg_temp: no temporary table
-- of a session stands in for a table.

-- # zelvani_ordem_bloqueios: the program's locks in the one order they are taken
-- (docs/desenvolvimento.md, whose table tests/app/tst_ordem_bloqueios.cpp compares with
-- these rows): its advisory keys (23126, n), the month's lock (23130, any month) and the tables of
-- its writers, each with its place. A writer may leave any of them out, but never asks for one
-- while it holds one placed after it; while it holds lock 8, the turn (7) and the budget lock (2)
-- may come after rows placed 9 and beyond (lock 8 keeps every writer that takes the turn first
-- away).
CREATE OR REPLACE FUNCTION zelvani_ordem_bloqueios()
RETURNS TABLE (tipo text, nome text, ordem numeric)
LANGUAGE sql
IMMUTABLE
SET search_path = pg_catalog, pg_temp
AS $$
    VALUES ('bloqueio', '1', 1), ('tabela', 'movviagens', 3), ('tabela', 'movviagens_linhas', 4),
           ('bloqueio', '9', 5), ('bloqueio', '10', 5.5), ('bloqueio', '8', 6), ('bloqueio', '7', 7),
           ('tabela', 'locker', 8), ('tabela', 'movviagens_ccustos', 9), ('bloqueio', '2', 10),
           ('tabela', 'movcentrocustosorc', 11), ('mes', '23130', 11), ('tabela', 'movdocumentos', 12),
           ('tabela', 'movdocumentosbin', 12), ('tabela', 'loggeral', 13)
$$;

-- # zelvani_verifica_ordem: raises ZV004 when this session asks for a lock of the order (a
-- program lock, the month's lock, or a table of rows 3-13 by its first write) while it holds a
-- lock or a table placed after it (zelvani_ordem_bloqueios). A lock held already in the mode
-- asked, or a table written or locked whole before, is no new wait; a lock held shared and asked
-- exclusive is. The tables this transaction took are kept, with the statement that took them,
-- in zelvani.ordem_tabelas at each check. A table locked by hand (LOCK TABLE) since the last check
-- is compared with a lock asked, which surely comes after it, but not with a table's first write:
-- which of the two came first the server does not tell.
-- Exceptions, each with its reason:
-- - holding lock 8, the turn (7) and whatever comes after it may come after rows 9 and beyond:
--   lock 8 keeps every writer that takes the turn first away;
-- - the schema pass (lock 1) changes tables as structure, not as a writer of their rows: its
--   tables are neither checked nor compared;
-- - a trigger asking for a lock after its own statement's tables (m_trigger's lock 8 shared after
--   the centre rows, m_trigger_orc's lock 2 after a budget row): a statement locks its table
--   before any of its triggers runs. The program's writers take those locks before the statement;
--   a clerk's own statement cannot (a restore meeting it is ended by the server as a deadlock).
-- Run only where the server's setting zelvani.verifica_ordem_bloqueios is on (the test cluster):
-- a check of the program, not a guard.
CREATE OR REPLACE FUNCTION zelvani_verifica_ordem(p_tipo text, p_nome text, p_partilhado boolean DEFAULT false)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_ordem numeric;
    v_base oid := (SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database());
    v_chaves integer[];
    v_tomadas jsonb := coalesce(nullif(current_setting('zelvani.ordem_tabelas', true), ''), '{}')::jsonb;
    v_instrucao text := statement_timestamp()::text;
    v_novo boolean;
    v_depois record;
BEGIN
    SELECT o.ordem INTO v_ordem FROM @esquema@.zelvani_ordem_bloqueios() o WHERE o.tipo = p_tipo AND o.nome = p_nome;
    IF v_ordem IS NULL THEN
        RETURN;
    END IF;
    SELECT array_agg(l.objid::integer) INTO v_chaves FROM pg_catalog.pg_locks l
     WHERE l.pid = pg_backend_pid() AND l.granted AND l.locktype = 'advisory' AND l.database = v_base
       AND l.classid = 23126 AND l.objsubid = 2;
    IF p_tipo = 'bloqueio' THEN
        v_novo := NOT EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                               WHERE l.pid = pg_backend_pid() AND l.granted AND l.locktype = 'advisory'
                                 AND l.database = v_base AND l.classid = 23126 AND l.objsubid = 2
                                 AND l.objid = p_nome::oid AND (p_partilhado OR l.mode = 'ExclusiveLock'));
    ELSIF p_tipo = 'tabela' THEN
        v_novo := NOT (v_tomadas ? p_nome OR 1 = ANY (coalesce(v_chaves, '{}'))
                       OR EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                                   WHERE l.pid = pg_backend_pid() AND l.granted AND l.locktype = 'relation'
                                     AND l.relation = to_regclass('@esquema@.' || p_nome)
                                     AND l.mode IN ('ShareLock', 'ShareRowExclusiveLock', 'ExclusiveLock',
                                                    'AccessExclusiveLock')));
    ELSE
        v_novo := true;
    END IF;
    IF v_novo THEN
        SELECT o.tipo, o.nome, o.ordem INTO v_depois
          FROM pg_catalog.pg_locks l
          JOIN @esquema@.zelvani_ordem_bloqueios() o
            ON (l.locktype = 'advisory' AND o.tipo = 'bloqueio' AND o.nome = l.objid::text AND l.classid = 23126
                AND l.objsubid = 2)
            OR (l.locktype = 'advisory' AND o.tipo = 'mes' AND l.classid = 23130 AND l.objsubid = 2)
            OR (l.locktype = 'relation' AND o.tipo = 'tabela' AND l.relation = to_regclass('@esquema@.' || o.nome)
                AND l.mode NOT IN ('AccessShareLock', 'RowShareLock'))
         WHERE l.pid = pg_backend_pid() AND l.granted AND l.database = v_base AND o.ordem > v_ordem
           AND NOT (8 = ANY (coalesce(v_chaves, '{}')) AND v_ordem >= 7 AND o.ordem >= 9)
           AND NOT (1 = ANY (coalesce(v_chaves, '{}')) AND o.tipo = 'tabela')
           AND NOT (pg_trigger_depth() > 0 AND p_tipo <> 'tabela' AND o.tipo = 'tabela' AND v_tomadas ->> o.nome = v_instrucao)
           AND NOT (p_tipo = 'tabela' AND o.tipo = 'tabela' AND NOT v_tomadas ? o.nome)
         ORDER BY o.ordem DESC
         LIMIT 1;
        IF FOUND THEN
            RAISE EXCEPTION 'Pedido fora da ordem dos bloqueios: % %, tendo a sessão já % %, que vem depois.',
                CASE p_tipo WHEN 'tabela' THEN 'a escrita da tabela' WHEN 'mes' THEN 'o bloqueio do mês'
                            ELSE 'o bloqueio do programa' END, p_nome,
                CASE v_depois.tipo WHEN 'tabela' THEN 'a tabela' WHEN 'mes' THEN 'o bloqueio do mês'
                                   ELSE 'o bloqueio do programa' END, v_depois.nome
                USING ERRCODE = 'ZV004';
        END IF;
    END IF;
    -- The tables held now, each with the statement that first held it.
    SELECT v_tomadas || coalesce(jsonb_object_agg(o.nome, v_instrucao), '{}') INTO v_tomadas
      FROM @esquema@.zelvani_ordem_bloqueios() o
     WHERE o.tipo = 'tabela' AND NOT v_tomadas ? o.nome
       AND EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                    WHERE l.pid = pg_backend_pid() AND l.granted AND l.locktype = 'relation'
                      AND l.relation = to_regclass('@esquema@.' || o.nome)
                      AND l.mode NOT IN ('AccessShareLock', 'RowShareLock'));
    PERFORM set_config('zelvani.ordem_tabelas', v_tomadas::text, true);
END
$$;

-- # zelvani_ordem_tabela: the first write of a table of the order checked as a lock asked
-- (zelvani_verifica_ordem). Its triggers act only where zelvani.verifica_ordem_bloqueios is on.
CREATE OR REPLACE FUNCTION zelvani_ordem_tabela()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    PERFORM @esquema@.zelvani_verifica_ordem('tabela', TG_TABLE_NAME::text);
    RETURN NULL;
END
$$;

-- #
CREATE OR REPLACE TRIGGER movviagens_ordem_bloqueios
    BEFORE INSERT OR UPDATE OR DELETE ON @esquema@.movviagens
    FOR EACH STATEMENT WHEN (current_setting('zelvani.verifica_ordem_bloqueios', true) = 'on')
    EXECUTE FUNCTION @esquema@.zelvani_ordem_tabela();

-- #
CREATE OR REPLACE TRIGGER movviagens_linhas_ordem_bloqueios
    BEFORE INSERT OR UPDATE OR DELETE ON @esquema@.movviagens_linhas
    FOR EACH STATEMENT WHEN (current_setting('zelvani.verifica_ordem_bloqueios', true) = 'on')
    EXECUTE FUNCTION @esquema@.zelvani_ordem_tabela();

-- #
CREATE OR REPLACE TRIGGER locker_ordem_bloqueios
    BEFORE INSERT OR UPDATE OR DELETE ON @esquema@.locker
    FOR EACH STATEMENT WHEN (current_setting('zelvani.verifica_ordem_bloqueios', true) = 'on')
    EXECUTE FUNCTION @esquema@.zelvani_ordem_tabela();

-- #
CREATE OR REPLACE TRIGGER movviagens_ccustos_ordem_bloqueios
    BEFORE INSERT OR UPDATE OR DELETE ON @esquema@.movviagens_ccustos
    FOR EACH STATEMENT WHEN (current_setting('zelvani.verifica_ordem_bloqueios', true) = 'on')
    EXECUTE FUNCTION @esquema@.zelvani_ordem_tabela();

-- #
CREATE OR REPLACE TRIGGER movcentrocustosorc_ordem_bloqueios
    BEFORE INSERT OR UPDATE OR DELETE ON @esquema@.movcentrocustosorc
    FOR EACH STATEMENT WHEN (current_setting('zelvani.verifica_ordem_bloqueios', true) = 'on')
    EXECUTE FUNCTION @esquema@.zelvani_ordem_tabela();

-- #
CREATE OR REPLACE TRIGGER movdocumentos_ordem_bloqueios
    BEFORE INSERT OR UPDATE OR DELETE ON @esquema@.movdocumentos
    FOR EACH STATEMENT WHEN (current_setting('zelvani.verifica_ordem_bloqueios', true) = 'on')
    EXECUTE FUNCTION @esquema@.zelvani_ordem_tabela();

-- #
CREATE OR REPLACE TRIGGER movdocumentosbin_ordem_bloqueios
    BEFORE INSERT OR UPDATE OR DELETE ON @esquema@.movdocumentosbin
    FOR EACH STATEMENT WHEN (current_setting('zelvani.verifica_ordem_bloqueios', true) = 'on')
    EXECUTE FUNCTION @esquema@.zelvani_ordem_tabela();

-- #
CREATE OR REPLACE TRIGGER loggeral_ordem_bloqueios
    BEFORE INSERT OR UPDATE OR DELETE ON @esquema@.loggeral
    FOR EACH STATEMENT WHEN (current_setting('zelvani.verifica_ordem_bloqueios', true) = 'on')
    EXECUTE FUNCTION @esquema@.zelvani_ordem_tabela();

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
        PERFORM @esquema@.zelvani_verifica_ordem('bloqueio', p_chave::text, p_partilhado AND NOT p_sessao);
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

-- # zelvani_toma_bloqueio_mes: the lock of a month's sum without a budget row (23130, the hash
-- of its code as citext compares it, its year and its month), the transaction's. A budget row's
-- own lock keeps two movers of its month apart; without one, two adding to the month at once
-- would each check the bound against what the other had committed only. Taken by m_trigger
-- holding lock 2 shared, in the month's place among the statement's budget rows (order 11). The
-- owner's only. In the order checked where the server asks for it, a month held already being no
-- new wait.
CREATE OR REPLACE FUNCTION zelvani_toma_bloqueio_mes(p_centro text, p_ano text, p_mes text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_chave integer := hashtext(lower(coalesce(p_centro, '')) || '|' || coalesce(p_ano, '') || '|' || coalesce(p_mes, ''));
BEGIN
    IF current_setting('zelvani.verifica_ordem_bloqueios', true) = 'on'
       AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                        WHERE l.pid = pg_backend_pid() AND l.granted AND l.locktype = 'advisory'
                          AND l.database = (SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database())
                          AND l.classid = 23130 AND l.objid = v_chave::oid AND l.objsubid = 2) THEN
        PERFORM @esquema@.zelvani_verifica_ordem('mes', '23130');
    END IF;
    PERFORM pg_advisory_xact_lock(23130, v_chave);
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
