// The menu of a clerk whose rights the gate reads (and of an administrator, whose gate reads
// none), after the shared connection went (his session ended by the administrator, the server
// restarted), on a cluster of this test's own: every entry with a gate, chosen one after another,
// leaves the program running and tells once that the connection came back and the entry must be
// chosen again (never an error box, never a refusal of rights); the same entry chosen again opens
// its screen; a trip half-typed on the trips screen keeps what was typed.
#include "anfitriao_guarda.h"
#include "app/acessos_chaves.h"
#include "app/anfitriao_ecras.h"
#include "app/apoio_base_empresa.h"
#include "app/recupera_ligacao.h"
#include "app/registo_ecras.h"
#include "backup/ecras_backup.h"
#include "movements/ecras_movements.h"
#include "movements/frm_mov_viagens.h"
#include "reports/ecras_reports.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "shell/ecras_shell.h"
#include "shell/menu_zelvani.h"
#include "shell/wmenu.h"
#include "support/casa_temporaria.h"
#include "support/linhas_sql.h"
#include "support/recording_prompter.h"
#include "tables/ecras_tables.h"
#include "util/locale_numerico.h"
#include "util/sessao.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <utility>

namespace {

const QString Senha = QStringLiteral("Senha-Perdida1");
const QString NomeSu = QStringLiteral("menu_perdida_su");

// The cluster of this test: its state file, set by main() before any connection is made.
QString &estadoCluster()
{
    static QString estado;
    return estado;
}

bool cluster(const QStringList &argumentos, QString *saida = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral(ZELVANI_PGCLUSTER)} + argumentos);
    const bool ok = p.waitForFinished(120'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (saida)
        *saida = QString::fromLocal8Bit(p.readAll());
    return ok;
}

QString valor(const QSqlDatabase &db, const QString &sql) { return apoio::linhas(db, sql).value(0); }

QString chamadas(const RecordingPrompter &p)
{
    QStringList r;
    for (const PromptCall &c : p.calls)
        r << c.operation + u'|' + c.titulo + u'|' + c.mensagem;
    return r.join(u'\n');
}

} // namespace

class TstMenuLigacaoPerdida : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void entradasDepoisDaPerda_data();
    void entradasDepoisDaPerda();

private:
    QSqlDatabase su() const { return QSqlDatabase::database(NomeSu); }
    QString tcp() const { return QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port); }
    // The shared connection gone: its session ended from the administrator's, or the server
    // restarted (fast: the sessions are ended, the server comes back at once).
    void perde(bool reinicio);

    std::unique_ptr<CasaTemporaria> m_casa;
    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_rui;
};

void TstMenuLigacaoPerdida::initTestCase()
{
    // The screens keep their settings in a home of their own.
    m_casa = std::make_unique<CasaTemporaria>();
    RegistoEcras &registo = RegistoEcras::programa(); // as main.cpp does
    RegistaEcrasShell(registo);
    RegistaEcrasMovements(registo);
    RegistaEcrasTables(registo);
    RegistaEcrasBackup(registo);
    RegistaEcrasReports(registo);
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("menu_perdida"));
    m_rui = QStringLiteral("mp%1_rui").arg(QCoreApplication::applicationPid());
    apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_rui));
    m_base->criaLogin(m_rui, Senha);
    QVERIFY(TestCluster::get().superuserConnection(NomeSu, m_base->nome()).open());

    // A clerk admitted to the program and to every screen of the menu, as the rights editor
    // leaves him: the gate reads his row of each screen.
    QSqlQuery q(su());
    q.prepare(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, form) VALUES (?, ?, 1, ?)"));
    q.addBindValue(m_rui);
    q.addBindValue(ChaveAplicacao);
    q.addBindValue(QString());
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    for (const EntradaMenu &e : MenuZelvani::entradas()) {
        const EntradaEcra *ecra = e.comPorta() ? registo.entrada(e.form) : nullptr;
        if (!ecra)
            continue;
        q.addBindValue(m_rui);
        q.addBindValue(ChaveEcra(ecra->form, ecra->caption));
        q.addBindValue(ecra->form);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
}

void TstMenuLigacaoPerdida::cleanupTestCase()
{
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    PesquisaTabelas::partilhado().FechaLigacaoErros();
    QSqlDatabase::database(NomeSu, false).close();
    QSqlDatabase::removeDatabase(NomeSu);
    m_base.reset();
    apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_rui));
    m_casa.reset();
}

// The clerk logged in as the program does it: over TCP with his password, his presence held.
void TstMenuLigacaoPerdida::init()
{
    EstadoLogin &l = EstadoLogin::actual();
    l = EstadoLogin();
    l.BaseDadosActual = m_base->nome();
    l.ServidorActual = tcp();
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.PasswordActual = Senha;
    l.UtilizadorActual = m_rui;
    l.NomeMaquina = QStringLiteral("posto1");
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), senha = Senha;
    QVERIFY(Mervo::Abre_Connexao(geral, tcp(), m_base->nome(), m_rui, senha, QString(), tipo, 15, 15, true));
    QVERIFY(Mervo::Utilizador_Entrada(m_rui));
}

void TstMenuLigacaoPerdida::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    PesquisaTabelas::partilhado().FechaLigacaoErros();
}

void TstMenuLigacaoPerdida::perde(bool reinicio)
{
    if (reinicio) {
        QString saida;
        QVERIFY2(cluster({QStringLiteral("restart"), estadoCluster(), QStringLiteral("fast")}, &saida),
                 qPrintable(saida));
        QSqlDatabase s = QSqlDatabase::database(NomeSu, false);
        s.close();
        QVERIFY(s.open());
        return;
    }
    const QString pid = valor(QSqlDatabase::database(LigacaoGeral, false), QStringLiteral("SELECT pg_backend_pid()"));
    QCOMPARE(valor(su(), QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(pid)), QStringLiteral("true"));
}

void TstMenuLigacaoPerdida::entradasDepoisDaPerda_data()
{
    QTest::addColumn<bool>("reinicio");
    QTest::addColumn<bool>("administrador"); // his gate reads no rights: the screen's load meets the loss
    QTest::newRow("a clerk, the session ended by the administrator") << false << false;
    QTest::newRow("a clerk, the server restarted") << true << false;
    QTest::newRow("an administrator, his session ended") << false << true;
}

void TstMenuLigacaoPerdida::entradasDepoisDaPerda()
{
    QFETCH(bool, reinicio);
    QFETCH(bool, administrador);
    EstadoLogin::actual().SuperUtilizador = administrador;
    RecordingPrompter prompter;
    int esperas = 0;
    QList<int> terminou;
    RecuperaLigacao recupera(GanchosRecuperacao{[&esperas](bool mostra) { esperas += mostra ? 1 : 0; },
                                                [&terminou](int estado) { terminou << estado; }, 30});
    GanchosWMenu g = GanchosWMenu::programa();
    g.regressoLogin = [] {};
    g.terminar = [] {};
    auto menu = std::make_unique<WMenu>(std::move(g));
    // The screens are kept, never shown: a modal one would wait for a user.
    AnfitriaoGuarda anfitriao;
    AnfitriaoEcras *anfitriaoAntes = AnfitriaoEcras::instalar(&anfitriao);
    const auto repoe = qScopeGuard([&] {
        anfitriao.ecras.clear();
        AnfitriaoEcras::instalar(anfitriaoAntes);
    });
    menu->actualizaEntradas();

    // A new trip half-typed.
    menu->accao(QStringLiteral("mnuMovViagens"))->trigger();
    auto *viagens = qobject_cast<frmMovViagens *>(anfitriao.aberto(QStringLiteral("frmMovViagens")));
    QVERIFY2(viagens, qPrintable(chamadas(prompter)));
    QTest::mouseClick(viagens->ui().cmdAdicionar, Qt::LeftButton);
    QTest::keyClicks(viagens->ui().txtNumeroBilhete, QStringLiteral("TP-0042"));
    QTest::keyClicks(viagens->ui().txtObservacoes, QStringLiteral("Meio escrito"));
    const QString processo = viagens->ui().lblIdProcesso->text();
    prompter.clear();

    const QString reposta = QStringLiteral("alertInfo|") + RecuperaLigacao::Titulo + u'|' + RecuperaLigacao::TextoReposta;
    int reposicoes = 0;
    bool porEncontrar = false; // a loss no entry has met yet
    for (const EntradaMenu &e : MenuZelvani::entradas()) {
        if (!e.comPorta())
            continue;
        QAction *accao = menu->accao(e.controlo);
        QVERIFY2(accao && accao->isEnabled(), qPrintable(e.controlo));
        // The administrator's open screen comes to the front without a statement: nothing to meet.
        if (administrador && anfitriao.aberto(e.form))
            continue;
        if (!std::exchange(porEncontrar, false))
            perde(reinicio);
        accao->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!recupera.pendente(), 60'000);
        if (administrador && prompter.calls.isEmpty()) {
            // A screen that reads nothing of the shared connection as it opens: shown, the loss
            // left for the next entry.
            QVERIFY2(anfitriao.aberto(e.form), qPrintable(e.controlo));
            porEncontrar = true;
            continue;
        }
        // Told once, by the reconnection: no error box, no refusal of rights.
        ++reposicoes;
        QVERIFY2(chamadas(prompter) == reposta, qPrintable(e.controlo + u'\n' + chamadas(prompter)));
        prompter.clear();

        accao->trigger();
        QVERIFY2(anfitriao.aberto(e.form), qPrintable(e.controlo + u'\n' + chamadas(prompter)));
        QVERIFY2(!chamadas(prompter).contains(QStringLiteral("Acesso negado")), qPrintable(e.controlo));
        prompter.clear();
    }
    // Every entry of a clerk met the loss at its gate.
    if (!administrador)
        QCOMPARE(reposicoes, 36);
    QCOMPARE(esperas, reposicoes);
    QVERIFY(terminou.isEmpty());

    // The trips screen was never loaded again: what was typed is there to save.
    QCOMPARE(anfitriao.aberto(QStringLiteral("frmMovViagens")), static_cast<QWidget *>(viagens));
    QCOMPARE(viagens->ui().lblIdProcesso->text(), processo);
    QCOMPARE(viagens->ui().txtNumeroBilhete->text(), QStringLiteral("TP-0042"));
    QCOMPARE(viagens->ui().txtObservacoes->toPlainText(), QStringLiteral("Meio escrito"));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    // A cluster of this test's own: it is restarted here.
    QTemporaryDir pasta;
    estadoCluster() = pasta.filePath(QStringLiteral("cluster.env"));
    QString saida;
    if (!cluster({QStringLiteral("start"), estadoCluster()}, &saida))
        qFatal("cannot start the test's own cluster: %s", qPrintable(saida));
    qputenv("ZELVANI_TEST_CLUSTER", QFile::encodeName(estadoCluster()));
    TstMenuLigacaoPerdida tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int r = QTest::qExec(&tc, argc, argv);
    cluster({QStringLiteral("stop"), estadoCluster()});
    return r;
}

#include "tst_menu_ligacao_perdida.moc"
