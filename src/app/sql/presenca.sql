-- Who is at work in the company database: made by the schema pass as zelvani_gestor, like
-- sql/logins.sql, each statement from a line "-- #", @esquema@ the schema of the tables.
--
-- A login is present while a session of that very login (pg_stat_activity.usesysid, which the
-- server sets and nobody can fake) holds an advisory lock (23127, k), k drawn at random when it
-- enters. No other login can stand in for it or keep it out, and the lock goes with the session
-- however that ends; a transaction rolled back around the entry keeps it too. A server
-- superuser works for the login it names with that login's key of the earlier programs,
-- hashtextextended(lower(login), 0), which counts only in a superuser's session or in the
-- login's own (a program of before these functions). One row per login: its lock serialises
-- two workstations' entries, and it tells which workstation a session is.

-- # presencas: the last entry of each login. The lock, not the row, says whether it still holds.
CREATE TABLE IF NOT EXISTS zelvani_logins.presencas (
    login text PRIMARY KEY,
    pid integer,
    papel oid,
    chave bigint,
    posto text,
    desde timestamp with time zone
);

-- # endereco: where the server saw the session connect from ('' over its own socket), beside
-- the workstation's name the program gives (posto), which anybody may type.
ALTER TABLE zelvani_logins.presencas ADD COLUMN IF NOT EXISTS endereco text;

-- #
REVOKE ALL ON TABLE zelvani_logins.presencas FROM PUBLIC;

-- # chave_antiga: the one-bigint key the programs before these functions took.
CREATE OR REPLACE FUNCTION zelvani_logins.chave_antiga(p_login text)
RETURNS bigint
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT hashtextextended(lower(p_login), 0)
$$;

-- # sessoes_presentes: the sessions holding the login's presence, read as the server has them
-- now. The statistics snapshot is dropped first: within a transaction it would keep the
-- sessions of its first reading.
CREATE OR REPLACE FUNCTION zelvani_logins.sessoes_presentes(p_login text)
RETURNS SETOF integer
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    PERFORM pg_stat_clear_snapshot();
    RETURN QUERY
    SELECT DISTINCT l.pid
      FROM pg_locks l
      JOIN pg_stat_activity a ON a.pid = l.pid
      JOIN pg_roles r ON r.oid = a.usesysid
     WHERE l.locktype = 'advisory' AND l.granted
       AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())
       AND ((r.rolname = p_login
             AND ((l.objsubid = 2 AND l.classid = 23127)
                  OR (l.objsubid = 1
                      AND ((l.classid::int8 << 32) | l.objid::int8) = zelvani_logins.chave_antiga(p_login))))
            OR (r.rolsuper AND l.objsubid = 1
                AND ((l.classid::int8 << 32) | l.objid::int8) = zelvani_logins.chave_antiga(p_login)));
END
$$;

-- # nome_presenca: the login the session works for, or NULL when it may not act for p_login.
CREATE OR REPLACE FUNCTION zelvani_logins.nome_presenca(p_login text)
RETURNS text
LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CASE WHEN p_login = session_user::text THEN p_login
                WHEN (SELECT rolsuper FROM pg_roles WHERE rolname = session_user) THEN lower(p_login)
           END
$$;

-- # presenca_entra: true when this session holds the login's presence now (taken here or
-- before), false when another session holds it. Two entries of one login wait for each other on
-- its row, which no other login can lock.
CREATE OR REPLACE FUNCTION zelvani_logins.presenca_entra(p_login text, p_posto text)
RETURNS boolean
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_nome text := zelvani_logins.nome_presenca(p_login);
    v_presentes integer[];
    v_chave bigint;
    v_k integer;
BEGIN
    IF p_login IS NULL OR p_login = '' OR v_nome IS NULL THEN
        RAISE EXCEPTION 'Só uma sessão do login % pode registar a sua presença.', coalesce(p_login, '(nulo)')
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    INSERT INTO zelvani_logins.presencas (login) VALUES (v_nome) ON CONFLICT DO NOTHING;
    PERFORM 1 FROM zelvani_logins.presencas WHERE login = v_nome FOR UPDATE;
    v_presentes := ARRAY(SELECT zelvani_logins.sessoes_presentes(p_login));
    IF pg_backend_pid() = ANY (v_presentes) THEN
        RETURN true;
    END IF;
    IF cardinality(v_presentes) > 0 THEN
        RETURN false;
    END IF;
    IF p_login = session_user::text THEN
        -- A key nobody holds: another login's session may hold any it likes, it counts for nobody.
        FOR i IN 1..100 LOOP
            v_k := ('x' || left(md5(gen_random_uuid()::text), 8))::bit(32)::integer;
            IF pg_try_advisory_lock(23127, v_k) THEN
                v_chave := (23127::int8 << 32) | (v_k::int8 & 4294967295);
                EXIT;
            END IF;
        END LOOP;
        IF v_chave IS NULL THEN
            RETURN false;
        END IF;
    ELSE
        v_chave := zelvani_logins.chave_antiga(p_login);
        IF NOT pg_try_advisory_lock(v_chave) THEN
            RETURN false;
        END IF;
    END IF;
    UPDATE zelvani_logins.presencas
       SET pid = pg_backend_pid(), papel = (SELECT oid FROM pg_roles WHERE rolname = session_user),
           chave = v_chave, posto = p_posto, endereco = coalesce(host(inet_client_addr()), ''),
           desde = clock_timestamp()
     WHERE login = v_nome;
    RETURN true;
END
$$;

-- # presenca_em_uso: whether some session holds the login's presence.
CREATE OR REPLACE FUNCTION zelvani_logins.presenca_em_uso(p_login text)
RETURNS boolean
LANGUAGE sql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT EXISTS (SELECT zelvani_logins.sessoes_presentes(p_login))
$$;

-- # presenca_sai: lets go of what this session holds for the login, and nothing else: a lock
-- it does not hold is never unlocked (the server would warn).
CREATE OR REPLACE FUNCTION zelvani_logins.presenca_sai(p_login text)
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_nome text := zelvani_logins.nome_presenca(p_login);
    v_base oid := (SELECT oid FROM pg_database WHERE datname = current_database());
    v_antiga bigint := zelvani_logins.chave_antiga(p_login);
    v_k integer;
BEGIN
    IF v_nome IS NULL THEN
        RETURN;
    END IF;
    IF p_login = session_user::text THEN
        FOR v_k IN SELECT (CASE WHEN l.objid::int8 > 2147483647 THEN l.objid::int8 - 4294967296
                                ELSE l.objid::int8 END)::integer
                     FROM pg_locks l
                    WHERE l.pid = pg_backend_pid() AND l.locktype = 'advisory' AND l.granted
                      AND l.database = v_base AND l.objsubid = 2 AND l.classid = 23127 LOOP
            WHILE EXISTS (SELECT 1 FROM pg_locks l WHERE l.pid = pg_backend_pid() AND l.locktype = 'advisory'
                             AND l.database = v_base AND l.objsubid = 2 AND l.classid = 23127
                             AND l.objid = (v_k::int8 & 4294967295)::text::oid) LOOP
                PERFORM pg_advisory_unlock(23127, v_k);
            END LOOP;
        END LOOP;
    END IF;
    WHILE EXISTS (SELECT 1 FROM pg_locks l WHERE l.pid = pg_backend_pid() AND l.locktype = 'advisory'
                     AND l.database = v_base AND l.objsubid = 1
                     AND ((l.classid::int8 << 32) | l.objid::int8) = v_antiga) LOOP
        PERFORM pg_advisory_unlock(v_antiga);
    END LOOP;
    UPDATE zelvani_logins.presencas SET pid = NULL, chave = NULL
     WHERE login = v_nome AND pid = pg_backend_pid();
END
$$;

-- # sessao_identificada of before the address and of before a session outside the program: its
-- result changes, so it is made anew.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_proc
                WHERE oid = to_regprocedure('zelvani_logins.sessao_identificada(integer)')
                  AND NOT 'fora' = ANY (proargnames)) THEN
        DROP FUNCTION zelvani_logins.sessao_identificada(integer);
    END IF;
END
$$;

-- # sessao_identificada: the login and workstation of a session, for telling a user who holds
-- what he waits for. The workstation (the address the server saw, the name the program gave)
-- while that session is still its login's presence, or while its login is present from that very
-- address (another connection of the same program). Else, over the network, the session is
-- outside the program (`fora`, a database client) and only the address the server sees tells
-- where; over the server's own socket nothing more is said.
CREATE OR REPLACE FUNCTION zelvani_logins.sessao_identificada(p_pid integer, OUT login text, OUT posto text,
                                                              OUT endereco text, OUT fora boolean)
RETURNS record
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_papel oid;
    v_login text;
    v_posto text;
    v_endereco text;
    v_visto text;
BEGIN
    PERFORM pg_stat_clear_snapshot();
    SELECT a.usename::text, a.usesysid, host(a.client_addr) INTO login, v_papel, v_visto
      FROM pg_stat_activity a WHERE a.pid = p_pid;
    IF v_papel IS NULL THEN
        RETURN;
    END IF;
    fora := false;
    SELECT p.login, p.posto, p.endereco INTO v_login, v_posto, v_endereco
      FROM zelvani_logins.presencas p
     WHERE p.papel = v_papel
       AND (p.pid = p_pid OR (v_visto IS NOT NULL AND p.endereco = v_visto))
       AND p.pid IN (SELECT zelvani_logins.sessoes_presentes(p.login))
     ORDER BY p.pid = p_pid DESC, p.desde DESC
     LIMIT 1;
    IF FOUND THEN
        login := v_login;
        posto := v_posto;
        endereco := v_endereco;
    ELSIF v_visto IS NOT NULL THEN
        endereco := v_visto;
        fora := true;
    END IF;
END
$$;

-- # Nobody but the company's group calls them.
REVOKE ALL ON FUNCTION zelvani_logins.chave_antiga(text), zelvani_logins.sessoes_presentes(text),
    zelvani_logins.nome_presenca(text), zelvani_logins.presenca_entra(text, text),
    zelvani_logins.presenca_em_uso(text), zelvani_logins.presenca_sai(text),
    zelvani_logins.sessao_identificada(integer) FROM PUBLIC;

-- #
GRANT EXECUTE ON FUNCTION zelvani_logins.presenca_entra(text, text), zelvani_logins.presenca_em_uso(text),
    zelvani_logins.presenca_sai(text), zelvani_logins.sessao_identificada(integer) TO zelvani_grupo;
