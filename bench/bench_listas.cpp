// Cost of filling and sorting a managed list of 100,000 rows of 8 columns (number, code, name,
// date, time, amount, option list, notes) from PostgreSQL. Limits: the load at most 3 times the
// time of fetching the same rows into memory with a plain query (counter "vs_simples") and at
// most 1.5 s; a re-sort by a date or an amount column at most 300 ms; the memory of a process
// that does nothing but load the list at most 200 MB after the load (counter "rss_MB";
// "rss_antes_MB" is that process before it). The memory is measured in a process of its own
// because the baseline fetches leave memory behind in this one. A figure over its limit makes
// the exit code 2 once every benchmark has run. Times are held to their limits on the mean;
// "max_ms" shows the slowest iteration.
//
// Like bench_esquema it starts its own throw-away cluster with scripts/pgcluster.sh unless
// ZELVANI_TEST_CLUSTER names the state file of one already running. It runs on the offscreen
// platform unless another is set.

#include "lists/clistviewmanager.h"
#include "lists/grid_view.h"
#include "util/locale_numerico.h"
#include "util/sessao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include "limites.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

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

const QString NomeBd = QStringLiteral("zb_listas_%1").arg(QCoreApplication::applicationPid());
const QString Consulta = QStringLiteral(
    "SELECT numregisto, codigo, designacao, data, hora, valor, estado, observacoes FROM tabbench ORDER BY numregisto");
constexpr int Linhas = 100000;
constexpr double LimiteVsSimples = 3;
constexpr double LimiteCargaMs = 1500;
constexpr double LimiteOrdenaMs = 300;
constexpr double LimiteMemoriaMB = 200;
const char OpcaoMemoria[] = "--memoria-grelha";

bool povoa(const QSqlDatabase &db)
{
    return executa(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"))
           && executa(db, QStringLiteral("CREATE TABLE tabbench (numregisto bigint, codigo citext, designacao "
                                         "varchar(100), data varchar(10), hora varchar(8), valor numeric(19,4), "
                                         "estado varchar(2), observacoes text)"))
           && executa(db, QStringLiteral(
                  "INSERT INTO tabbench SELECT g, lpad(g::text, 6, '0'), 'Passageiro número ' || g, "
                  "to_char(date '2015-01-01' + (g * 7919 % 3650), 'YYYY-MM-DD'), "
                  "lpad((g % 24)::text, 2, '0') || ':' || lpad((g % 60)::text, 2, '0') || ':00', "
                  "((g * 7907) % 2000000 - 1000000) / 100.0, (g % 3)::text, 'Observações da viagem ' || g "
                  "FROM generate_series(1, %1) g").arg(Linhas))
           && executa(db, QStringLiteral("ANALYZE"));
}

// The rows as a plain query brings them into memory.
double buscaSimples()
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(QSqlDatabase::database(LigacaoGeral));
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec(Consulta);
    std::vector<QVariantList> linhas;
    linhas.reserve(Linhas);
    while (q.next()) {
        QVariantList l;
        l.reserve(8);
        for (int i = 0; i < 8; ++i)
            l << q.value(i);
        linhas.push_back(std::move(l));
    }
    benchmark::DoNotOptimize(linhas.data());
    return t.nsecsElapsed() / 1e9;
}

struct Grelha {
    GridView v;
    CListViewManager g;
    Grelha()
    {
        v.resize(1000, 600);
        v.show();
        g.setListView(&v);
        g.AppendColumns(QStringLiteral("Nº"), 0, 0, 0, 0, QString(), QStringLiteral("NumRegisto"));
        g.AppendColumns(QStringLiteral("Código"), 900, 0, 0, 0, QString(), QStringLiteral("Codigo"));
        g.AppendColumns(QStringLiteral("Designação"), 3000, 0, 0, 0, QString(), QStringLiteral("Designacao"));
        g.AppendColumns(QStringLiteral("Data"), 1100, 2, 3, 0, QString(), QStringLiteral("Data"));
        g.AppendColumns(QStringLiteral("Hora"), 800, 2, 5, 0, QString(), QStringLiteral("Hora"));
        g.AppendColumns(QStringLiteral("Valor"), 1400, 1, 1, 2, QString(), QStringLiteral("Valor"));
        g.AppendColumns(QStringLiteral("Estado"), 1400, 0, 4, 0,
                        QStringLiteral("0:Pendente;1:Emitido;2:Cancelado;"), QStringLiteral("Estado"));
        g.AppendColumns(QStringLiteral("Observações"), 3000, 0, 0, 0, QString(), QStringLiteral("Observacoes"));
    }
    ~Grelha() { g.Liberta(); }
};

void BM_BuscaSimples(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(buscaSimples());
}
BENCHMARK(BM_BuscaSimples)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The list loaded once in a fresh process (this program started with OpcaoMemoria): its
// resident memory before and after the load, in kB, on one line of stdout.
int memoriaGrelha(const QString &bd)
{
    const Cluster c = lerEstado(qEnvironmentVariable("ZELVANI_TEST_CLUSTER"));
    {
        QSqlDatabase db = ligacao(c, LigacaoGeral, bd);
        if (!db.open())
            return 1;
    }
    int resultado = 1;
    {
        Grelha gr;
        const long antes = rssKb();
        gr.g.Load(Ligacao::geral(), Consulta, false);
        const long depois = rssKb();
        if (gr.v.linhas() == Linhas) {
            std::printf("%ld %ld\n", antes, depois);
            resultado = 0;
        }
    }
    QSqlDatabase::database(LigacaoGeral, false).close();
    QSqlDatabase::removeDatabase(LigacaoGeral);
    return resultado;
}

// {before, after} in kB from a process of its own; nothing when it failed.
std::optional<std::pair<long, long>> memoriaNoutroProcesso()
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(OpcaoMemoria), NomeBd});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    const QStringList n = QString::fromLatin1(p.readAllStandardOutput()).simplified().split(u' ');
    if (n.size() != 2)
        return std::nullopt;
    return std::pair{n[0].toLong(), n[1].toLong()};
}

void BM_CargaGrelha(benchmark::State &state)
{
    double simples = 0, carga = 0, maximo = 0;
    for (auto _ : state) {
        state.PauseTiming();
        simples += buscaSimples();
        auto gr = std::make_unique<Grelha>();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        gr->g.Load(Ligacao::geral(), Consulta, false);
        const double s = t.nsecsElapsed() / 1e9;
        carga += s;
        maximo = std::max(maximo, s);
        state.SetIterationTime(s);
        state.PauseTiming();
        if (gr->v.linhas() != Linhas)
            state.SkipWithError("rows missing");
        gr.reset();
        state.ResumeTiming();
    }
    state.counters["vs_simples"] = carga / simples;
    Limites &l = Limites::programa();
    l.verifica("list load against the plain fetch", carga / simples, LimiteVsSimples, "times");
    l.verifica("list load", carga / double(state.iterations()) * 1000, LimiteCargaMs, "ms");
    state.counters["max_ms"] = maximo * 1000;
    const auto memoria = memoriaNoutroProcesso();
    if (!memoria) {
        state.SkipWithError("the list's own process failed");
        return;
    }
    state.counters["rss_MB"] = memoria->second / 1024.0;
    state.counters["rss_antes_MB"] = memoria->first / 1024.0;
    l.verifica("memory after the list load", memoria->second / 1024.0, LimiteMemoriaMB, "MB");
}
BENCHMARK(BM_CargaGrelha)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Re-sorting the loaded rows by a column (3 date, 5 amount, 2 text), each click flipping.
void BM_Ordena(benchmark::State &state)
{
    Grelha gr;
    gr.g.Load(Ligacao::geral(), Consulta, false);
    const int coluna = static_cast<int>(state.range(0));
    double maximo = 0, total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        gr.g.lvwColumnClick(coluna, true, 0);
        const double ms = t.nsecsElapsed() / 1e6;
        maximo = std::max(maximo, ms);
        total += ms;
    }
    state.counters["max_ms"] = maximo;
    // The limit is for dates and amounts; text sorts are shown for information.
    if (coluna != 2)
        Limites::programa().verifica("list re-sort", total / double(state.iterations()), LimiteOrdenaMs, "ms");
}
BENCHMARK(BM_Ordena)->Arg(3)->Arg(5)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    if (argc == 3 && qstrcmp(argv[1], OpcaoMemoria) == 0)
        return memoriaGrelha(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);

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
    // The list's own process finds the cluster here.
    qputenv("ZELVANI_TEST_CLUSTER", estado.toLocal8Bit());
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
                    resultado = Limites::programa().resultado();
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
