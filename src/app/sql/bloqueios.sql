-- The program's own locks: their one order as data, the one function that takes them, and the
-- rights inventory's.
-- Each statement begins with a line "-- #": the schema pass runs them one by one, each in its
-- own savepoint, with @esquema@ the schema of the tables, re-created by every pass inside its
-- transaction. Every function pins its path with that schema before pg_temp: no temporary table
-- of a session stands in for a table.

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

-- # zelvani_toma_bloqueio_mes: the lock of a month's sum without a budget row (23130, the hash
-- of its code as citext compares it, its year and its month), the transaction's. A budget row's
-- own lock keeps two movers of its month apart; without one, two adding to the month at once
-- would each check the bound against what the other had committed only. Taken by m_trigger
-- holding lock 2 shared, in the month's place among the statement's budget rows (order 11). The
-- owner's only.
CREATE OR REPLACE FUNCTION zelvani_toma_bloqueio_mes(p_centro text, p_ano text, p_mes text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    PERFORM pg_advisory_xact_lock(23130, hashtext(lower(coalesce(p_centro, '')) || '|' || coalesce(p_ano, '') || '|'
                                                  || coalesce(p_mes, '')));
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
