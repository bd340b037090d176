// The reconnection meets what an office meets after the shared connection went (its session
// ended by the server's administrator, the cheap stand-in for a restart): the login disabled or
// given another password meanwhile, no free connection for the login, the program's own old
// session or another workstation holding the presence, a screen's private connection lost, and
// a screen's failure branch that reports the loss by its number only. Each case checks the exact
// words the user reads, how the program ends or goes on, and that nothing was half written.
#include "app/apoio_base_empresa.h"
#include "app/arranque.h"
#include "app/procedimento_login.h"
#include "app/recupera_ligacao.h"
#include "services/mervo.h"
#include "services/mervo_verificacoes.h"
#include "services/pesquisa_tabelas.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

namespace {

const QString PostoProprio = QStringLiteral("POSTO-PROPRIO");
const QString NomeSu = QStringLiteral("recupera_causas_su");

QSqlDatabase geral() { return QSqlDatabase::database(LigacaoGeral, false); }

QString textoChamadas(const RecordingPrompter &p)
{
    QStringList r;
    for (const PromptCall &c : p.calls)
        r << c.operation + u'|' + c.mensagem + u'|' + c.pergunta;
    return r.join(u'\n');
}

// The recording prompter, with something done while the information box is up (as the event
// loop of a real box runs the program's timers).
class PrompterComAccao final : public Prompter {
public:
    explicit PrompterComAccao(RecordingPrompter &r) : m_r(r) { m_antigo = Prompter::instalar(this); }
    ~PrompterComAccao() override { Prompter::instalar(m_antigo); }
    PrompterComAccao(const PrompterComAccao &) = delete;
    PrompterComAccao &operator=(const PrompterComAccao &) = delete;
    std::function<void()> duranteInfo;

    int messageBox(const QString &t, IconeCaixa i) override { return m_r.messageBox(t, i); }
    int alertInfo(const QString &t, const QString &m, int i, const QString &b) override
    {
        if (duranteInfo)
            std::exchange(duranteInfo, {})();
        return m_r.alertInfo(t, m, i, b);
    }
    int alertYesNo(const QString &t, const QString &m, const QString &p, int i, const QString &b1, const QString &b2,
                   int d, int e) override
    {
        return m_r.alertYesNo(t, m, p, i, b1, b2, d, e);
    }
    int alert3Op(const QString &t, const QString &m, const QString &p, int i, const QString &b1, const QString &b2,
                 const QString &b3, int d, int e) override
    {
        return m_r.alert3Op(t, m, p, i, b1, b2, b3, d, e);
    }
    int alert4Op(const QString &t, const QString &m, const QString &p, int i, const QString &b1, const QString &b2,
                 const QString &b3, const QString &b4, int d, int e) override
    {
        return m_r.alert4Op(t, m, p, i, b1, b2, b3, b4, d, e);
    }
    int alertDelete(const QString &t, const QString &m, const QString &p) override { return m_r.alertDelete(t, m, p); }
    int alertList(const QString &t, const QString &m, const QString &p, int i, QString &b1, QString &b2, int d,
                  const QVariantList &l) override
    {
        return m_r.alertList(t, m, p, i, b1, b2, d, l);
    }

protected:
    int mostraErro(const QString &f, const QString &p, int passo, qint32 n, const QString &d,
                   const ErrorInfo *e) override
    {
        return m_r.alertError(f, p, passo, n, d, e);
    }

private:
    RecordingPrompter &m_r;
    Prompter *m_antigo = nullptr;
};

} // namespace

class TstRecuperaCausas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void loginNaReposicao_data();
    void loginNaReposicao();
    void presencaRetida_data();
    void presencaRetida();
    void presencaSemResposta();
    void ligacaoPrivadaPerdida();
    void ramoDeFalhaDoEcra_data();
    void ramoDeFalhaDoEcra();
    void perdaSobACaixaDeReposicao();

private:
    QString login() const { return m_login; }
    // As the cluster's superuser on the company database, never through the program's connection.
    QString doServidor(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(NomeSu));
        if (!q.exec(sql) || !q.next())
            return q.lastError().isValid() ? QStringLiteral("ERRO ") + q.lastError().text() : QString();
        return q.value(0).toString();
    }
    int pidGeral() const
    {
        return Consulta::primeiroValor(geral(), FragmentoSql(QStringLiteral("SELECT pg_backend_pid()"))).toInt();
    }
    // The shared connection's session ended by the administrator; the program meets it at its next statement.
    void perdeLigacaoGeral()
    {
        const int pid = pidGeral();
        QCOMPARE(doServidor(QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(pid)), QStringLiteral("true"));
    }
    void encontraAPerda()
    {
        QVERIFY_THROWS_EXCEPTION(RuntimeError,
                                 Consulta::primeiroValor(geral(), FragmentoSql(QStringLiteral("SELECT 1"))));
        QVERIFY(m_recupera->pendente());
    }
    bool presencaNaLigacaoGeral() const
    {
        const int pid = pidGeral();
        return doServidor(QStringLiteral("SELECT count(*) FROM pg_locks WHERE pid = %1 AND locktype = 'advisory' "
                                         "AND classid = 23127 AND objsubid = 2 AND granted")
                              .arg(pid))
               == QStringLiteral("1");
    }
    QSqlDatabase clienteDoLogin(const QString &nome) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(TestCluster::get().port);
        db.setDatabaseName(m_base->nome());
        db.setUserName(m_login);
        db.setPassword(m_senha);
        return db;
    }

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_login;
    const QString m_senha = QStringLiteral("Senha-") + QUuid::createUuid().toString(QUuid::Id128);
    std::unique_ptr<RecordingPrompter> m_prompter;
    std::unique_ptr<RecuperaLigacao> m_recupera;
    int m_tentativas = 0;
    QString m_reparo;       // run as the administrator before the second attempt
    QString m_reparoNaBase; // the same, on the company database
    QList<int> m_terminou;
};

void TstRecuperaCausas::initTestCase()
{
    m_login = QStringLiteral("rc%1_ana").arg(QCoreApplication::applicationPid());
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("recupera_causas"));
    RecordingPrompter prompter;
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.UtilizadorActual = c.superuser;
    l.BaseDadosActual = m_base->nome();
    qint32 errNo = 0;
    QString erro;
    QVERIFY2(ADataBase::CriaLoginServidor(m_login, m_senha, errNo, erro), qPrintable(erro));
    QSqlDatabase su = c.superuserConnection(NomeSu, m_base->nome());
    QVERIFY2(su.open(), qPrintable(su.lastError().text()));
}

void TstRecuperaCausas::cleanupTestCase()
{
    QSqlDatabase::database(NomeSu, false).close();
    QSqlDatabase::removeDatabase(NomeSu);
    m_base.reset();
    apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_login));
}

void TstRecuperaCausas::init()
{
    // The program of the login on this workstation, over TCP with its password.
    EstadoLogin &e = EstadoLogin::actual();
    e.ServidorActual = QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port);
    e.BaseDadosActual = m_base->nome();
    e.UtilizadorActual = m_login;
    e.PasswordActual = m_senha;
    e.TipoAutenticacao = QStringLiteral("SQL");
    e.NomeMaquina = PostoProprio;
    m_prompter = std::make_unique<RecordingPrompter>();
    Ligacao g = Ligacao::geral();
    QVERIFY(Mervo::Abre_Connexao_Local(g, 15, 15));
    QVERIFY(Mervo::Utilizador_Entrada(m_login));
    m_tentativas = 0;
    m_reparo.clear();
    m_reparoNaBase.clear();
    m_terminou.clear();
    m_recupera = std::make_unique<RecuperaLigacao>(GanchosRecuperacao{
        [this](bool mostra) {
            if (mostra && ++m_tentativas == 2 && !m_reparo.isEmpty())
                apoio::BaseEmpresa::administra(m_reparo.arg(m_login));
            if (mostra && m_tentativas == 2 && !m_reparoNaBase.isEmpty())
                doServidor(m_reparoNaBase);
        },
        [this](int estado) { m_terminou << estado; }, 2});
}

void TstRecuperaCausas::cleanup()
{
    m_recupera.reset();
    m_prompter.reset();
    geral().close();
    apoio::BaseEmpresa::administra(
        QStringLiteral("ALTER ROLE %1 LOGIN CONNECTION LIMIT 20 PASSWORD '%2'").arg(m_login, m_senha));
    doServidor(QStringLiteral("SELECT count(pg_terminate_backend(pid, 5000)) FROM pg_stat_activity WHERE usename = '%1'")
                   .arg(m_login));
}

void TstRecuperaCausas::loginNaReposicao_data()
{
    // %1 the login.
    QTest::addColumn<QString>("preparo");   // by the administrator while the program is at work
    QTest::addColumn<QString>("reparo");    // before the second attempt ("" none)
    QTest::addColumn<bool>("naGravacao");   // the loss met at a save's COMMIT, not while idle
    QTest::addColumn<QList<int>>("respostas");
    QTest::addColumn<QString>("mensagem");  // %1 the login
    QTest::addColumn<QString>("pergunta");
    QTest::addColumn<QList<int>>("terminou");

    const QString desactivado = QStringLiteral("O login \"%1\" está desactivado no servidor e não pode entrar.\r"
                                               "O administrador foi avisado: no ecrã de utilizadores vê quando e porquê. "
                                               "Peça-lhe que o active de novo.");
    const QString cheio = QStringLiteral("O servidor não aceita mais ligações neste momento.\r"
                                         "Tente de novo dentro de instantes.");
    const QString password = QStringLiteral("Verifique o Login / Password Introduzidos\r\r"
                                            "A password está errada ou o login não existe no servidor.");
    const QList<int> nada;
    QTest::newRow("login desactivado em repouso, sai")
        << "ALTER ROLE %1 NOLOGIN" << "" << false << QList<int>{2} << desactivado
        << RecuperaLigacao::PerguntaLoginRecusado << QList<int>{EstadoSaida::LoginRecusado};
    QTest::newRow("login desactivado a meio da gravação, reactivado")
        << "ALTER ROLE %1 NOLOGIN" << "ALTER ROLE %1 LOGIN" << true << QList<int>{1} << desactivado
        << RecuperaLigacao::PerguntaLoginRecusado << nada;
    QTest::newRow("outra password") << "ALTER ROLE %1 PASSWORD 'Outra-Senha-1'" << "" << false << QList<int>{2}
                                    << password << RecuperaLigacao::PerguntaLoginRecusado
                                    << QList<int>{EstadoSaida::LoginRecusado};
    QTest::newRow("servidor cheio, tenta de novo")
        << "ALTER ROLE %1 CONNECTION LIMIT 0" << "ALTER ROLE %1 CONNECTION LIMIT 20" << false << QList<int>{1}
        << cheio << RecuperaLigacao::PerguntaSemServidor << nada;
    QTest::newRow("servidor cheio a meio da gravação, sai")
        << "ALTER ROLE %1 CONNECTION LIMIT 0" << "" << true << QList<int>{2} << cheio
        << RecuperaLigacao::PerguntaSemServidor << QList<int>{EstadoSaida::Normal};
}

void TstRecuperaCausas::loginNaReposicao()
{
    QFETCH(QString, preparo);
    QFETCH(QString, reparo);
    QFETCH(bool, naGravacao);
    QFETCH(QList<int>, respostas);
    QFETCH(QString, mensagem);
    QFETCH(QString, pergunta);
    QFETCH(QList<int>, terminou);

    apoio::BaseEmpresa::administra(preparo.arg(m_login));
    m_reparo = reparo;
    const QString marca = QStringLiteral("gravado-") + QString::number(QCoreApplication::applicationPid());
    if (naGravacao) {
        bool falhou = false;
        try {
            Transaccao t(geral());
            Consulta::executa(geral(), FragmentoSql(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES (?)"),
                                                    {marca}));
            perdeLigacaoGeral();
            t.confirmar();
        } catch (const RuntimeError &) {
            falhou = true;
        }
        QVERIFY(falhou);
        QVERIFY(m_recupera->pendente());
    } else {
        perdeLigacaoGeral();
        encontraAPerda();
    }
    m_prompter->answers = respostas;
    QElapsedTimer relogio;
    relogio.start();
    QCOMPARE(m_recupera->recupera(), terminou.isEmpty());
    qInfo("the reconnection told its cause and ended after %lld ms", relogio.elapsed());

    QStringList esperado{QStringLiteral("alertYesNo|") + (mensagem.contains(u"%1") ? mensagem.arg(m_login) : mensagem) + u'|' + pergunta};
    if (terminou.isEmpty())
        esperado << QStringLiteral("alertInfo|")
                        + (naGravacao ? RecuperaLigacao::TextoRepostaNaGravacao : RecuperaLigacao::TextoReposta)
                        + u'|';
    QCOMPARE(textoChamadas(*m_prompter), esperado.join(u'\n'));
    const PromptCall &caixa = m_prompter->calls.first();
    QCOMPARE(caixa.titulo, RecuperaLigacao::Titulo);
    QCOMPARE(caixa.botoes, QStringList({"&Tentar Novamente", "&Sair do Programa"}));
    QCOMPARE(m_terminou, terminou);
    QVERIFY(!m_recupera->pendente());
    // Nothing half written: the save cut before its COMMIT left no row.
    QCOMPARE(doServidor(QStringLiteral("SELECT count(*) FROM tabutilizadores WHERE utilizador = '%1'").arg(marca)),
             QStringLiteral("0"));
    if (terminou.isEmpty())
        QVERIFY(presencaNaLigacaoGeral());
}

void TstRecuperaCausas::presencaRetida_data()
{
    QTest::addColumn<QString>("posto");
    QTest::addColumn<bool>("retomada");
    QTest::newRow("a sessão antiga do próprio posto") << PostoProprio << true;
    QTest::newRow("o mesmo posto noutra grafia") << PostoProprio.toLower() << true;
    QTest::newRow("outro posto") << QStringLiteral("POSTO-COLEGA") << false;
}

// While the shared connection was down a session of the login took the presence: the
// program's own old one (its workstation) is ended and the presence retaken; another
// workstation's ends the program as the login window would have refused it.
void TstRecuperaCausas::presencaRetida()
{
    QFETCH(QString, posto);
    QFETCH(bool, retomada);

    perdeLigacaoGeral();
    const QString nome = QStringLiteral("sessao_antiga");
    int pidAntiga = 0;
    {
        QSqlDatabase antiga = clienteDoLogin(nome);
        QVERIFY2(antiga.open(), qPrintable(antiga.lastError().text()));
        QSqlQuery q(antiga);
        QVERIFY(q.exec(QStringLiteral("SELECT zelvani_logins.presenca_entra('%1', '%2'), pg_backend_pid()")
                           .arg(m_login, posto)));
        QVERIFY(q.next());
        QVERIFY(q.value(0).toBool());
        pidAntiga = q.value(1).toInt();
    }
    encontraAPerda();
    QElapsedTimer relogio;
    relogio.start();
    QCOMPARE(m_recupera->recupera(), retomada);
    qInfo("presence settled after %lld ms", relogio.elapsed());

    const QString viva =
        doServidor(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pidAntiga));
    if (retomada) {
        QCOMPARE(textoChamadas(*m_prompter), QStringLiteral("alertInfo|") + RecuperaLigacao::TextoReposta + u'|');
        QVERIFY(m_terminou.isEmpty());
        QCOMPARE(viva, QStringLiteral("0"));
        QVERIFY(presencaNaLigacaoGeral());
    } else {
        QCOMPARE(textoChamadas(*m_prompter), QStringLiteral("messageBox|") + ProcedimentoLogin::TextoEmUsoCaixa + u'|');
        QCOMPARE(m_terminou, QList<int>{EstadoSaida::LoginNoutroPosto});
        QCOMPARE(viva, QStringLiteral("1"));
    }
    QSqlDatabase::database(nome, false).close();
    QSqlDatabase::removeDatabase(nome);
}

// The presence could not be asked for (its own statements failed): the program waits for the
// server as when it is down, never takes it for another workstation's, and gets in once it can.
void TstRecuperaCausas::presencaSemResposta()
{
    const QString funcao = QStringLiteral("FUNCTION zelvani_logins.presenca_entra(text, text)");
    doServidor(QStringLiteral("REVOKE EXECUTE ON %1 FROM zelvani_grupo").arg(funcao));
    m_reparoNaBase = QStringLiteral("GRANT EXECUTE ON %1 TO zelvani_grupo").arg(funcao);
    perdeLigacaoGeral();
    encontraAPerda();
    m_prompter->answers = {1};
    const bool reposta = m_recupera->recupera();
    doServidor(m_reparoNaBase);
    QVERIFY(reposta);
    QCOMPARE(textoChamadas(*m_prompter),
             QStringLiteral("alertYesNo|") + RecuperaLigacao::TextoSemServidor + u'|' + RecuperaLigacao::PerguntaSemServidor
                 + QStringLiteral("\nalertInfo|") + RecuperaLigacao::TextoReposta + u'|');
    QVERIFY(m_terminou.isEmpty());
    QVERIFY(presencaNaLigacaoGeral());
}

// A screen's own connection lost (a copy's private one): that screen's error; the shared
// connection and the presence stay as they were, nobody is told the last operation was lost.
void TstRecuperaCausas::ligacaoPrivadaPerdida()
{
    const int pidGeralAntes = pidGeral();
    Ligacao privada;
    QVERIFY(Mervo::Abre_Connexao_Login(privada, EstadoLogin::actual(), 15, 15));
    const int pidPrivada =
        Consulta::primeiroValor(privada.bd(), FragmentoSql(QStringLiteral("SELECT pg_backend_pid()"))).toInt();
    QCOMPARE(doServidor(QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(pidPrivada)), QStringLiteral("true"));
    QVERIFY_THROWS_EXCEPTION(RuntimeError,
                             Consulta::primeiroValor(privada.bd(), FragmentoSql(QStringLiteral("SELECT 1"))));
    QTest::qWait(200);
    QVERIFY(!m_recupera->pendente());
    QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(textoChamadas(*m_prompter)));
    QCOMPARE(pidGeral(), pidGeralAntes);
    QVERIFY(presencaNaLigacaoGeral());
    Mervo::Fecha_Conneccao(privada);
}

void TstRecuperaCausas::ramoDeFalhaDoEcra_data()
{
    QTest::addColumn<bool>("directo");
    QTest::newRow("verificação antes de eliminar") << false;
    // A statement run outside the query kit, its failure told by number and text only.
    QTest::newRow("comando directo relatado pelo número") << true;
}

// A screen's failure branch meets the lost shared connection: no error box, one reconnection
// with one message, and the same action then works.
void TstRecuperaCausas::ramoDeFalhaDoEcra()
{
    QFETCH(bool, directo);
    const auto accao = [directo]() -> bool {
        if (!directo)
            return Registo_ComHistorico(QStringLiteral("TabAgencias"), 1, QStringLiteral("Agências"))
                   == VerificacoesRegisto::Uso::Livre;
        QSqlQuery q(geral());
        if (q.exec(QStringLiteral("SELECT 1")))
            return true;
        const ErrorInfo info = ErroBaseDados(q.lastError());
        PesquisaTabelas::partilhado().Erros(info.number, info.description, QStringLiteral("Agências"),
                                            QStringLiteral("Eliminar"));
        return false;
    };
    perdeLigacaoGeral();
    QVERIFY(!accao());
    QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(textoChamadas(*m_prompter)));
    QVERIFY(m_recupera->pendente());
    QTRY_VERIFY_WITH_TIMEOUT(!m_recupera->pendente(), 30'000);
    QCOMPARE(textoChamadas(*m_prompter), QStringLiteral("alertInfo|") + RecuperaLigacao::TextoReposta + u'|');
    m_prompter->clear();
    QVERIFY(accao());
    QVERIFY(m_prompter->calls.isEmpty());
    QVERIFY(presencaNaLigacaoGeral());
}

// The connection lost again while the user reads that it came back (a timer of an open screen
// meets it): no second box for the first loss, and the second loss is still mended, once, when
// it is next met; the error boxes are not left silent.
void TstRecuperaCausas::perdaSobACaixaDeReposicao()
{
    PrompterComAccao prompter(*m_prompter);
    prompter.duranteInfo = [this] {
        perdeLigacaoGeral();
        try {
            Consulta::primeiroValor(geral(), FragmentoSql(QStringLiteral("SELECT 1")));
        } catch (const RuntimeError &) {
        }
    };
    perdeLigacaoGeral();
    encontraAPerda();
    QVERIFY(m_recupera->recupera());
    QCOMPARE(m_prompter->operations(), QStringList{QStringLiteral("alertInfo")});
    QVERIFY(!m_recupera->pendente());
    QTest::qWait(200);
    QCOMPARE(m_prompter->operations(), QStringList{QStringLiteral("alertInfo")});

    // The next statement meets the second loss: mended with its own one message.
    encontraAPerda();
    QVERIFY(m_recupera->recupera());
    QCOMPARE(m_prompter->operations(), QStringList({QStringLiteral("alertInfo"), QStringLiteral("alertInfo")}));
    QVERIFY(presencaNaLigacaoGeral());
}

ZELVANI_TEST_MAIN(TstRecuperaCausas)
#include "tst_recupera_causas.moc"
