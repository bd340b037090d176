// The passengers' listing of 100,000 passengers (every column filled, names, regions and
// municipalities long enough to be cut) through the listing's own run: read as a stream, laid
// out and written to PDF within 5 s; from the click, the preview shows its first page within
// 1 s. Times are held to their limits on the mean; "show_ms" is the part of the PDF time spent in Show. It runs on the offscreen platform unless another is set.

#include "app/adatabase.h"
#include "report/cprinter.h"
#include "report/documento_relatorio.h"
#include "report/janela_previsao.h"
#include "report/vista_pagina.h"
#include "report/wvs_print.h"
#include "reports/listagem_tabela.h"
#include "util/empresa.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "apoio_bd.h"
#include "primeira_pagina.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double LimitePdfMs = 5000;
constexpr double LimitePrimeiraMs = 1000;

bool povoa(const QSqlDatabase &db)
{
    if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
        return false;
    return executa(db, QStringLiteral(
                           "INSERT INTO tabpassageiros (passageiro, designacao, regiao, concelho, contribuinte) "
                           "SELECT lpad(g::text, 5, '0'), 'Passageiro número ' || g || ' da empresa de viagens', "
                           "'Região Autónoma ' || g % 40, 'Concelho de Nome Comprido ' || g % 300, "
                           "(200000000 + g)::text FROM generate_series(0, 99999) g"));
}

const ListagemTabelaDescricao &passageiros() { return *ListagensTabelas::descricao(u"frmImpTabPassageiros"); }

// One print to the screen on `doc`; `mostra` gets the finished surface.
FimListagem corre(const QSqlDatabase &db, ReportDocument *doc, std::function<void(cPrinter &)> mostra)
{
    ListagemTabela l(db, passageiros(), QStringLiteral("Passageiro"));
    SaidaListagem s;
    s.documento = doc;
    s.escolhe = [](const QString &, QString &impressora) {
        impressora = QStringLiteral("PDF");
        return qint16(1);
    };
    s.continua = [](cPrinter &) { return true; };
    s.mostra = std::move(mostra);
    return correListagemTabela(l, s);
}

void BM_PassageirosPdf(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    QTemporaryDir pasta;
    double total = 0, saida = 0;
    int paginas = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        ReportDocument doc;
        corre(db, &doc, [&](cPrinter &p) {
            QElapsedTimer s;
            s.start();
            QString ficheiro = pasta.filePath(QStringLiteral("passageiros.pdf"));
            p.Show(OpcoesShow{}, ficheiro);
            saida += s.nsecsElapsed() / 1e9;
        });
        paginas = doc.numeroPaginas();
        const double s = t.nsecsElapsed() / 1e9;
        total += s;
        state.SetIterationTime(s);
    }
    state.counters["paginas"] = paginas;
    state.counters["show_ms"] = saida / double(state.iterations()) * 1000;
    Limites::programa().verifica("passengers' listing to PDF", total / double(state.iterations()) * 1000,
                                 LimitePdfMs, "ms");
}
BENCHMARK(BM_PassageirosPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The read alone, every printed field of every row taken: the run's share that is not drawing.
void BM_PassageirosLeitura(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    qint64 linhas = 0;
    for (auto _ : state) {
        ListagensTabelas::LeitorListagem l(db, passageiros(),
                                           ListagensTabelas::consulta(passageiros(), QStringLiteral("Passageiro")));
        linhas = 0;
        while (l.proxima()) {
            for (qsizetype i = 0; i < passageiros().colunas.size(); ++i)
                benchmark::DoNotOptimize(l.valor(i));
            ++linhas;
        }
    }
    state.counters["linhas"] = double(linhas);
}
BENCHMARK(BM_PassageirosLeitura)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the click to the preview's first page painted (primeira_pagina.h).
void BM_PassageirosPrimeiraPagina(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    double total = 0;
    for (auto _ : state) {
        const double segundos = mede([&](const SaidaListagem &s) {
                                    ListagemTabela l(db, passageiros(), QStringLiteral("Passageiro"));
                                    return correListagemTabela(l, s);
                                }).segundos;
        if (segundos == 0) {
            state.SkipWithError("the listing was not shown");
            return;
        }
        total += segundos;
        state.SetIterationTime(segundos);
    }
    Limites::programa().verifica("passengers' listing, preview's first page", total / double(state.iterations()) * 1000,
                                 LimitePrimeiraMs, "ms");
}
BENCHMARK(BM_PassageirosPrimeiraPagina)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    JanelaPrevisao::instalarFabrica(&WVSPrint::cria);
    return correSobreBaseDados(argc, argv, QStringLiteral("zb_listagens_tabelas"), [](BaseDadosBench &bd) {
        DadosEmpresa::actual().EmpresaNome = QStringLiteral("Ostrel, Ldª");
        return povoa(bd.ligacao());
    });
}
