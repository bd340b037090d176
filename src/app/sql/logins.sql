-- The only ways a program login creates, re-passwords or disables a login. Program logins hold
-- no CREATEROLE: these functions run as zelvani_gestor (NOLOGIN, CREATEROLE, ADMIN OPTION on
-- zelvani_grupo), own schema zelvani_logins, and act only on a plain member of zelvani_grupo:
-- a role with no attribute but LOGIN, no membership but the group's, and no members of its own.
-- Every check names the caller by session_user, exactly: role names are case-sensitive. Only a
-- program administrator creates or re-enables a login or manages another's; anyone may set his
-- own password. A disabled login leaves the group at once, its sessions end, and a comment on
-- the role marks it as the program's, to be enabled again. No login made here is ever a member
-- of zelvani_dono, whatever its name.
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
    IF left(lower(p_login), 3) = 'pg_' OR p_login IN ('zelvani_grupo', 'zelvani_gestor', 'zelvani_dono') THEN
        RAISE EXCEPTION 'O login % não pode ser gerido pelo programa.', p_login
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- # nome_novo: a name a new login may take. Lower case, as the program keeps role names; never
-- a spelling that reads as "sa" or "supervisor" without being exactly that; never an existing
-- role's name in another case, under any case mapping. The default collation does full Unicode
-- case mapping: a role name is compared under it, not under its own "C".
CREATE OR REPLACE FUNCTION zelvani_logins.nome_novo(p_login text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    PERFORM zelvani_logins.nome_valido(p_login);
    IF p_login <> lower(p_login) THEN
        RAISE EXCEPTION 'O login % tem de ser escrito em minúsculas.', p_login
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF p_login NOT IN ('sa', 'supervisor')
       AND (upper(p_login) IN ('SA', 'SUPERVISOR') OR upper(lower(p_login)) IN ('SA', 'SUPERVISOR')
            OR lower(upper(p_login)) IN ('sa', 'supervisor')) THEN
        RAISE EXCEPTION 'O login % confunde-se com "sa" ou "supervisor": escolha outro nome.', p_login
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_roles r
                WHERE r.rolname <> p_login
                  AND (lower(r.rolname::text COLLATE "default") = lower(p_login)
                       OR upper(r.rolname::text COLLATE "default") = upper(p_login)
                       OR lower(upper(r.rolname::text COLLATE "default")) = lower(upper(p_login)))) THEN
        RAISE EXCEPTION 'Já existe um login com o nome % escrito de outra forma: escolha outro nome.', p_login
            USING ERRCODE = 'duplicate_object';
    END IF;
END
$$;

-- # membro_simples: whether an existing role is a plain member of the company's group.
CREATE OR REPLACE FUNCTION zelvani_logins.membro_simples(p_role oid)
RETURNS boolean
LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT NOT (r.rolsuper OR r.rolcreaterole OR r.rolcreatedb OR r.rolreplication OR r.rolbypassrls)
           AND r.rolname NOT IN ('zelvani_grupo', 'zelvani_gestor', 'zelvani_dono')
           AND left(r.rolname, 3) <> 'pg_'
           AND (SELECT count(*) FROM pg_auth_members m WHERE m.member = r.oid) = 1
           AND EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
                        WHERE m.member = r.oid AND g.rolname = 'zelvani_grupo' AND NOT m.admin_option)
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
-- the program's mark.
CREATE OR REPLACE FUNCTION zelvani_logins.desactivado(p_role oid)
RETURNS boolean
LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT NOT (r.rolcanlogin OR r.rolsuper OR r.rolcreaterole OR r.rolcreatedb OR r.rolreplication OR r.rolbypassrls)
           AND NOT EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member = r.oid OR m.roleid = r.oid)
           AND shobj_description(r.oid, 'pg_authid') = 'zelvani: login desactivado'
      FROM pg_roles r
     WHERE r.oid = p_role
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

-- # cria_login: a new login in the company's group, by an administrator; a login the program
-- disabled is enabled again with the new password (a user added back after a deletion).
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
    ELSIF zelvani_logins.desactivado(v_oid) THEN
        EXECUTE format('ALTER ROLE %I LOGIN CONNECTION LIMIT %s PASSWORD %L', p_login, @limite_ligacoes@,
                       p_verificador);
        EXECUTE format('GRANT zelvani_grupo TO %I', p_login);
        EXECUTE format('COMMENT ON ROLE %I IS NULL', p_login);
    ELSIF NOT zelvani_logins.membro_simples(v_oid) THEN
        RAISE EXCEPTION 'O login % não pode ser gerido pelo programa.', p_login
            USING ERRCODE = 'insufficient_privilege';
    ELSIF v_pode_entrar THEN
        RAISE EXCEPTION 'O login % já existe.', p_login USING ERRCODE = 'duplicate_object';
    ELSE
        -- Disabled by an earlier version, still in the group.
        EXECUTE format('ALTER ROLE %I LOGIN CONNECTION LIMIT %s PASSWORD %L', p_login, @limite_ligacoes@,
                       p_verificador);
    END IF;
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
    PERFORM zelvani_logins.alvo(p_login);
    PERFORM zelvani_logins.verificador_valido(p_verificador);
    EXECUTE format('ALTER ROLE %I PASSWORD %L', p_login, p_verificador);
END
$$;

-- # desactiva_login: the role stays (its name is in the records) but can no longer log in,
-- leaves the group, and its open sessions end now rather than when they disconnect.
CREATE OR REPLACE FUNCTION zelvani_logins.desactiva_login(p_login text)
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_oid oid;
BEGIN
    PERFORM zelvani_logins.autoriza(p_login);
    v_oid := zelvani_logins.alvo(p_login);
    EXECUTE format('ALTER ROLE %I NOLOGIN', p_login);
    EXECUTE format('REVOKE zelvani_grupo FROM %I', p_login);
    EXECUTE format('COMMENT ON ROLE %I IS %L', p_login, 'zelvani: login desactivado');
    PERFORM pg_terminate_backend(a.pid) FROM pg_stat_activity a
      WHERE a.usesysid = v_oid AND a.pid <> pg_backend_pid();
END
$$;

-- # Nobody but the company's group calls them.
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA zelvani_logins FROM PUBLIC;

-- #
GRANT EXECUTE ON FUNCTION zelvani_logins.cria_login(text, text), zelvani_logins.define_password(text, text),
    zelvani_logins.desactiva_login(text) TO zelvani_grupo;

-- #
REVOKE ALL ON SCHEMA zelvani_logins FROM PUBLIC;

-- #
GRANT USAGE ON SCHEMA zelvani_logins TO zelvani_grupo;
