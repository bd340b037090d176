-- Who may manage users and rights, change the company's parameters and purge the history, read
-- on the server from the rights rows, and the guards of those tables. Made by the schema pass
-- as the database's owner; each statement begins with a line "-- #". The pass puts in @esquema@ (the schema of the tables) and the rights keys, quoted
-- (adatabase_interno.h: comChavesDireitos). Every function pins its path with the tables'
-- schema before pg_temp: the case-insensitive text's operators are there, a session's
-- temporary objects never come first.

-- # zelvani_direito: whether `p_login` may use screen `p_ecra` and, when given, its button
-- `p_botao`, read as the access gate reads the rows: an unrestricted login ("sa", "supervisor",
-- exactly as roles are kept; the server's superuser in its own session) always; any other only
-- when admitted to the program, with a row of the screen that is not 0, and no row of the button
-- other than 1. Keys compare as the gate compares them (case-insensitive text from this
-- schema, hence the path); a key is one row per login.
CREATE OR REPLACE FUNCTION @esquema@.zelvani_direito(p_login text, p_ecra text, p_botao text)
RETURNS boolean
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_login @esquema@.acessos.utilizador%TYPE := p_login;
    v_ecra citext := p_ecra;
    v_botao citext := p_botao;
BEGIN
    IF p_login IS NULL OR p_login = '' THEN
        RETURN false;
    END IF;
    IF p_login IN ('sa', 'supervisor') THEN
        RETURN true;
    END IF;
    IF p_login = session_user::text
       AND EXISTS (SELECT 1 FROM pg_roles WHERE rolname = session_user AND rolsuper) THEN
        RETURN true;
    END IF;
    RETURN EXISTS (SELECT 1 FROM @esquema@.acessos a
                    WHERE a.utilizador = v_login AND a.chave = @chave_aplicacao@)
       AND NOT EXISTS (SELECT 1 FROM @esquema@.acessos a
                        WHERE a.utilizador = v_login AND a.chave = @chave_aplicacao@
                          AND coalesce(a.value, 0) = 0)
       AND EXISTS (SELECT 1 FROM @esquema@.acessos a
                    WHERE a.utilizador = v_login AND a.chave = v_ecra)
       AND NOT EXISTS (SELECT 1 FROM @esquema@.acessos a
                        WHERE a.utilizador = v_login AND a.chave = v_ecra AND a.value = 0)
       AND (p_botao IS NULL
            OR NOT EXISTS (SELECT 1 FROM @esquema@.acessos a
                            WHERE a.utilizador = v_login AND a.chave = v_botao
                              AND a.value IS DISTINCT FROM 1));
END
$$;

-- # zelvani_administrador: who manages users and rights: the users screen with its save button.
CREATE OR REPLACE FUNCTION @esquema@.zelvani_administrador(p_login text)
RETURNS boolean
LANGUAGE sql
STABLE
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
    SELECT @esquema@.zelvani_direito(p_login, @chave_utilizadores@, @chave_gravar@)
$$;

-- # zelvani_dono_da_sessao: the session's own login may act as the owner role, so it may change
-- the structure and disable any guard anyway (the schema pass, a table restore).
CREATE OR REPLACE FUNCTION @esquema@.zelvani_dono_da_sessao()
RETURNS boolean
LANGUAGE sql
STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT EXISTS (SELECT 1 FROM pg_roles s WHERE s.rolname = session_user AND s.rolsuper)
        OR EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles d ON d.oid = m.roleid
                    JOIN pg_roles s ON s.oid = m.member
                    WHERE d.rolname = 'zelvani_dono' AND s.rolname = session_user)
$$;

-- # acessos_guarda: rights rows change only by an administrator. Anyone else may add his own
-- missing rows as the inventory makes them (the program denied, screens and buttons allowed)
-- and mark his rows in an inventory (CampoTMP, CtrlCap); nothing else. The inventory never
-- writes a caption of a button that carries no right (a closing one, one beginning "."): no
-- one else may give his row one, to pass it off as such.
CREATE OR REPLACE FUNCTION @esquema@.acessos_guarda()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_eu @esquema@.acessos.utilizador%TYPE := session_user::text;
    v_aplicacao text := @chave_aplicacao@;
BEGIN
    IF @esquema@.zelvani_administrador(session_user::text) OR @esquema@.zelvani_dono_da_sessao() THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
    END IF;
    IF TG_OP = 'INSERT' THEN
        IF NEW.utilizador = v_eu
           AND (   (lower(NEW.chave::text) = lower(v_aplicacao) AND NEW.value = 0)
                OR (lower(left(NEW.chave::text, length(v_aplicacao))) = lower(v_aplicacao)
                    AND length(NEW.chave::text) > length(v_aplicacao) AND NEW.value = 1))
           AND NOT EXISTS (SELECT 1 FROM @esquema@.acessos a
                            WHERE a.utilizador = NEW.utilizador AND a.chave = NEW.chave) THEN
            RETURN NEW;
        END IF;
    ELSIF TG_OP = 'UPDATE' THEN
        IF OLD.utilizador = v_eu
           AND (NEW.numregisto, NEW.utilizador::text, NEW.chave::text, NEW.chave1::text, NEW.form::text,
                NEW.caption::text, NEW.ctrl, NEW.value)
               IS NOT DISTINCT FROM (OLD.numregisto, OLD.utilizador::text, OLD.chave::text, OLD.chave1::text,
                                     OLD.form::text, OLD.caption::text, OLD.ctrl, OLD.value)
           AND (NEW.ctrlcap IS NOT DISTINCT FROM OLD.ctrlcap
                OR upper(regexp_replace(replace(coalesce(NEW.ctrlcap, ''), '&', ''), '^[[:space:]]+', ''))
                   !~ '^(FECHA|CANCEL|VOLTA|SAI|[.])') THEN
            RETURN NEW;
        END IF;
    END IF;
    RAISE EXCEPTION 'Só um administrador do programa pode alterar os acessos dos utilizadores.'
        USING ERRCODE = 'insufficient_privilege';
END
$$;

-- #
CREATE OR REPLACE TRIGGER acessos_guarda
    BEFORE INSERT OR UPDATE OR DELETE ON @esquema@.acessos
    FOR EACH ROW EXECUTE FUNCTION @esquema@.acessos_guarda();

-- # zelvani_apaga_acessos: the rows of a login go only through here (nobody holds DELETE on the
-- table, so nobody can lock it whole): every row of `p_utilizador`, or with `p_prefixo` only
-- those of its keys beginning so that its last inventory did not meet. The guard still decides
-- row by row who may.
CREATE OR REPLACE FUNCTION @esquema@.zelvani_apaga_acessos(p_utilizador text, p_prefixo text)
RETURNS bigint
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_apagadas bigint;
BEGIN
    IF p_prefixo IS NULL THEN
        DELETE FROM @esquema@.acessos a WHERE a.utilizador = CAST(p_utilizador AS citext);
    ELSE
        DELETE FROM @esquema@.acessos a
         WHERE a.utilizador = CAST(p_utilizador AS citext) AND a.campotmp = 0
           AND a.chave LIKE CAST(p_prefixo AS citext);
    END IF;
    GET DIAGNOSTICS v_apagadas = ROW_COUNT;
    RETURN v_apagadas;
END
$$;

-- # The earlier signature, which deleted by the record number alone.
DO $$
BEGIN
    IF to_regprocedure('@esquema@.zelvani_apaga_utilizador(bigint)') IS NOT NULL THEN
        DROP FUNCTION @esquema@.zelvani_apaga_utilizador(bigint);
    END IF;
END
$$;

-- # zelvani_apaga_utilizador: a user's row leaves the users table only through here, as the
-- users screen deletes it, by a program administrator (nobody holds DELETE on the table every
-- entry writes, so nobody can lock it whole). The row of that number and login: nothing keeps
-- NumRegisto unique, and a twin under the number is another user. The rows deleted.
CREATE OR REPLACE FUNCTION @esquema@.zelvani_apaga_utilizador(p_numregisto bigint, p_utilizador text)
RETURNS bigint
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_apagadas bigint;
BEGIN
    IF NOT (@esquema@.zelvani_administrador(session_user::text) OR @esquema@.zelvani_dono_da_sessao()) THEN
        RAISE EXCEPTION 'Só um administrador do programa pode eliminar utilizadores.'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    DELETE FROM @esquema@.tabutilizadores u
     WHERE u.numregisto = p_numregisto AND u.utilizador = CAST(p_utilizador AS citext);
    GET DIAGNOSTICS v_apagadas = ROW_COUNT;
    RETURN v_apagadas;
END
$$;

-- # zelvani_repoe_tabela: a table restore of a table every entry writes or reads, which nobody
-- holds DELETE on, so that nobody can lock it whole: the table kept from writers until the
-- restore's transaction ends and, with `p_esvazia`, emptied for the restored rows. The general
-- parameters and the copies' schedule by whom their guards let change them, the users by a
-- program administrator (their lock keeps entries waiting).
CREATE OR REPLACE FUNCTION @esquema@.zelvani_repoe_tabela(p_tabela text, p_esvazia boolean)
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    IF lower(p_tabela) = 'paramgeral' THEN
        IF NOT (@esquema@.zelvani_direito(session_user::text, @chave_parametros@, @chave_parametros_gravar@)
                OR @esquema@.zelvani_dono_da_sessao()) THEN
            RAISE EXCEPTION 'Só um utilizador com acesso a gravar os "Parâmetros Gerais" pode alterá-los.'
                USING ERRCODE = 'insufficient_privilege';
        END IF;
        LOCK TABLE @esquema@.paramgeral IN EXCLUSIVE MODE;
        IF p_esvazia THEN
            DELETE FROM @esquema@.paramgeral;
        END IF;
    ELSIF lower(p_tabela) = 'tabutilizadores' THEN
        IF NOT (@esquema@.zelvani_administrador(session_user::text) OR @esquema@.zelvani_dono_da_sessao()) THEN
            RAISE EXCEPTION 'Só um administrador do programa pode repor os utilizadores.'
                USING ERRCODE = 'insufficient_privilege';
        END IF;
        LOCK TABLE @esquema@.tabutilizadores IN EXCLUSIVE MODE;
        IF p_esvazia THEN
            DELETE FROM @esquema@.tabutilizadores;
        END IF;
    ELSIF lower(p_tabela) = 'segurancasconfigura' THEN
        IF NOT (@esquema@.zelvani_direito(session_user::text, @chave_segurancas@, @chave_segurancas_agenda@)
                OR @esquema@.zelvani_dono_da_sessao()) THEN
            RAISE EXCEPTION 'Só um utilizador com acesso a alterar o agendamento das "Seguranças e Reposição da Base de Dados" pode alterá-lo.'
                USING ERRCODE = 'insufficient_privilege';
        END IF;
        LOCK TABLE @esquema@.segurancasconfigura IN EXCLUSIVE MODE;
        IF p_esvazia THEN
            DELETE FROM @esquema@.segurancasconfigura;
        END IF;
    ELSE
        RAISE EXCEPTION 'Só um administrador do servidor de base de dados pode repor a tabela %.', coalesce(p_tabela, '(nula)')
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- # zelvani_reduz_historico: the users' history loses its lines older than `p_corte` (its own
-- date text), for a login whose rights open the history screen's purge; the only way lines
-- leave it. As on that screen, the last 180 days are always kept (the server's date, in the
-- database's time zone).
CREATE OR REPLACE FUNCTION @esquema@.zelvani_reduz_historico(p_corte text)
RETURNS bigint
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_apagadas bigint;
BEGIN
    IF NOT @esquema@.zelvani_direito(session_user::text, @chave_historico@, @chave_historico_reduz@) THEN
        RAISE EXCEPTION 'Só um utilizador com acesso a "Reduzir Histórico" pode apagar linhas do histórico.'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF p_corte IS NULL OR p_corte > to_char(CAST(now() AT TIME ZONE @esquema@.zelvani_fuso_da_base() AS date) - 180,
                                            'YYYY-MM-DD') THEN
        RAISE EXCEPTION 'O histórico só pode ser reduzido até %: as linhas dos últimos 180 dias ficam sempre.',
            to_char(CAST(now() AT TIME ZONE @esquema@.zelvani_fuso_da_base() AS date) - 180, 'DD-MM-YYYY')
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    DELETE FROM @esquema@.loggeral WHERE data < p_corte;
    GET DIAGNOSTICS v_apagadas = ROW_COUNT;
    RETURN v_apagadas;
END
$$;

-- # paramgeral_guarda: the company's parameters (its mail server and passwords among them)
-- change only by a login whose rights open the general parameters screen with its save.
CREATE OR REPLACE FUNCTION @esquema@.paramgeral_guarda()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    IF @esquema@.zelvani_direito(session_user::text, @chave_parametros@, @chave_parametros_gravar@)
       OR @esquema@.zelvani_dono_da_sessao() THEN
        RETURN NULL;
    END IF;
    RAISE EXCEPTION 'Só um utilizador com acesso a gravar os "Parâmetros Gerais" pode alterá-los.'
        USING ERRCODE = 'insufficient_privilege';
END
$$;

-- #
CREATE OR REPLACE TRIGGER paramgeral_guarda
    BEFORE INSERT OR UPDATE OR DELETE ON @esquema@.paramgeral
    FOR EACH STATEMENT EXECUTE FUNCTION @esquema@.paramgeral_guarda();

-- # segurancasconfigura_guarda: the automatic copies' schedule (who is asked to copy, and when)
-- changes only by a login whose rights open the copies screen with its button that changes it.
CREATE OR REPLACE FUNCTION @esquema@.segurancasconfigura_guarda()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    IF @esquema@.zelvani_direito(session_user::text, @chave_segurancas@, @chave_segurancas_agenda@)
       OR @esquema@.zelvani_dono_da_sessao() THEN
        RETURN NULL;
    END IF;
    RAISE EXCEPTION 'Só um utilizador com acesso a alterar o agendamento das "Seguranças e Reposição da Base de Dados" pode alterá-lo.'
        USING ERRCODE = 'insufficient_privilege';
END
$$;

-- #
CREATE OR REPLACE TRIGGER segurancasconfigura_guarda
    BEFORE INSERT OR UPDATE OR DELETE ON @esquema@.segurancasconfigura
    FOR EACH STATEMENT EXECUTE FUNCTION @esquema@.segurancasconfigura_guarda();

-- # temp_emails: the addresses of passengers and agencies, for the programs that read the view.
CREATE OR REPLACE VIEW @esquema@.temp_emails AS
    SELECT tabpassageiros.numregisto, tabpassageiros.designacao AS entidade, tabpassageiros.email AS email
      FROM @esquema@.tabpassageiros WHERE tabpassageiros.email <> ''
    UNION ALL
    SELECT tabagencias.numregisto, tabagencias.designacao AS entidade, tabagencias.email AS email
      FROM @esquema@.tabagencias WHERE tabagencias.email <> '';

-- # Only the program's logins run the checks; the triggers' functions run for the rows alone.
REVOKE ALL ON FUNCTION @esquema@.zelvani_direito(text, text, text), @esquema@.zelvani_administrador(text),
    @esquema@.zelvani_dono_da_sessao(), @esquema@.acessos_guarda(), @esquema@.paramgeral_guarda(),
    @esquema@.segurancasconfigura_guarda(),
    @esquema@.zelvani_apaga_acessos(text, text), @esquema@.zelvani_apaga_utilizador(bigint, text),
    @esquema@.zelvani_repoe_tabela(text, boolean), @esquema@.zelvani_reduz_historico(text) FROM PUBLIC;
