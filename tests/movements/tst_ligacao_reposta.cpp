// The shared connection across a restart of its server, on a cluster of this test's own (other
// tests keep theirs): the program is idle when the server restarts, then a trip save, a card
// save and the trip list each meet the dead connection. The user reads one message that the
// connection came back and the operation must be repeated (never the run-time error box), the
// second press saves, the list is full again and the login's presence is held again. A server
// that stays down is told once with the choice to try again or leave, without hanging. A
// report printed after the idle restart, and a failure met on a screen's own connection while
// the shared one idled through the restart, are told the same way. A table copy, made on
// connections of its own, is made at the first press.
#include "apoio_ecra_viagens.h"
#include "reports/apoio_listagens.h"
#include "util/locale_numerico.h"

#include "app/procedimento_login.h"
#include "app/recupera_ligacao.h"
#include "backup/frm_segurancas.h"
#include "controls/valor.h"
#include "movements/frm_mov_cartoes.h"
#include "reports/listagem_tabela.h"
#include "reports/listagens_tabelas_dados.h"
#include "services/pesquisa_tabelas.h"
#include "util/erros_numeros.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/transaccao.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>

using namespace apoio_ecra_viagens;

namespace {

const QString Login = QStringLiteral("ana");
const QString Password = QStringLiteral("Ana#Reposta1");
const QString NomeSu = QStringLiteral("reposta_su");

// The cluster of this test: its state file, set by main() before any connection is made.
QString chamadas(const RecordingPrompter &p)
{
    QStringList r;
    for (const PromptCall &c : p.calls)
        r << c.operation + u':' + c.titulo + u':' + c.mensagem;
    return r.join(u'\n');
}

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

// The trip list's states ticked for the login, so that a fresh screen lists every trip.
void marcaEstados()
{
    for (const char *e : {"Estado_EMI", "Estado_RES", "Estado_ANU", "Estado_"})
        Mervo::UtilConfig_Div_Guarda_bln(Login, QStringLiteral("frmMovViagens"), QString::fromLatin1(e),
                                         QStringLiteral("1"));
}

} // namespace

class TstLigacaoReposta : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void servidorReiniciado_data();
    void servidorReiniciado();
    void outrasPortas_data();
    void outrasPortas();
    void copiaDeTabelas();
    void loginTomadoEntretanto();
    void perdaNaConfirmacao();
    void servidorQueNaoVolta();

private:
    // Over the socket as the cluster's superuser, never through the program's connection.
    QString doServidor(const QString &sql) const { return valor(QSqlDatabase::database(NomeSu), sql); }
    bool presencaNaLigacaoGeral() const
    {
        return doServidor(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a USING (pid) "
                                         "WHERE a.application_name = 'Zelvani:%1' AND l.locktype = 'advisory' "
                                         "AND l.granted")
                              .arg(Login))
               != QStringLiteral("0");
    }
    void reinicia(const QString &modo)
    {
        QString saida;
        QVERIFY2(cluster({QStringLiteral("restart"), estadoCluster(), modo}, &saida), qPrintable(saida));
        QSqlDatabase su = QSqlDatabase::database(NomeSu, false);
        su.close();
        QVERIFY(su.open());
    }
    // The lost connection mended, as the event loop does it after the failed operation (a screen
    // that lets events run while it loads may have had it mended already).
    void esperaReposicao()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_recupera->pendente(), 60'000);
    }
    void confirmaMensagemDeReposicao()
    {
        QCOMPARE(m_prompter->operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(m_prompter->calls.first().titulo, RecuperaLigacao::Titulo);
        QCOMPARE(m_prompter->calls.first().mensagem, RecuperaLigacao::TextoReposta);
        QVERIFY(presencaNaLigacaoGeral());
        QCOMPARE(m_esperas, QStringList({"mostra", "fecha"}));
        m_prompter->clear();
        m_esperas.clear();
    }

    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegionaisGuard> m_regionais;
    std::unique_ptr<RecordingPrompter> m_prompter;
    std::unique_ptr<RecuperaLigacao> m_recupera;
    QStringList m_esperas;
    QList<int> m_terminou;
    bool m_parado = false;
};

void TstLigacaoReposta::init()
{
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
    m_bd = baseDados(QStringLiteral("ligacao_reposta"));
    semeia(m_bd->connection());
    {
        QSqlDatabase su = TestCluster::get().superuserConnection(NomeSu, m_bd->name());
        QVERIFY(su.open());
    }
    executa(m_bd->connection(),
            QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                           "CREATE ROLE %1 SUPERUSER LOGIN PASSWORD '%2'; END IF; END $$")
                .arg(Login, Password));

    // Logged in as the program does it, over TCP with the login's password.
    EstadoLogin &e = EstadoLogin::actual();
    e.ServidorActual = QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port);
    e.BaseDadosActual = m_bd->name();
    e.UtilizadorActual = Login;
    e.PasswordActual = Password;
    e.TipoAutenticacao = QStringLiteral("SQL");
    m_prompter = std::make_unique<RecordingPrompter>();
    Ligacao geral = Ligacao::geral();
    QVERIFY(Mervo::Abre_Connexao_Local(geral, 15, 15));
    QVERIFY(Mervo::Utilizador_Entrada(Login));
    marcaEstados();

    m_esperas.clear();
    m_terminou.clear();
    m_recupera = std::make_unique<RecuperaLigacao>(GanchosRecuperacao{
        [this](bool mostra) { m_esperas << (mostra ? QStringLiteral("mostra") : QStringLiteral("fecha")); },
        [this](int estado) { m_terminou << estado; }, 3});
}

void TstLigacaoReposta::cleanup()
{
    // Back for the clean-up.
    if (std::exchange(m_parado, false))
        cluster({QStringLiteral("restart"), estadoCluster(), QStringLiteral("fast")});
    m_recupera.reset();
    m_prompter.reset();
    QSqlDatabase::database(NomeSu, false).close();
    QSqlDatabase::removeDatabase(NomeSu);
    m_bd.reset();
    m_regionais.reset();
}

void TstLigacaoReposta::servidorReiniciado_data()
{
    QTest::addColumn<QString>("modo");
    QTest::newRow("fast") << QStringLiteral("fast");
    QTest::newRow("immediate") << QStringLiteral("immediate");
}

void TstLigacaoReposta::servidorReiniciado()
{
    QFETCH(QString, modo);

    // A trip changed on screen, then the server restarts while the program is idle.
    {
        auto duplo = std::make_unique<DialogosDuplo>();
        frmMovViagens e(std::move(duplo));
        e.Carrega();
        QCOMPARE(e.ui().lvwTabela->linhas(), 3);
        GridView *g = e.ui().lvwTabela;
        for (int n = 1; n <= g->linhas() && e.ui().lblIdProcesso->text() != u"0000000001"; ++n) {
            g->seleccionaLinha(n);
            e.MostraViagemSeleccionada();
        }
        QCOMPARE(e.ui().lblIdProcesso->text(), QStringLiteral("0000000001"));
        e.ui().txtObservacoes->setPlainText(QStringLiteral("Depois do reinício"));
        QVERIFY(m_prompter->calls.isEmpty());
        reinicia(modo);

        e.cmdGravar_Click();
        // No run-time error box for what the reconnection tells.
        QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(chamadas(*m_prompter)));
        QCOMPARE(e.ui().txtObservacoes->toPlainText(), QStringLiteral("Depois do reinício"));
        esperaReposicao();
        confirmaMensagemDeReposicao();
        QCOMPARE(doServidor(QStringLiteral("SELECT observacoes FROM movviagens WHERE idprocesso = '0000000001'")),
                 QStringLiteral("Nota"));
        // The screen kept what the user typed: the second press saves it.
        QCOMPARE(e.ui().txtObservacoes->toPlainText(), QStringLiteral("Depois do reinício"));
        e.cmdGravar_Click();
        QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(chamadas(*m_prompter)));
        QCOMPARE(doServidor(QStringLiteral("SELECT observacoes FROM movviagens WHERE idprocesso = '0000000001'")),
                 QStringLiteral("Depois do reinício"));
    }

    // A card typed in, the server restarts, the save fails and is repeated.
    {
        frmMovCartoes c;
        c.Carrega();
        c.cmdAdicionar_Click();
        c.findChild<QLineEdit *>(QStringLiteral("txtCartao"))->setText(QStringLiteral("R-1"));
        c.findChild<Valor *>(QStringLiteral("evalCartaoValor"))->setValor(m("75"));
        c.findChild<QLineEdit *>(QStringLiteral("txtCentroCusto"))->setText(QStringLiteral("CC1"));
        reinicia(modo);
        c.cmdGravar_Click();
        QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(chamadas(*m_prompter)));
        esperaReposicao();
        confirmaMensagemDeReposicao();
        QCOMPARE(doServidor(QStringLiteral("SELECT count(*) FROM movcartoes")), QStringLiteral("0"));
        QCOMPARE(c.findChild<QLineEdit *>(QStringLiteral("txtCartao"))->text(), QStringLiteral("R-1"));
        c.cmdGravar_Click();
        QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(chamadas(*m_prompter)));
        QCOMPARE(doServidor(QStringLiteral("SELECT cartao || '|' || cartaovalor FROM movcartoes")),
                 QStringLiteral("R-1|75.0000"));
    }

    // The trip list opened after a restart: never an empty list as if there were no trips.
    reinicia(modo);
    {
        auto duplo = std::make_unique<DialogosDuplo>();
        frmMovViagens e(std::move(duplo));
        e.Carrega();
        esperaReposicao();
        confirmaMensagemDeReposicao();
    }
    {
        auto duplo = std::make_unique<DialogosDuplo>();
        frmMovViagens e(std::move(duplo));
        e.Carrega();
        QCOMPARE(e.ui().lvwTabela->linhas(), 3);
        QVERIFY(m_prompter->calls.isEmpty());
    }
    QVERIFY(m_terminou.isEmpty());
}

void TstLigacaoReposta::outrasPortas_data()
{
    QTest::addColumn<bool>("relatorio");
    QTest::newRow("a report printed") << true;
    // The shared connection itself sent nothing yet: libpq still counts it as well.
    QTest::newRow("a screen's own connection, reported by number and text") << false;
}

void TstLigacaoReposta::outrasPortas()
{
    QFETCH(bool, relatorio);
    Ligacao propria;
    QVERIFY(Mervo::Abre_Connexao_Login(propria, EstadoLogin::actual(), 15, 15));
    apoio_listagens::Corrida corrida;
    const auto accao = [&]() -> bool {
        if (relatorio) {
            ListagemTabela l(QSqlDatabase::database(LigacaoGeral, false),
                             *ListagensTabelas::descricao(u"frmImpTabPassageiros"), QStringLiteral("Passageiro"));
            return correListagemTabela(l, corrida.saida()) == FimListagem::Mostrada;
        }
        try {
            Consulta::primeiroValor(propria.bd(), FragmentoSql(QStringLiteral("SELECT count(*) FROM tabagencias")));
            return true;
        } catch (const RuntimeError &e) {
            PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, QStringLiteral("Seguranças"),
                                                QStringLiteral("Executar"));
            return false;
        }
    };
    reinicia(QStringLiteral("immediate"));

    // The first press: the reconnection's words, never the driver's.
    QVERIFY(!accao());
    QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(chamadas(*m_prompter)));
    esperaReposicao();
    confirmaMensagemDeReposicao();
    // The second press works on the mended shared connection.
    if (relatorio) {
        QVERIFY(accao());
        QVERIFY(corrida.mostrado);
    } else {
        Mervo::Fecha_Conneccao(propria);
        QVERIFY(Mervo::Abre_Connexao_Login(propria, EstadoLogin::actual(), 15, 15));
        QVERIFY(accao());
    }
    QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(chamadas(*m_prompter)));
    Mervo::Fecha_Conneccao(propria);
}

// The backup screen open while the server restarts: the copy opens its own connections, which
// reach the server as it is now, so the first press makes the archive and says so; the user
// never reads the driver's words.
void TstLigacaoReposta::copiaDeTabelas()
{
    QTemporaryDir destino;
    frmSegurancas f;
    f.Carrega();
    f.setPasta(destino.path());
    QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(chamadas(*m_prompter)));
    reinicia(QStringLiteral("immediate"));

    f.cmdExecutar_Click();
    QCOMPARE(m_prompter->operations(), QStringList({"alertYesNo", "alertInfo"}));
    QCOMPARE(m_prompter->calls.at(1).mensagem, QStringLiteral("Exportação terminada!"));
    const QString arquivo = destino.filePath(QStringLiteral("Exporta") + m_bd->name() + QStringLiteral(".zip"));
    QVERIFY(QFileInfo(arquivo).size() > 0);
    QCOMPARE(doServidor(QStringLiteral("SELECT count(*) FROM logsegurancas WHERE sucesso = 1")), QStringLiteral("1"));
    // The shared connection, idle through it all, is mended at its next use.
    m_prompter->clear();
    apoio_listagens::Corrida corrida;
    ListagemTabela l(QSqlDatabase::database(LigacaoGeral, false), *ListagensTabelas::descricao(u"frmImpTabPassageiros"),
                     QStringLiteral("Passageiro"));
    QCOMPARE(correListagemTabela(l, corrida.saida()), FimListagem::Falhou);
    esperaReposicao();
    confirmaMensagemDeReposicao();
}

// Another workstation got in with the login while the connection was down: the program ends as
// the login window would have refused it.
void TstLigacaoReposta::loginTomadoEntretanto()
{
    reinicia(QStringLiteral("fast"));
    // The server's administrator's session holds the login's key, as a workstation's would.
    doServidor(QStringLiteral("SELECT pg_advisory_lock(hashtextextended(lower('%1'), 0))").arg(Login));
    auto duplo = std::make_unique<DialogosDuplo>();
    frmMovViagens e(std::move(duplo));
    e.Carrega();
    esperaReposicao();
    QCOMPARE(m_prompter->operations(), QStringList{QStringLiteral("messageBox")});
    QCOMPARE(m_prompter->calls.first().mensagem, ProcedimentoLogin::TextoEmUsoCaixa);
    QCOMPARE(m_terminou, QList<int>{EstadoSaida::LoginNoutroPosto});
}

// The session ended between the writes and their COMMIT: the message does not say the work was
// not done, which a server that committed before the connection went would belie.
void TstLigacaoReposta::perdaNaConfirmacao()
{
    const QSqlDatabase geral = QSqlDatabase::database(LigacaoGeral, false);
    bool falhou = false;
    try {
        Transaccao t(geral);
        Consulta::executa(geral, FragmentoSql(QStringLiteral("UPDATE movviagens SET observacoes = 'x'")));
        doServidor(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                  "WHERE application_name = 'Zelvani:%1'")
                       .arg(Login));
        t.confirmar();
    } catch (const RuntimeError &) {
        falhou = true;
    }
    QVERIFY(falhou);
    esperaReposicao();
    QCOMPARE(m_prompter->operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(m_prompter->calls.first().mensagem, RecuperaLigacao::TextoRepostaNaGravacao);
    QVERIFY(presencaNaLigacaoGeral());
}

void TstLigacaoReposta::servidorQueNaoVolta()
{
    auto duplo = std::make_unique<DialogosDuplo>();
    frmMovViagens e(std::move(duplo));
    e.Carrega();
    QCOMPARE(e.ui().lvwTabela->linhas(), 3);
    QString saida;
    m_parado = true;
    QVERIFY2(cluster({QStringLiteral("halt"), estadoCluster()}, &saida), qPrintable(saida));

    // Tries again once, then leaves.
    m_prompter->answers = {1, 2};
    e.cmdPesquisar_Click();
    esperaReposicao();
    QCOMPARE(m_prompter->operations(), QStringList({"alertYesNo", "alertYesNo"}));
    for (const PromptCall &c : std::as_const(m_prompter->calls)) {
        QCOMPARE(c.titulo, RecuperaLigacao::Titulo);
        QCOMPARE(c.mensagem, RecuperaLigacao::TextoSemServidor);
        QCOMPARE(c.pergunta, RecuperaLigacao::PerguntaSemServidor);
        QCOMPARE(c.botoes, QStringList({"&Tentar Novamente", "&Sair do Programa"}));
    }
    QCOMPARE(m_esperas, QStringList({"mostra", "fecha", "mostra", "fecha"}));
    QCOMPARE(m_terminou, QList<int>{EstadoSaida::Normal});
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    // A cluster of this test's own: it is restarted and stopped here.
    QTemporaryDir pasta;
    estadoCluster() = pasta.filePath(QStringLiteral("cluster.env"));
    QString saida;
    if (!cluster({QStringLiteral("start"), estadoCluster()}, &saida))
        qFatal("cannot start the test's own cluster: %s", qPrintable(saida));
    qputenv("ZELVANI_TEST_CLUSTER", QFile::encodeName(estadoCluster()));
    TstLigacaoReposta tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int r = QTest::qExec(&tc, argc, argv);
    cluster({QStringLiteral("stop"), estadoCluster()});
    return r;
}

#include "tst_ligacao_reposta.moc"
