// Who owns the company database and what the program's logins may do in it. A NOLOGIN owner
// role holds the database and every object in it; the program's group, of which every program
// login is a member, gets the work and nothing of the structure. Only the server's superusers
// and the logins that may act as the owner change the structure.

#include "app/adatabase.h"
#include "app/adatabase_interno.h"

#include "app/sql_embutido.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/esquema_verbos.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QVariant>

using namespace ADataBase::interno;

namespace {

QString dono() { return QString::fromLatin1(Esquema::DonoBase); }
QString grupo() { return QString::fromLatin1(Esquema::GrupoPrograma); }

QList<std::pair<QString, QString>> vistas();

// Raises on failure.
void executaNomes(const QSqlDatabase &db, const QString &formato, const QStringList &nomes)
{
    executaDdl(db, formata(db, formato, nomes));
}

// The server's advisory-lock functions, every overload: any login could hold the whole
// server's lock table with them (every new connection to any database then fails). Only the
// owner role's functions (zelvani_bloqueia, ...) and the login functions' role (presence) call
// them here. Their rights are the server's superuser's to change: any other login leaves them.
void retiraBloqueiosDoServidor(const QSqlDatabase &db)
{
    if (!verdade(db, FragmentoSql("SELECT rolsuper FROM pg_roles WHERE rolname = session_user")))
        return;
    const QString papel = Consulta::primeiroValor(db, FragmentoSql("SELECT current_setting('role')")).toString();
    Consulta::executa(db, FragmentoSql("SELECT set_config('role', 'none', true)"));
    QStringList funcoes;
    {
        QSqlQuery q = Consulta::executa(db, FragmentoSql("SELECT p.oid::regprocedure::text FROM pg_proc p "
                                                         "WHERE p.pronamespace = 'pg_catalog'::regnamespace "
                                                         "AND p.proname LIKE 'pg\\_%advisory\\_%' ORDER BY 1"));
        while (Consulta::proxima(q))
            funcoes << q.value(0).toString();
    }
    executaDdl(db, QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(funcoes.join(u", ")));
    // The budget lock shared by trip saves; the new trips' queue to the turn, which each save
    // leaves as soon as its centre rows are written. (An earlier version also tried numbers.)
    executaNomes(db, QStringLiteral("GRANT EXECUTE ON FUNCTION pg_catalog.pg_advisory_xact_lock(integer, integer), "
                                    "pg_catalog.pg_advisory_xact_lock_shared(integer, integer), "
                                    "pg_catalog.pg_advisory_lock(integer, integer), "
                                    "pg_catalog.pg_advisory_unlock(integer, integer) TO %I"),
                 {dono()});
    executaNomes(db, QStringLiteral("REVOKE ALL ON FUNCTION pg_catalog.pg_try_advisory_xact_lock(integer, integer) FROM %I"),
                 {dono()});
    const QString gestor = QString::fromLatin1(Esquema::GestorLogins);
    if (verdade(db, FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = ?)"), {gestor})))
        executaNomes(db, QStringLiteral("GRANT EXECUTE ON FUNCTION pg_catalog.pg_try_advisory_lock(integer, integer), "
                                        "pg_catalog.pg_try_advisory_lock(bigint), pg_catalog.pg_advisory_unlock(integer, integer), "
                                        "pg_catalog.pg_advisory_unlock(bigint) TO %I"),
                     {gestor});
    fechaBasesDoServidor(db);
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT pg_catalog.set_config('role', ?, true)"), {papel}));
}

} // namespace

ADataBase::interno::PapelSessao ADataBase::interno::lePapel(const QSqlDatabase &db)
{
    // pg_has_role fails on a role that does not exist: asked only when it does.
    const std::optional<QSqlRecord> r = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral(
                             "SELECT s.rolsuper, s.rolsuper OR (s.rolcreaterole AND s.rolcreatedb), "
                             "CASE WHEN EXISTS (SELECT 1 FROM pg_roles WHERE rolname = ?) "
                             "THEN s.rolsuper OR pg_has_role(session_user, CAST(? AS name), 'MEMBER') ELSE false END, "
                             "o.rolname IN (?, ?), o.rolname = ? OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = ?) "
                             "FROM pg_roles s, pg_database d JOIN pg_roles o ON o.oid = d.datdba "
                             "WHERE s.rolname = session_user AND d.datname = current_database()"),
                         {dono(), dono(), dono(), grupo(), grupo(), dono()}));
    PapelSessao p;
    if (!r)
        return p;
    p.superUtilizador = r->value(0).toBool();
    p.geraRoles = r->value(1).toBool();
    p.membroDono = r->value(2).toBool();
    p.baseDaEmpresa = r->value(3).toBool();
    p.formatoAntigo = p.baseDaEmpresa && r->value(4).toBool();
    return p;
}

bool ADataBase::interno::podeAlterarEstrutura(const PapelSessao &p)
{
    if (!p.baseDaEmpresa)
        return true;
    return p.formatoAntigo ? p.geraRoles : p.membroDono;
}

void ADataBase::interno::preparaPapeis(const QSqlDatabase &db)
{
    for (const QString &papel : {dono(), grupo()}) {
        if (!verdade(db, FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = ?)"), {papel})))
            executaSalvoDuplicado(db, formata(db, QStringLiteral("CREATE ROLE %I NOLOGIN"), {papel}));
        // The creating login acts as the owner for the structure and as the group for the work.
        if (!verdade(db, FragmentoSql(QStringLiteral("SELECT rolsuper OR pg_has_role(session_user, CAST(? AS name), "
                                                     "'MEMBER') FROM pg_roles WHERE rolname = session_user"),
                                      {papel})))
            executaSalvoDuplicado(
                db, formata(db, QStringLiteral("GRANT %I TO %I"),
                            {papel, Consulta::primeiroValor(db, FragmentoSql("SELECT session_user::text")).toString()}));
    }
}

void ADataBase::interno::converteParaDono(const QSqlDatabase &db)
{
    Salvaguarda passo(db);
    const QString papelAnterior = Consulta::primeiroValor(db, FragmentoSql("SELECT current_setting('role')")).toString();
    const QString esquema = Consulta::primeiroValor(db, FragmentoSql("SELECT current_schema()::text")).toString();
    const QString caminho = caminhoDoCatalogo(db);
    Consulta::executa(db, FragmentoSql("SET LOCAL ROLE NONE"));
    preparaPapeis(db);
    const QString base = Consulta::primeiroValor(db, FragmentoSql("SELECT current_database()::text")).toString();
    executaNomes(db, QStringLiteral("ALTER DATABASE %I OWNER TO %I"), {base, dono()});
    // Everything the group made here (tables, sequences, domains, functions, the extensions).
    executaNomes(db, QStringLiteral("REASSIGN OWNED BY %I TO %I"), {grupo(), dono()});
    // Routines and operators any login could add beside the program's: they could stand in for
    // a function the program calls. The program never made one as a login of its own. The view
    // of the addresses was made by whichever login first listed them: the pass makes it again.
    QStringList retirar;
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral(
                                 "SELECT format('DROP ROUTINE %s CASCADE', p.oid::regprocedure) FROM pg_proc p "
                                 "WHERE p.pronamespace = to_regnamespace(CAST(? AS text)) AND pg_get_userbyid(p.proowner) <> CAST(? AS name) "
                                 "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass "
                                 "AND d.objid = p.oid AND d.deptype = 'e') "
                                 "UNION ALL SELECT format('DROP OPERATOR %s CASCADE', o.oid::regoperator) FROM pg_operator o "
                                 "WHERE o.oprnamespace = to_regnamespace(CAST(? AS text)) AND pg_get_userbyid(o.oprowner) <> CAST(? AS name) "
                                 "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_operator'::regclass "
                                 "AND d.objid = o.oid AND d.deptype = 'e') "
                                 "UNION ALL SELECT format('DROP VIEW %I.temp_emails', CAST(? AS text)) FROM pg_class c "
                                 "WHERE c.relname = 'temp_emails' AND c.relnamespace = to_regnamespace(CAST(? AS text)) "
                                 "AND pg_get_userbyid(c.relowner) <> CAST(? AS name)"),
                             {esquema, dono(), esquema, dono(), esquema, esquema, dono()}));
        while (Consulta::proxima(q))
            retirar << q.value(0).toString();
    }
    for (const QString &sql : std::as_const(retirar))
        executaDdl(db, sql);
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT pg_catalog.set_config('role', ?, true)"), {papelAnterior}));
    repoeCaminho(db, caminho);
    passo.concluir();
}

void ADataBase::interno::concedeDireitos(const QSqlDatabase &db)
{
    const QString base = Consulta::primeiroValor(db, FragmentoSql("SELECT current_database()::text")).toString();
    const QString esquema = Consulta::primeiroValor(db, FragmentoSql("SELECT current_schema()::text")).toString();
    // No temporary tables: the program makes none, and thousands of them in one transaction
    // would fill the server's lock table.
    executaNomes(db, QStringLiteral("REVOKE CREATE, TEMPORARY ON DATABASE %I FROM PUBLIC, %I"), {base, grupo()});
    // Only this company's logins connect, through its role; roles are the whole server's. Until
    // a pass that may make roles has made it, the group connects as before.
    const QString empresa = papelEmpresa(db);
    if (verdade(db, FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = ?)"), {empresa}))) {
        executaNomes(db, QStringLiteral("REVOKE CONNECT ON DATABASE %I FROM PUBLIC, %I"), {base, grupo()});
        executaNomes(db, QStringLiteral("GRANT CONNECT ON DATABASE %I TO %I"), {base, empresa});
    } else {
        executaNomes(db, QStringLiteral("GRANT CONNECT ON DATABASE %I TO %I"), {base, grupo()});
    }
    // A statement of a database client left running holds what it locked; the program sets its
    // own limit on every connection.
    executaNomes(db, QStringLiteral("ALTER DATABASE %I SET statement_timeout = '5min'"), {base});
    // So does a transaction a client leaves open; the program's own never idle that long (pg_dump
    // and pg_restore turn it off for themselves).
    executaNomes(db, QStringLiteral("ALTER DATABASE %I SET idle_in_transaction_session_timeout = '5min'"), {base});
    executaNomes(db, QStringLiteral("REVOKE CREATE ON SCHEMA %I FROM PUBLIC, %I"), {esquema, grupo()});
    executaNomes(db, QStringLiteral("GRANT USAGE ON SCHEMA %I TO %I"), {esquema, grupo()});
    // Each table exactly its verbs (esquema_verbos.cpp): never TRUNCATE (it passes the row
    // triggers), TRIGGER or REFERENCES; identity columns draw their numbers without any right on
    // their sequences.
    executaNomes(db, QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM PUBLIC, %I"), {esquema, grupo()});
    executaNomes(db, QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA %I FROM PUBLIC, %I"), {esquema, grupo()});
    for (const VerbosTabela &v : Esquema::verbos()) {
        if (!v.verbos)
            continue;
        const QString tabela = v.tabela.toLower();
        executaDdl(db, formata(db, QStringLiteral("GRANT %1 ON %I.%I TO %I").arg(v.sql()), {esquema, tabela, grupo()}));
        if (v.colunasUpdate.isEmpty())
            continue;
        QStringList colunas;
        for (const QString &c : v.colunasUpdate)
            colunas << c.toLower();
        executaDdl(db, formata(db, QStringLiteral("GRANT UPDATE (%1) ON %I.%I TO %I").arg(colunas.join(u", ")),
                               {esquema, tabela, grupo()}));
    }
    // The views of sql/direitos.sql are read.
    for (const auto &[nome, instrucao] : vistas())
        executaNomes(db, QStringLiteral("GRANT SELECT ON %I.%I TO %I"), {esquema, nome, grupo()});
    // A table the program does not know (one a restore or a database client brings) gives the
    // group nothing: every table of the catalogue gets its verbs above in the very pass that
    // makes it, and any other has no verbs declared.
    executaNomes(db, QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %I REVOKE ALL ON TABLES FROM %I"),
                 {esquema, grupo()});
    executaNomes(db, QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %I REVOKE ALL ON SEQUENCES FROM %I"),
                 {esquema, grupo()});
    executaNomes(db, QStringLiteral("REVOKE ALL ON FUNCTION %I.lancloggeral(varchar, varchar, varchar, varchar, varchar, "
                                    "varchar, varchar, text), %I.zelvani_prende_numeracao(varchar), "
                                    "%I.zelvani_bloqueia(integer), %I.zelvani_bloqueia_inventario(text), "
                                    "%I.zelvani_toma_bloqueio(integer, boolean, boolean), "
                                    "%I.zelvani_toma_bloqueio_mes(text, text, text), "
                                    "%I.zelvani_verifica_ordem(text, text, boolean) FROM PUBLIC"),
                 {esquema, esquema, esquema, esquema, esquema, esquema, esquema});
    executaNomes(db, QStringLiteral("GRANT EXECUTE ON FUNCTION %I.lancloggeral(varchar, varchar, varchar, varchar, varchar, "
                                    "varchar, varchar, text), %I.zelvani_administrador(text), "
                                    "%I.zelvani_direito(text, text, text), %I.zelvani_dono_da_sessao(), "
                                    "%I.zelvani_apaga_acessos(text, text), %I.zelvani_reduz_historico(text), "
                                    "%I.zelvani_prende_numeracao(varchar), %I.zelvani_bloqueia(integer), "
                                    "%I.zelvani_bloqueia_inventario(text) TO %I"),
                 {esquema, esquema, esquema, esquema, esquema, esquema, esquema, esquema, esquema, grupo()});
    // A new trip takes its number at the end of its save, in the savers' turn; the refusal of a
    // full numbering names the trip that fills it.
    executaNomes(db, QStringLiteral("REVOKE ALL ON FUNCTION %I.zelvani_numera_viagem(varchar, varchar, varchar, varchar, "
                                    "json, json, json), %I.zelvani_proximo_processo(), %I.zelvani_numeracao_esgotada(numeric) "
                                    "FROM PUBLIC"),
                 {esquema, esquema, esquema});
    executaNomes(db, QStringLiteral("GRANT EXECUTE ON FUNCTION %I.zelvani_numera_viagem(varchar, varchar, varchar, varchar, "
                                    "json, json, json), %I.zelvani_proximo_processo(), %I.zelvani_numeracao_esgotada(numeric) "
                                    "TO %I"),
                 {esquema, esquema, esquema, grupo()});
    // The numbers a login writes are handed to its transaction by these only: the marking and
    // the bare reading are the owner's.
    executaNomes(db, QStringLiteral("REVOKE ALL ON FUNCTION %I.zelvani_marca_numeros(numeric, integer), "
                                    "%I.zelvani_numero_seguinte(integer), %I.zelvani_proximos_processos(integer), "
                                    "%I.zelvani_toma_numeros(text[]) FROM PUBLIC"),
                 {esquema, esquema, esquema, esquema});
    // The new trip's writes around its turn run inside zelvani_numera_viagem only; a login readies
    // them beforehand.
    executaNomes(db, QStringLiteral("REVOKE ALL ON FUNCTION %I.zelvani_escreve_centros(text, json), "
                                    "%I.zelvani_centros_na_fila(text, json), "
                                    "%I.zelvani_escreve_numerada(text, text, integer, json, json, text, text, text, "
                                    "varchar, varchar), %I.zelvani_escreve_pernas(text, json), "
                                    "%I.zelvani_prepara_numeracao(), %I.zelvani_larga_fila() FROM PUBLIC"),
                 {esquema, esquema, esquema, esquema, esquema, esquema});
    // A failed save lets go of the queue again itself, whatever way out it took.
    executaNomes(db, QStringLiteral("GRANT EXECUTE ON FUNCTION %I.zelvani_prepara_numeracao(), %I.zelvani_larga_fila() "
                                    "TO %I"),
                 {esquema, esquema, grupo()});
    executaNomes(db, QStringLiteral("GRANT EXECUTE ON FUNCTION %I.zelvani_proximos_processos(integer), "
                                    "%I.zelvani_toma_numeros(text[]) TO %I"),
                 {esquema, esquema, grupo()});
    executaNomes(db, QStringLiteral("GRANT EXECUTE ON FUNCTION %I.zelvani_apaga_utilizador(bigint, text), "
                                    "%I.zelvani_repoe_tabela(text, boolean) TO %I"),
                 {esquema, esquema, grupo()});
    retiraBloqueiosDoServidor(db);
    // The login functions ask it whether their caller may manage other logins.
    const QString gestor = QString::fromLatin1(Esquema::GestorLogins);
    if (verdade(db, FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = ?)"), {gestor}))) {
        executaNomes(db, QStringLiteral("GRANT USAGE ON SCHEMA %I TO %I"), {esquema, gestor});
        executaNomes(db, QStringLiteral("GRANT EXECUTE ON FUNCTION %I.zelvani_administrador(text) TO %I"), {esquema, gestor});
    }
}

ADataBase::PapelDono::PapelDono(const QSqlDatabase &db) : m_db(db)
{
    const PapelSessao papel = lePapel(db);
    if (!podeAlterarEstrutura(papel))
        throw RuntimeError(NumeroErroSqlState(QStringLiteral("42501")), TextoEstruturaSoAdministrador());
    // A database of the earlier layout is its group's until the next pass: the session works on.
    if (!papel.baseDaEmpresa || papel.formatoAntigo)
        return;
    const QString anterior = Consulta::primeiroValor(db, FragmentoSql("SELECT current_setting('role')")).toString();
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT set_config('role', ?, true)"), {dono()}));
    m_anterior = anterior;
}

ADataBase::PapelDono::~PapelDono()
{
    if (m_anterior.isEmpty())
        return;
    // A failed transaction is rolled back, and its role with it: nothing to put back then.
    QSqlQuery q(m_db);
    executaIsolado(q, m_db, FragmentoSql(QStringLiteral("SELECT set_config('role', ?, true)"), {m_anterior}));
}

namespace {

// The views of sql/direitos.sql: their statements and names.
QList<std::pair<QString, QString>> vistas()
{
    static const QRegularExpression criacao(QStringLiteral("CREATE OR REPLACE VIEW @esquema@\\.([a-z_0-9]+)"));
    QList<std::pair<QString, QString>> r;
    for (const QString &instrucao : instrucoesSql(sql_direitos)) {
        const QRegularExpressionMatch m = criacao.match(instrucao);
        if (m.hasMatch())
            r.append({m.captured(1), instrucao});
    }
    return r;
}

} // namespace

QStringList ADataBase::RetiraVistas(const QSqlDatabase &db)
{
    QStringList retiradas;
    for (const auto &[nome, instrucao] : vistas()) {
        if (!verdade(db, FragmentoSql(QStringLiteral("SELECT to_regclass(quote_ident(current_schema()) || '.' || "
                                                     "quote_ident(CAST(? AS text))) IS NOT NULL"),
                                      {nome})))
            continue;
        executaNomes(db, QStringLiteral("DROP VIEW %I"), {nome});
        retiradas << nome;
    }
    return retiradas;
}

void ADataBase::RefazVistas(const QSqlDatabase &db, const QStringList &nomes)
{
    // Read by the program's group in the company database, as the schema pass grants them.
    const bool daEmpresa = lePapel(db).baseDaEmpresa;
    for (const auto &[nome, instrucao] : vistas())
        if (nomes.contains(nome)) {
            executaDdl(db, comChavesDireitos(db, instrucao));
            if (daEmpresa)
                executaNomes(db, QStringLiteral("GRANT SELECT ON %I TO %I"), {nome, grupo()});
        }
}
