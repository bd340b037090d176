-- Who may manage users and rights, read on the server from the rights rows, and the guard of
-- those rows. Made by the schema pass as the database's owner; each statement begins with a line
-- "-- #". The pass puts in @esquema@ (the schema of the tables) and the rights keys
-- @chave_aplicacao@ (the program), @chave_utilizadores@ (the users screen) and
-- @chave_gravar@ (its save button), quoted.

-- # zelvani_administrador: an unrestricted login ("SUPERVISOR", "SA", the server's superuser in
-- its own session), or a login admitted to the program whose rights open the users screen with
-- its save button, read as the access gate reads them. A key stored twice must grant in every
-- copy: the gate may read either.
CREATE OR REPLACE FUNCTION @esquema@.zelvani_administrador(p_login text)
RETURNS boolean
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_login @esquema@.acessos.utilizador%TYPE := p_login;
BEGIN
    IF p_login IS NULL OR p_login = '' THEN
        RETURN false;
    END IF;
    IF upper(p_login) IN ('SUPERVISOR', 'SA') THEN
        RETURN true;
    END IF;
    IF lower(p_login) = lower(session_user::text)
       AND EXISTS (SELECT 1 FROM pg_roles WHERE rolname = session_user AND rolsuper) THEN
        RETURN true;
    END IF;
    RETURN EXISTS (SELECT 1 FROM @esquema@.acessos a
                    WHERE a.utilizador = v_login AND a.chave = @chave_aplicacao@)
       AND NOT EXISTS (SELECT 1 FROM @esquema@.acessos a
                        WHERE a.utilizador = v_login AND a.chave = @chave_aplicacao@
                          AND coalesce(a.value, 0) = 0)
       AND EXISTS (SELECT 1 FROM @esquema@.acessos a
                    WHERE a.utilizador = v_login AND a.chave = @chave_utilizadores@)
       AND NOT EXISTS (SELECT 1 FROM @esquema@.acessos a
                        WHERE a.utilizador = v_login AND a.chave = @chave_utilizadores@ AND a.value = 0)
       AND NOT EXISTS (SELECT 1 FROM @esquema@.acessos a
                        WHERE a.utilizador = v_login AND a.chave = @chave_gravar@
                          AND a.value IS DISTINCT FROM 1);
END
$$;

-- # acessos_guarda: rights rows change only by an administrator. Anyone else may add his own
-- missing rows as the inventory makes them (the program denied, screens and buttons allowed)
-- and mark his rows in an inventory (CampoTMP, CtrlCap); nothing else.
CREATE OR REPLACE FUNCTION @esquema@.acessos_guarda()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_eu @esquema@.acessos.utilizador%TYPE := session_user::text;
    v_aplicacao text := @chave_aplicacao@;
BEGIN
    IF @esquema@.zelvani_administrador(session_user::text) THEN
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
                                     OLD.form::text, OLD.caption::text, OLD.ctrl, OLD.value) THEN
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

-- # temp_emails: the addresses of passengers and agencies, for the programs that read the view.
CREATE OR REPLACE VIEW @esquema@.temp_emails AS
    SELECT tabpassageiros.numregisto, tabpassageiros.designacao AS entidade, tabpassageiros.email AS email
      FROM @esquema@.tabpassageiros WHERE tabpassageiros.email <> ''
    UNION ALL
    SELECT tabagencias.numregisto, tabagencias.designacao AS entidade, tabagencias.email AS email
      FROM @esquema@.tabagencias WHERE tabagencias.email <> '';

-- # Only the program's logins run the checks; the trigger's function runs for the rows alone.
REVOKE ALL ON FUNCTION @esquema@.zelvani_administrador(text), @esquema@.acessos_guarda() FROM PUBLIC;
