-- The only ways a program login creates, re-passwords or disables a login. Program logins hold
-- no CREATEROLE: these functions run as zelvani_gestor (NOLOGIN, CREATEROLE, ADMIN OPTION on
-- zelvani_grupo), own schema zelvani_logins, and act only on a plain member of zelvani_grupo:
-- a role with no attribute but LOGIN, no membership but the group's, and no members of its own.
-- Every check names the caller by session_user, exactly: role names are case-sensitive. Only a
-- program administrator creates or re-enables a login or manages another's; anyone may set his
-- own password. A disabled login leaves the group at once, its sessions end, and a comment on
-- the role marks it as the program's, to be enabled again (and, when the lock table's watch
-- disabled it, when and why: scripts/vigia-bloqueios.sh writes it). No login made here is ever
-- a member of zelvani_dono, whatever its name.
-- Roles and the group serve every company database of the server, so the rights read here say
-- nothing of another company. A login belongs to the company databases named in its role's
-- comment (the server's shared catalogue, which every database reads): the one it was created
-- in. From a company database only a login that belongs to it alone is managed; one of another
-- company, or of several, only by the server's administrator, whose rights hold everywhere.
-- CONNECT on a company database is its company role's alone (zelvani_empresa_<database oid>,
-- NOLOGIN, made by the schema pass): an enabled login is a member of the role of each company
-- it belongs to, and of no other.
-- The schema pass runs each statement, from a line "-- #", as zelvani_gestor, with @esquema@
-- the schema of the company's tables and @limite_ligacoes@ the connections a login may hold.

-- # nome_valido: the name as a role can bear it whole. A longer name would be cut by the server
-- after the checks, and quotes have no place in a login.
CREATE OR REPLACE FUNCTION zelvani_logins.nome_valido(p_login text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF p_login IS NULL OR p_login = '' OR octet_length(p_login) > 63 OR strpos(p_login, '''') > 0
       OR strpos(p_login, '"') > 0 THEN
        RAISE EXCEPTION 'Nome de login inválido: %', coalesce(p_login, '(nulo)')
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF left(lower(p_login), 3) = 'pg_' OR left(lower(p_login), 8) = 'zelvani_' THEN
        RAISE EXCEPTION 'O login % não pode ser gerido pelo programa.', p_login
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- # nome_novo: a name a new login may take. Compared as a reader sees it (NFKC): lower-case
-- Latin letters, the Portuguese accented ones among them, digits, '.', '_' and '-', and nothing
-- that reads otherwise once normalised; never a spelling that reads as "sa" or "supervisor"
-- without being exactly that; never an existing role's name written another way, under any
-- case mapping. The default collation does full Unicode case mapping: a role name is compared
-- under it, not under its own "C".
CREATE OR REPLACE FUNCTION zelvani_logins.nome_novo(p_login text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_lido text;
BEGIN
    PERFORM zelvani_logins.nome_valido(p_login);
    IF p_login <> lower(p_login) THEN
        RAISE EXCEPTION 'O login % tem de ser escrito em minúsculas.', p_login
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    v_lido := lower(normalize(p_login, NFKC));
    IF p_login NOT IN ('sa', 'supervisor')
       AND (v_lido IN ('sa', 'supervisor') OR upper(v_lido) IN ('SA', 'SUPERVISOR')
            OR lower(upper(v_lido)) IN ('sa', 'supervisor')) THEN
        RAISE EXCEPTION 'O login % confunde-se com "sa" ou "supervisor": escolha outro nome.', p_login
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_roles r
                WHERE r.rolname <> p_login
                  AND (lower(normalize(r.rolname::text COLLATE "default", NFKC)) = v_lido
                       OR upper(normalize(r.rolname::text COLLATE "default", NFKC)) = upper(v_lido)
                       OR lower(upper(normalize(r.rolname::text COLLATE "default", NFKC))) = lower(upper(v_lido)))) THEN
        RAISE EXCEPTION 'Já existe um login com o nome % escrito de outra forma: escolha outro nome.', p_login
            USING ERRCODE = 'duplicate_object';
    END IF;
    IF p_login <> normalize(p_login, NFKC) OR p_login !~ '^[a-z0-9áàâãçéêíóôõúü._-]+$' THEN
        RAISE EXCEPTION 'O login % só pode ter letras minúsculas, algarismos, ".", "_" e "-", sem espaços.', p_login
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
END
$$;

-- # papel_empresa: the role that holds CONNECT on a company database.
CREATE OR REPLACE FUNCTION zelvani_logins.papel_empresa(p_base oid)
RETURNS text
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT 'zelvani_empresa_' || p_base::text
$$;

-- # so_grupo_e_empresas: the role's memberships are the group's and company roles', none with
-- ADMIN OPTION, and the group's is among them.
CREATE OR REPLACE FUNCTION zelvani_logins.so_grupo_e_empresas(p_role oid)
RETURNS boolean
LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
                    WHERE m.member = p_role AND g.rolname = 'zelvani_grupo' AND NOT m.admin_option)
           AND NOT EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
                            WHERE m.member = p_role
                              AND (m.admin_option
                                   OR (g.rolname <> 'zelvani_grupo' AND g.rolname !~ '^zelvani_empresa_[0-9]+$')))
$$;

-- # membro_simples: whether an existing role is a plain member of the company's group.
CREATE OR REPLACE FUNCTION zelvani_logins.membro_simples(p_role oid)
RETURNS boolean
LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT NOT (r.rolsuper OR r.rolcreaterole OR r.rolcreatedb OR r.rolreplication OR r.rolbypassrls)
           AND left(r.rolname, 8) <> 'zelvani_'
           AND left(r.rolname, 3) <> 'pg_'
           AND zelvani_logins.so_grupo_e_empresas(r.oid)
           AND NOT EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.roleid = r.oid)
      FROM pg_roles r
     WHERE r.oid = p_role
$$;

-- # alvo: the plain member named p_login, refused otherwise.
CREATE OR REPLACE FUNCTION zelvani_logins.alvo(p_login text)
RETURNS oid
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_oid oid;
BEGIN
    PERFORM zelvani_logins.nome_valido(p_login);
    SELECT oid INTO v_oid FROM pg_roles WHERE rolname = p_login;
    IF v_oid IS NULL THEN
        RAISE EXCEPTION 'O login % não existe.', p_login USING ERRCODE = 'undefined_object';
    END IF;
    IF NOT zelvani_logins.membro_simples(v_oid) THEN
        RAISE EXCEPTION 'O login % não pode ser gerido pelo programa.', p_login
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN v_oid;
END
$$;

-- # autoriza: a login other than the caller's own only by a program administrator, as the
-- server reads the rights; before anything else is looked at. Names compare exactly.
CREATE OR REPLACE FUNCTION zelvani_logins.autoriza(p_login text)
RETURNS void
LANGUAGE plpgsql
STABLE
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF p_login IS DISTINCT FROM session_user::text
       AND NOT coalesce(@esquema@.zelvani_administrador(session_user::text), false) THEN
        RAISE EXCEPTION 'Só um administrador do programa pode criar, alterar ou desactivar o login de outro utilizador.'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- # so_administrador: creating or enabling a login, the caller's own included.
CREATE OR REPLACE FUNCTION zelvani_logins.so_administrador()
RETURNS void
LANGUAGE plpgsql
STABLE
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF NOT coalesce(@esquema@.zelvani_administrador(session_user::text), false) THEN
        RAISE EXCEPTION 'Só um administrador do programa pode criar ou reactivar logins.'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- # desactivado: a login this program disabled: no attribute, no membership, no members, and
-- the program's mark. Its NOLOGIN may still be waiting for a session that holds the role's row
-- (the login changing its own password in a transaction left open), which ending its sessions
-- lets go: out of every role, it connects to no company meanwhile.
CREATE OR REPLACE FUNCTION zelvani_logins.desactivado(p_role oid)
RETURNS boolean
LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT NOT (r.rolsuper OR r.rolcreaterole OR r.rolcreatedb OR r.rolreplication OR r.rolbypassrls)
           AND NOT EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member = r.oid OR m.roleid = r.oid)
           AND split_part(coalesce(shobj_description(r.oid, 'pg_authid'), ''), ';', 1) = 'zelvani: login desactivado'
      FROM pg_roles r
     WHERE r.oid = p_role
$$;

-- # desactivacao: when and why the lock table's watch disabled a login, from its mark
-- ("zelvani: login desactivado; pela vigia em 2026-12-17T09:10:11Z: <motivo>; empresas 16384"),
-- the time in the database's; nothing for a login the watch did not disable.
CREATE OR REPLACE FUNCTION zelvani_logins.desactivacao(p_login text, OUT quando timestamp, OUT motivo text)
RETURNS record
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_partes text[];
BEGIN
    SELECT regexp_match(coalesce(shobj_description(r.oid, 'pg_authid'), ''),
                        '^zelvani: login desactivado; pela vigia em ([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z): ([^;]*)')
      INTO v_partes
      FROM pg_roles r WHERE r.rolname = p_login;
    IF v_partes IS NOT NULL THEN
        quando := v_partes[1]::timestamptz::timestamp;
        motivo := v_partes[2];
    END IF;
END
$$;

-- # empresas: the company databases a login belongs to, from its role's comment
-- ("zelvani: login; empresas 16384,16390", "zelvani: login desactivado; empresas 16384"); a
-- database since dropped no longer counts.
CREATE OR REPLACE FUNCTION zelvani_logins.empresas(p_role oid)
RETURNS oid[]
LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT coalesce(array_agg(d.oid ORDER BY d.oid), '{}')
      FROM pg_database d
     WHERE d.oid::text = ANY (string_to_array(
               (regexp_match(coalesce(shobj_description(p_role, 'pg_authid'), ''), '; empresas ([0-9]+(,[0-9]+)*)$'))[1],
               ','))
$$;

-- # anota: writes a login's comment: enabled or disabled, and its companies.
CREATE OR REPLACE FUNCTION zelvani_logins.anota(p_login text, p_desactivado boolean, p_empresas oid[])
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    EXECUTE format('COMMENT ON ROLE %I IS %L', p_login,
                   CASE WHEN p_desactivado THEN 'zelvani: login desactivado' ELSE 'zelvani: login' END
                   || CASE WHEN cardinality(p_empresas) > 0
                           THEN '; empresas ' || array_to_string(p_empresas, ',') ELSE '' END);
END
$$;

-- # entra_empresas: the login may connect to the given companies' databases, those whose role
-- the schema pass has made.
CREATE OR REPLACE FUNCTION zelvani_logins.entra_empresas(p_login text, p_empresas oid[])
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_papel text;
BEGIN
    FOR v_papel IN
        SELECT g.rolname FROM pg_roles g
         WHERE g.rolname IN (SELECT zelvani_logins.papel_empresa(e) FROM unnest(p_empresas) e)
           AND NOT pg_has_role(p_login, g.oid, 'MEMBER')
    LOOP
        EXECUTE format('GRANT %I TO %I', v_papel, p_login);
    END LOOP;
END
$$;

-- # sai_empresas: the login connects to no company database.
CREATE OR REPLACE FUNCTION zelvani_logins.sai_empresas(p_login text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_papel text;
BEGIN
    FOR v_papel IN
        SELECT g.rolname FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
                         JOIN pg_roles r ON r.oid = m.member
         WHERE r.rolname = p_login AND g.rolname ~ '^zelvani_empresa_[0-9]+$'
    LOOP
        EXECUTE format('REVOKE %I FROM %I', v_papel, p_login);
    END LOOP;
END
$$;

-- # servidor: the session's login is the server's administrator.
CREATE OR REPLACE FUNCTION zelvani_logins.servidor()
RETURNS boolean
LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT coalesce((SELECT rolsuper FROM pg_roles WHERE rolname = session_user), false)
$$;

-- # da_empresa: another's login is managed from here only when it belongs to this company
-- alone. Its administrators elsewhere cannot be asked from this database: refused.
CREATE OR REPLACE FUNCTION zelvani_logins.da_empresa(p_login text, p_role oid)
RETURNS void
LANGUAGE plpgsql
STABLE
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_empresas oid[] := zelvani_logins.empresas(p_role);
    v_esta oid := (SELECT oid FROM pg_database WHERE datname = current_database());
BEGIN
    IF p_login = session_user::text OR zelvani_logins.servidor() THEN
        RETURN;
    END IF;
    IF NOT v_esta = ANY (v_empresas) THEN
        RAISE EXCEPTION 'O login % não pertence a esta empresa: só o administrador do servidor o pode gerir.', p_login
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF cardinality(v_empresas) > 1 THEN
        RAISE EXCEPTION 'O login % também pertence a outra empresa deste servidor: só o administrador do servidor o pode gerir.', p_login
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- # com_esta_empresa: a login's companies with this one, when the server's administrator
-- manages it from here; this one alone for anyone else.
CREATE OR REPLACE FUNCTION zelvani_logins.com_esta_empresa(p_role oid)
RETURNS oid[]
LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CASE WHEN zelvani_logins.servidor()
                THEN (SELECT array_agg(DISTINCT e ORDER BY e)
                        FROM unnest(zelvani_logins.empresas(p_role) || d.oid) e)
                ELSE ARRAY[d.oid] END
      FROM pg_database d
     WHERE d.datname = current_database()
$$;

-- # verificador_valido: only a SCRAM verifier travels; anything else the server would take as
-- a plain password.
CREATE OR REPLACE FUNCTION zelvani_logins.verificador_valido(p_verificador text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF p_verificador IS NULL
       OR p_verificador !~ '^SCRAM-SHA-256[$][0-9]+:[A-Za-z0-9+/]+=*[$][A-Za-z0-9+/]+=*:[A-Za-z0-9+/]+=*$' THEN
        RAISE EXCEPTION 'A palavra-passe tem de chegar como verificador SCRAM-SHA-256.'
            USING ERRCODE = 'invalid_password';
    END IF;
END
$$;

-- # gere_daqui: whether this company manages the login: a login of the program (enabled or
-- disabled) that belongs to it alone, or any such login for the server's administrator. The
-- users screen disables only these; another company's login merely leaves this one's users.
CREATE OR REPLACE FUNCTION zelvani_logins.gere_daqui(p_login text)
RETURNS boolean
LANGUAGE sql
STABLE
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT EXISTS (SELECT 1 FROM pg_roles r
                    WHERE r.rolname = p_login
                      AND (zelvani_logins.membro_simples(r.oid) OR zelvani_logins.desactivado(r.oid))
                      AND (zelvani_logins.servidor()
                           OR zelvani_logins.empresas(r.oid)
                              = ARRAY[(SELECT oid FROM pg_database WHERE datname = current_database())]))
$$;

-- # cria_login: a new login in the company's group, by an administrator, belonging to this
-- company; a login the program disabled is enabled again with the new password (a user added
-- back after a deletion), when it belongs to this company alone. Another company's login is
-- one that exists.
CREATE OR REPLACE FUNCTION zelvani_logins.cria_login(p_login text, p_verificador text)
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_oid oid;
    v_pode_entrar boolean;
BEGIN
    PERFORM zelvani_logins.so_administrador();
    PERFORM zelvani_logins.nome_valido(p_login);
    PERFORM zelvani_logins.verificador_valido(p_verificador);
    SELECT oid, rolcanlogin INTO v_oid, v_pode_entrar FROM pg_roles WHERE rolname = p_login;
    IF v_oid IS NULL THEN
        PERFORM zelvani_logins.nome_novo(p_login);
        EXECUTE format('CREATE ROLE %I LOGIN CONNECTION LIMIT %s PASSWORD %L', p_login, @limite_ligacoes@,
                       p_verificador);
        EXECUTE format('GRANT zelvani_grupo TO %I', p_login);
        SELECT oid INTO v_oid FROM pg_roles WHERE rolname = p_login;
        PERFORM zelvani_logins.anota(p_login, false, zelvani_logins.com_esta_empresa(v_oid));
        PERFORM zelvani_logins.entra_empresas(p_login, zelvani_logins.com_esta_empresa(v_oid));
        RETURN;
    END IF;
    IF NOT zelvani_logins.desactivado(v_oid) AND NOT zelvani_logins.membro_simples(v_oid) THEN
        RAISE EXCEPTION 'O login % não pode ser gerido pelo programa.', p_login
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF (v_pode_entrar AND NOT zelvani_logins.desactivado(v_oid))
       OR NOT (zelvani_logins.servidor()
               OR zelvani_logins.empresas(v_oid) = ARRAY[(SELECT oid FROM pg_database WHERE datname = current_database())]) THEN
        RAISE EXCEPTION 'O login % já existe.', p_login USING ERRCODE = 'duplicate_object';
    END IF;
    -- Disabled by an earlier version, it is still in the group.
    IF zelvani_logins.desactivado(v_oid) THEN
        EXECUTE format('GRANT zelvani_grupo TO %I', p_login);
    END IF;
    EXECUTE format('ALTER ROLE %I LOGIN CONNECTION LIMIT %s PASSWORD %L', p_login, @limite_ligacoes@,
                   p_verificador);
    PERFORM zelvani_logins.entra_empresas(p_login, zelvani_logins.com_esta_empresa(v_oid));
    PERFORM zelvani_logins.anota(p_login, false, zelvani_logins.com_esta_empresa(v_oid));
END
$$;

-- # define_password
CREATE OR REPLACE FUNCTION zelvani_logins.define_password(p_login text, p_verificador text)
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    PERFORM zelvani_logins.autoriza(p_login);
    PERFORM zelvani_logins.da_empresa(p_login, zelvani_logins.alvo(p_login));
    PERFORM zelvani_logins.verificador_valido(p_verificador);
    EXECUTE format('ALTER ROLE %I PASSWORD %L', p_login, p_verificador);
END
$$;

-- # sem_entrada: NOLOGIN now, when nobody holds the role's row; otherwise the sessions that may
-- hold it (in a transaction that changed a role and is still open), the login's own alone when
-- it is among them. Never waits: the caller ends those sessions and sets it then.
CREATE OR REPLACE FUNCTION zelvani_logins.sem_entrada(p_login text, p_oid oid)
RETURNS integer[]
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
SET lock_timeout = '50ms'
AS $$
DECLARE
    v_detentores integer[];
BEGIN
    BEGIN
        EXECUTE format('ALTER ROLE %I NOLOGIN', p_login);
        RETURN '{}';
    EXCEPTION WHEN lock_not_available THEN
        NULL;
    END;
    SELECT coalesce(array_agg(DISTINCT l.pid ORDER BY l.pid), '{}') INTO v_detentores
      FROM pg_locks l
     WHERE l.locktype = 'relation' AND l.database = 0 AND l.relation = 'pg_authid'::regclass
       AND l.mode = 'RowExclusiveLock' AND l.granted AND l.pid <> pg_backend_pid();
    RETURN coalesce((SELECT array_agg(a.pid ORDER BY a.pid) FROM pg_stat_activity a
                      WHERE a.pid = ANY (v_detentores) AND a.usesysid = p_oid), v_detentores);
END
$$;

-- # desactiva_login of before the holders: its result changes, so it is made anew.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_proc
                WHERE oid = to_regprocedure('zelvani_logins.desactiva_login(text)')
                  AND prorettype = 'void'::regtype) THEN
        DROP FUNCTION zelvani_logins.desactiva_login(text);
    END IF;
END
$$;

-- # desactiva_login: the role stays (its name is in the records) but can no longer log in. It
-- leaves the group and its companies' roles and is marked first: none of that touches the role's
-- own row, which the login may hold itself (its own password changed in a transaction left open),
-- so it never waits for him, and out of its companies it connects to none. NOLOGIN follows when
-- the row is free; otherwise the sessions holding it are returned, named to whoever disables it.
-- After the commit, termina_sessoes ends its sessions (those among them) and sets it: ended
-- before, a session would connect again while the disabling is not yet committed.
CREATE OR REPLACE FUNCTION zelvani_logins.desactiva_login(p_login text)
RETURNS integer[]
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_oid oid;
BEGIN
    PERFORM zelvani_logins.autoriza(p_login);
    v_oid := zelvani_logins.alvo(p_login);
    PERFORM zelvani_logins.da_empresa(p_login, v_oid);
    EXECUTE format('REVOKE zelvani_grupo FROM %I', p_login);
    PERFORM zelvani_logins.sai_empresas(p_login);
    PERFORM zelvani_logins.anota(p_login, true, zelvani_logins.empresas(v_oid));
    RETURN zelvani_logins.sem_entrada(p_login, v_oid);
END
$$;

-- # termina_sessoes: once the disabling has committed, the login's sessions are ended: a
-- workstation that finished connecting between desactiva_login's look and its commit is seen
-- only now. One that passed the server's checks before the commit (its right to connect is read
-- while it holds its database's lock) but is not listed yet is still starting: it is waited for,
-- two seconds at most, and the look taken again. The locks are read before the list, so a start
-- that ends in between is listed. Then its NOLOGIN, when it still waits (see desactiva_login).
-- Only for a login the program disabled; the sessions ended.
CREATE OR REPLACE FUNCTION zelvani_logins.termina_sessoes(p_login text)
RETURNS integer
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_oid oid;
    v_ate timestamptz := clock_timestamp() + interval '2 seconds';
    v_terminadas integer := 0;
    v_agora integer;
    v_a_entrar integer[];
    v_por_listar boolean;
BEGIN
    PERFORM zelvani_logins.autoriza(p_login);
    PERFORM zelvani_logins.nome_valido(p_login);
    SELECT oid INTO v_oid FROM pg_roles WHERE rolname = p_login;
    IF v_oid IS NULL OR NOT zelvani_logins.desactivado(v_oid) THEN
        RETURN 0;
    END IF;
    PERFORM zelvani_logins.da_empresa(p_login, v_oid);
    LOOP
        SELECT coalesce(array_agg(DISTINCT l.pid), '{}') INTO v_a_entrar FROM pg_locks l
         WHERE l.locktype = 'object' AND l.classid = 'pg_database'::regclass AND l.pid <> pg_backend_pid();
        -- The sessions' list is otherwise read once per transaction.
        PERFORM pg_stat_clear_snapshot();
        SELECT count(*) FILTER (WHERE pg_terminate_backend(a.pid)) INTO v_agora
          FROM pg_stat_activity a WHERE a.usesysid = v_oid AND a.pid <> pg_backend_pid();
        v_terminadas := v_terminadas + v_agora;
        SELECT EXISTS (SELECT 1 FROM unnest(v_a_entrar) p
                        WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.pid = p)) INTO v_por_listar;
        EXIT WHEN NOT v_por_listar OR clock_timestamp() > v_ate;
        PERFORM pg_sleep(0.01);
    END LOOP;
    -- Its NOLOGIN, when a session held its row: ended above, it lets the row go as it ends. Any
    -- other holder is waited for within the caller's bound.
    IF (SELECT rolcanlogin FROM pg_roles WHERE oid = v_oid) THEN
        EXECUTE format('ALTER ROLE %I NOLOGIN', p_login);
        PERFORM pg_stat_clear_snapshot();
        SELECT v_terminadas + count(*) FILTER (WHERE pg_terminate_backend(a.pid)) INTO v_terminadas
          FROM pg_stat_activity a WHERE a.usesysid = v_oid AND a.pid <> pg_backend_pid();
    END IF;
    RETURN v_terminadas;
END
$$;

-- # adopta_antigos: logins made before companies were noted belong to each company database
-- that has them as users, as the server's administrator's schema pass finds them. A login
-- already noted is left as it is: no company takes another's login by adding its name. A login
-- of an earlier version that still holds CREATEROLE (the pass takes it away) is one of them. The
-- enabled logins noted for this company may connect to it: they reached it through the group
-- before.
CREATE OR REPLACE FUNCTION zelvani_logins.adopta_antigos()
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_login text;
    v_oid oid;
BEGIN
    -- A new database has no users yet, nor the group its rights.
    IF to_regclass('@esquema@.tabutilizadores') IS NOT NULL AND to_regclass('@esquema@.acessos') IS NOT NULL
       AND has_table_privilege('@esquema@.tabutilizadores', 'SELECT')
       AND has_table_privilege('@esquema@.acessos', 'SELECT') THEN
        FOR v_login, v_oid IN
            SELECT r.rolname, r.oid FROM pg_roles r
             WHERE (zelvani_logins.membro_simples(r.oid) OR zelvani_logins.desactivado(r.oid)
                    OR (r.rolcreaterole AND NOT (r.rolsuper OR r.rolcreatedb OR r.rolreplication OR r.rolbypassrls)
                        AND left(r.rolname, 8) <> 'zelvani_' AND zelvani_logins.so_grupo_e_empresas(r.oid)
                        AND NOT EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.roleid = r.oid)))
               AND cardinality(zelvani_logins.empresas(r.oid)) = 0
               AND r.rolname::text IN (SELECT lower(u.utilizador::text) FROM @esquema@.tabutilizadores u
                                       UNION SELECT lower(a.utilizador::text) FROM @esquema@.acessos a)
        LOOP
            PERFORM zelvani_logins.anota(v_login, zelvani_logins.desactivado(v_oid),
                                         ARRAY[(SELECT oid FROM pg_database WHERE datname = current_database())]);
        END LOOP;
    END IF;
    FOR v_login IN
        SELECT r.rolname FROM pg_roles r
         WHERE r.rolcanlogin AND NOT (r.rolsuper OR r.rolcreatedb OR r.rolreplication OR r.rolbypassrls)
           AND left(r.rolname, 8) <> 'zelvani_' AND zelvani_logins.so_grupo_e_empresas(r.oid)
           AND NOT EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.roleid = r.oid)
           AND (SELECT oid FROM pg_database WHERE datname = current_database()) = ANY (zelvani_logins.empresas(r.oid))
    LOOP
        PERFORM zelvani_logins.entra_empresas(v_login,
                                              ARRAY[(SELECT oid FROM pg_database WHERE datname = current_database())]);
    END LOOP;
END
$$;

-- #
SELECT zelvani_logins.adopta_antigos();

-- # Nobody but the company's group calls them.
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA zelvani_logins FROM PUBLIC;

-- #
GRANT EXECUTE ON FUNCTION zelvani_logins.cria_login(text, text), zelvani_logins.define_password(text, text),
    zelvani_logins.desactiva_login(text), zelvani_logins.termina_sessoes(text), zelvani_logins.gere_daqui(text),
    zelvani_logins.desactivacao(text)
    TO zelvani_grupo;

-- #
REVOKE ALL ON SCHEMA zelvani_logins FROM PUBLIC;

-- #
GRANT USAGE ON SCHEMA zelvani_logins TO zelvani_grupo;
