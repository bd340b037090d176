// A 50 MB document stored in a bytea column and written back to disk, as the general parameters
// and the document history do it. Limit: 2 s each; an iteration over the limit fails the run.
//
// It needs a PostgreSQL 15. By default it starts its own throw-away cluster with
// scripts/pgcluster.sh and stops it at the end; to use a cluster already running, point
// ZELVANI_TEST_CLUSTER at its state file (pgcluster.sh's KEY=VALUE lines).

#include "services/import_export_files_db.h"
#include "services/mervo.h"
#include "util/locale_numerico.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include "apoio_bd.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 Tamanho = 50LL * 1024 * 1024;
constexpr qint64 LimiteMs = 2000;
bool g_acimaDoLimite = false;

struct Ficheiros {
    QTemporaryDir pasta;
    QString origem = pasta.filePath(QStringLiteral("documento.pdf"));
    QString destino = pasta.filePath(QStringLiteral("documento_lido.pdf"));
    QByteArray bytes;
};
Ficheiros *g_ficheiros = nullptr;

// Each iteration timed on its own; the slowest is reported and checked against the limit.
template <typename Passo>
void medir(benchmark::State &state, Passo passo)
{
    double maximo = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!passo())
            state.SkipWithError("the transfer failed");
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        maximo = std::max(maximo, s);
    }
    state.counters["max_ms"] = maximo * 1000;
    state.SetBytesProcessed(state.iterations() * Tamanho);
    if (maximo * 1000 > LimiteMs)
        g_acimaDoLimite = true;
}

void BM_GuardarDocumento50MB(benchmark::State &state)
{
    medir(state, [] {
        return Mervo::FicheiroDiskToSql(QString(), g_ficheiros->origem, QStringLiteral("documentos"),
                                        QStringLiteral("doc"), 1);
    });
}
BENCHMARK(BM_GuardarDocumento50MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_LerDocumento50MB(benchmark::State &state)
{
    medir(state, [] {
        return Mervo::FicheiroSqlToDisk(QString(), g_ficheiros->destino, QStringLiteral("documentos"),
                                        QStringLiteral("doc"), 1);
    });
    QFile f(g_ficheiros->destino);
    if (!f.open(QIODevice::ReadOnly) || f.readAll() != g_ficheiros->bytes)
        state.SkipWithError("document changed on the way");
}
BENCHMARK(BM_LerDocumento50MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// For information: the same document through its zip and Base64 text form.
void BM_TextoDoDocumento50MB(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir saida;
        if (!cImportExportFilesDB().ImportFile(Ligacao::geral(), QStringLiteral("documentos"), QStringLiteral("texto"),
                                               FragmentoSql(QStringLiteral("numregisto = 1")), g_ficheiros->origem)
            || !cImportExportFilesDB().ExportFile(Ligacao::geral(), QStringLiteral("documentos"),
                                                  QStringLiteral("texto"),
                                                  FragmentoSql(QStringLiteral("numregisto = 1")), saida.path()))
            state.SkipWithError("transfer failed");
    }
}
BENCHMARK(BM_TextoDoDocumento50MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FixaLocaleNumerico();
    benchmark::Initialize(&argc, argv);
    int resultado = 1;
    {
        BaseDadosBench bd(QStringLiteral("zb_documentos"));
        Ficheiros ficheiros;
        ficheiros.bytes.resize(Tamanho);
        QRandomGenerator(50).fillRange(reinterpret_cast<quint32 *>(ficheiros.bytes.data()),
                                       ficheiros.bytes.size() / 4);
        QFile f(ficheiros.origem);
        if (bd.pronta()
            && executa(bd.ligacao(), QStringLiteral("CREATE TABLE documentos (numregisto bigint PRIMARY KEY, "
                                                    "doc bytea, texto text)"))
            && executa(bd.ligacao(), QStringLiteral("INSERT INTO documentos (numregisto) VALUES (1)"))
            && f.open(QIODevice::WriteOnly) && f.write(ficheiros.bytes) == Tamanho && f.flush()) {
            f.close();
            g_ficheiros = &ficheiros;
            benchmark::RunSpecifiedBenchmarks();
            g_ficheiros = nullptr;
            if (g_acimaDoLimite)
                std::fprintf(stderr, "a 50 MB document took more than %lld ms\n", LimiteMs);
            resultado = g_acimaDoLimite ? 2 : 0;
        } else {
            std::fprintf(stderr, "could not prepare the database\n");
        }
    }
    benchmark::Shutdown();
    return resultado;
}
