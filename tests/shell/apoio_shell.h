#pragma once
// The company database for the shell's tests: made by the schema pass on the run's cluster,
// open as the shared connection, with the login values that private connections use.

#include "app/adatabase.h"
#include "app/apoio_esquema.h"
#include "support/test_database.h"
#include "util/sessao.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace apoio_shell {

inline std::unique_ptr<TestDatabase> baseDados(const QString &tag, const QString &login = QStringLiteral("supervisor"))
{
    auto bd = std::make_unique<TestDatabase>(tag);
    const auto r = ADataBase::ActualizaEstrutura(bd->connection(), true);
    if (r.estado != ADataBase::EstadoEstrutura::Feita)
        qFatal("schema pass: %s", qPrintable(r.erro));
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.BaseDadosActual = bd->name();
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.PasswordActual.clear();
    l.UtilizadorActual = login;
    return bd;
}

// The shared connection open again (a log-off closes it).
inline void reabreGeral()
{
    QSqlDatabase db = QSqlDatabase::database(LigacaoGeral, false);
    if (!db.isOpen() && !db.open())
        qFatal("cannot reopen the shared connection");
}

} // namespace apoio_shell
