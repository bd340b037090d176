// The access rights with 200 logins' rows in `Acessos` (every screen and button of the program
// for each). Limits: the inventory of a new login at most 300 ms; a gate check (a screen's row
// and one of its buttons' rows) at most 5 ms; both on the mean time, the slowest shown as
// "max_ms". The inventory is each new login's own, at its first entry over TCP, as the program
// makes it; the gate is read by a login too.
//
// Like bench_esquema it starts its own throw-away cluster with scripts/pgcluster.sh unless
// ZELVANI_TEST_CLUSTER names the state file of one already running.

#include "app/acessos_direitos.h"
#include "app/adatabase.h"
#include "app/registo_ecras.h"
#include "util/locale_numerico.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include "apoio_bd.h"
#include "limites.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Logins = 200;
constexpr double LimiteInventarioMs = 300;
constexpr double LimitePortaMs = 5;
const QString Modelo = QStringLiteral("posto000");
// The new logins, one per inventory, and the company for the administrator's clean-up.
constexpr int Inventarios = 5;
QString loginNovo(int n) { return QStringLiteral("novo%1_%2").arg(QCoreApplication::applicationPid()).arg(n); }
const QString SenhaNovos = QStringLiteral("Bench-Acessos1");
const BaseDadosBench *g_bd = nullptr;

// One login inventoried as the program does it, then its rows copied for the other 199.
bool povoa(const QSqlDatabase &db)
{
    if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
        return false;
    Acessos acessos;
    acessos.setUtilizador(Modelo);
    acessos.CriaTodososAcessos(Modelo, true);
    return executa(db, QStringLiteral(
               "INSERT INTO acessos (utilizador, chave, value, chave1, form, ctrl, caption, ctrlcap, campotmp) "
               "SELECT 'posto' || lpad(n::text, 3, '0'), chave, value, chave1, form, ctrl, caption, ctrlcap, "
               "campotmp FROM acessos, generate_series(1, %1) n WHERE utilizador = '%2'")
                                   .arg(Logins - 1)
                                   .arg(Modelo))
           && executa(db, QStringLiteral("ANALYZE acessos"));
}

int linhas(const QSqlDatabase &db, const QString &onde)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM acessos ") + onde) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// A login seen for the first time: every screen and button row created.
void BM_InventarioNovoLogin(benchmark::State &state)
{
    const QSqlDatabase admin = g_bd->administrador();
    Acessos acessos;
    double maximo = 0, total = 0;
    int n = 0;
    for (auto _ : state) {
        const QString login = loginNovo(++n);
        if (!g_bd->entraComo(login, SenhaNovos)) {
            state.SkipWithError("the new login could not log in");
            break;
        }
        acessos.setUtilizador(login);
        QElapsedTimer t;
        t.start();
        acessos.CriaTodososAcessos(login, true);
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        maximo = std::max(maximo, ms);
        total += ms;
        executa(admin, QStringLiteral("DELETE FROM acessos WHERE utilizador = '%1'").arg(login));
    }
    state.counters["max_ms"] = maximo;
    state.counters["linhas_tabela"] = linhas(admin, QString());
    state.counters["linhas_login"] = linhas(admin, QStringLiteral("WHERE utilizador = '%1'").arg(Modelo));
    if (n > 0)
        Limites::programa().verifica("inventory of a new login", total / n, LimiteInventarioMs, "ms");
}
BENCHMARK(BM_InventarioNovoLogin)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Inventarios);

// The gate's reads for one button of a screen, for a login in the middle of the table.
void BM_VerificacaoPorta(benchmark::State &state)
{
    Acessos acessos;
    double maximo = 0, total = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const bool pode = acessos.CheckAcesso(QStringLiteral("frmAvisos"), QStringLiteral("Controlo de Avisos"),
                                              QStringLiteral("posto100"), QStringLiteral("cmdRefresh"));
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        maximo = std::max(maximo, ms);
        total += ms;
        ++n;
        if (!pode)
            state.SkipWithError("the right was not found");
    }
    state.counters["max_ms"] = maximo;
    if (n > 0)
        Limites::programa().verifica("gate check", total / n, LimitePortaMs, "ms");
}
BENCHMARK(BM_VerificacaoPorta)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FixaLocaleNumerico();
    benchmark::Initialize(&argc, argv);
    int resultado = 1;
    {
        BaseDadosBench bd(QStringLiteral("zb_acessos"));
        g_bd = &bd;
        EstadoLogin::actual().UtilizadorActual = bd.superuser();
        bool pronta = bd.pronta() && povoa(bd.ligacao());
        for (int n = 1; pronta && n <= Inventarios; ++n)
            pronta = bd.criaLogin(loginNovo(n), SenhaNovos);
        resultado = correBenchmarks(pronta);
    }
    benchmark::Shutdown();
    return resultado;
}
