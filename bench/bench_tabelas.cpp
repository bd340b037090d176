// The master-table screens over ten years of data: 100,000 passengers, 100,000 trips (one
// passenger in ten on none), 200,000 trip legs, 120 cost centres with 500,000 trip centre rows,
// and a hundred rows in each other master table.
// Limits: each of the ten screens built and loaded (grid filled, last row shown) in at most
// 1 s; the in-use check of a passenger on no trip (the longest: it reads until it is sure) at
// most 20 ms.
//
// Like bench_avisos it starts its own throw-away cluster with scripts/pgcluster.sh unless
// ZELVANI_TEST_CLUSTER names the state file of one already running. It runs on the offscreen
// platform unless another is set.

#include "app/adatabase.h"
#include "services/mervo_verificacoes.h"
#include "tables/ecras_tables.h"
#include "tables/frm_tab_mestre.h"
#include "tables/frm_tab_passageiros.h"
#include "tables/frm_tab_seguradoras.h"
#include "tables/frm_tab_utilizadores.h"
#include "util/sessao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>

#include "apoio_bd.h"
#include "limites.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr double LimiteAberturaMs = 1000;
constexpr double LimiteEmUsoMs = 20;

bool povoa(const QSqlDatabase &db)
{
    // The tables must exist before the inserts below can run. Any state other than Feita ends the
    // seeding with false.
    if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
        return false;
    // Every code is worked out from the row number g, so the data comes out with the same keys
    // each time. Trips take passenger g * 7 % 90000, which reaches 00000 to 89999 and leaves 90000
    // to 99999 without trips. Integer division shares out the children: g / 2 gives each trip two
    // legs, g / 5 five centre rows. In the centre rows the centre turns fastest, then the month
    // every 120 rows, then the year every 1440: g = 1500 is trip 0000000300, centre C060, month
    // 01, last year.
    QStringList sql{
        QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao, bi, contribuinte, numpassageiro) "
                       "SELECT lpad(g::text, 5, '0'), 'Passageiro número ' || g, 'BI' || g, (200000000 + g)::text, "
                       "'F' || g FROM generate_series(0, 99999) g"),
        QStringLiteral("INSERT INTO movviagens (idprocesso, data, passageiro, agencia, viatura, seguradora, motivoviagem, "
                       "estadobilhete) SELECT lpad(g::text, 10, '0'), to_char(current_date - g % 3650, 'YYYY-MM-DD'), "
                       "lpad((g * 7 % 90000)::text, 5, '0'), lpad((g % 100)::text, 5, '0'), lpad((g % 100)::text, 5, '0'), "
                       "lpad((g % 100)::text, 5, '0'), lpad((g % 100)::text, 5, '0'), lpad((g % 100)::text, 5, '0') "
                       "FROM generate_series(0, 99999) g"),
        QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, hotel, itinerarioorigem, itinerariodestino) "
                       "SELECT lpad((g / 2)::text, 10, '0'), lpad((g % 100)::text, 5, '0'), lpad((g % 100)::text, 5, '0'), "
                       "lpad(((g + 1) % 100)::text, 5, '0') FROM generate_series(0, 199999) g"),
        QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) "
                       "SELECT 'C' || lpad(c::text, 3, '0'), 'Centro ' || c FROM generate_series(0, 119) c"),
        QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                       "SELECT lpad((g / 5)::text, 10, '0'), 'C' || lpad((g % 120)::text, 3, '0'), "
                       "(extract(year FROM current_date)::int - (g / 1440) % 10)::text, "
                       "lpad((1 + (g / 120) % 12)::text, 2, '0'), 100, (g % 200) / 10.0, 'N' "
                       "FROM generate_series(0, 499999) g"),
        QStringLiteral("INSERT INTO tabutilizadores (utilizador) SELECT 'utilizador' || g FROM generate_series(0, 99) g"),
    };
    // Each entry pairs a table with its code column. The hundred codes 00000 to 00099 are the ones
    // the trips and legs above take with g % 100, so changing the count here means changing it
    // there.
    for (const char *t : {"tabagencias|agencia", "tabviaturas|viatura", "tabseguradoras|seguradora", "tabhoteis|hotel",
                          "tabmotivosviagem|motivoviagem", "tabestadosbilhete|estadobilhete", "tabitinerarios|itinerario"}) {
        const QString tabela = QString::fromLatin1(t).section(u'|', 0, 0), coluna = QString::fromLatin1(t).section(u'|', 1);
        sql << QStringLiteral("INSERT INTO %1 (%2, designacao) SELECT lpad(g::text, 5, '0'), 'Registo ' || g "
                              "FROM generate_series(0, 99) g").arg(tabela, coluna);
    }
    // Goes last so that the planner's statistics describe the full tables and not the empty ones.
    sql << QStringLiteral("ANALYZE");
    // Runs the statements in list order and stops at the first that fails, so nothing after it is
    // executed.
    return std::all_of(sql.cbegin(), sql.cend(), [&](const QString &s) { return executa(db, s); });
}

// Picks the form class by the address of the description, not by its contents: a copy of the
// passengers' description would get the plain frmTabMestre. Callers must pass the shared object
// itself.
std::unique_ptr<frmTabMestre> constroi(const DescricaoMestre &d)
{
    if (&d == &DescricoesMestres::seguradoras())
        return std::make_unique<frmTabSeguradoras>();
    if (&d == &DescricoesMestres::passageiros())
        return std::make_unique<frmTabPassageiros>();
    if (&d == &DescricoesMestres::utilizadores())
        return std::make_unique<frmTabUtilizadores>();
    return std::make_unique<frmTabMestre>(d);
}

void BM_AbreEcra(benchmark::State &state)
{
    // The argument is an index into todas(), which must hold at least as many entries as the range
    // registered below.
    const DescricaoMestre &d = *DescricoesMestres::todas().at(state.range(0));
    state.SetLabel(d.form.toStdString());
    double maximo = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto f = constroi(d);
        f->Carrega();
        // Handles the events that building and loading left queued, so their cost falls inside the
        // measured time.
        QApplication::processEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        // SetIterationTime takes seconds: 250,000,000 ns become 250 ms here and 0.25 s there.
        state.SetIterationTime(ms / 1000);
        // The slowest opening is what meets the limit, not the mean: 300, 280 and 1200 ms average
        // 593 but fail.
        maximo = std::max(maximo, ms);
        // Looked at after the clock is read, so the check adds nothing to the figure. The form is
        // destroyed later still, at the end of the iteration, and is not timed either.
        if (f->grelha() == nullptr || f->caixaCodigo()->text().isEmpty())
            state.SkipWithError("the screen showed no record");
    }
    state.counters["max_ms"] = maximo;
    Limites::programa().verifica(qPrintable(QStringLiteral("opening ") + d.form), maximo, LimiteAberturaMs, "ms");
}
// DenseRange includes both ends, so 0 to 9 is ten screens; a further one needs a wider range to be
// measured.
BENCHMARK(BM_AbreEcra)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_EmUsoPassageiro(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    QSqlQuery q(db);
    // A passenger on no trip, and one on a trip.
    q.exec(QStringLiteral("SELECT numregisto FROM tabpassageiros WHERE passageiro IN ('95000', '00007') ORDER BY passageiro DESC"));
    // The descending order puts 95000 in the first row and 00007 in the second, and the two reads
    // rely on it. Trip 1 carries passenger 00007 (1 * 7), while no trip reaches 95000.
    q.next();
    const qint64 livre = q.value(0).toLongLong();
    q.next();
    const qint64 usado = q.value(0).toLongLong();
    const qint64 n = state.range(0) == 0 ? livre : usado;
    const auto esperado = state.range(0) == 0 ? VerificacoesRegisto::Uso::Livre : VerificacoesRegisto::Uso::EmUso;
    state.SetLabel(state.range(0) == 0 ? "on no trip" : "on a trip");
    double maximo = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto uso = VerificacoesRegisto::usoRegisto(db, u"TabPassageiros", n);
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        maximo = std::max(maximo, ms);
        // A fast but wrong answer must not count as a good figure, so each result is compared with
        // the one expected for this argument.
        if (uso != esperado)
            state.SkipWithError("wrong answer");
    }
    state.counters["max_ms"] = maximo;
    // Both arguments come through here, so the passenger on a trip is held to the same limit as
    // the one on none.
    Limites::programa().verifica("in-use check of a passenger", maximo, LimiteEmUsoMs, "ms");
}
BENCHMARK(BM_EmUsoPassageiro)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // The seeding goes in as a callback because it needs the connection of the bench database,
    // which is handed to it as bd.
    return correSobreBaseDados(argc, argv, QStringLiteral("zb_tabelas"), [](BaseDadosBench &bd) { return povoa(bd.ligacao()); });
}
