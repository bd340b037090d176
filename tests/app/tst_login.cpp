// The login procedure on the test cluster, through a plain double of the window: every path of
// a confirmation ("SQL" over TCP with a scram password, "WIN" as the operating-system account
// over the socket), the missing database, the login at work on another workstation (a second
// process), the first login without rights, the version check, the browser, opening and closing.
#include "app/acessos_chaves.h"
#include "app/adatabase.h"
#include "app/numeracao_preparada.h"
#include "app/procedimento_login.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/mervo.h"
#include "support/logins_empresa.h"
#include "support/pasta_so_leitura.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/locale_numerico.h"
#include "util/prompter_dialogo.h"
#include "util/sessao.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using Caixa = VistaLogin::Caixa;

// Runs ProcedimentoLogin's confirmation, opening, closing and login browser against a real
// PostgreSQL cluster. A Janela joins the VistaTeste double, a settings file and recording hooks; a
// test fills the boxes, confirms, and then checks prompts, focus, hooks, the shared connection and
// the stored rows. initTestCase() makes one company database and four roles for the whole run, and
// init() closes the shared connection, empties the login state and stamps the current version
// before each test. Other rows outlive a test, so what one changes there has to be put back or be
// harmless later.
const QString Senha = QStringLiteral("Senha-Certa1");
// As first argument it turns this same executable into the second workstation; main() then wants
// exactly a database and a login after it.
const char ModoEstacao[] = "--estacao";

// A workstation holding `login`'s presence on the company database in its own process: "PRONTO"
// once held, ends when its stdin closes.
int estacao(const QString &baseDados, const QString &login)
{
    // The connection takes the name of the program's shared one because Utilizador_Entrada() is
    // given just the login and has to find its database by itself.
    QSqlDatabase db = TestCluster::get().superuserConnection(LigacaoGeral, baseDados);
    if (!db.open() || !Mervo::Utilizador_Entrada(login)) {
        std::cout << "FALHOU" << std::endl;
        return 1;
    }
    // std::endl also flushes: the parent reads this through a pipe, where a buffered line would
    // not reach it while the process sits waiting below.
    std::cout << "PRONTO" << std::endl;
    std::string linha;
    // Blocks until the parent closes the pipe. The process then ends, and the server drops the
    // presence together with the session that held it.
    std::getline(std::cin, linha);
    return 0;
}

// Owns the second process for as long as the other workstation is to be at work: the constructor
// starts this executable again in its workstation mode, and the destructor ends it. linha() must
// be read before relying on the presence, since starting the process does not wait for it.
class Estacao {
public:
    Estacao(const QString &baseDados, const QString &login)
    {
        // Errors go straight to the test's own output, leaving standard output for the one line of
        // the protocol.
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ModoEstacao), baseDados, login});
    }
    ~Estacao()
    {
        // Closing the input is the normal end, as the child waits on it. If it is still running
        // after five seconds it is killed, and the last wait collects it so that QProcess is not
        // destroyed with a running child.
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(5000))
            m_p.kill();
        m_p.waitForFinished(5000);
    }
    Estacao(const Estacao &) = delete;
    Estacao &operator=(const Estacao &) = delete;

    // Gives the next whole line without its line end, or "<nada>" when the time runs out or the
    // process ends first. The limit is for the whole call, not for each wait.
    QString linha(int ms = 20000)
    {
        const QDeadlineTimer prazo(ms);
        // Data may arrive with the line still incomplete, hence the loop on canReadLine(). The
        // time left is kept at 1 ms or more, as the deadline can pass between the two tests.
        while (!m_p.canReadLine())
            if (prazo.hasExpired() || !m_p.waitForReadyRead(int(qMax<qint64>(1, prazo.remainingTime()))))
                return QStringLiteral("<nada>");
        return QString::fromUtf8(m_p.readLine()).trimmed();
    }

private:
    QProcess m_p;
};

// The window as the procedure sees it: boxes, option list, enabled state, focus, unload.
class VistaTeste final : public VistaLogin {
public:
    // Set by Janela once the procedure exists. The type setters do without it, but descarrega()
    // needs it.
    ProcedimentoLogin *proc = nullptr;
    QString caption;
    QString lista;
    QString tipoEscolhido;
    // This array and the next are indexed by int(Caixa), so the enum's values have to stay within
    // 0 to 2.
    QString textos[3];
    bool activas[3] = {true, true, true};
    bool janelaActiva = true;
    int mostrada = 0;
    int descarregada = 0;
    // Focus requests in order. Janela::confirma() empties it before the click, so a test sees just
    // what the confirmation asked for.
    QList<Caixa> focos;

    void setCaption(const QString &c) override { caption = c; }
    // The list is "key:text;" entries one after another. The first key is chosen, "SQL" from
    // "SQL:Autenticação SQL;WIN:...", and the procedure is told as if the user had clicked.
    void setListaTipos(const QString &l) override
    {
        lista = l;
        tipoEscolhido = l.section(u':', 0, 0);
        if (proc)
            proc->SelClick();
    }
    // As the option list: the entry of that key in any case, else the first.
    void setTipo(const QString &chave) override
    {
        // The first entry stands unless a match is found. Empty parts are skipped because the list
        // ends in ';', and the key is stored in the list's spelling, so a saved "sql" becomes
        // "SQL".
        tipoEscolhido = lista.section(u':', 0, 0);
        for (const QString &entrada : lista.split(u';', Qt::SkipEmptyParts))
            if (entrada.section(u':', 0, 0).compare(chave, Qt::CaseInsensitive) == 0) {
                tipoEscolhido = entrada.section(u':', 0, 0);
                break;
            }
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
    void mostra() override { ++mostrada; }
    void repinta() override {}
    // Unloading calls the procedure back, and that is where the choices are saved. A test can
    // therefore check the saving by unloading, with no confirmation before.
    void descarrega() override
    {
        ++descarregada;
        proc->Descarregou();
    }
};

// One login window: the double, its procedure over a settings file of its own and hooks that
// record what they were asked.
struct Janela {
    // `ficheiro`: the settings file, one in a folder of its own when not given.
    explicit Janela(const QString &baseDados, const QString &ficheiro = QString())
        : settings(ficheiro.isEmpty() ? pasta.filePath(QStringLiteral("Zelvani.ini")) : ficheiro, QSettings::IniFormat)
    {
        GanchosLogin g;
        // Stands for the browser window: notes the server it was given and whether the shared
        // connection was open at that moment, then returns the prepared choice.
        g.escolheLogin = [this](const QString &servidor) {
            servidoresPedidos << servidor;
            ligacaoGeralAbertaNoBrowser = Ligacao::geral().aberta();
            return escolha;
        };
        g.mostraMenu = [this] { ++menus; };
        // Records the exit status and returns, where the program would end. Whatever the procedure
        // does after asking to end is therefore seen by the tests.
        g.terminar = [this](int estado) { estados << estado; };
        proc = std::make_unique<ProcedimentoLogin>(vista, std::move(g), baseDados, &settings);
        vista.proc = proc.get();
        // Put in directly and not through setListaTipos(), so that no SelClick() reaches the
        // procedure before the test does something.
        vista.lista = ProcedimentoLogin::ListaTipos;
        // What the window's opening sets.
        EstadoLogin::actual().BaseDadosActual = baseDados;
    }

    void confirma(const QString &servidor, const QString &tipo, const QString &login, const QString &password)
    {
        // The type goes first because setTipo() runs the procedure's SelClick(), which may touch
        // the boxes; the texts are then set over the result.
        vista.setTipo(tipo);
        vista.textos[int(Caixa::Servidor)] = servidor;
        vista.textos[int(Caixa::Login)] = login;
        vista.textos[int(Caixa::Password)] = password;
        // Drops focus moves made while the boxes were being filled, leaving those of the click
        // below.
        vista.focos.clear();
        proc->cmdOK_Click();
    }

    // The order of these members matters: settings takes its path from pasta, and proc is handed
    // both vista and settings, so it is built after them and destroyed before them.
    QTemporaryDir pasta;
    QSettings settings;
    VistaTeste vista;
    std::unique_ptr<ProcedimentoLogin> proc;
    // What the browser hook returns; empty stands for a browser closed without a choice.
    QString escolha;
    QStringList servidoresPedidos;
    bool ligacaoGeralAbertaNoBrowser = false;
    int menus = 0;
    QList<int> estados;
};

QString tcp() { return QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port); }
// The socket's directory takes the host's place, which libpq reads as a Unix socket. The superuser
// and the operating-system account come in this way without a password.
QString socket() { return QStringLiteral("%1:%2").arg(TestCluster::get().socketDir).arg(TestCluster::get().port); }

// Runs statements as the superuser on a database of the cluster.
QStringList executa(const QString &baseDados, const QStringList &sqls)
{
    const QString nome = QStringLiteral("tst_login_admin");
    // One result per statement: the first column of its first row, or "<nada>" when it returns no
    // row. A failing statement ends the whole run through qFatal, since the tests after it would
    // rest on a wrong state.
    QStringList primeiros;
    {
        QSqlDatabase db = TestCluster::get().superuserConnection(nome, baseDados);
        if (!db.open())
            qFatal("%s", qPrintable(db.lastError().text()));
        // Each statement stands alone and is committed at once, as CREATE DATABASE and DROP
        // DATABASE cannot run inside a transaction.
        for (const QString &sql : sqls) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            primeiros << (q.next() ? q.value(0).toString() : QStringLiteral("<nada>"));
        }
        db.close();
    }
    // Outside the block above, so that the connection object and its queries are gone before the
    // name is removed. The name is fixed, so the next call can use it again.
    QSqlDatabase::removeDatabase(nome);
    return primeiros;
}

QString valor(const QString &baseDados, const QString &sql) { return executa(baseDados, {sql}).value(0); }

bool geralAberta() { return Ligacao::geral().aberta(); }

// A colleague's own session over TCP with his password, as a database client opens it.
QSqlDatabase sessaoDeColega(const QString &nome, const QString &baseDados, const QString &login)
{
    // Set up by hand and not through the program's code, so the session carries no "Zelvani:"
    // application name and counts as a client outside the program.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(TestCluster::get().port);
    db.setDatabaseName(baseDados);
    db.setUserName(login);
    db.setPassword(Senha);
    if (!db.open())
        qFatal("%s", qPrintable(db.lastError().text()));
    return db;
}

void fechaSessao(const QString &nome)
{
    // The false keeps Qt from opening the connection again just to close it. Copies and queries
    // held by the caller must be gone by now.
    QSqlDatabase::database(nome, false).close();
    QSqlDatabase::removeDatabase(nome);
}

// Sessions holding a login's presence on a company database, as the server counts them.
QString presencas(const QString &baseDados, const QString &login)
{
    // Asked in the company database itself, which has the function; the superuser's own session
    // here holds no presence for the login.
    return valor(baseDados, QStringLiteral("SELECT count(*) FROM zelvani_logins.sessoes_presentes('%1')").arg(login));
}

} // namespace

class TstLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void servidorEmBranco();
    void loginEmBrancoSoEmSql();
    void passwordErrada();
    void servidorInacessivel();
    void sqlEntra();
    void windowsEntraComoContaDoSistema();
    void baseAusenteCriadaAPedido();
    void baseCriadaNoutroPostoAoMesmoTempo();
    void basePresenteMasFechadaNaoOfereceCriar();
    void baseEmTrocaNaoOfereceCriar();
    void emUsoNoutroPosto();
    void tomadoNoutroPostoEntreOsTestes();
    void primeiraEntradaInventariadaERecusada();
    void programaRecusado();
    void superutilizadorDoServidorPassaAPorta();
    void portaDaAplicacao_data();
    void portaDaAplicacao();
    void baseAntigaActualizadaAPedido_data();
    void baseAntigaActualizadaAPedido();
    void baseAntigaRecusadaTerminaSemGravar();
    void baseAntigaEsperaPeloAdministrador();
    void actualizacaoEnterSimEscNao_data();
    void actualizacaoEnterSimEscNao();
    void baseMaisRecenteLibertaTudo();
    void actualizacaoFalhadaNaoAbreOMenu();
    void versoes();
    void confirmacaoEmCursoIgnorada();
    void entradaPassaAoLadoDoQueUmColegaPrende();
    void entradaQueEsperaDemasiadoNomeiaQuemPrende();

    void abrirComEscolhasGuardadas();
    void abrirWindowsDepoisDeSairTermina();
    void escolhasGuardadasSemPassword();
    void escolhasNaoGuardadasDitoUmaVez();
    void fecharLibertaESai();
    void browserAntesDaPrimeiraConfirmacao();
    void browserPoeOLoginEscolhido();

private:
    QString m_base;     // the company database
    QString m_prefixo;  // of this run's roles
    QString ana() const { return m_prefixo + QStringLiteral("ana"); }
    QString bia() const { return m_prefixo + QStringLiteral("bia"); }
    QString cid() const { return m_prefixo + QStringLiteral("cid"); }
    QString dia() const { return m_prefixo + QStringLiteral("dia"); }
    QString m_versao;
};

void TstLogin::initTestCase()
{
    const TestCluster &c = TestCluster::get();
    const qint64 pid = QCoreApplication::applicationPid();
    // The process id goes into the database and role names, so two runs on one cluster do not
    // meet. Roles need it as much as databases because they belong to the whole cluster.
    m_base = QStringLiteral("t_login_%1").arg(pid);
    m_prefixo = QStringLiteral("lg%1_").arg(pid);
    m_versao = ADataBase::VersaoPrograma();

    // The company database as the program makes it, by the cluster's superuser.
    EstadoLogin &e = EstadoLogin::actual();
    // CriaBaseDados() receives only the name of the new database, so the server and the account it
    // works with are placed in the login state beforehand.
    e.ServidorActual = socket();
    e.TipoAutenticacao = QStringLiteral("SQL");
    e.UtilizadorActual = c.superuser;
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(m_base, &erro), qPrintable(erro));

    QStringList sqls;
    // One password serves all four roles. CREATEDB alone does not let a login create a company:
    // baseAusenteCriadaAPedido() expects ana to be refused.
    for (const QString &r : {ana(), bia(), cid(), dia()})
        sqls << QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB PASSWORD '%2' IN ROLE zelvani_grupo").arg(r, Senha);
    sqls << QStringLiteral("GRANT zelvani_grupo TO %1").arg(c.peerUser);
    executa(QStringLiteral("postgres"), sqls);
    // All of them work in this company.
    {
        QSqlDatabase a = c.superuserConnection(QStringLiteral("empresa"), QStringLiteral("postgres"));
        QVERIFY(a.open());
        for (const QString &r : {ana(), bia(), cid(), dia()})
            QVERIFY2(apoio::juntaAEmpresa(a, m_base, r, &erro), qPrintable(erro));
        QVERIFY2(apoio::executaNosRoles(a, QStringLiteral("GRANT %1 TO %2").arg(apoio::papelEmpresa(a, m_base), c.peerUser),
                                        &erro),
                 qPrintable(erro));
        a.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("empresa"));
    // The four kinds of login: ana, dia and the operating-system account may use the program (1),
    // bia is denied it (0), and cid is left out on purpose, so that he arrives without a single
    // row.
    executa(m_base, {QStringLiteral("INSERT INTO acessos (utilizador, chave, value) VALUES ('%1', '%2', 1), "
                                    "('%3', '%2', 0), ('%4', '%2', 1), ('%5', '%2', 1)")
                         .arg(ana(), ChaveAplicacao, bia(), c.peerUser, dia())});
}

void TstLogin::cleanupTestCase()
{
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    QStringList sqls;
    // The databases go before the roles, because a role that still has privileges in a database
    // cannot be dropped. FORCE ends sessions still connected, and IF EXISTS covers tests that did
    // not run.
    for (const QString &b : {m_base, m_base + QStringLiteral("_nova"), m_base + QStringLiteral("_fechada"),
                             m_base + QStringLiteral("_dupla")})
        sqls << QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(b);
    for (const QString &r : {ana(), bia(), cid(), dia()})
        sqls << QStringLiteral("DROP ROLE IF EXISTS %1").arg(r);
    executa(QStringLiteral("postgres"), sqls);
}

void TstLogin::init()
{
    Ligacao geral = Ligacao::geral();
    // A test that got in leaves the shared connection open and its presence held; closed here, the
    // same login can enter again in the next test.
    Mervo::Fecha_Conneccao(geral);
    EstadoLogin::actual() = EstadoLogin();
    // A single stamp with the program's version and its structure summary lets the version check
    // pass without a question. Tests about old or newer databases change it after this point.
    executa(m_base, {QStringLiteral("DELETE FROM actualiza"),
                     QStringLiteral("INSERT INTO actualiza (versao, resumoestrutura) VALUES ('%1', '%2')")
                         .arg(m_versao, ADataBase::ResumoEstrutura())});
}

void TstLogin::servidorEmBranco()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    // Three blanks count as an empty server: the focus goes to that box, with no message and no
    // attempt to connect.
    j.confirma(QStringLiteral("   "), QStringLiteral("SQL"), ana(), Senha);
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Servidor});
    QVERIFY(j.vista.janelaActiva);
    QVERIFY(prompter.calls.isEmpty());
    QVERIFY(!geralAberta());
    // The state is the boxes' all the same.
    QCOMPARE(EstadoLogin::actual().UtilizadorActual, ana());
}

void TstLogin::loginEmBrancoSoEmSql()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    // The server is filled in here, so the check moves on to the login. Under "WIN" the same empty
    // login is accepted, as windowsEntraComoContaDoSistema() shows.
    j.confirma(tcp(), QStringLiteral("SQL"), QStringLiteral("  "), Senha);
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Login});
    QVERIFY(j.vista.janelaActiva);
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(j.menus, 0);
}

void TstLogin::passwordErrada()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    j.confirma(tcp(), QStringLiteral("SQL"), ana(), QStringLiteral("errada"));
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Não foi possível estabelecer a Ligação"));
    // The program's own sentence comes first and the cause after the two breaks, so the test fixes
    // the beginning and merely looks for "password" in the rest.
    QVERIFY(prompter.calls[0].mensagem.startsWith(QStringLiteral("Verifique o Login / Password Introduzidos\r\r")));
    QVERIFY2(prompter.calls[0].mensagem.contains(QStringLiteral("password")), qPrintable(prompter.calls[0].mensagem));
    QCOMPARE(prompter.calls[0].icon, 2);
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Password});
    // What was typed stays in the box, and the focus goes there, so the user can correct it.
    QCOMPARE(j.vista.texto(Caixa::Password), QStringLiteral("errada"));
    QVERIFY(j.vista.janelaActiva);
    QVERIFY(!geralAberta());
    QCOMPARE(j.menus, 0);
}

void TstLogin::servidorInacessivel()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    // A port where nothing listens.
    j.confirma(QStringLiteral("127.0.0.1:1"), QStringLiteral("SQL"), ana(), Senha);
    // An unreachable server is told under the same title as a wrong password, and leaves the
    // window ready for another try in the same way.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Não foi possível estabelecer a Ligação"));
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Password});
    QVERIFY(j.vista.janelaActiva);
}

void TstLogin::sqlEntra()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    // Blanks around and capitals: the role is the lower-cased, trimmed login.
    const QString digitado = QStringLiteral("  ") + ana().toUpper() + QStringLiteral(" ");
    j.confirma(tcp(), QStringLiteral("SQL"), digitado, Senha);
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));
    QCOMPARE(j.menus, 1);
    // Getting in unloads the window once; that is also the moment the choices are saved.
    QCOMPARE(j.vista.descarregada, 1);
    const EstadoLogin &e = EstadoLogin::actual();
    QCOMPARE(e.UtilizadorActual, ana());
    QCOMPARE(e.PasswordActual, Senha);
    QCOMPARE(e.ServidorActual, tcp());
    QCOMPARE(e.TipoAutenticacao, QStringLiteral("SQL"));
    QCOMPARE(e.BaseDadosActual, m_base);
    // The shared connection stays open, holding the presence; the login is registered.
    QVERIFY(geralAberta());
    // A presence held by this very process is reported as in use too.
    QCOMPARE(Mervo::Utilizador_EmUso(ana()), Mervo::EstadoPresenca::EmUso);
    QCOMPARE(valor(m_base, QStringLiteral("SELECT count(*) FROM tabutilizadores WHERE utilizador = '%1'").arg(ana())),
             QStringLiteral("1"));
    QCOMPARE(valor(m_base, QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE usename = '%1'").arg(ana())),
             QStringLiteral("Zelvani:") + ana());
    // Readied for new trips, with nothing left open or written.
    QVERIFY(NumeracaoPreparada::preparada(Ligacao::geral().bd()));
    // The sum of both counts is zero only if preparing the numbering left no row in either table.
    QCOMPARE(valor(m_base, QStringLiteral("SELECT (SELECT count(*) FROM movviagens) + (SELECT count(*) FROM movviagens_ccustos)")),
             QStringLiteral("0"));

    // Once more on the same database (after a log-off): registered once, no question.
    Ligacao geral = Ligacao::geral();
    // Closing the shared connection gives up the presence, as a log-off does. Without it the
    // second window would find ana already at work.
    Mervo::Fecha_Conneccao(geral);
    Janela outra(m_base);
    outra.confirma(tcp(), QStringLiteral("SQL"), ana(), Senha);
    QCOMPARE(outra.menus, 1);
    // Still one row: a second entry does not register the login again.
    QCOMPARE(valor(m_base, QStringLiteral("SELECT count(*) FROM tabutilizadores WHERE utilizador = '%1'").arg(ana())),
             QStringLiteral("1"));
}

void TstLogin::windowsEntraComoContaDoSistema()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    // No login and no password: the name comes from the operating-system account that the server
    // recognises over the socket, and it is then kept in the login state like a typed one.
    j.confirma(socket(), QStringLiteral("WIN"), QString(), QString());
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));
    QCOMPARE(j.menus, 1);
    QCOMPARE(EstadoLogin::actual().UtilizadorActual, TestCluster::get().peerUser);
    QCOMPARE(EstadoLogin::actual().TipoAutenticacao, QStringLiteral("WIN"));
    QCOMPARE(Mervo::Utilizador_EmUso(TestCluster::get().peerUser), Mervo::EstadoPresenca::EmUso);
    // Narrowed to this database, since the account may have other sessions on the cluster.
    QCOMPARE(valor(m_base, QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE usename = '%1' "
                                          "AND datname = '%2'")
                               .arg(TestCluster::get().peerUser, m_base)),
             QStringLiteral("Zelvani:") + TestCluster::get().peerUser);
}

void TstLogin::baseAusenteCriadaAPedido()
{
    const QString nova = m_base + QStringLiteral("_nova");
    RecordingPrompter prompter;
    Janela j(nova);

    // "&Não": nothing made, the window waits for another try.
    prompter.answers = {2};
    // The queued answer 2 is the second button, "&Não".
    j.confirma(tcp(), QStringLiteral("SQL"), ana(), Senha);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertYesNo")});
    const PromptCall pergunta = prompter.calls[0];
    QCOMPARE(pergunta.titulo, QStringLiteral("Criação da Base de Dados"));
    QCOMPARE(pergunta.mensagem, QStringLiteral("Base de Dados não encontrada!"));
    QCOMPARE(pergunta.pergunta, QStringLiteral("Deseja criar a Base de Dados?"));
    QCOMPARE(pergunta.icon, 1);
    QCOMPARE(pergunta.botoes, (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
    // Buttons are counted from 1, so the default is "&Sim".
    QCOMPARE(pergunta.defaultIndex, 1);
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Password});
    // Asked in the postgres database, as the one in question must not exist.
    QCOMPARE(valor(QStringLiteral("postgres"), QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(nova)),
             QStringLiteral("0"));

    // "&Sim" by a plain login: refused before anything is made, in Portuguese.
    prompter.clear();
    // One answer for the question and one for the message that follows it.
    prompter.answers = {1, 1};
    j.confirma(tcp(), QStringLiteral("SQL"), ana(), Senha);
    QCOMPARE(prompter.operations(), (QStringList{QStringLiteral("alertYesNo"), QStringLiteral("alertInfo")}));
    QCOMPARE(prompter.calls[1].titulo, QStringLiteral("Criação da Base de Dados"));
    QCOMPARE(prompter.calls[1].mensagem,
             QStringLiteral("Não foi possível criar a Base de Dados.\r\r") + ADataBase::TextoCriacaoSoAdministrador());
    QCOMPARE(valor(QStringLiteral("postgres"), QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(nova)),
             QStringLiteral("0"));

    // "&Sim" by the server's administrator: made, the success message, and still no login: the
    // user confirms again.
    prompter.clear();
    prompter.answers = {1, 1};
    // The same question, now answered by the superuser over the socket; what changes the outcome
    // is who confirms.
    j.confirma(socket(), QStringLiteral("SQL"), TestCluster::get().superuser, QString());
    QCOMPARE(prompter.operations(), (QStringList{QStringLiteral("alertYesNo"), QStringLiteral("alertInfo")}));
    QCOMPARE(prompter.calls[1].titulo, QString());
    QCOMPARE(prompter.calls[1].mensagem, QStringLiteral("Base de Dados criada com sucesso."));
    QCOMPARE(prompter.calls[1].icon, 0);
    QCOMPARE(j.menus, 0);
    QVERIFY(j.vista.janelaActiva);
    // A stamp with the program's version shows that the structure was built as well, and not just
    // an empty database.
    QCOMPARE(valor(nova, QStringLiteral("SELECT versao FROM actualiza")), m_versao);

    // The next confirmation goes on in the new database: ana is not one of its logins.
    prompter.clear();
    j.confirma(tcp(), QStringLiteral("SQL"), ana(), Senha);
    // The roles were joined to m_base alone in initTestCase(). Being able to log on to the server
    // gives no entry to a company made later.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Este login não tem acesso a esta empresa (base de dados \"%1\").\r"
                                                        "Peça acesso ao administrador da empresa.")
                                             .arg(nova));
}

// Two workstations answer "&Sim" at once: the other one holds the creation, makes the database
// while this one waits, and this one is told that it now exists instead of the server's text.
void TstLogin::baseCriadaNoutroPostoAoMesmoTempo()
{
    const QString dupla = m_base + QStringLiteral("_dupla");
    const QString quem = ana();
    // Here ana stands for an administrator who may create databases: the server's own database,
    // where the creation waits, lets her in.
    executa(QStringLiteral("postgres"), {QStringLiteral("GRANT CONNECT ON DATABASE postgres TO %1").arg(quem)});
    // Runs on leaving the test, also when a check returns early, so that ana does not keep this
    // right in the tests that follow.
    const auto fecha = qScopeGuard(
        [&] { executa(QStringLiteral("postgres"), {QStringLiteral("REVOKE CONNECT ON DATABASE postgres FROM %1").arg(quem)}); });
    // Tells the main thread that the lock is held. Confirming earlier could let this workstation
    // create the database before the other had begun.
    std::atomic<bool> bloqueado{false};
    std::thread outroPosto([&] {
        // A Qt connection may be used only in the thread that made it, so this thread opens and
        // removes one of its own.
        const QString nome = QStringLiteral("outro_posto");
        {
            QSqlDatabase db = TestCluster::get().superuserConnection(nome, QStringLiteral("postgres"));
            if (db.open()) {
                QSqlQuery q(db);
                // This must be the same pair of keys that the program's creation waits for.
                // pg_locks shows the pair as classid 23126 and objid 4, which the loop below looks
                // for.
                q.exec(QStringLiteral("SELECT pg_advisory_lock(23126, 4)"));
                bloqueado = true;
                // Until this workstation's creation waits for it.
                for (int i = 0; i < 400; ++i) {
                    q.exec(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                          "WHERE l.locktype = 'advisory' AND l.classid = 23126 AND l.objid = 4 "
                                          "AND NOT l.granted AND a.usename = '%1'").arg(quem));
                    if (q.next() && q.value(0).toInt() > 0)
                        break;
                    // 400 turns of 50 ms bound the wait to about 20 seconds; after that the
                    // database is made even if nobody is waiting.
                    QThread::msleep(50);
                }
                // Made while the lock is still held, so that the waiting creation finds the
                // database in place as soon as it gets its turn.
                q.exec(QStringLiteral("CREATE DATABASE %1 OWNER zelvani_grupo").arg(dupla));
                q.exec(QStringLiteral("SELECT pg_advisory_unlock(23126, 4)"));
                db.close();
            } else {
                // Set on failure as well, or the main thread would wait for ever on the flag.
                bloqueado = true;
            }
        }
        QSqlDatabase::removeDatabase(nome);
    });
    while (!bloqueado)
        QThread::msleep(10);

    RecordingPrompter prompter;
    Janela j(dupla);
    prompter.answers = {1, 1};
    j.confirma(tcp(), QStringLiteral("SQL"), quem, Senha);
    // Joined before the first check: a failing QCOMPARE returns from the test, and destroying a
    // thread not yet joined would end the whole program.
    outroPosto.join();
    QCOMPARE(prompter.operations(), (QStringList{QStringLiteral("alertYesNo"), QStringLiteral("alertInfo")}));
    QCOMPARE(prompter.calls[1].titulo, QStringLiteral("Criação da Base de Dados"));
    QCOMPARE(prompter.calls[1].mensagem,
             QStringLiteral("A Base de Dados já existe: foi criada entretanto noutro posto de trabalho."));
    QCOMPARE(prompter.calls[1].icon, 0);
    QCOMPARE(j.menus, 0);
    QVERIFY(j.vista.janelaActiva);
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Password});
    // Exactly one database of that name: the creation that waited did not fail on it or make
    // another.
    QCOMPARE(valor(QStringLiteral("postgres"), QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'")
                                                   .arg(dupla)),
             QStringLiteral("1"));
}

void TstLogin::basePresenteMasFechadaNaoOfereceCriar()
{
    const QString fechada = m_base + QStringLiteral("_fechada");
    // The database exists, but without CONNECT for PUBLIC ana cannot get in. The procedure has to
    // tell this apart from a missing database, because both show up as a failed connection.
    executa(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE %1").arg(fechada),
                                         QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(fechada)});
    RecordingPrompter prompter;
    Janela j(fechada);
    j.confirma(tcp(), QStringLiteral("SQL"), ana(), Senha);
    // The connection's own message with the server's text; never the creation question.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Não foi possível estabelecer a Ligação"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Este login não tem acesso a esta empresa (base de dados \"%1\").\r"
                                                        "Peça acesso ao administrador da empresa.")
                                             .arg(fechada));
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Password});
    QVERIFY(j.vista.janelaActiva);
    QVERIFY(!geralAberta());
}

// A login that meets the company while a whole restore swaps it (the live database renamed away
// and the restored one into its name, in one transaction) waits at the door, then finds the name
// renamed: told that a restore is finishing, never offered to create the database.
void TstLogin::baseEmTrocaNaoOfereceCriar()
{
    const QString base = m_base + QStringLiteral("_troca");
    executa(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE %1").arg(base),
                                         QStringLiteral("CREATE DATABASE %1_nova").arg(base)});
    // Drops each name the databases may have at the end. "_antes" exists only if the swap was
    // committed and "_nova" only if it was not, hence IF EXISTS.
    const auto apaga = qScopeGuard([&] {
        executa(QStringLiteral("postgres"), {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(base),
                                             QStringLiteral("DROP DATABASE IF EXISTS %1_antes WITH (FORCE)").arg(base),
                                             QStringLiteral("DROP DATABASE IF EXISTS %1_nova WITH (FORCE)").arg(base)});
    });
    // Read before the swap. The oid stays with the database when its name changes, so it still
    // identifies the one the login is waiting for.
    const QString oid = valor(QStringLiteral("postgres"),
                              QStringLiteral("SELECT oid FROM pg_database WHERE datname = '%1'").arg(base));
    std::atomic<bool> renomeada{false};
    // Written by the other thread and read here only after join(), so it needs no lock of its own.
    QString erroTroca;
    // The swap on a thread of its own: renamed, then held until the login waits for it.
    std::thread troca([&] {
        const QString nome = QStringLiteral("tst_login_troca");
        {
            QSqlDatabase db = TestCluster::get().superuserConnection(nome, QStringLiteral("postgres"));
            QSqlQuery q(db);
            // Keeps the error for the main thread to report and raises the flag, so that the main
            // thread stops waiting.
            const auto falhou = [&](const QString &passo) {
                erroTroca = passo + QStringLiteral(": ") + q.lastError().text();
                renomeada = true;
            };
            // Both renames are in one open transaction: other sessions go on seeing the old name,
            // while the lock on the database makes a new connection to it wait for the COMMIT.
            if (!db.open() || !q.exec(QStringLiteral("BEGIN"))
                || !q.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %1_antes").arg(base))
                || !q.exec(QStringLiteral("ALTER DATABASE %1_nova RENAME TO %1").arg(base))) {
                falhou(QStringLiteral("troca"));
            } else {
                renomeada = true;
                const QDeadlineTimer limite(30'000);
                bool espera = false;
                while (!espera && !limite.hasExpired()) {
                    // A lock not granted on this very database means that the login has arrived
                    // and is waiting.
                    espera = q.exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND classid = "
                                                   "'pg_database'::regclass AND objid = %1")
                                        .arg(oid))
                             && q.next() && q.value(0).toInt() > 0;
                    if (!espera)
                        QThread::msleep(10);
                }
                if (!espera)
                    erroTroca = QStringLiteral("nobody waited at the door");
                // Committed even when nobody was seen waiting, as otherwise a login arriving late
                // would stay blocked. The missing waiter is reported through erroTroca.
                if (!q.exec(QStringLiteral("COMMIT")))
                    falhou(QStringLiteral("commit"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
    });
    while (!renomeada)
        QThread::msleep(5);
    RecordingPrompter prompter;
    Janela j(base);
    j.confirma(tcp(), QStringLiteral("SQL"), ana(), Senha);
    // The thread ends only after the COMMIT. From then on the name belongs to another database
    // than the one the login had found.
    troca.join();
    QVERIFY2(erroTroca.isEmpty(), qPrintable(erroTroca));
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Não foi possível estabelecer a Ligação"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("A empresa (base de dados \"%1\") está a terminar uma reposição "
                                                        "completa.\rTente entrar de novo dentro de instantes.")
                                             .arg(base));
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Password});
    QVERIFY(!geralAberta());
}

void TstLogin::emUsoNoutroPosto()
{
    Estacao outro(m_base, ana());
    // Waiting for the line makes sure the presence is held; a confirmation made sooner might find
    // the login free. The other workstation then stays at work until the end of the test.
    QCOMPARE(outro.linha(), QStringLiteral("PRONTO"));

    RecordingPrompter prompter;
    Janela j(m_base);
    j.confirma(tcp(), QStringLiteral("SQL"), ana(), Senha);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Zelvani"));
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("Este utilizador já se encontra em uso!\r"
                            "Para que seja garantida a consistência da informação, apenas é permitido um acesso por "
                            "utilizador.\rPara evitar ver esta mensagem, cada utilizador deve entrar com o seu Login!"));
    QCOMPARE(prompter.calls[0].icon, 2);
    QCOMPARE(j.menus, 0);
    QVERIFY(j.vista.janelaActiva);
    QVERIFY(geralAberta()); // left open, as the window leaves it
}

void TstLogin::tomadoNoutroPostoEntreOsTestes()
{
    // Another workstation takes the login's presence while this one registers it (after the
    // first in-use test): a session of its own, opened by a trigger on the registration.
    const TestCluster &c = TestCluster::get();
    // The dblink session is separate from the login's own and takes the presence's advisory lock,
    // keyed by the lower-cased login. It stays open after the INSERT for as long as the login's
    // connection lives. SECURITY DEFINER makes the function run as the superuser that created it.
    // No earlier test enters as dia, so this is her first registration.
    executa(m_base,
            {QStringLiteral("CREATE EXTENSION IF NOT EXISTS dblink"),
             QStringLiteral("CREATE FUNCTION t_intruso() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $f$ "
                            "BEGIN PERFORM dblink_connect('intruso', %1); "
                            "PERFORM * FROM dblink('intruso', format('SELECT pg_advisory_lock(hashtextextended(lower(%L), 0))', "
                            "NEW.utilizador::text)) AS t(x text); RETURN NEW; END $f$")
                 .arg(QStringLiteral("'host=%1 port=%2 dbname=%3 user=%4'").arg(c.socketDir).arg(c.port).arg(m_base, c.superuser)),
             QStringLiteral("CREATE TRIGGER intruso BEFORE INSERT ON tabutilizadores FOR EACH ROW "
                            "WHEN (NEW.utilizador = '%1') EXECUTE FUNCTION t_intruso()")
                 .arg(dia())});

    RecordingPrompter prompter;
    Janela j(m_base);
    j.confirma(tcp(), QStringLiteral("SQL"), dia(), Senha);
    // Removed before any check, so that a failure below does not leave the trigger in place for
    // later registrations.
    executa(m_base, {QStringLiteral("DROP TRIGGER intruso ON tabutilizadores"), QStringLiteral("DROP FUNCTION t_intruso()")});

    // A message box with a text of its own, unlike the alertInfo of emUsoNoutroPosto(): this is
    // the second test of the presence, made after the registration.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("messageBox")});
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("          << ESTE UTILIZADOR JÁ SE ENCONTRA EM USO >>\r\n\r\n"
                            "Para que seja garantida a consistência da informação, apenas é permitido um acesso por "
                            "utilizador."));
    QCOMPARE(prompter.calls[0].icon, int(IconeCaixa::Informacao));
    QCOMPARE(j.menus, 0);
    QVERIFY(j.vista.janelaActiva);
    QVERIFY(geralAberta()); // left open, as the window leaves it
    // Only the other workstation holds the presence.
    QCOMPARE(presencas(m_base, dia()), QStringLiteral("1"));
    Ligacao geral = Ligacao::geral();
    // Closing the login's connection also ends the dblink session that lived in it. The server
    // takes a moment over that, so the count is tried repeatedly.
    Mervo::Fecha_Conneccao(geral);
    QTRY_COMPARE(presencas(m_base, dia()), QStringLiteral("0"));
}

void TstLogin::primeiraEntradaInventariadaERecusada()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    // With no rows at all for cid, the procedure first writes the whole list of rights for him and
    // then refuses him on the program's own right.
    j.confirma(tcp(), QStringLiteral("SQL"), cid(), Senha);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Zelvani"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Acesso negado ao programa Zelvani para o Utilizador ") + cid());
    QCOMPARE(prompter.calls[0].icon, 2);
    QCOMPARE(j.menus, 0);
    QVERIFY(!geralAberta());
    QVERIFY(j.vista.janelaActiva);
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Password});
    // The flag for an inventory under way must be down again after a refusal, as it is shared by
    // the whole program.
    QVERIFY(!CriandoAcessos);
    // Every right inventoried: the program's denied, the screens' allowed.
    QCOMPARE(valor(m_base, QStringLiteral("SELECT value FROM acessos WHERE utilizador = '%1' AND chave = '%2'")
                               .arg(cid(), ChaveAplicacao)),
             QStringLiteral("0"));
    QVERIFY(valor(m_base, QStringLiteral("SELECT count(*) FROM acessos WHERE utilizador = '%1'").arg(cid())).toInt() > 36);

    // Refused again next time, without a second inventory.
    const QString linhas = valor(m_base, QStringLiteral("SELECT count(*) FROM acessos WHERE utilizador = '%1'").arg(cid()));
    prompter.clear();
    j.confirma(tcp(), QStringLiteral("SQL"), cid(), Senha);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    // The same number of rows as before the second try: an existing inventory is not written
    // again.
    QCOMPARE(valor(m_base, QStringLiteral("SELECT count(*) FROM acessos WHERE utilizador = '%1'").arg(cid())), linhas);

    // Once an administrator allows the program, the login gets in.
    executa(m_base, {QStringLiteral("UPDATE acessos SET value = 1 WHERE utilizador = '%1' AND chave = '%2'")
                         .arg(cid(), ChaveAplicacao)});
    prompter.clear();
    // The right given above stays in the database; no later test enters as cid.
    j.confirma(tcp(), QStringLiteral("SQL"), cid(), Senha);
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(j.menus, 1);
}

void TstLogin::programaRecusado()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    // Unlike cid, bia has a stored row, and its 0 is enough to refuse her.
    j.confirma(tcp(), QStringLiteral("SQL"), bia(), Senha);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Acesso negado ao programa Zelvani para o Utilizador ") + bia());
    QVERIFY(!geralAberta());
    QCOMPARE(j.menus, 0);
    // No presence was taken.
    QCOMPARE(presencas(m_base, bia()), QStringLiteral("0"));
}

void TstLogin::superutilizadorDoServidorPassaAPorta()
{
    // The cluster's bootstrap superuser has no rows: it passes the program's gate unread.
    RecordingPrompter prompter;
    Janela j(m_base);
    const QString su = TestCluster::get().superuser;
    // In capitals, to show that the name is compared and used in lower case.
    j.confirma(socket(), QStringLiteral("SQL"), su.toUpper(), QString());
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));
    QCOMPARE(j.menus, 1);
    // No rows are written for him either: passing the gate does not start an inventory.
    QCOMPARE(valor(m_base, QStringLiteral("SELECT count(*) FROM acessos WHERE utilizador = '%1'").arg(su)),
             QStringLiteral("0"));
    QVERIFY(EstadoLogin::actual().SuperUtilizador);

    // Any superuser of the server counts as "SA", not only the one that made the cluster.
    Mervo::Utilizador_Saida(su);
    // The window above left this login present and connected, so both are undone before another
    // one enters in the same process.
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    const QString raiz = m_prefixo + QStringLiteral("raiz");
    // A superuser other than the one that made the cluster, coming over TCP with a password, so
    // neither the name nor the socket can explain the entry.
    executa(QStringLiteral("postgres"), {QStringLiteral("CREATE ROLE %1 SUPERUSER LOGIN PASSWORD '%2'").arg(raiz, Senha)});
    Janela outra(m_base);
    outra.confirma(tcp(), QStringLiteral("SQL"), raiz, Senha);
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));
    QCOMPARE(outra.menus, 1);
    QVERIFY(EstadoLogin::actual().SuperUtilizador);
    QVERIFY(utilizadorSemRestricoes(raiz));
    QCOMPARE(valor(m_base, QStringLiteral("SELECT count(*) FROM acessos WHERE utilizador = '%1'").arg(raiz)),
             QStringLiteral("0"));
    Mervo::Utilizador_Saida(raiz);
    Mervo::Fecha_Conneccao(geral);
    // Dropped here because cleanupTestCase() knows just the four roles it lists.
    executa(QStringLiteral("postgres"), {QStringLiteral("DROP ROLE %1").arg(raiz)});
}

void TstLogin::portaDaAplicacao_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("superUtilizador");
    QTest::addColumn<bool>("passa");
    // "supervisor" and "SA" pass by name, in capitals or not, with the superuser flag down.
    QTest::newRow("supervisor minúsculas") << "supervisor" << false << true;
    QTest::newRow("SA") << "SA" << false << true;
    QTest::newRow("sa minúsculas") << "sa" << false << true;
    // Passes through the flag alone; the name has no part in it.
    QTest::newRow("superutilizador") << "Postgres" << true << true;
    QTest::newRow("outro") << "ana" << false << false;
    // Names are compared whole: "supervisores" begins with "supervisor" and is still refused.
    QTest::newRow("prefixo") << "supervisores" << false << false;
    QTest::newRow("vazio") << "" << false << false;
}

void TstLogin::portaDaAplicacao()
{
    QFETCH(QString, login);
    QFETCH(bool, superUtilizador);
    QFETCH(bool, passa);
    QCOMPARE(ProcedimentoLogin::PassaPortaAplicacao(login, superUtilizador), passa);
}

void TstLogin::baseAntigaActualizadaAPedido_data()
{
    QTest::addColumn<QString>("versao"); // "<nenhuma>": no stamp row
    QTest::newRow("mais antiga") << "000000000001";
    QTest::newRow("sem carimbo") << "<nenhuma>";
}

void TstLogin::baseAntigaActualizadaAPedido()
{
    QFETCH(QString, versao);
    // The stamp is removed for both rows. One puts back a stamp older than the program's, the
    // other leaves the table empty, which must count as an old database too.
    executa(m_base, {QStringLiteral("DELETE FROM actualiza")});
    if (versao != u"<nenhuma>")
        executa(m_base, {QStringLiteral("INSERT INTO actualiza (versao) VALUES ('%1')").arg(versao)});
    RecordingPrompter prompter;
    prompter.answers = {1};
    Janela j(m_base);
    // Confirmed as the superuser, since a login without that standing is not even asked (see
    // baseAntigaEsperaPeloAdministrador()).
    j.confirma(socket(), QStringLiteral("SQL"), TestCluster::get().superuser, QString());
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertYesNo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("NOVA VERSÃO DO APLICATIVO"));
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("Foi detectada uma nova versão do aplicativo.\r\nDeve actualizar a respectiva base de dados."));
    QCOMPARE(prompter.calls[0].pergunta, QStringLiteral("Confirma a actualização da Base de Dados"));
    QCOMPARE(prompter.calls[0].icon, 1);
    QCOMPARE(prompter.calls[0].defaultIndex, 1);
    QCOMPARE(j.menus, 1);
    // The database now has the program's version, so the next entry raises no question.
    QCOMPARE(valor(m_base, QStringLiteral("SELECT versao FROM actualiza")), m_versao);
    QVERIFY(geralAberta());
}

void TstLogin::baseAntigaRecusadaTerminaSemGravar()
{
    executa(m_base, {QStringLiteral("UPDATE actualiza SET versao = '000000000001'")});
    RecordingPrompter prompter;
    prompter.answers = {2};
    Janela j(m_base);
    j.confirma(socket(), QStringLiteral("SQL"), TestCluster::get().superuser, QString());
    // Ends with status 0. As the hook here returns, the empty counts below also show that the
    // procedure does nothing further after asking to end.
    QCOMPARE(j.estados, QList<int>{0});
    QCOMPARE(j.menus, 0);
    QCOMPARE(j.vista.descarregada, 0); // ended at once: no choices saved
    QVERIFY(j.settings.allKeys().isEmpty());
    QCOMPARE(valor(m_base, QStringLiteral("SELECT versao FROM actualiza")), QStringLiteral("000000000001"));
}

// A login that may not change the structure is told who may, and nothing is asked or changed.
void TstLogin::baseAntigaEsperaPeloAdministrador()
{
    executa(m_base, {QStringLiteral("UPDATE actualiza SET versao = '000000000001'")});
    RecordingPrompter prompter;
    Janela j(m_base);
    j.confirma(tcp(), QStringLiteral("SQL"), ana(), Senha);
    // One message and no question: the login's standing is looked at before the update is offered.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("NOVA VERSÃO DO APLICATIVO"));
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("Foi detectada uma nova versão do aplicativo.\r\nDeve actualizar a respectiva base de dados."
                            "\r\n\r\n")
                 + ADataBase::TextoEstruturaSoAdministrador());
    QVERIFY(prompter.calls[0].mensagem.contains(QStringLiteral("pelo administrador do servidor de base de dados")));
    QCOMPARE(j.menus, 0);
    QVERIFY(!geralAberta());
    QVERIFY(j.vista.janelaActiva);
    // The refusal comes with the connection already made, so the presence has to be gone again as
    // well.
    QCOMPARE(presencas(m_base, ana()), QStringLiteral("0"));
    QCOMPARE(valor(m_base, QStringLiteral("SELECT versao FROM actualiza")), QStringLiteral("000000000001"));
}

void TstLogin::actualizacaoEnterSimEscNao_data()
{
    QTest::addColumn<bool>("dialogo"); // the real message dialog, else the double
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("actualiza");
    // Each key is tried twice, on the recording double and on the real dialog, as the double
    // cannot show which button truly has the focus.
    QTest::newRow("Enter") << false << int(Qt::Key_Return) << true;
    QTest::newRow("Esc") << false << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter no diálogo") << true << int(Qt::Key_Return) << true;
    QTest::newRow("Esc no diálogo") << true << int(Qt::Key_Escape) << false;
}

void TstLogin::actualizacaoEnterSimEscNao()
{
    QFETCH(bool, dialogo);
    QFETCH(int, tecla);
    QFETCH(bool, actualiza);
    executa(m_base, {QStringLiteral("UPDATE actualiza SET versao = '000000000001'")});
    // Needed in the dialog rows too; there the real prompter takes its place through instalar(),
    // which hands back the one that was in use.
    RecordingPrompter gravador;
    gravador.answers << (tecla == Qt::Key_Escape ? RecordingPrompter::Esc : RecordingPrompter::Enter);
    std::optional<PrompterDialogo> real;
    Prompter *antigo = nullptr;
    if (dialogo) {
        real.emplace();
        antigo = Prompter::instalar(&*real);
    }
    // The key goes to the question's focused button once it is shown.
    QString pergunta;
    bool forcado = false; // the key left the question open
    QTimer vigia;
    // The dialog runs its own event loop inside confirma(), so the key can only come from a timer.
    // It looks every 5 ms until a modal window is visible and has a focused widget.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || !w->focusWidget())
            return;
        // Stopped before the key is sent, so that one key press goes out and no more.
        vigia.stop();
        if (auto *l = w->findChild<QLabel *>(QStringLiteral("lblPergunta")))
            pergunta = l->text();
        QTest::keyClick(w->focusWidget(), Qt::Key(tecla));
        // If the dialog ignores the key, it is closed by force after five seconds, and the test
        // fails instead of hanging. The QPointer covers a dialog destroyed meanwhile, and with
        // vigia as context the call is dropped once the test is over.
        QTimer::singleShot(5000, &vigia, [&forcado, w = QPointer<QWidget>(w)] {
            if (auto *d = qobject_cast<QDialog *>(w.data()); d && d->isVisible()) {
                forcado = true;
                d->done(-99);
            }
        });
    });
    if (dialogo)
        vigia.start(5);

    Janela j(m_base);
    j.confirma(socket(), QStringLiteral("SQL"), TestCluster::get().superuser, QString());
    if (dialogo) {
        // The earlier prompter goes back before any check: real is destroyed with this function
        // and must not stay installed when a check returns early.
        Prompter::instalar(antigo);
        QCOMPARE(pergunta, QStringLiteral("Confirma a actualização da Base de Dados"));
        QVERIFY(!forcado);
    } else {
        QCOMPARE(gravador.operations(), QStringList{QStringLiteral("alertYesNo")});
        // The double answers by these indexes: Enter takes button 1, "&Sim", and Esc button 2,
        // "&Não".
        QCOMPARE(gravador.calls[0].defaultIndex, 1);
        QCOMPARE(gravador.calls[0].escIndex, 2);
    }
    if (actualiza) {
        QCOMPARE(j.menus, 1);
        QVERIFY(j.estados.isEmpty());
        QCOMPARE(valor(m_base, QStringLiteral("SELECT versao FROM actualiza")), m_versao);
    } else {
        // "&Não": the program ends and the database keeps its version.
        QCOMPARE(j.estados, QList<int>{0});
        QCOMPARE(j.menus, 0);
        QCOMPARE(valor(m_base, QStringLiteral("SELECT versao FROM actualiza")), QStringLiteral("000000000001"));
    }
}

void TstLogin::baseMaisRecenteLibertaTudo()
{
    // Higher than the program's own version, so it is the program that is out of date. No update
    // is offered, and the stamp has to survive.
    executa(m_base, {QStringLiteral("UPDATE actualiza SET versao = '999900000000'")});
    RecordingPrompter prompter;
    Janela j(m_base);
    j.confirma(tcp(), QStringLiteral("SQL"), ana(), Senha);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, ProcedimentoLogin::TituloVersao(m_versao));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("A versão deste aplicativo encontra-se desactualizada!\r\n\r\n"
                                                        "Favor de atualizar com a nova versão ou consulte o supervisor."));
    QCOMPARE(prompter.calls[0].icon, 0);
    QCOMPARE(j.menus, 0);
    // Presence and connection released, the window usable again.
    QVERIFY(!geralAberta());
    QVERIFY(j.vista.janelaActiva);
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Password});
    // The login had already connected when the versions were compared, so the way back includes
    // giving up its presence.
    QCOMPARE(presencas(m_base, ana()), QStringLiteral("0"));
    QCOMPARE(valor(m_base, QStringLiteral("SELECT versao FROM actualiza")), QStringLiteral("999900000000"));
}

void TstLogin::actualizacaoFalhadaNaoAbreOMenu()
{
    // Something else stands where the schema wants a table: the pass fails.
    executa(m_base, {QStringLiteral("UPDATE actualiza SET versao = '000000000001'"),
                     QStringLiteral("ALTER TABLE locker RENAME TO locker_guardada"),
                     QStringLiteral("CREATE VIEW locker AS SELECT 1 AS x")});
    // The view named locker stands where the table should be, so the pass fails on the server
    // after the user has said yes.
    RecordingPrompter prompter;
    prompter.answers = {1, 1};
    Janela j(m_base);
    j.confirma(socket(), QStringLiteral("SQL"), TestCluster::get().superuser, QString());
    // Put back before the checks, as the following tests need the real table even if one of them
    // fails.
    executa(m_base, {QStringLiteral("DROP VIEW locker"), QStringLiteral("ALTER TABLE locker_guardada RENAME TO locker")});

    QCOMPARE(prompter.operations(), (QStringList{QStringLiteral("alertYesNo"), QStringLiteral("alertInfo")}));
    QVERIFY2(prompter.calls[1].mensagem.contains(QStringLiteral("locker")), qPrintable(prompter.calls[1].mensagem));
    QCOMPARE(prompter.calls[1].icon, 3);
    QCOMPARE(j.menus, 0);
    QVERIFY(!geralAberta());
    QVERIFY(j.vista.janelaActiva);
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Password});
    // The old stamp stays after a failed pass, so the next entry offers the update again.
    QCOMPARE(valor(m_base, QStringLiteral("SELECT versao FROM actualiza")), QStringLiteral("000000000001"));
}

void TstLogin::versoes()
{
    // An empty version counts as older than any stamp, which is how a database without one gets
    // its update.
    QCOMPARE(ProcedimentoLogin::ComparaVersoes(QStringLiteral("000100020003"), QString()), 1);
    QCOMPARE(ProcedimentoLogin::ComparaVersoes(QStringLiteral("000100020003"), QStringLiteral("000100020003")), 0);
    QCOMPARE(ProcedimentoLogin::ComparaVersoes(QStringLiteral("000100020003"), QStringLiteral("000100030000")), -1);
    // The fields of four digits weigh from left to right: 0002 beats 0001 in the second, so 9999
    // in the third does not matter.
    QCOMPARE(ProcedimentoLogin::ComparaVersoes(QStringLiteral("000100020003"), QStringLiteral("000100019999")), 1);
    // Three fields without their leading zeros: 0004, 0000 and 0012 give 4.0.12.
    QCOMPARE(ProcedimentoLogin::TituloVersao(QStringLiteral("000400000012")),
             QStringLiteral("CONTROLO DE VERSÃO - A versão deste aplicativo é [4.0.12]."));
    QCOMPARE(m_versao.size(), 12);
}

void TstLogin::confirmacaoEmCursoIgnorada()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    // An inactive window means that a confirmation is already under way.
    j.vista.janelaActiva = false;
    j.confirma(tcp(), QStringLiteral("SQL"), ana(), Senha);
    QVERIFY(prompter.calls.isEmpty());
    // The click is dropped before the boxes are copied into the login state, so the confirmation
    // in progress keeps its own values.
    QCOMPARE(EstadoLogin::actual().ServidorActual, QString());
    QCOMPARE(j.menus, 0);
}

// A clerk with his own password holds, in an open transaction, the strongest lock the server
// grants him on each table every entry writes or reads, and every row of them he may lock: a
// colleague's entry, his first registration among it, goes through untouched.
void TstLogin::entradaPassaAoLadoDoQueUmColegaPrende()
{
    const auto limite = Bloqueios::limite();
    // Bounds how long the entry may wait for a lock: if one held by the colleague stood in the
    // way, the test would fail with a message after two seconds instead of hanging.
    Bloqueios::defineLimite(std::chrono::milliseconds(2000));
    const QString nome = QStringLiteral("colega_que_prende");
    // Declared before the colleague's connection and query, so it runs after both are destroyed,
    // which removing the connection needs. It also puts back the lock bound, shared by the whole
    // process.
    const auto repoe = qScopeGuard([&] {
        Bloqueios::defineLimite(limite);
        fechaSessao(nome);
    });
    // Without her row dia goes through a first registration, which writes to the table. The row
    // for bia gives the colleague at least one to lock there.
    executa(m_base, {QStringLiteral("DELETE FROM tabutilizadores WHERE utilizador = '%1'").arg(dia()),
                     QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('%1') ON CONFLICT DO NOTHING")
                         .arg(bia())});
    const QSqlDatabase colega = sessaoDeColega(nome, m_base, ana());
    QSqlQuery q(colega);
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QStringList concedidos;
    // Tried in this order for each table; the first mode the server grants is kept and the rest
    // are skipped.
    const QStringList modos{QStringLiteral("ACCESS EXCLUSIVE"), QStringLiteral("EXCLUSIVE"),
                            QStringLiteral("SHARE ROW EXCLUSIVE"), QStringLiteral("SHARE"),
                            QStringLiteral("SHARE UPDATE EXCLUSIVE"), QStringLiteral("ROW SHARE"),
                            QStringLiteral("ROW EXCLUSIVE"), QStringLiteral("ACCESS SHARE")};
    for (const QString &tabela : {QStringLiteral("tabutilizadores"), QStringLiteral("acessos"),
                                  QStringLiteral("paramgeral"), QStringLiteral("segurancasconfigura"),
                                  QStringLiteral("actualiza"), QStringLiteral("loggeral")}) {
        for (const QString &modo : modos) {
            // A refused LOCK spoils the transaction. Going back to the savepoint makes it usable
            // again and keeps the locks granted earlier.
            QVERIFY(q.exec(QStringLiteral("SAVEPOINT tenta")));
            if (q.exec(QStringLiteral("LOCK TABLE %1 IN %2 MODE").arg(tabela, modo))) {
                concedidos << tabela + u'|' + modo;
                break;
            }
            // 42501 is insufficient privilege. Any other error would mean that the lock was not
            // refused for lack of rights, and the list would prove nothing.
            QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
            QVERIFY(q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT tenta")));
        }
    }
    // States what a plain login can hold: ROW EXCLUSIVE on the four tables it writes to, and no
    // more than ACCESS SHARE on actualiza and loggeral. A wider grant in the database changes this
    // list.
    QCOMPARE(concedidos, (QStringList{QStringLiteral("tabutilizadores|ROW EXCLUSIVE"), QStringLiteral("acessos|ROW EXCLUSIVE"),
                                      QStringLiteral("paramgeral|ROW EXCLUSIVE"),
                                      QStringLiteral("segurancasconfigura|ROW EXCLUSIVE"), QStringLiteral("actualiza|ACCESS SHARE"),
                                      QStringLiteral("loggeral|ACCESS SHARE")}));
    // The other two tables are left out because FOR UPDATE asks for more than the right to read.
    for (const QString &tabela : {QStringLiteral("tabutilizadores"), QStringLiteral("acessos"), QStringLiteral("paramgeral"),
                                  QStringLiteral("segurancasconfigura")})
        QVERIFY2(q.exec(QStringLiteral("SELECT 1 FROM %1 FOR UPDATE").arg(tabela)), qPrintable(q.lastError().text()));

    RecordingPrompter prompter;
    Janela j(m_base);
    // The colleague's transaction is still open here, with all its table and row locks held.
    j.confirma(tcp(), QStringLiteral("SQL"), dia(), Senha);
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.calls.isEmpty() ? QString() : prompter.calls[0].mensagem));
    QCOMPARE(j.menus, 1);
    QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(valor(m_base, QStringLiteral("SELECT count(*) FROM tabutilizadores WHERE utilizador = '%1'").arg(dia())),
             QStringLiteral("1"));
}

// A colleague's uncommitted row of this very login holds its first registration: the entry gives
// up within the bound, names him (his own client, outside the program, by the address the server
// sees), and leaves nothing open behind it. Once he lets go the login
// enters, and its session's own lock wait is as it was.
void TstLogin::entradaQueEsperaDemasiadoNomeiaQuemPrende()
{
    const auto limite = Bloqueios::limite();
    // Short, as this entry is meant to run into the bound, and the test has to wait it out.
    Bloqueios::defineLimite(std::chrono::milliseconds(300));
    const QString nome = QStringLiteral("colega_do_registo");
    const auto repoe = qScopeGuard([&] {
        Bloqueios::defineLimite(limite);
        fechaSessao(nome);
    });
    executa(m_base, {QStringLiteral("DELETE FROM tabutilizadores WHERE utilizador = '%1'").arg(dia())});
    const QSqlDatabase colega = sessaoDeColega(nome, m_base, ana());
    QSqlQuery q(colega);
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    // The same login cannot be registered twice, so a second INSERT of dia has to wait until this
    // transaction ends one way or the other.
    QVERIFY2(q.exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('%1')").arg(dia())),
             qPrintable(q.lastError().text()));

    RecordingPrompter prompter;
    Janela j(m_base);
    j.confirma(tcp(), QStringLiteral("SQL"), dia(), Senha);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, EsperaExcedida::Titulo);
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("A entrada esperou demasiado e não foi feita: a tabela "
                                                        "TabUtilizadores está bloqueada pelo utilizador %1 (no "
                                                        "endereço 127.0.0.1, fora do programa). Tente novamente.")
                                             .arg(ana()));
    QCOMPARE(j.menus, 0);
    QVERIFY(!geralAberta());
    QVERIFY(j.vista.janelaActiva);
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Password});
    // Giving up also undoes the presence, or dia would be told at her next try that she is already
    // in use.
    QCOMPARE(presencas(m_base, dia()), QStringLiteral("0"));

    QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    prompter.clear();
    // After the ROLLBACK no row of dia exists, so this entry makes the first registration itself.
    j.confirma(tcp(), QStringLiteral("SQL"), dia(), Senha);
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(j.menus, 1);
    QCOMPARE(valor(m_base, QStringLiteral("SELECT count(*) FROM tabutilizadores WHERE utilizador = '%1'").arg(dia())),
             QStringLiteral("1"));
    QSqlQuery s(Ligacao::geral().bd());
    QVERIFY(s.exec(QStringLiteral("SELECT current_setting('lock_timeout')")) && s.next());
    // 0 is the server's "no limit": the bound applied to the entry's own steps and did not stay on
    // the session.
    QCOMPARE(s.value(0).toString(), QStringLiteral("0"));
}

void TstLogin::abrirComEscolhasGuardadas()
{
    Janela j(m_base);
    // Saved in lower case on purpose: the option list has to find its entry in any case.
    j.settings.setValue(QStringLiteral("frmLogin/SQL_TipoAutenticacao"), QStringLiteral("sql"));
    j.settings.setValue(QStringLiteral("frmLogin/SQL_Servidor"), QStringLiteral("servidor:5432"));
    j.settings.setValue(QStringLiteral("frmLogin/SQL_Utilizador"), QStringLiteral("ana"));
    j.proc->Abrir(true);
    QCOMPARE(j.vista.caption, QStringLiteral("Zelvani"));
    QCOMPARE(j.vista.lista, QStringLiteral("SQL:Autenticação SQL;WIN:Autenticação Windows;"));
    QCOMPARE(j.vista.tipo(), QStringLiteral("SQL"));
    QCOMPARE(j.vista.texto(Caixa::Servidor), QStringLiteral("servidor:5432"));
    QCOMPARE(j.vista.texto(Caixa::Login), QStringLiteral("ana"));
    QVERIFY(j.vista.caixaActiva(Caixa::Login));
    // With the server and the login filled in, the password is the one box left to type.
    QCOMPARE(j.vista.focos, QList<Caixa>{Caixa::Password});
    QCOMPARE(EstadoLogin::actual().BaseDadosActual, m_base);

    // Nothing saved: "SQL", no server, no login, the focus left alone.
    Janela nova(m_base);
    nova.proc->Abrir(true);
    QCOMPARE(nova.vista.tipo(), QStringLiteral("SQL"));
    QCOMPARE(nova.vista.texto(Caixa::Servidor), QString());
    // Without saved choices the procedure asks for no focus, but the window is still shown once.
    QVERIFY(nova.vista.focos.isEmpty());
    QCOMPARE(nova.vista.mostrada, 1);

    // Windows authentication: the login is not read, its boxes are disabled and empty.
    Janela win(m_base);
    win.settings.setValue(QStringLiteral("frmLogin/SQL_TipoAutenticacao"), QStringLiteral("WIN"));
    win.settings.setValue(QStringLiteral("frmLogin/SQL_Utilizador"), QStringLiteral("ana"));
    win.proc->Abrir(true);
    QCOMPARE(win.vista.tipo(), QStringLiteral("WIN"));
    QCOMPARE(win.vista.texto(Caixa::Login), QString());
    QVERIFY(!win.vista.caixaActiva(Caixa::Login));
    QVERIFY(!win.vista.caixaActiva(Caixa::Password));
    // The first opening waits for the user under "WIN" as well; just the opening after a log-off
    // ends the program.
    QVERIFY(win.estados.isEmpty());
}

void TstLogin::abrirWindowsDepoisDeSairTermina()
{
    Janela j(m_base);
    j.settings.setValue(QStringLiteral("frmLogin/SQL_TipoAutenticacao"), QStringLiteral("WIN"));
    // false stands for an opening after a log-off. With Windows authentication saved, the
    // procedure asks to end with status 0.
    j.proc->Abrir(false);
    QCOMPARE(j.estados, QList<int>{0});

    // Under "SQL" a log-off shows the saved server and login with an empty password.
    Janela sql(m_base);
    sql.settings.setValue(QStringLiteral("frmLogin/SQL_Servidor"), tcp());
    sql.settings.setValue(QStringLiteral("frmLogin/SQL_Utilizador"), ana());
    sql.proc->Abrir(false);
    QVERIFY(sql.estados.isEmpty());
    QCOMPARE(sql.vista.texto(Caixa::Login), ana());
    QCOMPARE(sql.vista.texto(Caixa::Password), QString());
}

void TstLogin::escolhasGuardadasSemPassword()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    // The leading blank tells the two uses of the login apart: it is saved as typed and used
    // trimmed.
    j.confirma(tcp(), QStringLiteral("SQL"), QStringLiteral(" ") + ana(), Senha);
    QCOMPARE(j.menus, 1);
    // Forces the values out to disk, since the file is read back raw and QSettings may still be
    // holding them.
    j.settings.sync();
    QFile f(j.settings.fileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString conteudo = QString::fromUtf8(f.readAll());
    QVERIFY(!conteudo.contains(Senha));
    // The exact list of keys: a new one has to be added here, after making sure that it keeps no
    // password.
    QCOMPARE(j.settings.allKeys(), (QStringList{QStringLiteral("frmLogin/SQL_Servidor"),
                                                QStringLiteral("frmLogin/SQL_TipoAutenticacao"),
                                                QStringLiteral("frmLogin/SQL_Utilizador")}));
    QCOMPARE(j.settings.value(QStringLiteral("frmLogin/SQL_Utilizador")).toString(), QStringLiteral(" ") + ana());
    QCOMPARE(j.settings.value(QStringLiteral("frmLogin/SQL_Servidor")).toString(), tcp());

    // Under Windows authentication the login is saved empty.
    Janela win(m_base);
    win.vista.setTipo(QStringLiteral("WIN"));
    win.vista.textos[int(Caixa::Servidor)] = socket();
    // Unloaded without a confirmation: the choices are saved by the unloading itself.
    win.vista.descarrega();
    QCOMPARE(win.settings.value(QStringLiteral("frmLogin/SQL_TipoAutenticacao")).toString(), QStringLiteral("WIN"));
    // An absent key reads as an empty text too, so the check rules out a saved login but not a
    // missing entry.
    QCOMPARE(win.settings.value(QStringLiteral("frmLogin/SQL_Utilizador")).toString(), QString());
}

void TstLogin::escolhasNaoGuardadasDitoUmaVez()
{
    PastaSoLeitura pasta;
    if (!pasta.pronta())
        QSKIP("no read-only folder can be had here");
    const QString ficheiro = pasta.path() + QStringLiteral("/Zelvani.ini");
    RecordingPrompter prompter;
    Janela j(m_base, ficheiro);
    j.vista.setTipo(QStringLiteral("SQL"));
    j.vista.textos[int(Caixa::Servidor)] = tcp();
    j.vista.textos[int(Caixa::Login)] = ana();
    // Unloaded twice, with both attempts to save failing; the single alertInfo below shows that
    // the second one is silent.
    j.vista.descarrega();
    j.vista.descarrega();
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Zelvani"));
    QCOMPARE(prompter.calls[0].icon, 2);
    // Root is not held back by permission bits, so for that account the folder is read-only in
    // another way and the cause given is different.
    const QString causa = ::geteuid() == 0 ? QStringLiteral("o disco só permite leitura")
                                           : QStringLiteral("não tem permissão para escrever");
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("O servidor e o login escolhidos não foram guardados: não foi possível gravar o ficheiro \"")
                 + ficheiro + QStringLiteral("\": ") + causa
                 + QStringLiteral(".\rNa próxima entrada terá de os indicar de novo."));
    QVERIFY(!QFile::exists(ficheiro));
}

void TstLogin::fecharLibertaESai()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    j.confirma(tcp(), QStringLiteral("SQL"), ana(), Senha);
    QCOMPARE(j.menus, 1);
    QCOMPARE(Mervo::Utilizador_EmUso(ana()), Mervo::EstadoPresenca::EmUso);

    // "&Fechar" in a window where the login is typed: its presence goes with the program.
    Janela fecho(m_base);
    fecho.vista.textos[int(Caixa::Login)] = ana();
    fecho.vista.textos[int(Caixa::Servidor)] = tcp();
    // This window never confirmed anything: the presence it releases was taken by the window
    // above, and the login typed in the box links the two.
    fecho.proc->cmdFechar_Click();
    QCOMPARE(EstadoLogin::actual().BaseDadosActual, QString());
    QCOMPARE(fecho.vista.descarregada, 1);
    QCOMPARE(fecho.settings.value(QStringLiteral("frmLogin/SQL_Servidor")).toString(), tcp());
    QCOMPARE(fecho.estados, QList<int>{0});
    // The presence is free again within the same process, without waiting for the program to end.
    QCOMPARE(Mervo::Utilizador_EmUso(ana()), Mervo::EstadoPresenca::Livre);
    QVERIFY(prompter.calls.isEmpty());
}

void TstLogin::browserAntesDaPrimeiraConfirmacao()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    // A backslash first, after an optional blank, asks for the browser. init() has emptied the
    // login state, so there is no server to list from; both boxes are cleared and nothing opens.
    j.vista.textos[int(Caixa::Login)] = QStringLiteral(" \\an");
    j.vista.textos[int(Caixa::Password)] = QStringLiteral("x");
    j.proc->SaidaLogin();
    QCOMPARE(j.vista.texto(Caixa::Login), QString());
    QCOMPARE(j.vista.texto(Caixa::Password), QString());
    QVERIFY(j.servidoresPedidos.isEmpty());
    QVERIFY(prompter.calls.isEmpty());

    // Other texts open nothing.
    j.vista.textos[int(Caixa::Login)] = QStringLiteral("ana\\");
    j.proc->SaidaLogin();
    // The sign counts only at the beginning: at the end it is part of the text, which stays.
    QCOMPARE(j.vista.texto(Caixa::Login), QStringLiteral("ana\\"));
}

void TstLogin::browserPoeOLoginEscolhido()
{
    RecordingPrompter prompter;
    Janela j(m_base);
    // A failed confirmation leaves the login state behind.
    j.confirma(tcp(), QStringLiteral("SQL"), ana(), QStringLiteral("errada"));
    // The failed confirmation left the right server and login but a wrong password; replaced here,
    // the browser can open its connection.
    EstadoLogin::actual().PasswordActual = Senha;
    prompter.clear();

    j.escolha = bia();
    // A slash opens the browser just as the backslash does.
    j.vista.textos[int(Caixa::Login)] = QStringLiteral("/");
    j.proc->SaidaLogin();
    QCOMPARE(j.servidoresPedidos, QStringList{tcp()});
    QVERIFY(j.ligacaoGeralAbertaNoBrowser);
    QCOMPARE(j.vista.texto(Caixa::Login), bia());
    // The connection was open while the browser was up and is closed again afterwards, so choosing
    // a login leaves none behind.
    QVERIFY(!geralAberta());

    // Closed without a choice: the box stays as it was.
    j.escolha.clear();
    j.vista.textos[int(Caixa::Login)] = QStringLiteral("\\b");
    j.proc->SaidaLogin();
    // An empty choice changes nothing, and even the text that opened the browser stays in the box.
    QCOMPARE(j.vista.texto(Caixa::Login), QStringLiteral("\\b"));
    QVERIFY(prompter.calls.isEmpty());
}

int main(int argc, char *argv[])
{
    // The workstation mode needs no window, so it runs on QCoreApplication and returns before the
    // tests are set up. The numeric locale is fixed in both modes.
    if (argc == 4 && qstrcmp(argv[1], ModoEstacao) == 0) {
        QCoreApplication app(argc, argv);
        FixaLocaleNumerico();
        return estacao(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    // A full QApplication, because the dialog rows of actualizacaoEnterSimEscNao() show real
    // widgets.
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    TstLogin t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_login.moc"
