// The report screens' listings on ten years of an office (escritorio_dez_anos.h: 100,000 trips,
// 300,000 legs, 500,000 cost-centre rows, 100,000 cards), each over the whole ten years (run
// once) and over one year (run three times). Limits, per report and range, on the mean: from
// "&Imprimir" to the preview showing its first page painted at most 2 s; the whole report
// written to PDF at most 10 s. A figure over its limit makes the exit code 2 once every
// benchmark has run. Each report's data step alone (": leitura") is timed without a limit.
//
// A report joins by one entry in listagens() below: its name and how to build it as its screen
// would with the period's dates.
//
// Like bench_esquema it starts its own throw-away cluster with scripts/pgcluster.sh unless
// ZELVANI_TEST_CLUSTER names the state file of one already running. It runs on the offscreen
// platform unless another is set.

#include "report/cprinter.h"
#include "report/documento_relatorio.h"
#include "report/janela_previsao.h"
#include "report/vista_pagina.h"
#include "report/wvs_print.h"
#include "reports/cartoes_centro_custo.h"
#include "reports/custos_orcamento_centro.h"
#include "reports/custos_seguros.h"
#include "reports/custos_viagens_centro.h"
#include "reports/diario_cartoes.h"
#include "reports/diario_viagens.h"
#include "reports/lista_centros_custo.h"
#include "reports/listagem_corrida.h"
#include "reports/orcamentos_executado.h"
#include "reports/relacao_viagens.h"
#include "util/empresa.h"
#include "util/sessao.h"

#include "apoio_bd.h"
#include "primeira_pagina.h"
#include "escritorio_dez_anos.h"
#include "percentil.h"
#include "limites.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double LimitePrimeiraMs = 2000;
constexpr double LimitePdfMs = 10000;

// A date range of the benchmark: the stored bounds and the header's phrase.
struct Periodo {
    const char *nome;
    QString inicial, final_;
    QString frase;
    int iteracoes;
};

const Periodo Periodos[] = {
    {"dez anos", QString(), QString(), QString(), 1},
    {"um ano", QStringLiteral("2020-01-01"), QStringLiteral("2020-12-31"),
     QStringLiteral(" entre 01-01-2020 e 31-12-2020"), 3},
};

struct EntradaListagem {
    const char *nome;
    std::function<std::unique_ptr<Listagem>(const QSqlDatabase &db, const Periodo &p)> cria;
};

// The cost-centre condition of a tick list with every centre ticked, as the screens open.
FragmentoSql todosOsCentros(const QSqlDatabase &db, const QString &coluna)
{
    ListaCentrosCusto lista;
    lista.CarregaCC(db, QString());
    return lista.condicao(coluna);
}

// The budget reports cover one year at most: both ranges ask for the twelve months of 2020.
AnoMeses::Periodo anoInteiro()
{
    return {QStringLiteral("2020"), QStringLiteral("01"), QStringLiteral("12")};
}

std::vector<EntradaListagem> listagens()
{
    return {
        {"Relação de Viagens",
         [](const QSqlDatabase &db, const Periodo &p) {
             RelacaoViagens::Filtros f;
             f.dataInicial = p.inicial;
             f.dataFinal = p.final_;
             return std::make_unique<RelacaoViagensListagem>(db, f, p.frase);
         }},
        {"Diário de Viagens",
         [](const QSqlDatabase &db, const Periodo &p) {
             DiarioViagens::Filtros f;
             f.dataInicial = p.inicial;
             f.dataFinal = p.final_;
             return std::make_unique<DiarioViagensListagem>(db, f, p.frase);
         }},
        {"Relação de Custos de Viagens por Centro de Custo",
         [](const QSqlDatabase &db, const Periodo &p) {
             CustosViagensCentro::Filtros f;
             f.dataInicial = p.inicial;
             f.dataFinal = p.final_;
             f.centros = todosOsCentros(db, CustosViagensCentro::ColunaCentros);
             return std::make_unique<CustosViagensCentroListagem>(db, f, p.frase);
         }},
        {"Custos com Deslocações por Centro de Custo",
         [](const QSqlDatabase &db, const Periodo &) {
             CustosOrcamentoCentro::Filtros f;
             f.periodo = anoInteiro();
             f.centros = todosOsCentros(db, CustosOrcamentoCentro::ColunaCentros);
             return std::make_unique<CustosOrcamentoCentroListagem>(db, f);
         }},
        {"Relação de Orçamentos",
         [](const QSqlDatabase &db, const Periodo &) {
             OrcamentosExecutado::Filtros f{anoInteiro(),
                                            todosOsCentros(db, QStringLiteral("MovCentroCustosORC.CentroCusto"))};
             return std::make_unique<OrcamentosExecutadoListagem>(db, f);
         }},
        {"Relação de Seguros",
         [](const QSqlDatabase &db, const Periodo &p) {
             CustosSeguros::Filtros f;
             f.dataInicial = p.inicial;
             f.dataFinal = p.final_;
             return std::make_unique<CustosSegurosListagem>(db, f, p.frase);
         }},
        {"Diário de Cartões",
         [](const QSqlDatabase &db, const Periodo &p) {
             DiarioCartoes::Filtros f;
             f.carregaInicial = p.inicial;
             f.carregaFinal = p.final_;
             return std::make_unique<DiarioCartoesListagem>(db, f, FrasesCartoes{p.frase, QString()});
         }},
        {"Relação de Cartões por Centro de Custo",
         [](const QSqlDatabase &db, const Periodo &p) {
             DiarioCartoes::Filtros f;
             f.carregaInicial = p.inicial;
             f.carregaFinal = p.final_;
             return std::make_unique<CartoesCentroCustoListagem>(
                 db, f, todosOsCentros(db, DiarioCartoes::ColunaCentros), FrasesCartoes{p.frase, QString()});
         }},
    };
}

// From the click to the preview's first page painted (primeira_pagina.h).
void primeiraPagina(benchmark::State &state, const EntradaListagem &e, const Periodo &periodo)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    std::vector<double> tempos;
    int paginas = 0;
    Limites::programa().inicioMedida();
    for (auto _ : state) {
        std::unique_ptr<Listagem> l;
        const PrimeiraPagina m = mede([&](const SaidaListagem &s) {
            l = e.cria(db, periodo);
            return correListagem(*l, s);
        });
        if (m.segundos == 0) {
            state.SkipWithError("the listing was not shown");
            return;
        }
        paginas = m.paginas;
        tempos.push_back(m.segundos * 1000);
        state.SetIterationTime(m.segundos);
    }
    state.counters["paginas"] = paginas;
    const std::string medida = std::string(e.nome) + ", " + periodo.nome + ": preview's first page";
    // The median of the turns: one turn that met a checkpoint or a cold cache says nothing of
    // the listing.
    const double media = percentil(tempos, 0.5);
    Limites::programa().verifica(medida.c_str(), media, LimitePrimeiraMs, "ms");
    // A date filter must not make the journal slower to its first page than the whole ten years.
    static double dezAnosDiario = 0;
    if (std::string(e.nome) == "Diário de Viagens") {
        if (periodo.inicial.isEmpty())
            dezAnosDiario = media;
        else
            Limites::programa().comparaComAncora(medida.c_str(), media, "the same, over the ten years", dezAnosDiario,
                                                 1, "ms");
    }
}

// From the click to the whole report in a PDF file.
void pdf(benchmark::State &state, const EntradaListagem &e, const Periodo &periodo)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    QTemporaryDir pasta;
    double total = 0, escritaMs = 0;
    int paginas = 0;
    for (auto _ : state) {
        ReportDocument documento;
        QElapsedTimer t;
        t.start();
        std::unique_ptr<Listagem> l = e.cria(db, periodo);
        SaidaListagem s;
        s.documento = &documento;
        s.escolhe = [](const QString &, QString &) -> qint16 { return 1; };
        s.continua = [](cPrinter &) { return true; };
        s.mostra = [&](cPrinter &p) {
            QString ficheiro = pasta.filePath(QStringLiteral("listagem.pdf"));
            QElapsedTimer escrita;
            escrita.start();
            p.Show(OpcoesShow{}, ficheiro);
            escritaMs += escrita.nsecsElapsed() / 1e6;
            paginas = documento.numeroPaginas();
        };
        if (correListagem(*l, s) != FimListagem::Mostrada) {
            state.SkipWithError("the listing was not written");
            return;
        }
        const double segundos = t.nsecsElapsed() / 1e9;
        total += segundos;
        state.SetIterationTime(segundos);
    }
    state.counters["paginas"] = paginas;
    // How much of it is writing the laid-out pages to the file.
    state.counters["escrita_ms"] = escritaMs / double(state.iterations());
    const std::string medida = std::string(e.nome) + ", " + periodo.nome + ": whole report to PDF";
    Limites::programa().verifica(medida.c_str(), total / double(state.iterations()) * 1000, LimitePdfMs, "ms");
}

// The data step alone: ler() (counter "primeiras_ms": how much of the first page's wait is
// reading) and, for a listing that reads while it draws, the rest of its rows.
void leitura(benchmark::State &state, const EntradaListagem &e, const Periodo &periodo)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    qsizetype linhas = 0;
    double primeiras = 0;
    for (auto _ : state) {
        std::unique_ptr<Listagem> l = e.cria(db, periodo);
        QElapsedTimer t;
        t.start();
        linhas = l->ler();
        primeiras += t.nsecsElapsed() / 1e6;
        for (qsizetype mais = l->lerMais(linhas, {}); mais > linhas; mais = l->lerMais(linhas, {}))
            linhas = mais;
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.counters["linhas"] = double(linhas);
    state.counters["primeiras_ms"] = primeiras / double(state.iterations());
}

void registaBenchmarks()
{
    for (const EntradaListagem &e : listagens())
        for (const Periodo &p : Periodos) {
            const std::string nome = std::string(e.nome) + " (" + p.nome + ")";
            benchmark::RegisterBenchmark((nome + ": leitura").c_str(),
                                         [e, &p](benchmark::State &s) { leitura(s, e, p); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(p.iteracoes);
            // The first page is cheap even over ten years: five turns at least. The journal's two
            // ranges are set beside each other by their medians, a few milliseconds apart while a
            // turn swings by tens: 21 turns each.
            const int voltas = std::string(e.nome) == "Diário de Viagens" ? 21 : std::max(5, p.iteracoes);
            benchmark::RegisterBenchmark((nome + ": primeira página").c_str(),
                                         [e, &p](benchmark::State &s) { primeiraPagina(s, e, p); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(voltas);
            benchmark::RegisterBenchmark((nome + ": PDF").c_str(), [e, &p](benchmark::State &s) { pdf(s, e, p); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(p.iteracoes);
        }
}

} // namespace

int main(int argc, char **argv)
{
    DadosEmpresa::actual().EmpresaNome = QStringLiteral("Ostrel, Ldª");
    JanelaPrevisao::instalarFabrica(&WVSPrint::cria);
    registaBenchmarks();
    return correSobreBaseDados(argc, argv, QStringLiteral("zb_listagens"), [](BaseDadosBench &bd) {
        QElapsedTimer t;
        t.start();
        const bool pronta = povoaEscritorioDezAnos(bd.ligacao()) && povoaCartoesDezAnos(bd.ligacao());
        std::fprintf(stderr, "database prepared in %.1f s\n", t.nsecsElapsed() / 1e9);
        return pronta;
    });
}
