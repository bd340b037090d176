-- The budget triggers: Executado of every budget row is the sum of its centre rows, within the
-- program's money.
-- Each statement begins with a line "-- #": the schema pass runs them one by one, each in its
-- own savepoint, with @esquema@ the schema of the tables, re-created by every pass inside its
-- transaction. Every function pins its path with that schema before pg_temp: no temporary table
-- of a session stands in for a table.

-- # zelvani_marca_orcamento_somado: this transaction summed a budget row itself (m_trigger_orc),
-- maybe in the very statement that also writes centre rows; m_trigger then sums rather than adds.
-- The mark is a temporary table of the owner's, dropped at the end of the transaction: no login
-- may make one (they lack TEMPORARY) nor drop or empty this one, so no statement can hide a sum
-- it made. A mark a session forged could only make its own saves sum.
CREATE OR REPLACE FUNCTION zelvani_marca_orcamento_somado()
RETURNS void
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF to_regclass('pg_temp.zelvani_orcamento_somado') IS NULL THEN
        CREATE TEMPORARY TABLE zelvani_orcamento_somado () ON COMMIT DROP;
    END IF;
END
$$;

-- # zelvani_recusa_executado: a budget month whose Executado would pass the largest amount the
-- program reads (its money type), refused naming the centre, year and month (ZV003, as a centre
-- row beyond it): every report and notice of that month could no longer be read.
CREATE OR REPLACE FUNCTION zelvani_recusa_executado(p_centro text, p_ano text, p_mes text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    RAISE EXCEPTION 'O valor executado do orçamento passa o máximo que o programa aceita (%) no centro de custo %, ano %, mês %: nada foi gravado.',
        replace('@maior_valor_centro@', '.', ','), coalesce(p_centro, '(nulo)'), coalesce(p_ano, '(nulo)'),
        coalesce(p_mes, '(nulo)') USING ERRCODE = 'ZV003';
END
$$;

-- # m_trigger_orc: a budget row's Executado is always the sum of its centre, year and month over
-- the trips' cost-centre rows. A new row or a changed key waits for the trip saves in progress
-- (lock 23126/2, which they hold shared) and sums in a statement of its own after the wait, so it
-- counts what they committed; so does any other update of a client (which already holds the row:
-- waiting for the lock there could deadlock with a trip save, and the fresh snapshot after the
-- row lock suffices). An update from m_trigger brings the sum it read after its locks: kept.
-- Only in READ COMMITTED: a transaction that reads from one snapshot would sum without what it
-- waited for.
-- Planned on every call: a plan kept from a session that began on an empty table reads the
-- whole table on every later save.
CREATE OR REPLACE FUNCTION m_trigger_orc()
RETURNS trigger
LANGUAGE plpgsql
SET plan_cache_mode = force_custom_plan
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    IF pg_trigger_depth() > 1 AND TG_OP = 'UPDATE' AND NEW.executado IS NOT NULL
       AND (NEW.centrocusto, NEW.ano, NEW.mes) IS NOT DISTINCT FROM (OLD.centrocusto, OLD.ano, OLD.mes) THEN
        RETURN NEW;
    END IF;
    PERFORM @esquema@.zelvani_so_leitura_confirmada();
    PERFORM @esquema@.zelvani_marca_orcamento_somado();
    IF TG_OP = 'INSERT' OR (NEW.centrocusto, NEW.ano, NEW.mes) IS DISTINCT FROM (OLD.centrocusto, OLD.ano, OLD.mes) THEN
        PERFORM @esquema@.zelvani_bloqueia(2);
    END IF;
    NEW.executado := COALESCE((SELECT sum(c.valor)
                                 FROM @esquema@.movviagens_ccustos c
                                WHERE c.centrocusto = NEW.centrocusto
                                  AND c.ano = NEW.ano
                                  AND c.mes = NEW.mes), 0);
    -- The owner (the schema pass, a whole restore) mends a month beyond it as it stands: the
    -- readers tell it; a login's row is refused.
    IF abs(NEW.executado) > @maior_valor_centro@ AND NEW.executado <> 'NaN'
       AND current_user <> (SELECT pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c WHERE c.oid = TG_RELID)
       AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = current_user AND rolsuper) THEN
        PERFORM @esquema@.zelvani_recusa_executado(NEW.centrocusto::text, NEW.ano, NEW.mes);
    END IF;
    RETURN NEW;
END
$$;

-- #
CREATE OR REPLACE TRIGGER m_trigger_orc
    BEFORE INSERT OR UPDATE ON movcentrocustosorc
    FOR EACH ROW EXECUTE FUNCTION m_trigger_orc();

-- # zelvani_so_leitura_confirmada: the budget triggers count what other transactions committed
-- while they waited for a lock; a transaction that reads from one snapshot taken before the wait
-- would miss it for good. The program writes in READ COMMITTED only.
CREATE OR REPLACE FUNCTION zelvani_so_leitura_confirmada()
RETURNS void
LANGUAGE plpgsql
STABLE
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION 'Os centros de custo das viagens e os orçamentos só se gravam em transações READ COMMITTED (esta é %).',
            upper(current_setting('transaction_isolation')) USING ERRCODE = 'feature_not_supported';
    END IF;
END
$$;

-- # m_trigger: a statement that changes trips' cost-centre rows keeps Executado of the budget rows
-- of their centres, years and months equal to the sum of their centre rows, at once: a reader in
-- the same transaction sees it, a rollback undoes it. It adds the statement's difference per
-- budget row, exact under the row's lock; a transaction that wrote a budget row itself (its
-- mark: zelvani_marca_orcamento_somado) instead sums the month again through
-- IDX_CentroCustoAnoMes: the same statement may have written the budget row too (a writable
-- WITH), whose own trigger then counted part of these rows already. Only the budget screens and
-- a clerk's statements sum; a trip save's turn stays short however many trips the month holds.
-- A centre row beyond the trip screen's largest amount is refused (ZV003), naming its centre,
-- year and month (NaN is its CHECK's), and so is a statement that takes a month's sum past it,
-- with a budget row or without one (its sum then read from the centre rows). When some amount
-- moves, it first takes the centre rows'
-- lock shared (23126/8: a writer of several statements of centre rows takes it exclusive, so
-- none runs beside it) and the budget lock shared (23126/2), which a new budget row takes
-- exclusive: whether or not a budget row exists yet, a budget row inserted meanwhile waits for
-- this transaction and sums what it committed. Then the budget rows, each statement's in one
-- order (code, year, month), a month without one by its own lock in its place
-- (zelvani_toma_bloqueio_mes), so that two movers never wait for each other in a circle; a new trip's
-- save takes them before the savers' turn, which it waits for with them held. The locks are
-- taken in a statement of their own, before the update, whose sums therefore count what was
-- committed before the wait. A statement that moves no amount (a trip renumbered, a row marked)
-- takes nothing: so inside the turn nothing is waited for here. The order of all these locks:
-- docs/desenvolvimento.md.
-- Its statements keep their plans: each budget row is reached by its own key, however many rows
-- the table holds; the sum (zelvani_soma_orcamentos) is planned on every call, as m_trigger_orc.
CREATE OR REPLACE FUNCTION m_trigger()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
DECLARE
    v_i integer;
    v_centros text[];
    v_anos text[];
    v_meses text[];
    v_excede text[];
    v_valores numeric[];
    v_fora boolean;
    v_orcado boolean;
    v_soma numeric;
BEGIN
    -- The centres, years and months where an amount was written, taken away or moved (codes
    -- grouped as citext compares them); of an update, the month's new rows less its old ones,
    -- whatever their record numbers (nothing makes NumRegisto unique). In the order every mover
    -- takes the budget rows (the code as citext compares it, the year, the month).
    IF TG_OP = 'INSERT' THEN
        SELECT array_agg(g.centrocusto ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.ano ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.mes ORDER BY g.centrocusto::citext, g.ano, g.mes),
               min(g.excede),
               array_agg(g.v ORDER BY g.centrocusto::citext, g.ano, g.mes)
          INTO v_centros, v_anos, v_meses, v_excede, v_valores
          FROM (SELECT min(centrocusto::text) AS centrocusto, ano, mes,
                       CASE WHEN bool_or(abs(valor) > @maior_valor_centro@ AND valor <> 'NaN')
                            THEN ARRAY[min(centrocusto::text), ano, mes] END AS excede, sum(valor) AS v
                  FROM novas WHERE valor <> 0 GROUP BY centrocusto, ano, mes) g;
    ELSIF TG_OP = 'DELETE' THEN
        SELECT array_agg(g.centrocusto ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.ano ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.mes ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.v ORDER BY g.centrocusto::citext, g.ano, g.mes)
          INTO v_centros, v_anos, v_meses, v_valores
          FROM (SELECT min(centrocusto::text) AS centrocusto, ano, mes, -sum(valor) AS v
                  FROM antigas WHERE valor <> 0 GROUP BY centrocusto, ano, mes) g;
    ELSE
        SELECT array_agg(g.centrocusto ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.ano ORDER BY g.centrocusto::citext, g.ano, g.mes),
               array_agg(g.mes ORDER BY g.centrocusto::citext, g.ano, g.mes),
               min(g.excede),
               array_agg(g.v ORDER BY g.centrocusto::citext, g.ano, g.mes)
          INTO v_centros, v_anos, v_meses, v_excede, v_valores
          FROM (SELECT min(centrocusto::text) AS centrocusto, ano, mes,
                       CASE WHEN bool_or(fora) THEN ARRAY[min(centrocusto::text), ano, mes] END AS excede,
                       sum(CASE WHEN nova THEN valor ELSE -valor END) AS v
                  FROM (SELECT n.centrocusto, n.ano, n.mes, n.valor, true AS nova,
                               CASE WHEN abs(n.valor) > @maior_valor_centro@ AND n.valor <> 'NaN'
                                    THEN NOT EXISTS (SELECT 1 FROM antigas a
                                                      WHERE a.centrocusto = n.centrocusto AND a.valor = n.valor
                                                        AND (a.ano, a.mes) IS NOT DISTINCT FROM (n.ano, n.mes))
                                    ELSE false END AS fora
                          FROM novas n WHERE n.valor <> 0
                        UNION ALL
                        SELECT a.centrocusto, a.ano, a.mes, a.valor, false, false FROM antigas a WHERE a.valor <> 0) m
                 GROUP BY centrocusto, ano, mes
                -- A transaction that summed a budget row itself sums every month the statement
                -- touched: that row's trigger may have counted part of these rows already.
                HAVING sum(CASE WHEN nova THEN valor ELSE -valor END) <> 0 OR bool_or(fora)
                    OR to_regclass('pg_temp.zelvani_orcamento_somado') IS NOT NULL) g;
    END IF;
    IF v_excede IS NOT NULL THEN
        RAISE EXCEPTION 'O valor de um centro de custo de viagem passa o máximo que o programa aceita (%) no centro de custo %, ano %, mês %: nada foi gravado.',
            replace('@maior_valor_centro@', '.', ','), coalesce(v_excede[1], '(nulo)'), coalesce(v_excede[2], '(nulo)'),
            coalesce(v_excede[3], '(nulo)') USING ERRCODE = 'ZV003';
    END IF;
    IF v_centros IS NULL THEN
        RETURN NULL;
    END IF;
    PERFORM @esquema@.zelvani_so_leitura_confirmada();
    PERFORM @esquema@.zelvani_toma_bloqueio(8, true);
    -- Past 64 months (a restore, a clerk's statement over the years) the budget lock whole:
    -- nobody else moves an amount meanwhile, and no lock per month fills the server's table.
    PERFORM @esquema@.zelvani_toma_bloqueio(2, array_length(v_centros, 1) <= 64);
    -- Many budget rows at once (a restore, a clerk's statement): the rows taken first in the
    -- order every mover takes them, a month without one by its own lock in its place (none can
    -- be added while lock 2 is held), then summed.
    IF to_regclass('pg_temp.zelvani_orcamento_somado') IS NOT NULL OR array_length(v_centros, 1) > 8 THEN
        IF array_length(v_centros, 1) > 64 THEN
            PERFORM 1 FROM @esquema@.movcentrocustosorc o
             WHERE (o.centrocusto, o.ano, o.mes) IN (SELECT d.centrocusto::citext, d.ano, d.mes
                                                       FROM unnest(v_centros, v_anos, v_meses) AS d(centrocusto, ano, mes))
             ORDER BY o.centrocusto, o.ano, o.mes, o.numregisto
               FOR UPDATE OF o;
        ELSE
            FOR v_i IN 1 .. array_length(v_centros, 1) LOOP
                PERFORM 1 FROM @esquema@.movcentrocustosorc o
                 WHERE o.centrocusto = v_centros[v_i]::citext AND o.ano = v_anos[v_i] AND o.mes = v_meses[v_i]
                 ORDER BY o.numregisto
                   FOR UPDATE OF o;
                IF NOT FOUND AND v_valores[v_i] <> 0 THEN
                    PERFORM @esquema@.zelvani_toma_bloqueio_mes(v_centros[v_i], v_anos[v_i], v_meses[v_i]);
                END IF;
            END LOOP;
        END IF;
        IF to_regclass('pg_temp.zelvani_orcamento_somado') IS NOT NULL THEN
            PERFORM @esquema@.zelvani_soma_orcamentos(v_centros, v_anos, v_meses);
        ELSE
            PERFORM @esquema@.zelvani_soma_orcamentos(v_centros, v_anos, v_meses, v_valores);
        END IF;
        SELECT ARRAY[o.centrocusto::text, o.ano, o.mes] INTO v_excede
          FROM unnest(v_centros, v_anos, v_meses, v_valores) AS d(centrocusto, ano, mes, v)
          JOIN @esquema@.movcentrocustosorc o
            ON o.centrocusto = d.centrocusto::citext AND o.ano = d.ano AND o.mes = d.mes
         WHERE abs(o.executado) > @maior_valor_centro@ AND o.executado <> 'NaN' AND sign(o.executado) = sign(d.v)
         LIMIT 1;
        -- A month without a budget row is bounded all the same: its sum, through the index.
        IF v_excede IS NULL THEN
            SELECT ARRAY[d.centrocusto, d.ano, d.mes] INTO v_excede
              FROM unnest(v_centros, v_anos, v_meses, v_valores) AS d(centrocusto, ano, mes, v)
             CROSS JOIN LATERAL (SELECT sum(c.valor) AS s FROM @esquema@.movviagens_ccustos c
                                  WHERE c.centrocusto = d.centrocusto::citext AND c.ano = d.ano AND c.mes = d.mes) c
             WHERE d.v <> 0 AND abs(c.s) > @maior_valor_centro@ AND c.s <> 'NaN' AND sign(c.s) = sign(d.v)
               AND NOT EXISTS (SELECT 1 FROM @esquema@.movcentrocustosorc o
                                WHERE o.centrocusto = d.centrocusto::citext AND o.ano = d.ano AND o.mes = d.mes)
             LIMIT 1;
        END IF;
        IF v_excede IS NOT NULL THEN
            PERFORM @esquema@.zelvani_recusa_executado(v_excede[1], v_excede[2], v_excede[3]);
        END IF;
        RETURN NULL;
    END IF;
    -- A row without a sum (written with the triggers off) has it made now. A month the statement
    -- takes past the largest amount is refused, whether or not it has a budget row (without one,
    -- its sum is read through the index, planned for its key); one beyond it already may come back.
    FOR v_i IN 1 .. array_length(v_centros, 1) LOOP
        CONTINUE WHEN v_valores[v_i] = 0;
        WITH m AS (
            UPDATE @esquema@.movcentrocustosorc o
               SET executado = CASE WHEN o.executado IS NOT NULL THEN o.executado + v_valores[v_i]
                                    ELSE COALESCE((SELECT sum(c.valor)
                                                     FROM @esquema@.movviagens_ccustos c
                                                    WHERE c.centrocusto = o.centrocusto
                                                      AND c.ano = o.ano
                                                      AND c.mes = o.mes), 0) END
             WHERE o.centrocusto = v_centros[v_i]::citext AND o.ano = v_anos[v_i] AND o.mes = v_meses[v_i]
            RETURNING o.executado)
        SELECT count(*) > 0, coalesce(bool_or(abs(m.executado) > @maior_valor_centro@ AND m.executado <> 'NaN'
                                              AND sign(m.executado) = sign(v_valores[v_i])), false)
          INTO v_orcado, v_fora FROM m;
        IF NOT v_orcado THEN
            -- No budget row to hold: the month's own lock in its place, then its sum in a
            -- statement of its own, which counts what the lock's last holder committed.
            PERFORM @esquema@.zelvani_toma_bloqueio_mes(v_centros[v_i], v_anos[v_i], v_meses[v_i]);
            EXECUTE 'SELECT coalesce(sum(c.valor), 0) FROM @esquema@.movviagens_ccustos c '
                    'WHERE c.centrocusto = $1::citext AND c.ano = $2 AND c.mes = $3'
               INTO v_soma USING v_centros[v_i], v_anos[v_i], v_meses[v_i];
            v_fora := abs(v_soma) > @maior_valor_centro@ AND v_soma <> 'NaN' AND sign(v_soma) = sign(v_valores[v_i]);
        END IF;
        IF v_fora THEN
            PERFORM @esquema@.zelvani_recusa_executado(v_centros[v_i], v_anos[v_i], v_meses[v_i]);
        END IF;
    END LOOP;
    RETURN NULL;
END
$$;

-- # zelvani_soma_orcamentos: the budget rows of these centres, years and months (codes as
-- citext compares them) set to the sum of their centre rows, through IDX_CentroCustoAnoMes; with
-- p_valores, moved by those differences instead (a row without a sum gets it). Planned on every
-- call, as m_trigger_orc.
CREATE OR REPLACE FUNCTION zelvani_soma_orcamentos(p_centros text[], p_anos text[], p_meses text[],
                                                   p_valores numeric[] DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql
SET plan_cache_mode = force_custom_plan
SET search_path = pg_catalog, @esquema@, pg_temp
AS $$
BEGIN
    UPDATE @esquema@.movcentrocustosorc o
       SET executado = CASE WHEN p_valores IS NOT NULL AND o.executado IS NOT NULL THEN o.executado + d.v
                            ELSE COALESCE((SELECT sum(c.valor)
                                             FROM @esquema@.movviagens_ccustos c
                                            WHERE c.centrocusto = o.centrocusto
                                              AND c.ano = o.ano
                                              AND c.mes = o.mes), 0) END
      FROM unnest(p_centros, p_anos, p_meses, coalesce(p_valores, array_fill(NULL::numeric, ARRAY[cardinality(p_centros)])))
           AS d(centrocusto, ano, mes, v)
     WHERE o.centrocusto = d.centrocusto::citext AND o.ano = d.ano AND o.mes = d.mes
       AND (p_valores IS NULL OR d.v <> 0 OR o.executado IS NULL);
END
$$;

-- # The row trigger of an earlier version, which moved the budget rows at the commit.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_trigger
                WHERE tgname = 'm_trigger' AND tgrelid = '@esquema@.movviagens_ccustos'::regclass) THEN
        DROP TRIGGER m_trigger ON @esquema@.movviagens_ccustos;
    END IF;
END
$$;

-- #
CREATE OR REPLACE TRIGGER m_trigger_insercao
    AFTER INSERT ON movviagens_ccustos REFERENCING NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION m_trigger();

-- #
CREATE OR REPLACE TRIGGER m_trigger_alteracao
    AFTER UPDATE ON movviagens_ccustos REFERENCING OLD TABLE AS antigas NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION m_trigger();

-- #
CREATE OR REPLACE TRIGGER m_trigger_eliminacao
    AFTER DELETE ON movviagens_ccustos REFERENCING OLD TABLE AS antigas
    FOR EACH STATEMENT EXECUTE FUNCTION m_trigger();
