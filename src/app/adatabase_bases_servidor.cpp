// The server's own databases closed to the program's logins. From `postgres` or `template1` any
// login could take advisory locks until the server's lock table is full (then every new
// connection to every database fails) or hold the database-creation lock; the program needs
// neither of them but to create a company database, which only its administrators do.

#include "app/adatabase_interno.h"

#include "util/consulta.h"
#include "util/esquema.h"

#include <QSqlQuery>
#include <QVariant>

using namespace ADataBase::interno;

void ADataBase::interno::fechaBasesDoServidor(const QSqlDatabase &db)
{
    // Only where PUBLIC still has them (a NULL list is PostgreSQL's default, which has them):
    // the pass of every database changes nothing the second time.
    QStringList abertas;
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql("SELECT datname::text FROM pg_database WHERE datname IN ('postgres', 'template1') "
                             "AND (datacl IS NULL OR EXISTS (SELECT 1 FROM aclexplode(datacl) a WHERE a.grantee = 0 "
                             "AND a.privilege_type IN ('CONNECT', 'TEMPORARY'))) ORDER BY 1"));
        while (Consulta::proxima(q))
            abertas << q.value(0).toString();
    }
    for (const QString &base : std::as_const(abertas))
        executaSalvoDuplicado(db, formata(db, QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC"), {base}));

    // A login that may create the company database without being a superuser (CREATEDB, and
    // CREATEROLE or the owner role's membership: the creation's own rule) creates it on
    // `postgres`: it keeps exactly CONNECT there. The program never makes such a login.
    QStringList criadores;
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral(
                                 "SELECT r.rolname::text FROM pg_roles r, pg_database d WHERE d.datname = 'postgres' "
                                 "AND r.rolcanlogin AND r.rolcreatedb AND NOT r.rolsuper AND (r.rolcreaterole OR EXISTS "
                                 "(SELECT 1 FROM pg_roles o WHERE o.rolname = ? AND pg_has_role(r.oid, o.oid, 'MEMBER'))) "
                                 "AND NOT has_database_privilege(r.oid, d.oid, 'CONNECT') ORDER BY 1"),
                             {QString::fromLatin1(Esquema::DonoBase)}));
        while (Consulta::proxima(q))
            criadores << q.value(0).toString();
    }
    for (const QString &login : std::as_const(criadores))
        executaSalvoDuplicado(db, formata(db, QStringLiteral("GRANT CONNECT ON DATABASE postgres TO %I"), {login}));
}
