// The notices on ten years of data: 100,000 trips, 500,000 trip cost-centre rows, 14,400 budget
// rows (120 centres, ten years), 100,000 passengers and 40,000 cards, with 100,000 open notices
// (80,000 trips and 20,000 cards whose alert has come and is not done).
// Limits: the login's part from the main window's construction to its load done (the notices
// window opened through the access gate and its first check started) at most 400 ms; the
// interface never blocked more than 50 ms by a check (counter "bloqueio_max_ms": the longest
// turn of the event loop that was the check's work, the list shown and painted; see Batimento),
// at the login and for a timer check over a full list. "bloqueio_geral_max_ms" is the longest
// turn of any kind meanwhile, for information.
//
// Like bench_esquema it starts its own throw-away cluster with scripts/pgcluster.sh unless
// ZELVANI_TEST_CLUSTER names the state file of one already running. It runs on the offscreen
// platform unless another is set.

#include "app/acessos_chaves.h"
#include "app/adatabase.h"
#include "app/registo_ecras.h"
#include "lists/grid_view.h"
#include "shell/avisos_dados.h"
#include "shell/ecras_shell.h"
#include "shell/frm_avisos.h"
#include "shell/wmenu.h"
#include "util/sessao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QTimer>

#include "apoio_bd.h"
#include "limites.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr double LimiteEntradaMs = 400;
constexpr double LimiteBloqueioMs = 50;
constexpr int AvisosAbertos = 100000;

bool povoa(const QSqlDatabase &db, const QString &login)
{
    if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO acessos (utilizador, chave, value) VALUES (?, ?, 1)"));
    q.addBindValue(login);
    q.addBindValue(ChaveEcra(QStringLiteral("frmAvisos"), QStringLiteral("Controlo de Avisos")));
    if (!q.exec())
        return false;
    // Dates relative to today: the open alerts lie in the past ten years, the others are done or
    // still to come. Budgets cover the ten years up to this one, with alerts on every row.
    return executa(db, QStringLiteral(
               "INSERT INTO tabpassageiros (passageiro, designacao) "
               "SELECT lpad(g::text, 5, '0'), 'Passageiro número ' || g FROM generate_series(0, 99999) g"))
           && executa(db, QStringLiteral(
                  "INSERT INTO movviagens (idprocesso, data, passageiro, alert_data, alert_executado) "
                  "SELECT lpad(g::text, 10, '0'), to_char(current_date - g % 3650, 'YYYY-MM-DD'), "
                  "lpad((g * 7 % 100000)::text, 5, '0'), "
                  "CASE WHEN g % 10 = 9 THEN to_char(current_date + 1 + g % 30, 'YYYY-MM-DD') "
                  "ELSE to_char(current_date - g % 3650, 'YYYY-MM-DD') END, "
                  "CASE WHEN g % 10 = 8 THEN 1 ELSE 0 END FROM generate_series(0, 99999) g"))
           && executa(db, QStringLiteral(
                  "INSERT INTO movcartoes (idprocesso, cartao, pagamentodata, pagamentoalertdata, "
                  "pagamentoalertexecutado) "
                  "SELECT lpad(g::text, 10, '0'), lpad(g::text, 16, '4'), "
                  "to_char(current_date - g % 3650, 'YYYY-MM-DD'), to_char(current_date - g % 3650, 'YYYY-MM-DD'), "
                  "g % 2 FROM generate_series(0, 39999) g"))
           && executa(db, QStringLiteral(
                  "INSERT INTO tabcentrocustos (centrocusto, designacao) "
                  "SELECT 'C' || lpad(c::text, 3, '0'), 'Centro ' || c FROM generate_series(0, 119) c"))
           && executa(db, QStringLiteral(
                  "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, alertpercentmensal, "
                  "alertpercentanual) "
                  "SELECT 'C' || lpad(c::text, 3, '0'), (extract(year FROM current_date)::int - y)::text, "
                  "lpad(m::text, 2, '0'), 400 + c * 5, 50 + c % 40, 60 + c % 30 "
                  "FROM generate_series(0, 119) c, generate_series(0, 9) y, generate_series(1, 12) m"))
           && executa(db, QStringLiteral(
                  "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                  "SELECT lpad((g / 5)::text, 10, '0'), 'C' || lpad((g % 120)::text, 3, '0'), "
                  "(extract(year FROM current_date)::int - (g / 1440) % 10)::text, "
                  "lpad((1 + (g / 120) % 12)::text, 2, '0'), 100, (g % 200) / 10.0, 'N' "
                  "FROM generate_series(0, 499999) g"))
           && executa(db, QStringLiteral("ANALYZE"));
}

// The longest the event loop went without a turn, from `inicio` until the check has answered
// and the list has been laid out and painted: over everything ("geral", which at the login
// includes the main window's own first paint), and over the turns that are the check's work on
// the interface thread ("verificacao": `inicio`, which clears the list and starts the reads, and
// every turn from the answer on, which fills the list and lays it out).
class Batimento {
public:
    explicit Batimento(const frmAvisos &janela) : m_janela(janela)
    {
        m_pulso.setTimerType(Qt::PreciseTimer);
        m_pulso.setInterval(1);
        QObject::connect(&m_pulso, &QTimer::timeout, [this] { marca(); });
        QObject::connect(&janela, &frmAvisos::verificacaoTerminada, &m_pulso, [this] { m_respondeu = true; });
    }

    // Runs `inicio` (which must return at once) and the event loop until the answer is in.
    void mede(const std::function<void()> &inicio)
    {
        m_maximoNs = 0;
        m_maximoVerificacaoNs = 0;
        m_respondeu = false;
        m_relogio.start();
        m_ultimo = 0;
        m_pulso.start();
        inicio();
        m_maximoVerificacaoNs = m_relogio.nsecsElapsed();
        marca();
        QEventLoop ciclo;
        QTimer fim;
        QObject::connect(&fim, &QTimer::timeout, &ciclo, [&] {
            if (!m_janela.verificando())
                ciclo.quit();
        });
        fim.start(5);
        ciclo.exec();
        m_respostaNs = m_relogio.nsecsElapsed();
        // The rows' layout and first paint come on the next turns.
        QTimer::singleShot(200, &ciclo, &QEventLoop::quit);
        ciclo.exec();
        m_pulso.stop();
    }

    double maximoMs() const { return m_maximoNs / 1e6; }
    double maximoVerificacaoMs() const { return m_maximoVerificacaoNs / 1e6; }
    double respostaMs() const { return m_respostaNs / 1e6; }

private:
    void marca()
    {
        const qint64 agora = m_relogio.nsecsElapsed();
        m_maximoNs = std::max(m_maximoNs, agora - m_ultimo);
        if (m_respondeu)
            m_maximoVerificacaoNs = std::max(m_maximoVerificacaoNs, agora - m_ultimo);
        m_ultimo = agora;
    }

    const frmAvisos &m_janela;
    QTimer m_pulso;
    QElapsedTimer m_relogio;
    qint64 m_ultimo = 0;
    qint64 m_maximoNs = 0;
    qint64 m_maximoVerificacaoNs = 0;
    qint64 m_respostaNs = 0;
    bool m_respondeu = false;
};

frmAvisos *avisosDe(const WMenu &menu)
{
    for (QMdiSubWindow *s : menu.area()->subWindowList())
        if (auto *f = qobject_cast<frmAvisos *>(s->widget()))
            return f;
    return nullptr;
}

GanchosWMenu ganchos()
{
    GanchosWMenu g;
    g.porta = GanchosWMenu::programa().porta;
    return g;
}

// From the main window's construction to its load done, then the first check's answer.
void BM_EntradaJanelaPrincipal(benchmark::State &state)
{
    double entrada = 0, bloqueio = 0, geral = 0, resposta = 0;
    int linhas = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto menu = std::make_unique<WMenu>(ganchos());
        menu->show();
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        entrada = std::max(entrada, ms);
        frmAvisos *avisos = avisosDe(*menu);
        if (!avisos) {
            state.SkipWithError("the notices window did not open");
            break;
        }
        // The check started by the load: the loop measured from where the load left it.
        Batimento b(*avisos);
        b.mede([] {});
        bloqueio = std::max(bloqueio, b.maximoVerificacaoMs());
        geral = std::max(geral, b.maximoMs());
        resposta = std::max(resposta, ms + b.respostaMs());
        linhas = avisos->lvwAvisos()->linhas();
    }
    state.counters["entrada_max_ms"] = entrada;
    state.counters["bloqueio_max_ms"] = bloqueio;
    state.counters["bloqueio_geral_max_ms"] = geral;
    state.counters["resposta_max_ms"] = resposta;
    state.counters["avisos"] = linhas;
    if (linhas < AvisosAbertos)
        state.SkipWithError("fewer notices than the open alerts");
    Limites::programa().verifica("login to main window", entrada, LimiteEntradaMs, "ms");
    Limites::programa().verifica("interface blocked by the login's check", bloqueio, LimiteBloqueioMs, "ms");
}
BENCHMARK(BM_EntradaJanelaPrincipal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The tenth counted tick over a list already full: the list cleared, read again, filled again.
void BM_VerificacaoDoTimer(benchmark::State &state)
{
    auto menu = std::make_unique<WMenu>(ganchos());
    menu->show();
    frmAvisos *avisos = avisosDe(*menu);
    if (!avisos) {
        state.SkipWithError("the notices window did not open");
        return;
    }
    Batimento b(*avisos);
    b.mede([] {});
    double bloqueio = 0, geral = 0, resposta = 0;
    for (auto _ : state) {
        b.mede([avisos] {
            for (int i = 0; i < ContadorAvisos::Intervalo; ++i)
                avisos->tick();
        });
        state.SetIterationTime(b.maximoVerificacaoMs() / 1000);
        bloqueio = std::max(bloqueio, b.maximoVerificacaoMs());
        geral = std::max(geral, b.maximoMs());
        resposta = std::max(resposta, b.respostaMs());
    }
    state.counters["bloqueio_max_ms"] = bloqueio;
    state.counters["bloqueio_geral_max_ms"] = geral;
    state.counters["resposta_max_ms"] = resposta;
    state.counters["avisos"] = avisos->lvwAvisos()->linhas();
    Limites::programa().verifica("interface blocked by a timer check", bloqueio, LimiteBloqueioMs, "ms");
}
BENCHMARK(BM_VerificacaoDoTimer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// For information: the reads of one check on the worker, connection included.
void BM_LeiturasDaVerificacao(benchmark::State &state)
{
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    qsizetype linhas = 0;
    for (auto _ : state) {
        const Avisos::Verificacao v = Avisos::verificaPrivada(EstadoLogin::actual(), hoje);
        if (!v.ligou)
            state.SkipWithError(qPrintable(v.erro.text()));
        linhas = v.linhas.size();
    }
    state.counters["avisos"] = double(linhas);
}
BENCHMARK(BM_LeiturasDaVerificacao)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return correSobreBaseDados(argc, argv, QStringLiteral("zb_avisos"), [](BaseDadosBench &bd) {
        RegistaEcrasShell(RegistoEcras::programa());
        return povoa(bd.ligacao(), bd.superuser());
    });
}
