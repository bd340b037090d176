// The role that manages logins for the program, the functions it owns in the company database,
// and the removal of CREATEROLE from program logins made by earlier versions. Each step runs
// only where the session's login may manage roles (a superuser or a CREATEROLE role); for any
// other login it is skipped without failing.

#include "app/adatabase_interno.h"

#include "app/sql_embutido.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/transaccao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QSqlRecord>
#include <QVariant>

#include <optional>
#include <utility>

using namespace ADataBase::interno;

namespace {

// Sets the role for the rest of the caller's transaction: "none" is the session's own.
void definePapel(const QSqlDatabase &db, const QString &papel)
{
    executaDdl(db, papel == u"none" ? QStringLiteral("SET LOCAL ROLE NONE")
                                    : formata(db, QStringLiteral("SET LOCAL ROLE %I"), {papel}));
}

QString sessionUser(const QSqlDatabase &db)
{
    return Consulta::primeiroValor(db, FragmentoSql("SELECT session_user::text")).toString();
}

// The schema and its functions, made as the managing role. The session becomes a member of it
// for the time being when it is not (a superuser needs no membership); the membership goes
// again in the same transaction.
void instalaFuncoes(const QSqlDatabase &db, const QString &esquema)
{
    const QString gestor = QString::fromLatin1(Esquema::GestorLogins);
    const bool membroTemporario = !verdade(
        db, FragmentoSql(QStringLiteral("SELECT rolsuper OR pg_has_role(session_user, ?, 'MEMBER') "
                                        "FROM pg_roles WHERE rolname = session_user"),
                         {gestor}));
    if (membroTemporario)
        executaDdl(db, formata(db, QStringLiteral("GRANT %I TO %I"), {gestor, sessionUser(db)}));
    // The database belongs to the owner role: the managing role may make its schema, for now.
    const QString base = Consulta::primeiroValor(db, FragmentoSql("SELECT current_database()::text")).toString();
    executaDdl(db, formata(db, QStringLiteral("GRANT CREATE ON DATABASE %I TO %I"), {base, gestor}));
    definePapel(db, gestor);
    // A schema of that name made by someone else makes the functions fail: reported.
    executaDdl(db, formata(db, QStringLiteral("CREATE SCHEMA IF NOT EXISTS %I"), {QString::fromLatin1(Esquema::EsquemaLogins)}));
    for (const char *ficheiro : {sql_logins, sql_presenca})
        for (const QString &instrucao : instrucoesSql(ficheiro))
            executaDdl(db, comChavesDireitos(db, instrucao, esquema));
    definePapel(db, QStringLiteral("none"));
    executaDdl(db, formata(db, QStringLiteral("REVOKE CREATE ON DATABASE %I FROM %I"), {base, gestor}));
    if (membroTemporario)
        executaDdl(db, formata(db, QStringLiteral("REVOKE %I FROM %I"), {gestor, sessionUser(db)}));
}

// The company database's own role, which alone may connect to it; the managing role adds and
// takes away its members. A role of that name that could log in is made one that cannot.
void preparaEmpresa(const QSqlDatabase &db)
{
    const QString empresa = papelEmpresa(db);
    const std::optional<QSqlRecord> papel = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = ?"), {empresa}));
    if (!papel)
        executaSalvoDuplicado(db, formata(db, QStringLiteral("CREATE ROLE %I NOLOGIN"), {empresa}));
    else if (papel->value(0).toBool())
        executaDdl(db, formata(db, QStringLiteral("ALTER ROLE %I NOLOGIN"), {empresa}));
    if (!verdade(db, FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_auth_members m "
                                                 "JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles r ON r.oid = m.member "
                                                 "WHERE g.rolname = ? AND r.rolname = ? AND m.admin_option)"),
                                  {empresa, QString::fromLatin1(Esquema::GestorLogins)})))
        executaSalvoDuplicado(db, formata(db, QStringLiteral("GRANT %I TO %I WITH ADMIN OPTION"),
                                          {empresa, QString::fromLatin1(Esquema::GestorLogins)}));
}

// Program logins of earlier versions: members of the group alone, with CREATEROLE and no other
// attribute. Server administrators (CREATEDB and the like) are left alone. The session's own
// role comes last, as it may be among them and needs the attribute until then.
void retiraCreaterole(const QSqlDatabase &db)
{
    QStringList nomes;
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral(
                                 "SELECT r.rolname FROM pg_roles r "
                                 "WHERE r.rolcreaterole AND NOT (r.rolsuper OR r.rolcreatedb OR r.rolreplication "
                                 "OR r.rolbypassrls) AND r.rolname NOT IN (?, ?) AND %1 "
                                 "ORDER BY r.rolname = session_user, r.rolname")
                                 .arg(condicaoSoGrupoEEmpresas()),
                             {QString::fromLatin1(Esquema::GrupoPrograma), QString::fromLatin1(Esquema::GestorLogins)}));
        while (Consulta::proxima(q))
            nomes << q.value(0).toString();
    }
    for (const QString &nome : std::as_const(nomes))
        executaSalvoDuplicado(db, formata(db, QStringLiteral("ALTER ROLE %I NOCREATEROLE"), {nome}));
}

// No login the program made or manages acts as the owner role. Earlier versions granted it from
// the login functions (the managing role is the grantor) and, up to the version that stopped it,
// to logins named "SA" or "SUPERVISOR" from the pass itself: those go when the database's stamp
// is older. A membership the server's administrator gave by hand to any other login stays.
void retiraDonoDosLogins(const QSqlDatabase &db, bool antesDaSeparacao)
{
    QStringList nomes;
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral(
                                 "SELECT r.rolname FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member "
                                 "JOIN pg_roles d ON d.oid = m.roleid LEFT JOIN pg_roles g ON g.oid = m.grantor "
                                 "WHERE d.rolname = ? AND NOT r.rolsuper AND (g.rolname = ? OR (CAST(? AS boolean) "
                                 "AND upper(r.rolname::text COLLATE \"default\") IN ('SA', 'SUPERVISOR') "
                                 "AND pg_has_role(r.oid, CAST(? AS name), 'MEMBER')))"),
                             {QString::fromLatin1(Esquema::DonoBase), QString::fromLatin1(Esquema::GestorLogins),
                              antesDaSeparacao, QString::fromLatin1(Esquema::GrupoPrograma)}));
        while (Consulta::proxima(q))
            nomes << q.value(0).toString();
    }
    for (const QString &nome : std::as_const(nomes))
        executaSalvoDuplicado(db, formata(db, QStringLiteral("REVOKE %I FROM %I"), {QString::fromLatin1(Esquema::DonoBase), nome}));
}

// The program's logins: no attribute of a server administrator, the group's membership and
// company roles' alone, no members of their own; `condicao` (SQL over pg_roles r) narrows them.
QStringList loginsDoPrograma(const QSqlDatabase &db, const QString &condicao)
{
    QStringList nomes;
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql(QStringLiteral("SELECT r.rolname FROM pg_roles r WHERE (%1) "
                                        "AND NOT (r.rolsuper OR r.rolcreaterole OR r.rolcreatedb OR r.rolreplication "
                                        "OR r.rolbypassrls) "
                                        "AND NOT EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.roleid = r.oid) "
                                        "AND %2")
                             .arg(condicao, condicaoSoGrupoEEmpresas())));
    while (Consulta::proxima(q))
        nomes << q.value(0).toString();
    return nomes;
}

// One login cannot take every connection the server has: the program's logins made before the
// limit get it too.
void limitaLigacoes(const QSqlDatabase &db)
{
    for (const QString &nome : loginsDoPrograma(db, QStringLiteral("r.rolcanlogin AND r.rolconnlimit < 0")))
        executaSalvoDuplicado(db, formata(db, QStringLiteral("ALTER ROLE %I CONNECTION LIMIT ")
                                                  + QString::number(Esquema::LigacoesPorLogin),
                                              {nome}));
}

// Logins an earlier version disabled stayed in the group: they leave it and every company role
// as a login disabled now does, with the mark that lets an administrator enable them again.
// Those of this company, or of none noted: another company's login is its own pass's to mend
// (one its administrator has just stopped for a moment is left alone).
void retiraDesactivadosDoGrupo(const QSqlDatabase &db)
{
    const QString destaEmpresa = QStringLiteral(
        "NOT r.rolcanlogin AND coalesce((SELECT oid::text FROM pg_database WHERE datname = current_database()) "
        "= ANY (string_to_array((regexp_match(coalesce(shobj_description(r.oid, 'pg_authid'), ''), "
        "'; empresas ([0-9]+(,[0-9]+)*)$'))[1], ',')), true)");
    for (const QString &nome : loginsDoPrograma(db, destaEmpresa)) {
        QStringList papeis;
        {
            QSqlQuery q = Consulta::executa(
                db, FragmentoSql(QStringLiteral("SELECT g.rolname FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
                                                "JOIN pg_roles r ON r.oid = m.member WHERE r.rolname = ? ORDER BY 1"),
                                 {nome}));
            while (Consulta::proxima(q))
                papeis << q.value(0).toString();
        }
        for (const QString &papel : std::as_const(papeis))
            executaSalvoDuplicado(db, formata(db, QStringLiteral("REVOKE %I FROM %I"), {papel, nome}));
        // The companies it belongs to stay noted.
        const QString nota = Consulta::primeiroValor(
                                 db, FragmentoSql(QStringLiteral("SELECT 'zelvani: login desactivado' || coalesce(substring("
                                                                 "shobj_description(oid, 'pg_authid') FROM '; empresas [0-9,]+$'), '') "
                                                                 "FROM pg_roles WHERE rolname = ?"),
                                                  {nome}))
                                 .toString();
        executaSalvoDuplicado(db, formata(db, QStringLiteral("COMMENT ON ROLE %I IS %L"), {nome, nota}));
    }
}

} // namespace

QString ADataBase::interno::papelEmpresa(const QSqlDatabase &db)
{
    return QString::fromLatin1(Esquema::PrefixoPapelEmpresa)
           + Consulta::primeiroValor(db, FragmentoSql("SELECT oid::text FROM pg_database WHERE datname = current_database()"))
                 .toString();
}

QString ADataBase::interno::condicaoSoGrupoEEmpresas()
{
    return QStringLiteral("(EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
                          "WHERE m.member = r.oid AND g.rolname = '%1' AND NOT m.admin_option) "
                          "AND NOT EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
                          "WHERE m.member = r.oid AND (m.admin_option OR (g.rolname <> '%1' "
                          "AND g.rolname !~ '^%2[0-9]+$'))))")
        .arg(QString::fromLatin1(Esquema::GrupoPrograma), QString::fromLatin1(Esquema::PrefixoPapelEmpresa));
}

bool ADataBase::interno::podeGerirRoles(const QSqlDatabase &db)
{
    return verdade(db, FragmentoSql("SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = session_user"));
}

void ADataBase::interno::preparaGestor(const QSqlDatabase &db)
{
    const QString gestor = QString::fromLatin1(Esquema::GestorLogins);
    const QString grupo = QString::fromLatin1(Esquema::GrupoPrograma);
    if (!podeGerirRoles(db) || !verdade(db, FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = ?)"),
                                                         {grupo})))
        return;
    const std::optional<QSqlRecord> papel = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT rolcanlogin, rolcreaterole FROM pg_roles WHERE rolname = ?"), {gestor}));
    if (!papel)
        executaSalvoDuplicado(db, formata(db, QStringLiteral("CREATE ROLE %I NOLOGIN CREATEROLE"), {gestor}));
    else if (papel->value(0).toBool() || !papel->value(1).toBool())
        executaDdl(db, formata(db, QStringLiteral("ALTER ROLE %I NOLOGIN CREATEROLE"), {gestor}));
    // Granting the group to new logins takes ADMIN OPTION on it from PostgreSQL 16 on.
    if (!verdade(db, FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_auth_members m "
                                                 "JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles r ON r.oid = m.member "
                                                 "WHERE g.rolname = ? AND r.rolname = ? AND m.admin_option)"),
                                  {grupo, gestor})))
        executaSalvoDuplicado(db, formata(db, QStringLiteral("GRANT %I TO %I WITH ADMIN OPTION"), {grupo, gestor}));
    // Disabling a login ends its open sessions.
    if (!verdade(db, FragmentoSql(QStringLiteral("SELECT pg_has_role(CAST(? AS name), 'pg_signal_backend', 'MEMBER')"),
                                  {gestor})))
        executaSalvoDuplicado(db, formata(db, QStringLiteral("GRANT pg_signal_backend TO %I"), {gestor}));
    // A refusal names a database client by the address the server sees it at (sessao_identificada).
    if (!verdade(db, FragmentoSql(QStringLiteral("SELECT pg_has_role(CAST(? AS name), 'pg_read_all_stats', 'MEMBER')"),
                                  {gestor})))
        executaSalvoDuplicado(db, formata(db, QStringLiteral("GRANT pg_read_all_stats TO %I"), {gestor}));
}

void ADataBase::interno::preparaLoginsNaBase(const QSqlDatabase &db, bool antesDaSeparacao)
{
    // Only in the company's database, and only by a login that may.
    if (!podeGerirRoles(db) || !lePapel(db).baseDaEmpresa)
        return;
    // Roles are made and changed by the session's own login, not by the group it may act as.
    Salvaguarda passo(db);
    const QString papelAnterior =
        Consulta::primeiroValor(db, FragmentoSql("SELECT current_setting('role')")).toString();
    const QString esquema = Consulta::primeiroValor(db, FragmentoSql("SELECT current_schema()::text")).toString();
    const QString caminho = caminhoDoCatalogo(db);
    definePapel(db, QStringLiteral("none"));
    preparaGestor(db);
    preparaEmpresa(db);
    instalaFuncoes(db, esquema);
    retiraCreaterole(db);
    retiraDonoDosLogins(db, antesDaSeparacao);
    limitaLigacoes(db);
    retiraDesactivadosDoGrupo(db);
    definePapel(db, papelAnterior);
    repoeCaminho(db, caminho);
    passo.concluir();
}
