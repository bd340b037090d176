// The card and budget screens on ten years of data: 100,000 cards, 12,000 budget rows (500
// centres, this year and the last, every month) and 500,000 trip cost-centre rows over the ten
// years. Limits: each screen opens (built and loaded: its grid filled and a record shown) in at
// most 1 s; copying every centre's budget into the twelve months of the next year (500 centres,
// 6,000 rows) at most 2 s. The screens are a program login's, with their rights, over TCP, as
// at a workstation; the data is written by the server's administrator before.
//
// Like bench_esquema it starts its own throw-away cluster with scripts/pgcluster.sh unless
// ZELVANI_TEST_CLUSTER names the state file of one already running. It runs on the offscreen
// platform unless another is set.

#include "app/adatabase.h"
#include "lists/grid_view.h"
#include "movements/frm_mov_cartoes.h"
#include "app/acessos_chaves.h"
#include "movements/frm_mov_centro_custos_orc.h"
#include "movements/orcamentos_dados.h"
#include "util/sessao.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>

#include "apoio_bd.h"
#include "limites.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr double LimiteAberturaMs = 1000;
constexpr double LimiteCopiaMs = 2000;
constexpr int Cartoes = 100000;
constexpr int Centros = 500;

bool povoa(const QSqlDatabase &db)
{
    if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
        return false;
    return executa(db, QStringLiteral(
               "INSERT INTO tabcentrocustos (centrocusto, designacao) "
               "SELECT 'C' || lpad(c::text, 3, '0'), 'Centro de custo ' || c FROM generate_series(0, %1) c")
                           .arg(Centros - 1))
           && executa(db, QStringLiteral(
                  "INSERT INTO movcartoes (idprocesso, cartao, codigoencomenda, cartaovalor, datacarregamento, motivo, "
                  "centrocusto, concluido, facturado, fatura, pagamento, pagamentoalertdata, pagamentoalertexecutado) "
                  "SELECT lpad(g::text, 10, '0'), lpad((g * 7919 % 1000003)::text, 16, '4'), 'E' || g, "
                  "(g % 5000) / 4.0 + 1, to_char(current_date - g % 3650, 'YYYY-MM-DD'), "
                  "'Carregamento para deslocação número ' || g, 'C' || lpad((g % %2)::text, 3, '0'), "
                  "g % 3 / 2, g % 2, g % 2, g % 2, to_char(current_date - g % 3650, 'YYYY-MM-DD'), g % 2 "
                  "FROM generate_series(1, %1) g").arg(Cartoes).arg(Centros))
           && executa(db, QStringLiteral(
                  "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                  "SELECT lpad((g / 5)::text, 10, '0'), 'C' || lpad((g % %1)::text, 3, '0'), "
                  "(extract(year FROM current_date)::int - (g / 6000) % 10)::text, "
                  "lpad((1 + (g / %1) % 12)::text, 2, '0'), 100, (g % 200) / 10.0, 'N' "
                  "FROM generate_series(0, 499999) g").arg(Centros))
           && executa(db, QStringLiteral(
                  "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, alertpercentmensal, "
                  "alertpercentanual, observacoes) "
                  "SELECT 'C' || lpad(c::text, 3, '0'), (extract(year FROM current_date)::int - y)::text, "
                  "lpad(m::text, 2, '0'), 400 + c * 5, 50, 60 + c % 30, 'Orçamento ' || c "
                  "FROM generate_series(0, %1) c, generate_series(0, 1) y, generate_series(1, 12) m").arg(Centros - 1))
           && executa(db, QStringLiteral("ANALYZE"));
}

template <typename Ecra>
void abre(benchmark::State &state, const char *medida)
{
    double maximo = 0;
    int linhas = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto ecra = std::make_unique<Ecra>();
        ecra->Carrega();
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        maximo = std::max(maximo, ms);
        linhas = ecra->template findChild<GridView *>(QStringLiteral("lvwTabela"))->linhas();
    }
    state.counters["abertura_max_ms"] = maximo;
    state.counters["linhas"] = linhas;
    Limites::programa().verifica(medida, maximo, LimiteAberturaMs, "ms");
}

// The grid holds every card (no filter is stored for the user).
void BM_AbreCartoes(benchmark::State &state)
{
    abre<frmMovCartoes>(state, "card screen opening");
}
BENCHMARK(BM_AbreCartoes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The grid holds this year's January of every centre.
void BM_AbreOrcamentos(benchmark::State &state)
{
    abre<frmMovCentroCustosOrc>(state, "budget screen opening");
}
BENCHMARK(BM_AbreOrcamentos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Every centre into the twelve months of the next year, which holds nothing before each copy.
void BM_CopiaProximoAno(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    const QString ano = QString::number(QDate::currentDate().year() + 1);
    const QStringList meses = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};
    double maximo = 0;
    int feitas = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        feitas = Orcamentos::CopiaRegistos(db, ano, meses);
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        maximo = std::max(maximo, ms);
        executa(db, QStringLiteral("DELETE FROM movcentrocustosorc WHERE ano = '%1'").arg(ano));
    }
    state.counters["copia_max_ms"] = maximo;
    state.counters["linhas"] = feitas;
    if (feitas != Centros * 12)
        state.SkipWithError("the copy did not make a row per centre and month");
    Limites::programa().verifica("copy of a year for 500 centres", maximo, LimiteCopiaMs, "ms");
}
BENCHMARK(BM_CopiaProximoAno)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return correSobreBaseDados(argc, argv, QStringLiteral("zb_cartoes_orcamentos"), [](BaseDadosBench &bd) {
        const QString login = QStringLiteral("bench%1").arg(QCoreApplication::applicationPid());
        const QString senha = QStringLiteral("Bench-Cartoes1");
        const QString cartoes = ChaveEcra(QStringLiteral("frmMovCartoes"), frmMovCartoes::Caption);
        const QString orcamentos = ChaveEcra(QStringLiteral("frmMovCentroCustosOrc"), frmMovCentroCustosOrc::Caption);
        return povoa(bd.ligacao())
               && bd.criaLoginComDireitos(login, senha,
                                          {cartoes, orcamentos, ChaveBotao(orcamentos, QStringLiteral("cmdCopiaRegistos"))})
               && bd.entraComo(login, senha);
    });
}
