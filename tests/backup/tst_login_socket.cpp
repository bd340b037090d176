// The run command's private server, started here in a folder of its own as scripts/run.sh starts
// it, and reached on the socket the login window proposes: a login made on the users screen
// gets in with "Autenticação SQL" and its password, and authorises a restore; a wrong password
// is refused. On a server left by an earlier version (every role by peer over the socket) the
// refusal is told apart from a wrong password, and the next start brings the server in line.
#include "app/acessos_chaves.h"
#include "app/login_definicoes.h"
#include "app/procedimento_login.h"
#include "backup/frm_pede_util_password.h"
#include "services/mervo.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "tables/frm_tab_utilizadores.h"
#include "util/sessao.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Caixa = VistaLogin::Caixa;

const QString Base = QStringLiteral("Zelvani");
const QString Senha = QStringLiteral("Maria's-7");
const QString Falhou = QStringLiteral("Não foi possível estabelecer a Ligação");
const QString Inicio = QStringLiteral("Verifique o Login / Password Introduzidos\r\r");
const QString PasswordErrada = QStringLiteral("A password está errada ou o login não existe no servidor.");
const QString DestaForma = QStringLiteral("O servidor não aceita este login desta forma.\r"
                                          "Use \"Autenticação SQL\" com o endereço do servidor ou peça ao "
                                          "administrador do servidor.");

// The login window's boxes as the procedure sees them.
class Vista final : public VistaLogin {
public:
    ProcedimentoLogin *proc = nullptr;
    QString lista;
    QString tipoEscolhido;
    QString textos[3];
    bool activas[3] = {true, true, true};
    bool janelaActiva = true;
    QList<Caixa> focos;

    void setCaption(const QString &) override {}
    void setListaTipos(const QString &l) override
    {
        lista = l;
        setTipo(l.section(u':', 0, 0));
    }
    void setTipo(const QString &chave) override
    {
        tipoEscolhido = chave.toUpper();
        if (proc)
            proc->SelClick();
    }
    QString tipo() const override { return tipoEscolhido; }
    QString texto(Caixa c) const override { return textos[int(c)]; }
    void setTexto(Caixa c, const QString &t) override { textos[int(c)] = t; }
    bool caixaActiva(Caixa c) const override { return activas[int(c)]; }
    void setCaixaActiva(Caixa c, bool a) override { activas[int(c)] = a; }
    void foco(Caixa c) override { focos << c; }
    bool activa() const override { return janelaActiva; }
    void setActiva(bool a) override { janelaActiva = a; }
    void mostra() override {}
    void repinta() override {}
    void descarrega() override { proc->Descarregou(); }
};

// One login window over the settings the run command's start left, opened as the program
// opens it: the saved (here: proposed) choices in its boxes.
struct Janela {
    explicit Janela(QSettings &settings)
    {
        GanchosLogin g;
        g.escolheLogin = [](const QString &) { return QString(); };
        g.mostraMenu = [this] { ++menus; };
        g.terminar = [](int) {};
        proc = std::make_unique<ProcedimentoLogin>(vista, std::move(g), Base, &settings);
        vista.proc = proc.get();
        proc->Abrir(true);
    }

    // The user picks the kind, types login and password (the server box as proposed) and confirms.
    void confirma(const QString &tipo, const QString &login, const QString &password)
    {
        vista.setTipo(tipo);
        vista.textos[int(Caixa::Login)] = login;
        vista.textos[int(Caixa::Password)] = password;
        vista.focos.clear();
        proc->cmdOK_Click();
    }

    Vista vista;
    std::unique_ptr<ProcedimentoLogin> proc;
    int menus = 0;
};

bool corre(const QStringList &argumentos, QString &saida)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), argumentos);
    const bool ok = p.waitForFinished(180'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    saida = QString::fromLocal8Bit(p.readAll());
    return ok;
}

void logOff()
{
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
}

// One value read on the shared connection.
QString valor(const QString &sql)
{
    QSqlQuery q(Ligacao::geral().bd());
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<%1>").arg(q.lastError().text());
    return q.value(0).toString();
}

} // namespace

class TstLoginSocket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void loginDoEcraDeUtilizadoresEntraPeloSocket();
    void passwordErradaPeloSocket();
    void autorizaReposicaoPeloSocket();
    void servidorAntigoRecusaDestaFormaEAcertaNoArranque();

private:
    bool arranca(QString &saida)
    {
        return corre({QStringLiteral(ZELVANI_PGCLUSTER), QStringLiteral("start"), estado(), m_pasta.filePath("c")},
                     saida);
    }
    QString estado() const { return m_pasta.filePath(QStringLiteral("cluster.env")); }

    QTemporaryDir m_pasta;
    std::unique_ptr<QSettings> m_settings;
    QString m_servidor; // as the login window proposes it
};

void TstLoginSocket::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("ZelvaniTestes"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_login_socket"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    QVERIFY(m_pasta.isValid());
    // The server runs under the postgres account when the tests run as root.
    QFile::setPermissions(m_pasta.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                              | QFile::ExeOther);
    QString saida;
    QVERIFY2(arranca(saida), qPrintable(saida));

    // What the program does at start with the run command's state file: the private server's
    // socket folder is proposed, with "Autenticação Windows".
    m_settings = std::make_unique<QSettings>(m_pasta.filePath(QStringLiteral("Zelvani.ini")), QSettings::IniFormat);
    QVERIFY(DefinicoesLogin::OfereceServidorEmbutido(*m_settings, estado()));
    const DefinicoesLogin::Valores proposto = DefinicoesLogin::Ler(*m_settings);
    QCOMPARE(proposto.tipo, QStringLiteral("WIN"));
    QVERIFY2(proposto.servidor.startsWith(m_pasta.filePath(QStringLiteral("c")) + u':'), qPrintable(proposto.servidor));
    m_servidor = proposto.servidor;

    // The first run: the operating-system account makes the company database and gets in.
    RecordingPrompter prompter;
    prompter.answers = {1, 1};
    {
        Janela primeira(*m_settings);
        QCOMPARE(primeira.vista.textos[int(Caixa::Servidor)], m_servidor);
        primeira.confirma(QStringLiteral("WIN"), QString(), QString());
        QCOMPARE(prompter.operations(), (QStringList{QStringLiteral("alertYesNo"), QStringLiteral("alertInfo")}));
        QCOMPARE(prompter.calls[1].mensagem, QStringLiteral("Base de Dados criada com sucesso."));
    }
    prompter.clear();
    Janela entrada(*m_settings);
    entrada.confirma(QStringLiteral("WIN"), QString(), QString());
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));
    QCOMPARE(entrada.menus, 1);

    // On the users screen the administrator makes "Maria" with her password, then lets her use
    // the program (the rights editor's work, here in one row).
    frmTabUtilizadores f;
    f.Carrega();
    f.Adicionar();
    f.caixaCodigo()->setText(QStringLiteral("Maria"));
    f.ValidaCodigo();
    f.caixaPassword()->setText(Senha);
    f.caixaConfirmacao()->setText(Senha);
    f.Gravar();
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.calls.value(0).titulo + prompter.calls.value(0).mensagem));
    QCOMPARE(valor(QStringLiteral("SELECT utilizador FROM tabutilizadores WHERE utilizador = 'maria'")),
             QStringLiteral("Maria"));
    {
        QSqlQuery q(Ligacao::geral().bd());
        q.prepare(QStringLiteral("INSERT INTO acessos (utilizador, chave, value) VALUES ('maria', ?, 1)"));
        q.addBindValue(ChaveAplicacao);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    logOff();
}

void TstLoginSocket::cleanupTestCase()
{
    logOff();
    QString saida;
    corre({QStringLiteral(ZELVANI_PGCLUSTER), QStringLiteral("stop"), estado()}, saida);
}

void TstLoginSocket::init()
{
    logOff();
    EstadoLogin::actual() = EstadoLogin();
}

void TstLoginSocket::loginDoEcraDeUtilizadoresEntraPeloSocket()
{
    RecordingPrompter prompter;
    Janela j(*m_settings);
    QCOMPARE(j.vista.textos[int(Caixa::Servidor)], m_servidor);
    j.confirma(QStringLiteral("SQL"), QStringLiteral("maria"), Senha);
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.calls.value(0).titulo + u'|' + prompter.calls.value(0).mensagem));
    QCOMPARE(j.menus, 1);
    QCOMPARE(EstadoLogin::actual().ServidorActual, m_servidor);
    QCOMPARE(EstadoLogin::actual().TipoAutenticacao, QStringLiteral("SQL"));
    // Maria herself, over the socket (no client address), proved by her password.
    QCOMPARE(valor(QStringLiteral("SELECT session_user || '|' || (inet_client_addr() IS NULL)")),
             QStringLiteral("maria|true"));
}

void TstLoginSocket::passwordErradaPeloSocket()
{
    RecordingPrompter prompter;
    Janela j(*m_settings);
    j.confirma(QStringLiteral("SQL"), QStringLiteral("maria"), QStringLiteral("errada"));
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, Falhou);
    QCOMPARE(prompter.calls[0].mensagem, Inicio + PasswordErrada);
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Password});
    QCOMPARE(j.menus, 0);
}

void TstLoginSocket::autorizaReposicaoPeloSocket()
{
    // Logged in as the operating-system account, as whoever runs the backup screen is.
    EstadoLogin &e = EstadoLogin::actual();
    e.ServidorActual = m_servidor;
    e.BaseDadosActual = Base;
    e.TipoAutenticacao = QStringLiteral("WIN");
    RecordingPrompter prompter;
    frmPedeUtilPassword d;
    d.prepara(QStringLiteral("Indique o Utilizador / Password"), Qt::red);
    d.txtLogin()->setText(QStringLiteral("maria"));
    d.txtPassword()->setText(Senha);
    d.cmdOK_Click();
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.calls.value(0).mensagem));
    const auto autorizacao = d.resultado();
    QVERIFY(autorizacao);
    QCOMPARE(autorizacao->utilizador, QStringLiteral("Maria"));
    QCOMPARE(autorizacao->password, Senha);

    // The password is proved, not taken on trust.
    frmPedeUtilPassword errada;
    errada.prepara(QStringLiteral("Indique o Utilizador / Password"), Qt::red);
    errada.txtLogin()->setText(QStringLiteral("maria"));
    errada.txtPassword()->setText(QStringLiteral("errada"));
    errada.cmdOK_Click();
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Verifique o Utilizador / Password Introduzidos"));
    QVERIFY(!errada.resultado());
}

void TstLoginSocket::servidorAntigoRecusaDestaFormaEAcertaNoArranque()
{
    // The socket line an earlier version wrote: every role only as its operating-system account.
    const QString hba = m_pasta.filePath(QStringLiteral("c/data/pg_hba.conf"));
    {
        QFile f(hba);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        f.write("local   all   all                       peer\n"
                "host    all   all         127.0.0.1/32  scram-sha-256\n");
    }
    {
        Ligacao admin;
        QString semPassword, tipo = QStringLiteral("WIN");
        QVERIFY(Mervo::Abre_Connexao(admin, m_servidor, QStringLiteral("postgres"), QString(), semPassword, QString(),
                                     tipo, 15, 15, false));
        QSqlQuery q(admin.bd());
        QVERIFY(q.exec(QStringLiteral("SELECT pg_reload_conf()")));
        q.finish();
        Mervo::Fecha_Conneccao(admin);
    }

    RecordingPrompter prompter;
    {
        Janela j(*m_settings);
        j.confirma(QStringLiteral("SQL"), QStringLiteral("maria"), Senha);
        QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(prompter.calls[0].titulo, Falhou);
        // The right password: not told it is wrong, but how to get in.
        QCOMPARE(prompter.calls[0].mensagem, DestaForma);
        QCOMPARE(j.menus, 0);
    }

    // The run command starts the server again: Maria gets in where the window proposes.
    QString saida;
    QVERIFY2(arranca(saida), qPrintable(saida));
    prompter.clear();
    Janela j(*m_settings);
    j.confirma(QStringLiteral("SQL"), QStringLiteral("maria"), Senha);
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.calls.value(0).mensagem));
    QCOMPARE(j.menus, 1);
}

ZELVANI_TEST_MAIN(TstLoginSocket)
#include "tst_login_socket.moc"
