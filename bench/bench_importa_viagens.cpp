// The trip import on a sheet of 10,000 trips (26 columns, three dated legs with places and a
// hotel, a cost centre) over the ten-year office (bench/escritorio_dez_anos.h: 100,000 trips,
// 300,000 legs, 500,000 centre rows) on a durable cluster. Limits: reading the .xlsx into the
// screen's grid within 1 s; processing the 10,000 ticked rows (lookups, then the one
// transaction) at no less than 300 trips per second; the tables the processing reads by
// sequential scans (more than ten rows a trip) are named on stderr. A figure over its limit
// makes the exit code 2 once every benchmark has run. The screen is a program login's, with the
// import's right ("Processar"), over TCP, as at a workstation.
//
// Needs a PostgreSQL 15 (see bench_esquema.cpp for how the cluster is found or started).

#include "app/acessos_chaves.h"
#include "app/adatabase.h"
#include "lists/grid_view.h"
#include "movements/frm_mov_viagens_importa_excel.h"
#include "util/locale_numerico.h"
#include "util/prompter.h"
#include "util/sessao.h"

#include "apoio_bd.h"
#include "escritorio_dez_anos.h"
#include "limites.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdio>

#include <unistd.h>

namespace {

constexpr int Linhas = 10000;
constexpr double LimiteLeituraMs = 1000;
constexpr double MinimoViagensPorSegundo = 300;
QString loginBench() { return QStringLiteral("bench%1").arg(QCoreApplication::applicationPid()); }
const QString SenhaBench = QStringLiteral("Bench-Importa1");
// The company, for the server's administrator's reads beside the login's work.
const BaseDadosBench *g_bd = nullptr;

// Answers "&Sim" to every question and records nothing.
class PrompterSim final : public Prompter {
public:
    int messageBox(const QString &t, IconeCaixa) override { return falha(t); }
    int alertInfo(const QString &, const QString &m, int, const QString &) override
    {
        ultima = m;
        return 1;
    }
    int alertYesNo(const QString &, const QString &, const QString &, int, const QString &, const QString &, int,
                   int) override
    {
        return 1;
    }
    int alert3Op(const QString &, const QString &, const QString &, int, const QString &, const QString &,
                 const QString &, int, int) override
    {
        return 1;
    }
    int alert4Op(const QString &, const QString &, const QString &, int, const QString &, const QString &,
                 const QString &, const QString &, int, int) override
    {
        return 1;
    }
    int alertDelete(const QString &, const QString &, const QString &) override { return 1; }
    int alertList(const QString &, const QString &, const QString &, int, QString &, QString &, int,
                  const QVariantList &) override
    {
        return 0;
    }
    int mostraErro(const QString &, const QString &, int, qint32, const QString &d, const ErrorInfo *) override
    {
        return falha(d);
    }

    QString ultima;

private:
    static int falha(const QString &t)
    {
        std::fprintf(stderr, "%s\n", qPrintable(t));
        return 1;
    }
};

bool povoa(const QSqlDatabase &db)
{
    // The ten-year office, with what the sheet names: identity card and tax numbers of its
    // passengers, the zones of its places and hotels, the budgets of the sheet's year.
    if (!povoaEscritorioDezAnos(db))
        return false;
    const char *passos[] = {
        "UPDATE tabpassageiros SET bi = 'BI' || passageiro::text::int, "
        "contribuinte = (100000000 + passageiro::text::int)::text",
        "UPDATE tabitinerarios SET zona = 'Zona ' || (itinerario::text::int % 30)",
        "UPDATE tabhoteis SET zona = 'Zona ' || (hotel::text::int % 30)",
        "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) "
        "SELECT 'C' || lpad(c::text, 3, '0'), y::text, lpad(m::text, 2, '0'), 10000, 0 "
        "FROM generate_series(0, 99) c, generate_series(2025, 2026) y, generate_series(1, 12) m",
        "ANALYZE",
    };
    for (const char *p : passos)
        if (!executa(db, QString::fromLatin1(p)))
            return false;
    return true;
}

// 10,000 trips of the 1,000 passengers, each with three dated legs and a centre.
bool escreveFolha(const QString &caminho)
{
    lxw_workbook *wb = workbook_new(caminho.toLocal8Bit().constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Viagens");
    lxw_format *data = workbook_add_format(wb);
    format_set_num_format(data, "dd/mm/yyyy");
    for (int c = 0; c < 26; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), qPrintable(QStringLiteral("Coluna %1").arg(c + 1)), nullptr);
    const auto texto = [&](int r, int c, const QString &t) {
        worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), t.toUtf8().constData(), nullptr);
    };
    for (int r = 1; r <= Linhas; ++r) {
        const int p = 1 + r % 1000;
        texto(r, 0, QStringLiteral("Passageiro %1").arg(p));
        texto(r, 1, QStringLiteral("Departamento %1").arg(r % 12));
        texto(r, 2, QStringLiteral("BI%1").arg(p));
        texto(r, 3, QString::number(100000000 + p));
        for (int c = 4; c < 9; ++c)
            worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), r * 1.25 + c, nullptr);
        texto(r, 9, QStringLiteral("C%1 Centro").arg(r % 100, 3, 10, QLatin1Char('0')));
        texto(r, 10, QStringLiteral("Motivo %1").arg(1 + r % 20));
        for (int k = 0; k < 3; ++k) {
            lxw_datetime d = {2025, 1 + (r + k) % 12, 1 + (r % 25) + k, 0, 0, 0};
            worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(11 + 3 * k), &d, data);
            texto(r, 12 + 3 * k, QStringLiteral("Zona %1").arg((r + k) % 30));
            texto(r, 13 + 3 * k, QStringLiteral("Cidade %1").arg(1 + (r + k + 1) % 300));
        }
        texto(r, 20, QStringLiteral("SIM"));
        texto(r, 21, QStringLiteral("SIM"));
        texto(r, 22, QStringLiteral("Hotel %1").arg(1 + r % 300));
        texto(r, 23, r % 2 ? QStringLiteral("SIM") : QStringLiteral("NÃO"));
        texto(r, 24, QStringLiteral("NÃO"));
        texto(r, 25, QStringLiteral("Viagem importada número %1").arg(r));
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

QString g_folha;

// CPU seconds the server process of the shared connection has used (it runs on this machine):
// with the client's own CPU time this judges the run apart from the machine's load.
double cpuServidor()
{
    QSqlQuery q(QSqlDatabase::database(LigacaoGeral));
    if (!q.exec(QStringLiteral("SELECT pg_backend_pid()")) || !q.next())
        return 0;
    QFile f(QStringLiteral("/proc/%1/stat").arg(q.value(0).toLongLong()));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray t = f.readAll();
    const QList<QByteArray> campos = t.mid(t.lastIndexOf(')') + 2).split(' ');
    // utime and stime, fields 14 and 15 of the line (12 and 13 after the name).
    return campos.size() > 12 ? (campos.at(11).toDouble() + campos.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK)) : 0;
}

// Rows read by sequential scans so far, per table, as the server counts them (the login's
// connection's counts flushed first): what a slow import reads whole.
QMap<QString, qint64> leiturasSequenciais()
{
    QSqlQuery(QSqlDatabase::database(LigacaoGeral)).exec(QStringLiteral("SELECT pg_stat_force_next_flush()"));
    QSqlQuery q(g_bd->administrador());
    q.exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
    QMap<QString, qint64> r;
    if (q.exec(QStringLiteral("SELECT relname, seq_tup_read FROM pg_stat_user_tables")))
        while (q.next())
            r.insert(q.value(0).toString(), q.value(1).toLongLong());
    return r;
}

void BM_LeFolha(benchmark::State &state)
{
    PrompterSim prompter;
    Prompter *antigo = Prompter::instalar(&prompter);
    for (auto _ : state) {
        frmMovViagens_ImportaExcel ecra;
        ecra.Carrega();
        QElapsedTimer t;
        t.start();
        ecra.carregaFicheiro(g_folha);
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        state.counters["linhas"] = ecra.lvwFicheiro()->linhas();
        if (ecra.lvwFicheiro()->linhas() != Linhas)
            state.SkipWithError("the sheet did not load whole");
        Limites::programa().verifica("reading a 10,000-row .xlsx into the grid", ms, LimiteLeituraMs, "ms");
    }
    Prompter::instalar(antigo);
}
BENCHMARK(BM_LeFolha)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_Processa(benchmark::State &state)
{
    PrompterSim prompter;
    Prompter *antigo = Prompter::instalar(&prompter);
    frmMovViagens_ImportaExcel ecra;
    ecra.Carrega();
    ecra.carregaFicheiro(g_folha);
    for (auto _ : state) {
        prompter.ultima.clear();
        const QMap<QString, qint64> lidasAntes = leiturasSequenciais();
        const double servidorAntes = cpuServidor();
        QElapsedTimer t;
        t.start();
        ecra.cmdProcessar_Click();
        const double s = t.nsecsElapsed() / 1e9;
        const QMap<QString, qint64> lidas = leiturasSequenciais();
        for (auto i = lidas.cbegin(); i != lidas.cend(); ++i)
            if (const qint64 n = i.value() - lidasAntes.value(i.key()); n > 10 * Linhas)
                std::fprintf(stderr, "%s: %lld rows read by sequential scans, %.0f a trip\n", qPrintable(i.key()), n,
                             double(n) / Linhas);
        state.counters["servidor_cpu_ms_por_viagem"] = (cpuServidor() - servidorAntes) * 1000 / Linhas;
        state.SetIterationTime(s);
        if (!prompter.ultima.contains(QStringLiteral("%1 Viagens Processadas.").arg(Linhas))) {
            state.SkipWithError(qPrintable(QStringLiteral("report: ") + prompter.ultima));
            break;
        }
        const double porSegundo = Linhas / s;
        state.counters["viagens_por_s"] = porSegundo;
        // Checked as seconds per trip against the minimum's inverse.
        Limites::programa().verifica("processing 10,000 rows, ms per trip", 1000 / porSegundo,
                                     1000 / MinimoViagensPorSegundo, "ms");
    }
    Prompter::instalar(antigo);
}
BENCHMARK(BM_Processa)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    benchmark::Initialize(&argc, argv);
    QTemporaryDir pasta;
    g_folha = pasta.filePath(QStringLiteral("viagens.xlsx"));
    int resultado = 1;
    {
        BaseDadosBench bd(QStringLiteral("zb_importa_viagens"));
        g_bd = &bd;
        QElapsedTimer t;
        t.start();
        const QString importa = ChaveEcra(QStringLiteral("frmMovViagens_ImportaExcel"),
                                          QStringLiteral("Importar de Viagens (Ficheiro de Excel)"));
        const bool pronta = bd.pronta() && povoa(bd.ligacao()) && escreveFolha(g_folha)
                            && bd.criaLoginComDireitos(loginBench(), SenhaBench,
                                                       {importa, ChaveBotao(importa, QStringLiteral("cmdProcessar"))})
                            && bd.entraComo(loginBench(), SenhaBench);
        std::fprintf(stderr, "database and sheet prepared in %.1f s\n", t.nsecsElapsed() / 1e9);
        resultado = correBenchmarks(pronta);
    }
    benchmark::Shutdown();
    return resultado;
}
