// Cost of the budget recompute of one trip save, and of the schema pass, with ten years of data
// (12,000 budget rows, 500,000 trip cost-centre rows). Limits: 20 ms per trip save, 50 ms for the
// unforced pass on an up-to-date database.
//
// It needs a PostgreSQL 15. By default it starts its own throw-away cluster with
// scripts/pgcluster.sh (initdb into /tmp, private socket, free loopback port) and stops it at
// the end: `scripts/bench.sh` or `build-bench/bench/bench_esquema` needs nothing more. To use a
// cluster already running, point ZELVANI_TEST_CLUSTER at its state file (pgcluster.sh's KEY=VALUE
// lines); the benchmark then makes and drops its own database there.

#include "app/adatabase.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

struct Cluster {
    QString socket;
    int porta = 0;
    QString superuser;
};

Cluster lerEstado(const QString &ficheiro)
{
    Cluster c;
    QFile f(ficheiro);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return c;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString l = in.readLine();
        const QString chave = l.section(u'=', 0, 0), valor = l.section(u'=', 1);
        if (chave == u"ZPG_SOCKET") c.socket = valor;
        else if (chave == u"ZPG_PORT") c.porta = valor.toInt();
        else if (chave == u"ZPG_SUPERUSER") c.superuser = valor;
    }
    return c;
}

QSqlDatabase ligacao(const Cluster &c, const QString &nome, const QString &bd)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
    db.setHostName(c.socket);
    db.setPort(c.porta);
    db.setUserName(c.superuser);
    db.setDatabaseName(bd);
    return db;
}

bool executa(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

const QString NomeBd = QStringLiteral("zb_esquema_%1").arg(QCoreApplication::applicationPid());

// Ten years of 100 cost centres: budgets for every month, about 42 trip rows per budget.
bool povoa(const QSqlDatabase &db)
{
    if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
        return false;
    return executa(db, QStringLiteral(
               "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
               "SELECT lpad((g / 3)::text, 10, '0'), 'C' || lpad((g % 100)::text, 3, '0'), "
               "(2015 + (g / 1200) % 10)::text, lpad((1 + (g / 100) % 12)::text, 2, '0'), 100, (g % 1000) / 10.0, 'N' "
               "FROM generate_series(0, 499999) g"))
           && executa(db, QStringLiteral(
                  "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) "
                  "SELECT 'C' || lpad(c::text, 3, '0'), y::text, lpad(m::text, 2, '0'), 10000, 0 "
                  "FROM generate_series(0, 99) c, generate_series(2015, 2024) y, generate_series(1, 12) m"))
           && executa(db, QStringLiteral("ANALYZE"));
}

// One trip save as the trip store does it: its rows marked, the new split written, the marked
// rows purged, all in one transaction serialised on Locker.
void BM_GravacaoViagem(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    QSqlQuery marca(db), insere(db), purga(db), locker(db);
    marca.prepare(QStringLiteral("UPDATE movviagens_ccustos SET eliminar = 'S' WHERE idprocesso = ?"));
    insere.prepare(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, "
                                  "eliminar) VALUES (?, ?, '2020', '05', 50, ?, 'N')"));
    purga.prepare(QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = ? AND eliminar = 'S'"));
    locker.prepare(QStringLiteral("UPDATE locker SET descricao = ?"));
    const QString processo = QStringLiteral("B000000001");
    int i = 0;
    for (auto _ : state) {
        executa(db, QStringLiteral("BEGIN"));
        locker.addBindValue(processo);
        locker.exec();
        marca.addBindValue(processo);
        marca.exec();
        for (const char *cc : {"C007", "C042"}) {
            insere.addBindValue(processo);
            insere.addBindValue(QString::fromLatin1(cc));
            insere.addBindValue(QString::number(100 + (i++ % 50)));
            if (!insere.exec())
                state.SkipWithError(qPrintable(insere.lastError().text()));
        }
        purga.addBindValue(processo);
        purga.exec();
        executa(db, QStringLiteral("COMMIT"));
    }
}
BENCHMARK(BM_GravacaoViagem)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The login's check on an up-to-date database.
void BM_PassagemNaoForcada(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    for (auto _ : state)
        if (ADataBase::ActualizaEstrutura(db, false).estado != ADataBase::EstadoEstrutura::Actualizada)
            state.SkipWithError("pass not up to date");
}
BENCHMARK(BM_PassagemNaoForcada)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// For information: the forced pass (menu entry), which recomputes every budget row once.
void BM_PassagemForcada(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    for (auto _ : state)
        if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
            state.SkipWithError("forced pass failed");
}
BENCHMARK(BM_PassagemForcada)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The cluster: the one named by ZELVANI_TEST_CLUSTER, or a throw-away one of our own.
    QTemporaryDir pasta;
    QString estado = qEnvironmentVariable("ZELVANI_TEST_CLUSTER");
    const bool proprio = estado.isEmpty();
    const QString script = QStringLiteral(ZELVANI_PASTA_FONTE "/scripts/pgcluster.sh");
    if (proprio) {
        estado = pasta.filePath(QStringLiteral("cluster.env"));
        if (QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("start"), estado}) != 0) {
            std::fprintf(stderr, "could not start a PostgreSQL cluster with %s\n", qPrintable(script));
            return 1;
        }
    }
    const Cluster c = lerEstado(estado);
    int resultado = 1;
    {
        QSqlDatabase admin = ligacao(c, QStringLiteral("admin"), QStringLiteral("postgres"));
        if (admin.open()
            && executa(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(NomeBd))
            && executa(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                             "LOCALE_PROVIDER icu ICU_LOCALE 'pt-PT' LOCALE 'C'").arg(NomeBd))) {
            {
                QSqlDatabase db = ligacao(c, LigacaoGeral, NomeBd);
                if (db.open() && povoa(db)) {
                    benchmark::RunSpecifiedBenchmarks();
                    resultado = 0;
                } else {
                    std::fprintf(stderr, "could not prepare the database: %s\n", qPrintable(db.lastError().text()));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(LigacaoGeral);
            executa(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(NomeBd));
        } else {
            std::fprintf(stderr, "cannot reach the cluster: %s\n", qPrintable(admin.lastError().text()));
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    if (proprio)
        QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), estado});
    benchmark::Shutdown();
    return resultado;
}
