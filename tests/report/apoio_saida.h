#pragma once
// The company database for the output tests: built by the schema pass, open as the shared
// connection, and the login values (the cluster's superuser, let in on its socket without a
// password) that private connections use.

#include "app/adatabase.h"
#include "support/test_database.h"
#include "util/sessao.h"

#include <QtTest>

#include <memory>

namespace apoio_saida {

inline std::unique_ptr<TestDatabase> baseDados(const QString &tag)
{
    auto bd = std::make_unique<TestDatabase>(tag);
    const auto r = ADataBase::ActualizaEstrutura(bd->connection(), true);
    if (r.estado != ADataBase::EstadoEstrutura::Feita)
        qFatal("schema pass: %s", qPrintable(r.erro));
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.UtilizadorActual = c.superuser;
    l.PasswordActual.clear();
    l.BaseDadosActual = bd->name();
    return bd;
}

} // namespace apoio_saida
