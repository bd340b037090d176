#pragma once
// The company database for the trip store's tests: built by the schema pass, open as the shared
// connection, with a few masters and budget rows, and reads that compare what it holds.

#include "app/adatabase.h"
#include "movements/viagens_gravacao.h"
#include "support/linhas_sql.h"
#include "support/test_database.h"
#include "util/sessao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace apoio_viagens {

inline const QString Opcao = QStringLiteral("Movimentos de Viagens");

inline void executa(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

inline std::unique_ptr<TestDatabase> baseDados(const QString &tag,
                                               const QString &ligacao = QStringLiteral("LigacaoGeral"))
{
    auto bd = std::make_unique<TestDatabase>(tag, ligacao);
    const auto r = ADataBase::ActualizaEstrutura(bd->connection(), true);
    if (r.estado != ADataBase::EstadoEstrutura::Feita)
        qFatal("schema pass: %s", qPrintable(r.erro));
    EstadoLogin &l = EstadoLogin::actual();
    l.UtilizadorActual = QStringLiteral("ana");
    l.NomeMaquina = QStringLiteral("posto1");
    const QSqlDatabase db = bd->connection();
    executa(db, QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao, maxviagens, maxviagensdatacontrolo) "
                               "VALUES ('P1', 'Rui Sá', 0, ''), ('P2', 'Eva Lobo', 5, '2020-03-15')"));
    executa(db, QStringLiteral("INSERT INTO tabmotivosviagem (motivoviagem, designacao, controlamaxviagens) "
                               "VALUES ('FOR', 'Formação', 1), ('REU', 'Reunião', 0)"));
    executa(db, QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) "
                               "VALUES ('CC1', 'Comercial'), ('CC2', 'Produção'), ('CC3', 'Gestão')"));
    executa(db, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) VALUES "
                               "('CC1', '2024', '03', 1000, 0), ('CC1', '2024', '04', 1000, 0), "
                               "('CC2', '2024', '03', 1000, 0), ('CC2', '2024', '04', 1000, 0)"));
    return bd;
}

// A test class's database made once (the pass and the masters above), its connection closed: each
// case takes a copy of it (baseDadosDoModelo).
inline std::unique_ptr<TestDatabase> modeloBaseDados(const QString &tag)
{
    auto modelo = baseDados(tag, QStringLiteral("modelo_") + tag);
    QSqlDatabase::database(QStringLiteral("modelo_") + tag, false).close();
    return modelo;
}

inline std::unique_ptr<TestDatabase> baseDadosDoModelo(const QString &tag, const TestDatabase &modelo)
{
    auto bd = std::make_unique<TestDatabase>(tag, QStringLiteral("LigacaoGeral"), modelo.name());
    EstadoLogin &l = EstadoLogin::actual();
    l.UtilizadorActual = QStringLiteral("ana");
    l.NomeMaquina = QStringLiteral("posto1");
    return bd;
}

// Every row of `sql`, columns joined by "|", amounts in their exact stored text; Null as "<null>".
inline QStringList linhas(const QSqlDatabase &db, const QString &sql)
{
    return apoio::linhas(db, sql, QSql::HighPrecision);
}

inline QString valor(const QSqlDatabase &db, const QString &sql)
{
    const QStringList r = linhas(db, sql);
    return r.isEmpty() ? QStringLiteral("<none>") : r.first();
}

// Everything a save may touch, row by row (identity values included).
inline QStringList estado(const QSqlDatabase &db)
{
    QStringList r;
    for (const char *t : {"movviagens", "movviagens_linhas", "movviagens_ccustos", "loggeral", "locker",
                          "movdocumentos", "movcentrocustosorc"})
        r += linhas(db, QStringLiteral("SELECT '%1', t.* FROM %1 t ORDER BY 2").arg(QLatin1String(t)));
    return r;
}

inline Moeda m(const char *texto)
{
    return *Moeda::deTextoExacto(QString::fromLatin1(texto));
}

inline ViagemLinha perna(const QString &data, const QString &hora, const QString &origem, const QString &destino,
                         qint32 numRegisto = 0)
{
    ViagemLinha l;
    l.NumRegisto = numRegisto;
    l.Data = data;
    l.Hora = hora;
    l.ItinerarioOrigem = origem;
    l.ItinerarioDestino = destino;
    return l;
}

// A trip of passenger P1 for a meeting: 30 March to 2 April 2024, split 60/40 over CC1 and CC2.
inline ViagemDados exemplo()
{
    ViagemDados d;
    d.cabecalho.Passageiro = QStringLiteral("P1");
    d.cabecalho.PassageiroNome = QStringLiteral("Rui Sá");
    d.cabecalho.MotivoViagem = QStringLiteral("REU");
    d.cabecalho.EstadoBilhete = QStringLiteral("EM");
    d.cabecalho.ComDespesas = 1;
    d.cabecalho.Custo_Aviao = m("300");
    d.cabecalho.Custo_Total = m("300");
    d.linhas = {perna(QStringLiteral("2024-04-02"), QStringLiteral("18:00"), QStringLiteral("LIS"), QStringLiteral("OPO")),
                perna(QStringLiteral("2024-03-30"), QStringLiteral("08:15"), QStringLiteral("OPO"), QStringLiteral("LIS"))};
    d.centros = {{QStringLiteral("CC1"), m("60"), m("180")}, {QStringLiteral("CC2"), m("40"), m("120")}};
    return d;
}

// Runs `fn` on a connection of its own, opened and used in another thread.
inline QThread *noutroFio(const QString &bd, const QString &nome, std::function<void(QSqlDatabase &)> fn)
{
    return QThread::create([bd, nome, fn] {
        {
            QSqlDatabase db = TestCluster::get().superuserConnection(nome, bd);
            if (db.open())
                fn(db);
            else
                qWarning("%s", qPrintable(db.lastError().text()));
        }
        QSqlDatabase::removeDatabase(nome);
    });
}

// Inside a save's observer, on the saving thread: tells the test the save reached its step
// (`fase` 1) and holds it there until the test lets it go on (`fase` 2).
inline void paraAte(std::atomic<int> &fase)
{
    fase = 1;
    while (fase.load() != 2)
        QThread::msleep(5);
}

} // namespace apoio_viagens
