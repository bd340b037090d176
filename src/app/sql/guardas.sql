-- The guards on the trips' tables: no row outlives its transaction under a provisional key, a
-- leg or a centre row takes a trip number only beside its header, a trip number comes from the
-- numbering only.
-- Each statement begins with a line "-- #": the schema pass runs them one by one, each in its
-- own savepoint, with @esquema@ the schema of the tables, re-created by every pass inside its
-- transaction. Every function pins its path with that schema before pg_temp: no temporary table
-- of a session stands in for a table.

-- # zelvani_chave_provisoria_guarda: a row under a provisional key ('#...') never outlives its
-- transaction: the save that wrote it gives it its number before the commit. Checked once per
-- trip, at the commit, from its header: a header written under such a key, or moved to one, finds
-- nothing left under it in the trip's three tables (the check runs for that version of the row
-- even when the header was moved or deleted since). A leg or a centre row takes such a key only
-- beside its header (zelvani_chave_provisoria_linha), so whatever a client leaves under a key is
-- refused at the commit, and no session ever reads another's provisional rows nor finds its own
-- key taken.
CREATE OR REPLACE FUNCTION zelvani_chave_provisoria_guarda()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_tabela text;
BEGIN
    IF EXISTS (SELECT 1 FROM @esquema@.movviagens WHERE idprocesso = NEW.idprocesso) THEN
        v_tabela := 'MovViagens';
    ELSIF EXISTS (SELECT 1 FROM @esquema@.movviagens_linhas WHERE idprocesso = NEW.idprocesso) THEN
        v_tabela := 'MovViagens_Linhas';
    ELSIF EXISTS (SELECT 1 FROM @esquema@.movviagens_ccustos WHERE idprocesso = NEW.idprocesso) THEN
        v_tabela := 'MovViagens_CCustos';
    END IF;
    IF v_tabela IS NOT NULL THEN
        RAISE EXCEPTION 'A tabela % não pode guardar registos com a chave provisória %: só a gravação de uma viagem nova a usa, até lhe dar o número.',
            v_tabela, NEW.idprocesso USING ERRCODE = 'integrity_constraint_violation';
    END IF;
    RETURN NULL;
END
$$;

-- # zelvani_chave_provisoria_linha: a leg or a centre row takes a provisional key only while its
-- trip's header is under it (a header under such a key is seen by its own transaction alone), so
-- the header's check at the commit covers it. At once, before the row is written: nothing of it
-- waits for the commit, which a new trip's save reaches in the savers' turn.
CREATE OR REPLACE FUNCTION zelvani_chave_provisoria_linha()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM @esquema@.movviagens WHERE idprocesso = NEW.idprocesso) THEN
        RAISE EXCEPTION 'A tabela % não pode guardar registos com a chave provisória %: só a gravação de uma viagem nova a usa, até lhe dar o número.',
            CASE TG_TABLE_NAME WHEN 'movviagens_linhas' THEN 'MovViagens_Linhas' ELSE 'MovViagens_CCustos' END,
            NEW.idprocesso USING ERRCODE = 'integrity_constraint_violation';
    END IF;
    RETURN NEW;
END
$$;

-- # The guard on the three tables of a trip: the header's checked at the commit, the legs' and
-- the centre rows' as they are written (an earlier version checked those at the commit too).
-- Each spelled out: the pass knows the program's triggers by the names written here.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgname = 'movviagens_chave_provisoria'
                      AND tgrelid = '@esquema@.movviagens'::regclass) THEN
        CREATE CONSTRAINT TRIGGER movviagens_chave_provisoria
            AFTER INSERT OR UPDATE OF idprocesso ON @esquema@.movviagens DEFERRABLE INITIALLY DEFERRED
            FOR EACH ROW WHEN (NEW.idprocesso LIKE '#%') EXECUTE FUNCTION @esquema@.zelvani_chave_provisoria_guarda();
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgname = 'movviagens_linhas_chave_provisoria'
                  AND tgrelid = '@esquema@.movviagens_linhas'::regclass AND tgconstraint <> 0) THEN
        DROP TRIGGER movviagens_linhas_chave_provisoria ON @esquema@.movviagens_linhas;
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgname = 'movviagens_ccustos_chave_provisoria'
                  AND tgrelid = '@esquema@.movviagens_ccustos'::regclass AND tgconstraint <> 0) THEN
        DROP TRIGGER movviagens_ccustos_chave_provisoria ON @esquema@.movviagens_ccustos;
    END IF;
END
$$;

-- #
CREATE OR REPLACE TRIGGER movviagens_linhas_chave_provisoria
    BEFORE INSERT OR UPDATE OF idprocesso ON movviagens_linhas
    FOR EACH ROW WHEN (NEW.idprocesso LIKE '#%') EXECUTE FUNCTION zelvani_chave_provisoria_linha();

-- #
CREATE OR REPLACE TRIGGER movviagens_ccustos_chave_provisoria
    BEFORE INSERT OR UPDATE OF idprocesso ON movviagens_ccustos
    FOR EACH ROW WHEN (NEW.idprocesso LIKE '#%') EXECUTE FUNCTION zelvani_chave_provisoria_linha();

-- # zelvani_numero_linha: a leg or a centre row takes a trip number (all digits) only while that
-- trip's header exists: rows a login writes under the next number would join the colleague's
-- trip that is given it. The header is held FOR KEY SHARE, as a foreign key holds it, so a
-- delete of the trip waits for this transaction or the row is refused; one being deleted is
-- skipped, never waited for (a restore of these rows alone holds this table before it would
-- reach the header). The owner role (the numbering, which writes a new trip's rows under its
-- number, the schema pass, a restore as the owner) and the server's superuser pass.
-- Rows written (INSERT, COPY, ON CONFLICT's new rows) are checked once per statement, from its
-- new rows: every header they name held in one statement, and only when one is missing the
-- table lock and the right read, once; a restore of these rows passes there: the table held
-- whole by a login who may restore copies. A stored row moved to another number is checked as
-- it moves, and only a header lets it move (no restore moves a row).
CREATE OR REPLACE FUNCTION zelvani_numero_linha()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_numero text;
    v_faltam bigint;
BEGIN
    IF current_user = (SELECT pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c WHERE c.oid = TG_RELID)
       OR EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = current_user AND rolsuper) THEN
        RETURN NEW;
    END IF;
    IF TG_LEVEL = 'ROW' THEN
        PERFORM 1 FROM @esquema@.movviagens v WHERE v.idprocesso = NEW.idprocesso FOR KEY SHARE SKIP LOCKED;
        IF FOUND THEN
            RETURN NEW;
        END IF;
        v_numero := NEW.idprocesso;
    ELSE
        -- Each number once (digits compare alike as text), its header held where it is there. A
        -- header this transaction wrote itself is not held: no other session can delete it, and
        -- holding it would write every one of an import's headers again.
        SELECT count(*) INTO v_faltam
          FROM (SELECT DISTINCT n.idprocesso::text AS numero FROM novas n WHERE n.idprocesso::text ~ '^[0-9]+$') x
         WHERE CASE WHEN EXISTS (SELECT 1 FROM @esquema@.movviagens v
                                  WHERE v.idprocesso = x.numero::citext AND v.xmin = pg_current_xact_id()::xid)
                    THEN false
                    ELSE NOT EXISTS (SELECT 1 FROM @esquema@.movviagens v WHERE v.idprocesso = x.numero::citext
                                       FOR KEY SHARE SKIP LOCKED) END;
        IF v_faltam = 0 THEN
            RETURN NULL;
        END IF;
        IF EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                    WHERE l.pid = pg_backend_pid() AND l.locktype = 'relation' AND l.relation = TG_RELID AND l.granted
                      AND l.mode IN ('ExclusiveLock', 'AccessExclusiveLock'))
           AND @esquema@.zelvani_direito(session_user::text, @chave_segurancas@, @chave_segurancas_executar@) THEN
            RETURN NULL;
        END IF;
        -- The first row written without its header, as the statement wrote them.
        SELECT n.idprocesso INTO v_numero FROM novas n
         WHERE n.idprocesso::text ~ '^[0-9]+$'
           AND NOT EXISTS (SELECT 1 FROM @esquema@.movviagens v WHERE v.idprocesso = n.idprocesso
                             FOR KEY SHARE SKIP LOCKED)
         LIMIT 1;
    END IF;
    RAISE EXCEPTION 'A tabela % não pode guardar registos com o número de processo %: não existe nenhuma viagem com esse número.',
        CASE TG_TABLE_NAME WHEN 'movviagens_linhas' THEN 'MovViagens_Linhas' ELSE 'MovViagens_CCustos' END,
        v_numero USING ERRCODE = 'integrity_constraint_violation';
END
$$;

-- # The owner's rows pass unasked (the function lets them pass too): a new trip's legs and centre
-- rows take their number in the savers' turn, where a call costs every waiting colleague. The
-- rows written, once per statement (after the statement's own rows, which its new rows hold); a
-- stored row moved to another number, as it moves.
DO $$
DECLARE
    v_dono text := (SELECT pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c
                     WHERE c.oid = '@esquema@.movviagens_linhas'::regclass);
BEGIN
    EXECUTE format($t$CREATE OR REPLACE TRIGGER movviagens_linhas_numero
        AFTER INSERT ON @esquema@.movviagens_linhas REFERENCING NEW TABLE AS novas
        FOR EACH STATEMENT WHEN (current_user <> %L)
        EXECUTE FUNCTION @esquema@.zelvani_numero_linha()$t$, v_dono);
    EXECUTE format($t$CREATE OR REPLACE TRIGGER movviagens_linhas_numero_movido
        BEFORE UPDATE OF idprocesso ON @esquema@.movviagens_linhas
        FOR EACH ROW WHEN (NEW.idprocesso IS DISTINCT FROM OLD.idprocesso AND NEW.idprocesso ~ '^[0-9]+$'
                           AND current_user <> %L)
        EXECUTE FUNCTION @esquema@.zelvani_numero_linha()$t$, v_dono);
    EXECUTE format($t$CREATE OR REPLACE TRIGGER movviagens_ccustos_numero
        AFTER INSERT ON @esquema@.movviagens_ccustos REFERENCING NEW TABLE AS novas
        FOR EACH STATEMENT WHEN (current_user <> %L)
        EXECUTE FUNCTION @esquema@.zelvani_numero_linha()$t$, v_dono);
    EXECUTE format($t$CREATE OR REPLACE TRIGGER movviagens_ccustos_numero_movido
        BEFORE UPDATE OF idprocesso ON @esquema@.movviagens_ccustos
        FOR EACH ROW WHEN (NEW.idprocesso IS DISTINCT FROM OLD.idprocesso AND NEW.idprocesso ~ '^[0-9]+$'
                           AND current_user <> %L)
        EXECUTE FUNCTION @esquema@.zelvani_numero_linha()$t$, v_dono);
END
$$;

-- # zelvani_numeracao_guarda: a trip number (all digits) comes from the numbering only. A new
-- header a program login writes under one must, in the savers' turn (23126/7, which only the
-- program's functions take), carry a number the numbering handed to this transaction
-- (zelvani_proximo_processo, zelvani_proximos_processos), each once and in the order handed (none
-- stored while one handed before it is not: zelvani_toma_numeros); or a stored trip's own
-- number written again after its trip was deleted: ten digits, at most the highest number
-- stored before the statement plus one (the unique index keeps it to one such row, so no
-- statement makes a run of numbers of its own). A number typed ahead leaves those before it never given, and one near
-- the end would stop every colleague's save. A stored trip keeps its number. The owner role (the
-- numbering itself, the schema pass, a restore as the owner) and the server's superuser pass,
-- and so does a restore of the trips, which puts back the numbers its copy holds: the table held
-- whole by a login who may restore copies.
CREATE OR REPLACE FUNCTION zelvani_numeracao_guarda()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_numero text;
    v_vez boolean;
    v_soltos text[];
    v_maior numeric;
    v_seguinte numeric;
BEGIN
    -- Most statements write a provisional key: nothing to ask of them. (The rows are there only
    -- for the statement's call.)
    IF TG_LEVEL = 'STATEMENT' THEN
        IF NOT EXISTS (SELECT 1 FROM novas WHERE idprocesso ~ '^[0-9]+$') THEN
            RETURN NULL;
        END IF;
    END IF;
    IF current_user = (SELECT pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c WHERE c.oid = TG_RELID)
       OR EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = current_user AND rolsuper) THEN
        RETURN NULL;
    END IF;
    IF TG_LEVEL = 'ROW' THEN
        -- A numbered trip moved to a key that is no number would leave its legs and centre rows
        -- under a number no header holds. (The program's own keys, provisional, are the owner's
        -- to move.)
        IF NEW.idprocesso IS NULL OR NEW.idprocesso !~ '^[0-9]+$' THEN
            RAISE EXCEPTION 'A viagem % não pode passar a ter a chave %: uma viagem guardada mantém o seu número de processo, e as suas linhas ficariam sem viagem.',
                OLD.idprocesso, coalesce(NEW.idprocesso::text, '(nula)') USING ERRCODE = 'insufficient_privilege';
        END IF;
        RAISE EXCEPTION 'A viagem % não pode passar a ter o número de processo %: uma viagem guardada mantém o seu número, e só a numeração do programa dá números às viagens novas.',
            OLD.idprocesso, NEW.idprocesso USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                WHERE l.pid = pg_backend_pid() AND l.locktype = 'relation' AND l.relation = TG_RELID AND l.granted
                  AND l.mode IN ('ExclusiveLock', 'AccessExclusiveLock'))
       AND @esquema@.zelvani_direito(session_user::text, @chave_segurancas@, @chave_segurancas_executar@) THEN
        RETURN NULL;
    END IF;
    v_vez := EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                      WHERE l.pid = pg_backend_pid() AND l.locktype = 'advisory' AND l.granted
                        AND l.classid = 23126 AND l.objid = 7 AND l.objsubid = 2
                        AND l.database = (SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database()));
    IF v_vez THEN
        v_soltos := @esquema@.zelvani_toma_numeros(ARRAY(SELECT n.idprocesso::text FROM novas n
                                                          WHERE n.idprocesso ~ '^[0-9]+$'));
    ELSE
        v_soltos := ARRAY(SELECT n.idprocesso::text FROM novas n WHERE n.idprocesso ~ '^[0-9]+$');
    END IF;
    IF cardinality(v_soltos) = 0 THEN
        RETURN NULL;
    END IF;
    -- The highest number stored before this statement, through the numbers' own index.
    SELECT v.idprocesso::numeric INTO v_maior FROM @esquema@.movviagens v
     WHERE v.idprocesso ~ '^[0-9]+$' AND NOT EXISTS (SELECT 1 FROM novas n WHERE n.idprocesso = v.idprocesso)
     ORDER BY v.idprocesso::numeric DESC LIMIT 1;
    SELECT x INTO v_numero FROM unnest(v_soltos) AS u(x)
     WHERE NOT v_vez OR char_length(x) <> 10 OR x::numeric > coalesce(v_maior, 0) + 1
     ORDER BY x::numeric LIMIT 1;
    IF v_numero IS NULL THEN
        RETURN NULL;
    END IF;
    v_seguinte := coalesce(v_maior, 0) + 1;
    RAISE EXCEPTION 'O número de processo % não foi dado pela numeração do programa: uma viagem nova recebe o seu número ao ser gravada (o seguinte é %), e nenhum número pode ser escrito à mão.',
        v_numero, lpad(v_seguinte::text, 10, '0') USING ERRCODE = 'insufficient_privilege';
END
$$;

-- # The numbering's guard on the trips' headers: a new number at the end of each statement that
-- writes headers, a stored trip's number on each change of it.
CREATE OR REPLACE TRIGGER movviagens_numeracao
    AFTER INSERT ON @esquema@.movviagens REFERENCING NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION @esquema@.zelvani_numeracao_guarda();

-- # The owner's changes pass unasked (the function lets them pass too): the numbering renames
-- each new trip in the savers' turn, where a call costs every waiting colleague. A change to a
-- number, or of a number to anything else.
DO $$
BEGIN
    EXECUTE format($t$CREATE OR REPLACE TRIGGER movviagens_numero_mantido
        AFTER UPDATE OF idprocesso ON @esquema@.movviagens
        FOR EACH ROW WHEN (NEW.idprocesso IS DISTINCT FROM OLD.idprocesso
                           AND (NEW.idprocesso ~ '^[0-9]+$' OR OLD.idprocesso ~ '^[0-9]+$')
                           AND current_user <> %L)
        EXECUTE FUNCTION @esquema@.zelvani_numeracao_guarda()$t$,
        (SELECT pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c WHERE c.oid = '@esquema@.movviagens'::regclass));
END
$$;

-- # zelvani_eliminacao_guarda: a numbered trip's header goes only with its legs and centre rows:
-- rows left under a number no header holds belong to no trip. Checked at the commit, once per
-- header deleted, as the trip delete removes the header first and its rows after it (the locks'
-- order); what the number holds then counts, its header written again included. A leg or a
-- centre row written meanwhile under the number is refused (zelvani_numero_linha). The owner
-- role and the server's superuser pass, and so does a restore of the trips, which puts back the
-- headers its copy holds: the table held whole by a login who may restore copies.
CREATE OR REPLACE FUNCTION zelvani_eliminacao_guarda()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_tabela text;
BEGIN
    IF EXISTS (SELECT 1 FROM @esquema@.movviagens WHERE idprocesso = OLD.idprocesso) THEN
        RETURN NULL;
    END IF;
    IF EXISTS (SELECT 1 FROM @esquema@.movviagens_linhas WHERE idprocesso = OLD.idprocesso) THEN
        v_tabela := 'MovViagens_Linhas';
    ELSIF EXISTS (SELECT 1 FROM @esquema@.movviagens_ccustos WHERE idprocesso = OLD.idprocesso) THEN
        v_tabela := 'MovViagens_CCustos';
    ELSE
        RETURN NULL;
    END IF;
    IF current_user = (SELECT pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c WHERE c.oid = TG_RELID)
       OR EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = current_user AND rolsuper) THEN
        RETURN NULL;
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                WHERE l.pid = pg_backend_pid() AND l.locktype = 'relation' AND l.relation = TG_RELID AND l.granted
                  AND l.mode IN ('ExclusiveLock', 'AccessExclusiveLock'))
       AND @esquema@.zelvani_direito(session_user::text, @chave_segurancas@, @chave_segurancas_executar@) THEN
        RETURN NULL;
    END IF;
    RAISE EXCEPTION 'A viagem % só pode ser eliminada com as suas linhas: a tabela % ainda tem registos com esse número de processo, que ficariam sem viagem.',
        OLD.idprocesso, v_tabela USING ERRCODE = 'integrity_constraint_violation';
END
$$;

-- # The trip delete's guard, at the commit. The owner's deletes pass unasked. A constraint
-- trigger cannot be replaced: made again only when the owner it names is no longer the table's.
DO $$
DECLARE
    v_dono text := (SELECT pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c
                     WHERE c.oid = '@esquema@.movviagens'::regclass);
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger g WHERE g.tgname = 'movviagens_eliminada'
                      AND g.tgrelid = '@esquema@.movviagens'::regclass
                      AND position(quote_literal(v_dono) IN pg_catalog.pg_get_triggerdef(g.oid)) > 0) THEN
        IF EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgname = 'movviagens_eliminada'
                      AND tgrelid = '@esquema@.movviagens'::regclass) THEN
            DROP TRIGGER movviagens_eliminada ON @esquema@.movviagens;
        END IF;
        EXECUTE format($t$CREATE CONSTRAINT TRIGGER movviagens_eliminada
            AFTER DELETE ON @esquema@.movviagens DEFERRABLE INITIALLY DEFERRED
            FOR EACH ROW WHEN (OLD.idprocesso ~ '^[0-9]+$' AND current_user <> %L)
            EXECUTE FUNCTION @esquema@.zelvani_eliminacao_guarda()$t$, v_dono);
    END IF;
END
$$;
