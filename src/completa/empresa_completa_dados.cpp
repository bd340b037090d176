/*
 * Replaces one PostgreSQL database by another through SQL run on the caller's connection, and
 * looks for record numbers beyond the schema's bound. A live database's owner, encoding, locale
 * and settings are read into a description, an empty database is made from it, and after it has
 * been filled a swap by rename puts it in the live one's place; older copies can then be dropped.
 * Nothing is kept between calls: what links them is the database names and the server's own
 * catalogues. Creating and dropping a database cannot run inside a transaction block, so those
 * steps take effect one by one, while the swap's renames and role changes commit together or not
 * at all.
 */
#include "completa/empresa_completa_dados.h"

#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/ligacao_perdida.h"
#include "util/runtime_error.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace EmpresaCompletaDados {

namespace {

// A statement made by the server's format(), so that names are quoted by it.
void executaFormatado(const QSqlDatabase &db, const QString &modelo, const QVariantList &valores)
{
    // `modelo` brings its own single quotes and its placeholders, and `valores` fill these in
    // order. With 'DROP DATABASE IF EXISTS %I' and the name Loja-1, the server answers DROP
    // DATABASE IF EXISTS "Loja-1".
    const QString sql = Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT format(") + modelo
                                                                     + QStringLiteral(")"),
                                                                 valores))
                            .toString();
    // The finished text runs with no bound values, since statements such as CREATE or ALTER
    // DATABASE take no parameters.
    Consulta::executa(db, FragmentoSql(sql));
}

// The logins noted for the live company follow its name to the database that replaces it: their
// notes name the new database and they may connect to it instead of the copy kept. Only a login
// that may manage roles can move them; in one transaction with the renames.
QStringList passaLogins(const QSqlDatabase &db, const QString &viva, const QString &nova)
{
    // `b` finds both databases' oids, `l` cuts the oid list off the end of each role's note, and
    // `m` keeps the roles whose list holds the old oid. With old 5 and new 12, "x; empresas 5,9"
    // becomes "x; empresas 9,12"; DISTINCT keeps 12 single if it was listed already. No row comes
    // back when the session's login is neither superuser nor allowed to create roles, or when the
    // new database does not exist. A GRANT is made only for a role that can log in, belongs to the
    // group role and is not yet a member.
    QSqlQuery q = Consulta::executa(db, FragmentoSql(QStringLiteral(
        "WITH b AS (SELECT (SELECT oid FROM pg_database WHERE datname = CAST(? AS text)) AS de, "
        "(SELECT oid FROM pg_database WHERE datname = CAST(? AS text)) AS para), "
        "l AS (SELECT r.oid, r.rolname, r.rolcanlogin, n.nota, b.de, b.para, "
        "string_to_array((regexp_match(n.nota, '; empresas ([0-9]+(,[0-9]+)*)$'))[1], ',') AS lista "
        "FROM pg_roles r CROSS JOIN b CROSS JOIN LATERAL (SELECT coalesce(shobj_description(r.oid, 'pg_authid'), '') "
        "AS nota) n WHERE (SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = session_user)), "
        "m AS (SELECT * FROM l WHERE l.de::text = ANY (l.lista) AND l.para IS NOT NULL) "
        "SELECT 1, format('COMMENT ON ROLE %I IS %L', m.rolname, split_part(m.nota, '; empresas ', 1) || '; empresas ' || "
        "(SELECT string_agg(e::text, ',' ORDER BY e) FROM (SELECT DISTINCT CASE WHEN x::oid = m.de THEN m.para "
        "ELSE x::oid END AS e FROM unnest(m.lista) x) s)) FROM m "
        "UNION ALL SELECT 2, format('REVOKE %I FROM %I', g.rolname, m.rolname) FROM m "
        "JOIN pg_auth_members a ON a.member = m.oid JOIN pg_roles g ON g.oid = a.roleid "
        "WHERE g.rolname = 'zelvani_empresa_' || m.de::text "
        "UNION ALL SELECT 3, format('GRANT %I TO %I', g.rolname, m.rolname) FROM m "
        "JOIN pg_roles g ON g.rolname = 'zelvani_empresa_' || m.para::text "
        "WHERE m.rolcanlogin AND EXISTS (SELECT 1 FROM pg_auth_members a JOIN pg_roles p ON p.oid = a.roleid "
        "WHERE a.member = m.oid AND p.rolname = 'zelvani_grupo') "
        "AND NOT EXISTS (SELECT 1 FROM pg_auth_members a WHERE a.member = m.oid AND a.roleid = g.oid) "
        "ORDER BY 1, 2"), {viva, nova}));
    // Column 0 serves only the sort: notes first, then revokes, then grants. The statements are
    // returned unexecuted, for the caller to run in its own transaction.
    QStringList r;
    while (Consulta::proxima(q))
        r << q.value(1).toString();
    return r;
}

// The cast is needed because format() takes arguments of any type, so a bare placeholder would
// give the server no type to infer. `n` must equal the number of values bound: 2 gives "CAST(? AS
// text), CAST(? AS text)".
QString marcadores(int n)
{
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("CAST(? AS text)");
    return m.join(QStringLiteral(", "));
}

} // namespace

// Only settings made for the whole database (setrole = 0) are read, not those of one role in it.
// Throws when no database has that name.
Descricao descreve(const QSqlDatabase &db, const QString &nome)
{
    const auto l = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT pg_get_userbyid(d.datdba), pg_encoding_to_char(d.encoding), "
                                        "d.daticulocale, d.datcollate, d.datctype, "
                                        "(SELECT array_to_string(s.setconfig, chr(1)) FROM pg_db_role_setting s "
                                        "WHERE s.setdatabase = d.oid AND s.setrole = 0) "
                                        "FROM pg_database d WHERE d.datname = ?"),
                         {nome}));
    if (!l)
        throw RuntimeError(ErroNumero::FalhaLigacao, QStringLiteral("A base de dados %1 não existe.").arg(nome));
    // Filled by position, so the SELECT's column order must follow the fields of Descricao. A null
    // ICU locale becomes an empty string, which criaComo takes as "no ICU".
    Descricao d{l->value(0).toString(), l->value(1).toString(), l->value(2).toString(), l->value(3).toString(),
                l->value(4).toString(), {}};
    // The settings come joined by chr(1) because their values may hold commas or spaces. The empty
    // case is left out since splitting an empty string would give one empty setting.
    const QString definicoes = l->value(5).toString();
    if (!definicoes.isEmpty())
        d.definicoes = definicoes.split(QChar(1));
    return d;
}

// A missing database is no failure, but one with a session still connected is: this drop does not
// force sessions out, unlike the one in apagaAnteriores.
void apaga(const QSqlDatabase &db, const QString &nome)
{
    executaFormatado(db, QStringLiteral("'DROP DATABASE IF EXISTS %I', ") + marcadores(1), {nome});
}

// Each statement takes effect by itself, so a failure midway leaves a partly configured database
// under `nome`; the drop at the start clears it on the next call. template0 is required because
// the server accepts an encoding or locale different from the template's only from it.
void criaComo(const QSqlDatabase &db, const QString &nome, const Descricao &m)
{
    apaga(db, nome);
    if (m.icu.isEmpty())
        executaFormatado(db,
                         QStringLiteral("'CREATE DATABASE %I OWNER %I ENCODING %L LC_COLLATE %L LC_CTYPE %L TEMPLATE "
                                        "template0', ")
                             + marcadores(5),
                         {nome, m.dono, m.codificacao, m.collate, m.ctype});
    else
        executaFormatado(db,
                         QStringLiteral("'CREATE DATABASE %I OWNER %I ENCODING %L LOCALE_PROVIDER icu ICU_LOCALE %L "
                                        "LC_COLLATE %L LC_CTYPE %L TEMPLATE template0', ")
                             + marcadores(6),
                         {nome, m.dono, m.codificacao, m.icu, m.collate, m.ctype});
    // Nobody but its administrators connects until its schema pass says who may.
    executaFormatado(db, QStringLiteral("'REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', ") + marcadores(1), {nome});
    for (const QString &d : m.definicoes) {
        // Cut at the first "=", so a value may hold others: "application_name=a=b" sets
        // application_name to "a=b". An entry with no "=" or with nothing before it is skipped.
        const qsizetype igual = d.indexOf(u'=');
        if (igual > 0)
            executaFormatado(db, QStringLiteral("'ALTER DATABASE %I SET %I TO %L', ") + marcadores(3),
                             {nome, d.left(igual), d.mid(igual + 1)});
    }
}

void permiteLigacoes(const QSqlDatabase &db, const QString &nome, bool permite)
{
    // %s puts the word in unquoted, as the option expects a plain true or false; it comes from the
    // two literals here, not from the caller.
    executaFormatado(db, QStringLiteral("'ALTER DATABASE %I ALLOW_CONNECTIONS %s', ") + marcadores(2),
                     {nome, permite ? QStringLiteral("true") : QStringLiteral("false")});
}

Troca troca(const QSqlDatabase &db, const QString &viva, const QString &nova, const QString &anterior, int esperaMs,
            const std::function<void(std::chrono::milliseconds)> &pausa)
{
    const auto texto = [&](const QString &modelo, const QStringList &nomes) {
        QVariantList valores;
        for (const QString &n : nomes)
            valores << n;
        return Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT format('%1', ").arg(modelo)
                                                            + marcadores(int(nomes.size())) + u')',
                                                        valores))
            .toString();
    };
    // The three texts are made once and reused by every try. Their order matters: the closing
    // names `anterior`, which exists only after the first rename, and the second rename needs the
    // name `viva` already free.
    const QString primeiro = texto(QStringLiteral("ALTER DATABASE %I RENAME TO %I"), {viva, anterior});
    const QString fecha = texto(QStringLiteral("ALTER DATABASE %I ALLOW_CONNECTIONS false"), {anterior});
    const QString segundo = texto(QStringLiteral("ALTER DATABASE %I RENAME TO %I"), {nova, viva});
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        // Nothing is closed outside this transaction, so a client that dies anywhere in it leaves
        // the company as it was: the server rolls back a transaction whose connection drops. The
        // first rename holds the live database's lock while the server waits (up to 5 s) for its
        // other sessions to leave. The copy kept takes no connection.
        QSqlQuery q(db);
        bool ok = false, naConfirmacao = false;
        QSqlError erro;
        try {
            ok = q.exec(QStringLiteral("BEGIN"));
            // Read before the renames, because the oids are looked up by name: after them `viva`
            // would already mean the new database.
            const QStringList logins = ok ? passaLogins(db, viva, nova) : QStringList();
            // The chain stops at the first statement that fails, so lastError() below still tells
            // of that one.
            ok = ok && q.exec(primeiro) && q.exec(fecha) && q.exec(segundo);
            for (const QString &sql : logins)
                ok = ok && q.exec(sql);
            // True only once everything before COMMIT has succeeded. It separates a connection
            // lost earlier, when nothing can have been committed, from one lost while the commit's
            // answer was awaited.
            naConfirmacao = ok;
            ok = ok && q.exec(QStringLiteral("COMMIT"));
            if (!ok)
                erro = q.lastError();
        } catch (const RuntimeError &) {
            // Into a lost connection there is nothing to roll back: the server did.
            if (ligacaoPerdida(db.driver(), QSqlError()))
                return Troca::Perdida;
            q.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
        if (ok)
            return Troca::Feita;
        if (ligacaoPerdida(db.driver(), erro))
            return naConfirmacao ? Troca::Incerta : Troca::Perdida;
        // A failed statement leaves the transaction refusing all others until it is rolled back.
        // This also releases the locks before the pause, so other sessions are not held up between
        // tries.
        q.exec(QStringLiteral("ROLLBACK"));
        // 55006: another session is in the database.
        if (erro.nativeErrorCode() != u"55006")
            throw RuntimeError(ErroBaseDados(erro));
        // Tested after a try, so at least one is made even with 0. With 10000 and tries of 5 s
        // each, the first ends at about 5 s and the second at about 10.25 s, which gives EmUso.
        if (relogio.elapsed() >= esperaMs)
            return Troca::EmUso;
        pausa(std::chrono::milliseconds(250));
    }
}

QList<Sessao> sessoes(const QSqlDatabase &db, const QString &nome)
{
    // This connection's own process is left out. Server processes with no user, such as autovacuum
    // workers, come with an empty login.
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql(QStringLiteral("SELECT pid, coalesce(usename::text, '') FROM pg_stat_activity "
                                        "WHERE datname = ? AND pid <> pg_backend_pid() ORDER BY backend_start"),
                         {nome}));
    QList<Sessao> r;
    while (Consulta::proxima(q))
        r.append({q.value(0).toInt(), q.value(1).toString()});
    return r;
}

QList<CopiaDeixada> apagaAnteriores(const QSqlDatabase &db, const QString &viva, const QString &manter)
{
    // The names are read in full and the query closed before the first drop. starts_with takes the
    // prefix literally, whereas in LIKE its underscores would match any character: for "loja" it
    // finds "loja_anterior_1" but not "lojaXanterior_1".
    QStringList nomes;
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("SELECT datname FROM pg_database WHERE starts_with(datname, ?) AND datname <> ?"),
                             {viva + QStringLiteral("_anterior_"), manter}));
        while (Consulta::proxima(q))
            nomes << q.value(0).toString();
    }
    QList<CopiaDeixada> deixadas;
    for (const QString &n : nomes) {
        try {
            // A session still in it (the copy is closed only to new ones) would make the drop
            // wait and fail.
            executaFormatado(db, QStringLiteral("'DROP DATABASE IF EXISTS %I WITH (FORCE)', ") + marcadores(1), {n});
        } catch (const RuntimeError &e) {
            deixadas.append({n, e.info()});
        }
    }
    return deixadas;
}

void vigiaCliente(const QSqlDatabase &db)
{
    // The value is in milliseconds; the final false makes it last for the session instead of only
    // the current transaction.
    Consulta::executa(db, FragmentoSql("SELECT set_config('client_connection_check_interval', '1000', false)"));
}

void semLimiteInactiva(const QSqlDatabase &db)
{
    // Zero turns the limit off.
    Consulta::executa(db, FragmentoSql("SELECT set_config('idle_in_transaction_session_timeout', '0', false)"));
}

QList<NumeroAcima> numerosAcimaDoLimite(const QSqlDatabase &db, QString &lendo)
{
    // The left join keeps tables that have no validated check, with a null constraint name; a
    // table with several checks comes in several rows, which the set merges. Constraints are later
    // matched by name alone, without their table.
    QSet<QString> tabelas, validadas;
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql("SELECT c.relname, k.conname FROM pg_class c LEFT JOIN pg_constraint k "
                             "ON k.conrelid = c.oid AND k.contype = 'c' AND k.convalidated "
                             "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'p')"));
        while (Consulta::proxima(q)) {
            tabelas.insert(q.value(0).toString());
            if (!q.isNull(1))
                validadas.insert(q.value(1).toString());
        }
    }
    QList<NumeroAcima> r;
    for (const TabelaEsquema &t : Esquema::tabelas()) {
        // A catalogue table absent from the current schema is passed over, as reading it would
        // fail.
        if (!tabelas.contains(t.nomePg()) || validadas.contains(t.restricaoNumRegisto().nome))
            continue;
        // Set before the query, so that it names the right table if the query throws. It keeps its
        // former value when no table needs reading.
        lendo = t.nome;
        // The filter leaves only numbers above the bound, so max() is null when there are none; a
        // number equal to the bound is accepted.
        const QVariant maior = Consulta::primeiroValor(
            db, FragmentoSql(QStringLiteral("SELECT max(numregisto) FROM %1 WHERE numregisto > ?").arg(t.nomePg()),
                             {Esquema::MaiorNumeroRegisto}));
        if (!maior.isNull())
            r.append({t.nome, maior.toString()});
    }
    return r;
}

} // namespace EmpresaCompletaDados
