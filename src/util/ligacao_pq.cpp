#include "util/ligacao_pq.h"

#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <memory>

PGconn *ligacaoPq(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return nullptr;
    return ligacaoPq(db.driver());
}

PGconn *ligacaoPq(const QSqlDriver *driver)
{
    if (!driver || !driver->isOpen())
        return nullptr;
    const QVariant h = driver->handle();
    // The driver names the type either way, depending on how libpq declares it.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(h.constData());
}

QString verificadorScram(const QSqlDatabase &db, const QString &role, const QString &password)
{
    PGconn *pg = ligacaoPq(db);
    const std::unique_ptr<char, decltype(&PQfreemem)> verificador(
        pg ? PQencryptPasswordConn(pg, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256")
           : nullptr,
        &PQfreemem);
    if (!verificador)
        throw RuntimeError(ErroNumero::FalhaLigacao,
                           pg ? QString::fromUtf8(PQerrorMessage(pg)).trimmed()
                              : QStringLiteral("Não foi possível calcular a palavra-passe do login."),
                           QStringLiteral("PostgreSQL"));
    return QString::fromUtf8(verificador.get());
}
