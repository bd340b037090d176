#pragma once
// The company database for the master-table screens' tests: built by the schema pass, open as
// the shared connection, the login values those screens' private connections use; and reads
// of what a screen shows.

#include "app/adatabase.h"
#include "app/registo_ecras.h"
#include "lists/grid_view.h"
#include "support/linhas_sql.h"
#include "support/test_database.h"
#include "tables/ecras_tables.h"
#include "tables/frm_tab_mestre.h"
#include "util/sessao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace apoio_tables {

inline void executa(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

inline QStringList linhas(const QSqlDatabase &db, const QString &sql)
{
    return apoio::linhas(db, sql, QSql::HighPrecision);
}

inline QString valor(const QSqlDatabase &db, const QString &sql)
{
    const QStringList r = linhas(db, sql);
    return r.isEmpty() ? QStringLiteral("<none>") : r.first();
}

// "Autenticação Windows" on the cluster's socket: the operating-system account's own role,
// which may create logins through the program's functions.
inline void loginPeer(const QString &baseDados)
{
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.TipoAutenticacao = QStringLiteral("WIN");
    l.UtilizadorActual = c.peerUser;
    l.PasswordActual.clear();
    l.SuperUtilizador = false;
    l.BaseDadosActual = baseDados;
    l.NomeMaquina = QStringLiteral("posto1");
}

inline std::unique_ptr<TestDatabase> baseDados(const QString &tag)
{
    auto bd = std::make_unique<TestDatabase>(tag);
    const auto r = ADataBase::ActualizaEstrutura(bd->connection(), true);
    if (r.estado != ADataBase::EstadoEstrutura::Feita)
        qFatal("schema pass: %s", qPrintable(r.erro));
    loginPeer(bd->name());
    return bd;
}

// The grid's cells of one field, in the order shown.
inline QStringList coluna(const frmTabMestre &f, const QString &campo)
{
    const GridModel *m = f.grelha()->modelo();
    int c = -1;
    for (int i = 0; i < m->colunas(); ++i)
        if (m->coluna(i).etiqueta.compare(campo, Qt::CaseInsensitive) == 0)
            c = i;
    QStringList r;
    for (int i = 0; c >= 0 && i < m->linhas(); ++i)
        r << m->celula(i, c);
    return r;
}

// The code of the selected grid row.
inline QString codigoSeleccionado(const frmTabMestre &f)
{
    const int linha = f.grelha()->linhaActual();
    return linha <= 0 ? QStringLiteral("<nenhuma>") : coluna(f, f.descricao().colunaCodigo).value(linha - 1);
}

// The screen as the menu gets it: the registry's factory and load step.
inline std::unique_ptr<frmTabMestre> abre(const QString &form)
{
    RegistoEcras registo(ecrasDoPrograma());
    RegistaEcrasTables(registo);
    const EntradaEcra *e = registo.entrada(form);
    if (!e || !e->temFabrica())
        qFatal("no factory for %s", qPrintable(form));
    std::unique_ptr<QWidget> w = e->constroi();
    auto *f = qobject_cast<frmTabMestre *>(w.get());
    if (!f)
        qFatal("not a master screen: %s", qPrintable(form));
    w.release();
    std::unique_ptr<frmTabMestre> ecra(f);
    e->carrega(ecra.get());
    return ecra;
}

} // namespace apoio_tables
