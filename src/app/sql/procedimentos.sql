-- The log function and the budget triggers, re-created by every schema pass inside its
-- transaction. Each statement begins with a line "-- #": the pass runs them one by one,
-- each in its own savepoint, with @esquema@ the schema of the tables. Every function pins its
-- path with that schema before pg_temp: no temporary table of a session stands in for a table.

-- # lancloggeral: the only way an activity-log entry enters LogGeral (the program's logins may
-- only read the table). A line is written in the session's own login: the name given is kept
-- as typed when it is that login (role names are kept in lower case), and for the server's
-- superuser, who may act for anyone anyway; any other becomes the session's. PostgreSQL ignores
-- the lengths of varchar parameters, so left() keeps "cut to the column" instead of "refused".
-- Parameter names can never change under CREATE OR REPLACE: this signature is for good.
CREATE OR REPLACE FUNCTION lancloggeral(p_data varchar, p_hora varchar, p_utilizador varchar,
                                        p_machinename varchar, p_opcao varchar, p_accao varchar,
                                        p_descricao varchar, p_detalhe text DEFAULT '')
RETURNS integer
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_utilizador text := session_user::text;
BEGIN
    IF lower(p_utilizador) = session_user::text
       OR EXISTS (SELECT 1 FROM pg_roles WHERE rolname = session_user AND rolsuper) THEN
        v_utilizador := p_utilizador;
    END IF;
    INSERT INTO @esquema@.loggeral (data, hora, utilizador, machinename, opcao, accao, descricao, detalhe)
    VALUES (left(p_data, 10), left(p_hora, 8), left(v_utilizador, 128), left(p_machinename, 128),
            left(p_opcao, 100), left(p_accao, 30), left(p_descricao, 200), COALESCE(p_detalhe, ''));
    RETURN 0;
END
$$;

-- # zelvani_prende_numeracao: a save that numbers trips takes the Locker row through here, held
-- until its transaction ends, so the program's logins need no UPDATE on the table (with it they
-- could also lock the table whole). Returns the rows it took: anything but 1 is an error.
CREATE OR REPLACE FUNCTION zelvani_prende_numeracao(p_descricao varchar)
RETURNS integer
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_linhas integer;
BEGIN
    UPDATE @esquema@.locker SET descricao = left(p_descricao, 100);
    GET DIAGNOSTICS v_linhas = ROW_COUNT;
    RETURN v_linhas;
END
$$;

-- # m_trigger_orc: a budget row's Executado is always the sum of its centre, year and month over
-- the trips' cost-centre rows. A new row or a changed key waits for the trip saves in progress
-- (lock 23126/2); any other update already holds the row, and waiting there could deadlock
-- with a trip save that is recomputing it: the fresh snapshot after the row lock suffices.
-- Planned on every call: a plan kept from a session that began on an empty table reads the
-- whole table on every later save.
CREATE OR REPLACE FUNCTION m_trigger_orc()
RETURNS trigger
LANGUAGE plpgsql
SET plan_cache_mode = force_custom_plan
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        PERFORM pg_advisory_xact_lock(23126, 2);
    ELSIF (NEW.centrocusto, NEW.ano, NEW.mes) IS DISTINCT FROM (OLD.centrocusto, OLD.ano, OLD.mes) THEN
        PERFORM pg_advisory_xact_lock(23126, 2);
    END IF;
    NEW.executado := COALESCE((SELECT sum(c.valor)
                                 FROM @esquema@.movviagens_ccustos c
                                WHERE c.centrocusto = NEW.centrocusto
                                  AND c.ano = NEW.ano
                                  AND c.mes = NEW.mes), 0);
    RETURN NEW;
END
$$;

-- #
CREATE OR REPLACE TRIGGER m_trigger_orc
    BEFORE INSERT OR UPDATE ON movcentrocustosorc
    FOR EACH ROW EXECUTE FUNCTION m_trigger_orc();

-- # m_trigger: after a change of the trips' cost-centre rows, touch only the budget rows of the
-- centres, years and months involved; m_trigger_orc computes their value. Trip saves are
-- serialised on lock 23126/2 so that each recompute sees the others' committed rows.
CREATE OR REPLACE FUNCTION m_trigger()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    PERFORM pg_advisory_xact_lock(23126, 2);
    IF TG_OP = 'INSERT' THEN
        UPDATE @esquema@.movcentrocustosorc o SET executado = o.executado
         WHERE (o.centrocusto, o.ano, o.mes) IN (SELECT n.centrocusto, n.ano, n.mes FROM novos n);
    ELSIF TG_OP = 'UPDATE' THEN
        UPDATE @esquema@.movcentrocustosorc o SET executado = o.executado
         WHERE (o.centrocusto, o.ano, o.mes) IN (SELECT n.centrocusto, n.ano, n.mes FROM novos n
                                                 UNION
                                                 SELECT a.centrocusto, a.ano, a.mes FROM antigos a);
    ELSE
        UPDATE @esquema@.movcentrocustosorc o SET executado = o.executado
         WHERE (o.centrocusto, o.ano, o.mes) IN (SELECT a.centrocusto, a.ano, a.mes FROM antigos a);
    END IF;
    RETURN NULL;
END
$$;

-- #
CREATE OR REPLACE TRIGGER m_trigger_ins
    AFTER INSERT ON movviagens_ccustos
    REFERENCING NEW TABLE AS novos
    FOR EACH STATEMENT EXECUTE FUNCTION m_trigger();

-- #
CREATE OR REPLACE TRIGGER m_trigger_upd
    AFTER UPDATE ON movviagens_ccustos
    REFERENCING OLD TABLE AS antigos NEW TABLE AS novos
    FOR EACH STATEMENT EXECUTE FUNCTION m_trigger();

-- #
CREATE OR REPLACE TRIGGER m_trigger_del
    AFTER DELETE ON movviagens_ccustos
    REFERENCING OLD TABLE AS antigos
    FOR EACH STATEMENT EXECUTE FUNCTION m_trigger();
