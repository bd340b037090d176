// A trip save that waits for a colleague, as the clerk meets it with mouse and keys: the hourglass
// from the start of the wait, and a click on another trip and a key typed meanwhile dropped, not
// applied once the wait is over. The refusal stands over the trip that was being saved, with
// what the clerk typed, and the same save goes through once the colleague lets go.
#include "apoio_ecra_viagens.h"

#include "services/bloqueios.h"
#include "support/main_teste.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace apoio_ecra_viagens;

namespace {

const QString Salva = QStringLiteral("0000000001");
const QString Outra = QStringLiteral("0000000002");

int formaDoPonteiro()
{
    const QCursor *c = QGuiApplication::overrideCursor();
    return c ? int(c->shape()) : -1;
}

// The press and release of a left click at `ponto` of `w`, as the window system hands them over.
std::vector<std::unique_ptr<QEvent>> clique(QWidget *w, QPoint ponto)
{
    std::vector<std::unique_ptr<QEvent>> r;
    for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        r.push_back(std::make_unique<QMouseEvent>(t, QPointF(ponto), QPointF(w->mapToGlobal(ponto)), Qt::LeftButton,
                                                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                  Qt::NoModifier));
    return r;
}

} // namespace

class TstGravacaoEsperaRato : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void cliqueDuranteAEspera_data();
    void cliqueDuranteAEspera();

private:
    QSqlDatabase db() const { return m_bd->connection(); }
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegionaisGuard> m_regionais;
};

void TstGravacaoEsperaRato::init()
{
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
    m_bd = baseDados(QStringLiteral("gravacao_espera_rato"));
    semeia(db());
    filtro(db(), {QStringLiteral("EMI"), QStringLiteral("RES")});
}

void TstGravacaoEsperaRato::cleanup()
{
    QSqlDatabase::removeDatabase(QStringLiteral("colega"));
    m_bd.reset();
    m_regionais.reset();
}

void TstGravacaoEsperaRato::cliqueDuranteAEspera_data()
{
    // What the colleague holds, and whether the input reaches the program while the save still
    // waits (an event loop run inside it) or queues up behind it (the wait holding the thread).
    QTest::addColumn<QString>("bloqueio");
    QTest::addColumn<bool>("dentroDaEspera");
    QTest::newRow("the trip's row, input queued behind the wait")
        << QStringLiteral("UPDATE movviagens SET observacoes = observacoes WHERE idprocesso = '0000000001'") << false;
    QTest::newRow("the savers' turn, input delivered during the wait")
        << QStringLiteral("SELECT 1 FROM locker FOR UPDATE") << true;
}

void TstGravacaoEsperaRato::cliqueDuranteAEspera()
{
    QFETCH(QString, bloqueio);
    QFETCH(bool, dentroDaEspera);
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    const auto repoe = qScopeGuard([] { Bloqueios::defineLimite(Bloqueios::LimiteNormal); });
    const QString pid = valor(db(), QStringLiteral("SELECT pg_backend_pid()"));
    const QString bilheteAntes = valor(db(), QStringLiteral("SELECT numerobilhete FROM movviagens WHERE idprocesso = '0000000001'"));

    RecordingPrompter prompter;
    auto e = std::make_unique<frmMovViagens>(std::make_unique<DialogosDuplo>());
    e->Carrega();
    e->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.get()));
    const auto &u = e->ui();
    GridView *g = u.lvwTabela;
    const auto linhaDe = [&](const QString &processo) {
        const QString n = valor(db(), QStringLiteral("SELECT numregisto FROM movviagens WHERE idprocesso = '%1'").arg(processo));
        for (int r = 1; r <= g->linhas(); ++r)
            if (MervoListas::lvw_GetValue(g, r, QStringLiteral("NumRegisto")) == n)
                return r;
        return 0;
    };
    const int linhaSalva = linhaDe(Salva);
    const int linhaOutra = linhaDe(Outra);
    QVERIFY(linhaSalva > 0 && linhaOutra > 0);
    const QPoint naOutra = g->visualRect(g->modelo()->index(linhaOutra - 1, 1)).center();
    // The clerk clicks the trip, then types a ticket over the one stored.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->modelo()->index(linhaSalva - 1, 1)).center());
    QCOMPARE(u.lblIdProcesso->text(), Salva);
    u.txtNumeroBilhete->setFocus();
    u.txtNumeroBilhete->selectAll();
    QTest::keyClicks(u.txtNumeroBilhete, QStringLiteral("TK-NOVO"));
    QCOMPARE(u.txtNumeroBilhete->text(), QStringLiteral("TK-NOVO"));
    prompter.clear();

    // A colleague's open transaction holds what the save needs.
    QSqlDatabase colega = TestCluster::get().superuserConnection(QStringLiteral("colega"), m_bd->name());
    QVERIFY2(colega.open(), qPrintable(colega.lastError().text()));
    QVERIFY(colega.transaction());
    executa(colega, bloqueio);

    std::atomic<int> ponteiroNaEspera{-2};
    std::thread maos;
    if (dentroDaEspera) {
        // The save's last step before its turn: the clerk clicks the other trip and types.
        e->setObservadorGravacao([&](Viagens::PassoGravacao passo, const QString &) {
            if (passo != Viagens::PassoGravacao::DataDias)
                return;
            ponteiroNaEspera = formaDoPonteiro();
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, naOutra);
            QTest::keyClick(u.txtNumeroBilhete, Qt::Key_X);
        });
    } else {
        // The clicks and keys reach the program's queue while the save holds the thread.
        auto eventos = clique(g->viewport(), naOutra);
        eventos.push_back(std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("X")));
        eventos.push_back(std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("X")));
        const std::vector<QObject *> alvos{g->viewport(), g->viewport(), u.txtNumeroBilhete, u.txtNumeroBilhete};
        const QString base = m_bd->name();
        maos = std::thread([&ponteiroNaEspera, eventos = std::move(eventos), alvos, base, pid]() mutable {
            const QString nome = QStringLiteral("vigia_da_espera");
            {
                QSqlDatabase vigia = TestCluster::get().superuserConnection(nome, base);
                vigia.open();
                QSqlQuery q(vigia);
                for (int i = 0; i < 250; ++i) {
                    if (q.exec(QStringLiteral("SELECT 1 FROM pg_locks WHERE NOT granted AND pid = %1").arg(pid)) && q.next())
                        break;
                    QThread::msleep(20);
                }
                vigia.close();
            }
            QSqlDatabase::removeDatabase(nome);
            ponteiroNaEspera = formaDoPonteiro();
            for (std::size_t i = 0; i < eventos.size(); ++i)
                QCoreApplication::postEvent(alvos[i], eventos[i].release());
        });
    }
    QTest::mouseClick(u.cmdGravar, Qt::LeftButton);
    if (maos.joinable())
        maos.join();
    e->setObservadorGravacao({});
    // Whatever was still to come is handled now, as the event loop would.
    QTest::qWait(50);

    QCOMPARE(ponteiroNaEspera.load(), int(Qt::WaitCursor));
    QCOMPARE(formaDoPonteiro(), -1);
    QCOMPARE(prompter.calls.size(), 1);
    const PromptCall &aviso = prompter.calls.first();
    const QString texto = aviso.titulo + u'|' + aviso.mensagem + u'|' + aviso.pergunta;
    QVERIFY2(texto.contains(QStringLiteral("bloqueado")), qPrintable(texto));
    // The trip being saved, as typed; the other trip never shown, the list on the same row.
    QCOMPARE(u.lblIdProcesso->text(), Salva);
    QCOMPARE(u.txtNumeroBilhete->text(), QStringLiteral("TK-NOVO"));
    QCOMPARE(MervoListas::lvw_GetValue(g, 0, QStringLiteral("NumRegisto")),
             MervoListas::lvw_GetValue(g, linhaSalva, QStringLiteral("NumRegisto")));
    QCOMPARE(valor(db(), QStringLiteral("SELECT numerobilhete FROM movviagens WHERE idprocesso = '0000000001'")),
             bilheteAntes);

    // Once the colleague lets go the same press saves what was typed.
    QVERIFY(colega.rollback());
    colega.close();
    prompter.clear();
    QTest::mouseClick(u.cmdGravar, Qt::LeftButton);
    QCOMPARE(prompter.operations(), QStringList());
    QCOMPARE(valor(db(), QStringLiteral("SELECT numerobilhete FROM movviagens WHERE idprocesso = '0000000001'")),
             QStringLiteral("TK-NOVO"));
}

ZELVANI_TEST_MAIN(TstGravacaoEsperaRato)
#include "tst_gravacao_espera_rato.moc"
