-- The activity log: the only way a line enters LogGeral, written by the server's clock and the
-- session's login.
-- Each statement begins with a line "-- #": the schema pass runs them one by one, each in its
-- own savepoint, with @esquema@ the schema of the tables, re-created by every pass inside its
-- transaction. Every function pins its path with that schema before pg_temp: no temporary table
-- of a session stands in for a table.

-- # zelvani_fuso_da_base: the time zone the company database was made with (ALTER DATABASE ...
-- SET TimeZone), not the one a session chose; the session's when the database names none.
CREATE OR REPLACE FUNCTION zelvani_fuso_da_base()
RETURNS text
LANGUAGE sql
STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT coalesce((SELECT substr(c, length('TimeZone=') + 1)
                       FROM pg_db_role_setting s, unnest(s.setconfig) AS c
                      WHERE s.setdatabase = (SELECT oid FROM pg_database WHERE datname = current_database())
                        AND s.setrole = 0 AND c ILIKE 'timezone=%'
                      LIMIT 1),
                    current_setting('TimeZone'))
$$;

-- # lancloggeral: the only way an activity-log entry enters LogGeral (the program's logins may
-- only read the table). A line is written in the session's own login: the name given is kept
-- as typed when it is that login (role names are kept in lower case), and for the server's
-- superuser, who may act for anyone anyway; any other becomes the session's. Its date and time
-- are the server's, in the database's own time zone whatever the session set, written as the
-- program writes them: a line dated to suit would outlive the purge or fall to the next one.
-- The date and time given are not read. PostgreSQL ignores the lengths of varchar parameters,
-- so left() keeps "cut to the column" instead of "refused". The detail has no column width: it
-- is cut where the program cuts it (app/loggeral.h, 1048576 characters: a change text with
-- notes of half a million characters before and after), so that nobody fills a log kept for
-- 180 days with lines of a gigabyte. Parameter names can never change under CREATE OR REPLACE:
-- this signature is for good.
CREATE OR REPLACE FUNCTION zelvani_autor_log(p_utilizador varchar)
RETURNS text
LANGUAGE sql
STABLE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CASE WHEN lower(p_utilizador) = session_user::text
                  OR EXISTS (SELECT 1 FROM pg_roles WHERE rolname = session_user AND rolsuper)
                THEN p_utilizador ELSE session_user::text END
$$;

-- #
CREATE OR REPLACE FUNCTION lancloggeral(p_data varchar, p_hora varchar, p_utilizador varchar,
                                        p_machinename varchar, p_opcao varchar, p_accao varchar,
                                        p_descricao varchar, p_detalhe text DEFAULT '')
RETURNS integer
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_utilizador text := @esquema@.zelvani_autor_log(p_utilizador);
    v_agora timestamp := now() AT TIME ZONE @esquema@.zelvani_fuso_da_base();
BEGIN
    INSERT INTO @esquema@.loggeral (data, hora, utilizador, machinename, opcao, accao, descricao, detalhe)
    VALUES (to_char(v_agora, 'YYYY-MM-DD'), to_char(v_agora, 'HH24:MI:SS'), left(v_utilizador, 128),
            left(p_machinename, 128),
            left(p_opcao, 100), left(p_accao, 30), left(p_descricao, 200),
            left(COALESCE(p_detalhe, ''), 1048576));
    RETURN 0;
END
$$;
