-- The logs whose lines the server writes itself: run by the schema pass as the owner, each
-- statement from a line "-- #", @esquema@ the company's schema.

-- # logsegurancas_servidor: a line of the copies' log says when, who and from where as the
-- server knows it, whatever the INSERT says: the date and time are the server's, to the second,
-- in the database's own time zone; the login is the session's (kept as typed when it is that
-- login); the workstation is the one the login entered the program from, as its presence holds
-- it (one workstation per login at a time), and without a presence the address the server sees
-- the connection come from. Only work done as the table's owner keeps the values it brings: a
-- restore and the lines a restore had lost, written back (no program login may act as the owner).
-- The destination is cut as the activity log's detail is, for whoever writes: nobody may delete a
-- line, so no line may be large. Not SECURITY DEFINER: it has to see who inserts.
CREATE OR REPLACE FUNCTION @esquema@.logsegurancas_servidor()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_posto text;
BEGIN
    NEW.destino := left(NEW.destino, 1048576);
    IF pg_has_role(current_user, (SELECT c.relowner FROM pg_class c WHERE c.oid = TG_RELID), 'USAGE') THEN
        RETURN NEW;
    END IF;
    NEW.datasys := date_trunc('second', now() AT TIME ZONE @esquema@.zelvani_fuso_da_base());
    IF NEW.utilizador IS NULL OR lower(NEW.utilizador::text) <> session_user::text THEN
        NEW.utilizador := session_user::text;
    END IF;
    IF to_regprocedure('zelvani_logins.sessao_identificada(integer)') IS NOT NULL THEN
        IF has_function_privilege('zelvani_logins.sessao_identificada(integer)', 'EXECUTE') THEN
            SELECT s.posto INTO v_posto
              FROM pg_stat_activity a CROSS JOIN LATERAL zelvani_logins.sessao_identificada(a.pid) s
             WHERE a.usename = session_user AND a.datname = current_database()
               AND s.login = session_user::text AND s.posto IS NOT NULL
             LIMIT 1;
        END IF;
    END IF;
    NEW.posto := left(coalesce(v_posto, host(inet_client_addr()), ''), 128);
    RETURN NEW;
END
$$;

-- #
CREATE OR REPLACE TRIGGER logsegurancas_servidor
    BEFORE INSERT ON @esquema@.logsegurancas
    FOR EACH ROW EXECUTE FUNCTION @esquema@.logsegurancas_servidor();

-- # tabanomalias_servidor: an error report's text is cut as the activity log's detail is
-- (1048576 characters, app/loggeral.h): the program logins may add reports and never delete one,
-- so none may be large. The error reporter cuts there too.
CREATE OR REPLACE FUNCTION @esquema@.tabanomalias_servidor()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    NEW.anomalia := left(NEW.anomalia, 1048576);
    RETURN NEW;
END
$$;

-- #
CREATE OR REPLACE TRIGGER tabanomalias_servidor
    BEFORE INSERT ON @esquema@.tabanomalias
    FOR EACH ROW EXECUTE FUNCTION @esquema@.tabanomalias_servidor();

-- # loggeral_detalhe: an activity-log line never holds a null detail, whoever writes it (a table
-- restore, the owner by hand), so the schema pass need not read the whole log to mend one. The
-- WHEN keeps the rows that bring a detail from calling the function at all.
CREATE OR REPLACE FUNCTION @esquema@.loggeral_detalhe()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    NEW.detalhe := '';
    RETURN NEW;
END
$$;

-- #
CREATE OR REPLACE TRIGGER loggeral_detalhe
    BEFORE INSERT OR UPDATE OF detalhe ON @esquema@.loggeral
    FOR EACH ROW WHEN (NEW.detalhe IS NULL) EXECUTE FUNCTION @esquema@.loggeral_detalhe();

-- # Nobody calls them; they run for the rows alone.
REVOKE ALL ON FUNCTION @esquema@.logsegurancas_servidor(), @esquema@.tabanomalias_servidor(),
    @esquema@.loggeral_detalhe() FROM PUBLIC;
