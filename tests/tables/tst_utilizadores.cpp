// The users screen on the test cluster: a login it creates connects over TCP with its password
// as a plain member of the company's group, takes a new password, is kept from connecting once
// its user is deleted and comes back when re-added; server refusals undo the row and its log;
// the colour, the rights editor's refusals and the own row at load.
#include "apoio_tables.h"
#include "support/main_teste.h"

#include "app/acessos_direitos.h"
#include "app/apoio_acessos.h"
#include "app/apoio_direitos.h"
#include "app/registo_ecras.h"
#include "services/bloqueios.h"
#include "services/mervo.h"
#include "support/logins_empresa.h"
#include "support/recording_colour_chooser.h"
#include "support/recording_prompter.h"
#include "tables/ecras_tables.h"
#include "tables/frm_tab_utilizadores.h"
#include "tables/utilizadores_dados.h"
#include "util/janela_principal.h"
#include "util/transaccao.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QUuid>

#include <libpq-fe.h>

#include <atomic>
#include <deque>
#include <thread>

using namespace apoio_tables;

namespace {

// The main window as the users screen sees it: the colour it was given.
class JanelaCor final : public JanelaPrincipal {
public:
    JanelaCor() { m_antiga = JanelaPrincipal::instalar(this); }
    ~JanelaCor() override { JanelaPrincipal::instalar(m_antiga); }
    JanelaCor(const JanelaCor &) = delete;
    JanelaCor &operator=(const JanelaCor &) = delete;

    QList<qint64> cores;

    bool prgVisivel() const override { return false; }
    void setPrgVisivel(bool) override {}
    float prgValor() const override { return 0; }
    void setPrgValor(float) override {}
    float prgMax() const override { return 0; }
    void setPrgMax(float) override {}
    void prgRefresh() override {}
    void mostraMenuInverte(std::optional<QPoint>) override {}
    qint64 backColor() const override { return cores.isEmpty() ? -1 : cores.last(); }
    void setBackColor(qint64 cor) override { cores << cor; }

private:
    JanelaPrincipal *m_antiga = nullptr;
};

std::unique_ptr<frmTabUtilizadores> abre()
{
    auto f = std::make_unique<frmTabUtilizadores>();
    f->Carrega();
    return f;
}

// A new user typed and saved on the screen, as an administrator does.
void gravaNovo(frmTabUtilizadores &f, const QString &login, const QString &password)
{
    f.Adicionar();
    f.caixaCodigo()->setText(login);
    f.caixaPassword()->setText(password);
    f.caixaConfirmacao()->setText(password);
    f.Gravar();
}

QLineEdit *caixa(const QWidget &f, const char *nome)
{
    auto *w = f.findChild<QLineEdit *>(QLatin1String(nome));
    if (!w)
        qFatal("no %s", nome);
    return w;
}

// A connection named `nome` over TCP with a login and password, as his own client connects; not
// opened yet.
QSqlDatabase pelaRede(const QString &nome, const QString &bd, const QString &role, const QString &password)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(TestCluster::get().port);
    db.setDatabaseName(bd);
    db.setUserName(role);
    db.setPassword(password);
    return db;
}

// A connection of its own over TCP with a login and password; "" when it opens, else why not.
QString ligaPorTcp(const QString &bd, const QString &role, const QString &password, const QString &nome = QStringLiteral("tcp"))
{
    QString erro;
    {
        QSqlDatabase db = pelaRede(nome, bd, role, password);
        if (!db.open())
            erro = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return erro;
}

// A leaver's workstation that keeps connecting as `role` over TCP, on a thread of its own, until
// stopped: the last sessions it got stay open, so that one the server let in late is there to see.
class PostoInsistente {
public:
    PostoInsistente(const QString &bd, const QString &role, const QString &password)
    {
        const QByteArray destino = QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3 password=%4 connect_timeout=10")
                                       .arg(TestCluster::get().port)
                                       .arg(bd, role, password)
                                       .toUtf8();
        m_fio = std::thread([this, destino] {
            std::deque<PGconn *> abertas;
            while (!m_parar.load()) {
                PGconn *c = PQconnectdb(destino.constData());
                if (PQstatus(c) != CONNECTION_OK) {
                    PQfinish(c);
                    continue;
                }
                ++m_entradas;
                abertas.push_back(c);
                // Below the login's connection limit.
                if (abertas.size() > 5) {
                    PQfinish(abertas.front());
                    abertas.pop_front();
                }
            }
            for (PGconn *c : abertas)
                PQfinish(c);
        });
    }
    ~PostoInsistente() { para(); }
    PostoInsistente(const PostoInsistente &) = delete;
    PostoInsistente &operator=(const PostoInsistente &) = delete;

    void para()
    {
        m_parar = true;
        if (m_fio.joinable())
            m_fio.join();
    }
    int entradas() const { return m_entradas.load(); }

private:
    std::atomic<bool> m_parar{false};
    std::atomic<int> m_entradas{0};
    std::thread m_fio;
};

} // namespace

class TstUtilizadores : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void novoLoginPontaAPonta();
    void passwordPropria();
    void eliminarDesactivaOLogin();
    void comHistoricoDesactivaOAcesso_data();
    void comHistoricoDesactivaOAcesso();
    void desactivarComALinhaPresaPorOutro();
    void desactivadoPelaVigiaDizPorque();
    void quemSaiNaoFicaLigado_data();
    void quemSaiNaoFicaLigado();
    void nomesParecidosRecusados_data();
    void nomesParecidosRecusados();
    void recusaDoServidorDesfazTudo();
    void existenciaDesconhecidaNadaGrava();
    void cor();
    void acessosTotais_data();
    void acessosTotais();
    void abreNaLinhaDoProprio();
    void administradorDoServidorAbreOEcra();

private:
    QSqlDatabase bd() const { return QSqlDatabase::database(LigacaoGeral); }
    void loginPeer() const { apoio_tables::loginPeer(m_nome); }
    QString novoLogin(const QString &base)
    {
        const QString login = QStringLiteral("%1_%2").arg(base).arg(QCoreApplication::applicationPid());
        m_roles << login.toLower();
        return login;
    }
    QString m_nome; // the company database, made as the program makes it (owned by the group)
    QStringList m_roles;
};

void TstUtilizadores::initTestCase()
{
    m_nome = QStringLiteral("zt_utilizadores_%1").arg(QCoreApplication::applicationPid());
    loginPeer();
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(m_nome, &erro), qPrintable(erro));
    QSqlDatabase db = TestCluster::get().superuserConnection(LigacaoGeral, m_nome);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
}

void TstUtilizadores::cleanupTestCase()
{
    for (const QString &r : m_roles) {
        QSqlQuery q(bd());
        q.prepare(QStringLiteral("SELECT format('DROP ROLE IF EXISTS %I', ?)"));
        q.addBindValue(r);
        if (q.exec() && q.next())
            QSqlQuery(bd()).exec(q.value(0).toString());
    }
    TestCluster::get().dropDatabase(m_nome, LigacaoGeral);
}

void TstUtilizadores::init()
{
    loginPeer();
    executa(bd(), QStringLiteral("TRUNCATE tabutilizadores, loggeral, acessos"));
}

void TstUtilizadores::novoLoginPontaAPonta()
{
    const QString login = novoLogin(QStringLiteral("Zt_Ana"));
    const QString role = login.toLower();
    RecordingPrompter prompter;
    auto f = abre();
    f->Adicionar();
    QVERIFY(f->modoAdicao());
    QCOMPARE(f->caixaCodigo()->text(), QString());
    f->caixaCodigo()->setText(QStringLiteral("  ") + login + QStringLiteral(" "));
    f->ValidaCodigo();
    QCOMPARE(f->caixaCodigo()->text(), login);

    // A login the server lacks needs a password, and the confirmation must match exactly.
    f->caixaPassword()->setText(QStringLiteral("   "));
    f->caixaConfirmacao()->setText(QStringLiteral("   "));
    f->Gravar();
    const QString primeira = QStringLiteral("Pw'") + QUuid::createUuid().toString(QUuid::Id128);
    f->caixaPassword()->setText(primeira);
    f->caixaConfirmacao()->setText(primeira.toUpper());
    f->Gravar();
    QCOMPARE(prompter.calls.size(), 2);
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("ATENÇÃO!"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Tem que definir uma Password."));
    QCOMPARE(prompter.calls[1].mensagem, QStringLiteral("Password diferente da confirmação!"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM tabutilizadores")), QStringLiteral("0"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = '%1'").arg(role)), QStringLiteral("0"));

    prompter.clear();
    caixa(*f, "txtEmail_Linha1")->setText(QStringLiteral("Ana Sá"));
    f->caixaConfirmacao()->setText(primeira);
    f->Gravar();
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.calls.value(0).titulo + prompter.calls.value(0).mensagem));
    QVERIFY(!f->modoAdicao());
    QCOMPARE(f->caixaPassword()->text(), QString());
    QCOMPARE(valor(bd(), QStringLiteral("SELECT utilizador || '|' || email_linha1 || '|' || wmenu_backcolor FROM tabutilizadores")),
             login + QStringLiteral("|Ana Sá|0"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT accao || '|' || descricao FROM loggeral")), QStringLiteral("Adicionou|") + login);
    // A plain member of the group: it logs in and may do nothing more.
    QCOMPARE(valor(bd(), QStringLiteral("SELECT rolsuper || '|' || rolcreaterole || '|' || rolcreatedb || '|' || rolcanlogin "
                                        "|| '|' || (SELECT string_agg(g.rolname, ',' ORDER BY g.rolname) FROM pg_auth_members m "
                                        "JOIN pg_roles g ON g.oid = m.roleid WHERE m.member = r.oid) FROM pg_roles r "
                                        "WHERE rolname = '%1'")
                             .arg(role)),
             QStringLiteral("false|false|false|true|%1,zelvani_grupo").arg(apoio::papelEmpresa(bd(), m_nome)));
    QCOMPARE(ligaPorTcp(m_nome, role, primeira), QString());

    // A new password replaces the old one.
    prompter.clear();
    const QString segunda = QUuid::createUuid().toString(QUuid::Id128);
    f->caixaPassword()->setText(segunda);
    f->caixaConfirmacao()->setText(segunda);
    f->Gravar();
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(valor(bd(), QStringLiteral("SELECT string_agg(accao, ',' ORDER BY numregisto) FROM loggeral")),
             QStringLiteral("Adicionou,Alterou"));
    QCOMPARE(ligaPorTcp(m_nome, role, segunda), QString());
    QVERIFY(!ligaPorTcp(m_nome, role, primeira).isEmpty());

    // Without a password only the row changes: the server keeps the password.
    const QString verificador = valor(bd(), QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = '%1'").arg(role));
    caixa(*f, "txtEmail_Conta")->setText(QStringLiteral("ana@x.pt"));
    f->Gravar();
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(valor(bd(), QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = '%1'").arg(role)), verificador);
    QCOMPARE(valor(bd(), QStringLiteral("SELECT email_conta FROM tabutilizadores")), QStringLiteral("ana@x.pt"));

    // Logged in as that user (the login typed in other letters): a new password of his own is
    // what later connections use; the shared connection goes on as it was.
    EstadoLogin &estado = EstadoLogin::actual();
    estado.ServidorActual = QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port);
    estado.TipoAutenticacao = QStringLiteral("SQL");
    estado.UtilizadorActual = login.toUpper();
    estado.PasswordActual = segunda;
    JanelaCor janela;
    const QString terceira = QUuid::createUuid().toString(QUuid::Id128);
    f->caixaPassword()->setText(terceira);
    f->caixaConfirmacao()->setText(terceira);
    f->Gravar();
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(estado.PasswordActual, terceira);
    QCOMPARE(ligaPorTcp(m_nome, role, terceira), QString());
    QCOMPARE(valor(bd(), QStringLiteral("SELECT 1")), QStringLiteral("1"));
    // The colour goes to the main window only for the login exactly as the row has it.
    QVERIFY(janela.cores.isEmpty());
}

void TstUtilizadores::passwordPropria()
{
    // A program login changes its own password on its own connection, which goes on working.
    const QString role = novoLogin(QStringLiteral("zt_eu"));
    const QString primeira = QUuid::createUuid().toString(QUuid::Id128);
    {
        Transaccao t(bd());
        UtilizadoresDados::definePassword(bd(), role, primeira);
        t.confirmar();
    }
    {
        QSqlDatabase db = pelaRede(QStringLiteral("propria"), m_nome, role, primeira);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        const QString segunda = QUuid::createUuid().toString(QUuid::Id128);
        {
            Transaccao t(db);
            UtilizadoresDados::definePassword(db, QStringLiteral(" ") + role.toUpper(), segunda);
            t.confirmar();
        }
        QCOMPARE(valor(db, QStringLiteral("SELECT 1")), QStringLiteral("1"));
        QCOMPARE(ligaPorTcp(m_nome, role, segunda), QString());
        QVERIFY(!ligaPorTcp(m_nome, role, primeira).isEmpty());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("propria"));
}

void TstUtilizadores::eliminarDesactivaOLogin()
{
    const QString login = novoLogin(QStringLiteral("zt_sai"));
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    RecordingPrompter prompter;
    auto f = abre();
    gravaNovo(*f, login, password);
    QVERIFY(prompter.calls.isEmpty());
    executa(bd(), QStringLiteral("INSERT INTO acessos (utilizador, chave) VALUES ('%1', 'a'), ('%1', 'b'), ('outro', 'a')")
                      .arg(login.toUpper()));

    // Entries in the log keep the user.
    executa(bd(), QStringLiteral("INSERT INTO loggeral (utilizador, accao) VALUES ('%1', 'Entrou')").arg(login));
    f->CarregaGrelha(QString(), login);
    f->Eliminar();
    // Then whether to disable the login instead, answered by Enter: "&Não".
    QCOMPARE(prompter.operations(), (QStringList{QStringLiteral("alertInfo"), QStringLiteral("alertYesNo")}));
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("ELIMINAÇÃO DE REGISTOS"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = '%1'").arg(login.toLower())),
             QStringLiteral("true"));
    executa(bd(), QStringLiteral("DELETE FROM loggeral"));

    prompter.clear();
    f->Eliminar();
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertYesNo")});
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM tabutilizadores")), QStringLiteral("0"));
    QCOMPARE(linhas(bd(), QStringLiteral("SELECT utilizador FROM acessos")), QStringList{"outro"});
    QCOMPARE(valor(bd(), QStringLiteral("SELECT accao || '|' || descricao FROM loggeral")), QStringLiteral("Eliminou|") + login);
    QCOMPARE(valor(bd(), QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = '%1'").arg(login.toLower())),
             QStringLiteral("false"));
    QVERIFY(!ligaPorTcp(m_nome, login.toLower(), password).isEmpty());

    // Added back with a password, it logs in again.
    prompter.clear();
    f->Adicionar();
    f->caixaCodigo()->setText(login);
    const QString outra = QUuid::createUuid().toString(QUuid::Id128);
    f->caixaPassword()->setText(outra);
    f->caixaConfirmacao()->setText(outra);
    f->Gravar();
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(ligaPorTcp(m_nome, login.toLower(), outra), QString());

    // The connection's own login, and a superuser, are never disabled by a delete.
    const QString eu = valor(bd(), QStringLiteral("SELECT session_user"));
    executa(bd(), QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('%1')").arg(eu));
    f->CarregaGrelha(QString(), eu);
    prompter.clear();
    f->Eliminar();
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM tabutilizadores WHERE utilizador = '%1'").arg(eu)),
             QStringLiteral("0"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = '%1'").arg(eu)),
             QStringLiteral("true"));
}

void TstUtilizadores::comHistoricoDesactivaOAcesso_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("resposta");
    QTest::addColumn<bool>("desactiva");
    QTest::addColumn<bool>("presa"); // his session holds his login's row: his password changed, not committed
    QTest::newRow("&Sim") << "zt_hsim" << 1 << true << false;
    QTest::newRow("&Sim, a linha do login presa por ele") << "zt_hpresa" << 1 << true << true;
    QTest::newRow("&Não") << "zt_hnao" << 2 << false << false;
    QTest::newRow("Enter") << "zt_henter" << int(RecordingPrompter::Enter) << false << false;
    QTest::newRow("Esc") << "zt_hesc" << int(RecordingPrompter::Esc) << false << false;
}

// A user with history stays, as the row must; asked, the administrator disables his login: his
// open session ends, he cannot enter again, the log says so and the screen marks him. Saving him
// with a password lets him in again. When that session holds his login's row (his own password
// changed in a transaction left open), the disabling waits for nothing: it ends that session too
// and tells the administrator whose it was.
void TstUtilizadores::comHistoricoDesactivaOAcesso()
{
    QFETCH(QString, base);
    QFETCH(int, resposta);
    QFETCH(bool, desactiva);
    QFETCH(bool, presa);
    const QString login = novoLogin(base);
    const QString role = login.toLower();
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    RecordingPrompter prompter;
    auto f = abre();
    gravaNovo(*f, login, password);
    QVERIFY(prompter.calls.isEmpty());
    executa(bd(), QStringLiteral("INSERT INTO loggeral (utilizador, accao) VALUES ('%1', 'Entrou')").arg(login));
    const QString entradas = QStringLiteral("SELECT string_agg(accao || '|' || descricao, ',' ORDER BY numregisto) "
                                            "FROM loggeral WHERE accao <> 'Entrou'");
    const QString antes = valor(bd(), entradas);

    // His session on another workstation.
    const QString nomeSessao = QStringLiteral("sessao_dele");
    {
        QSqlDatabase sessao = pelaRede(nomeSessao, m_nome, role, password);
        QVERIFY2(sessao.open(), qPrintable(sessao.lastError().text()));
        if (presa) {
            QVERIFY(sessao.transaction());
            QSqlQuery q(sessao);
            QVERIFY2(q.exec(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(role, password)),
                     qPrintable(q.lastError().text()));
        }
    }

    f->CarregaGrelha(QString(), login);
    QVERIFY(f->marcaDesactivado()->isHidden());
    prompter.answers = {RecordingPrompter::Enter, resposta};
    if (presa)
        prompter.answers << RecordingPrompter::Enter;
    f->Eliminar();
    QStringList avisos{QStringLiteral("alertInfo"), QStringLiteral("alertYesNo")};
    if (presa)
        avisos << QStringLiteral("alertInfo");
    QCOMPARE(prompter.operations(), avisos);
    if (presa)
        QCOMPARE(prompter.calls[2].mensagem,
                 QStringLiteral("O acesso de %1 ao servidor foi desactivado e as suas sessões terminadas.\r"
                                "O login estava bloqueado por uma alteração por confirmar do utilizador %2 (no endereço "
                                "127.0.0.1, fora do programa), que não impediu a desactivação.")
                     .arg(login, role));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Registo com Histórico.\r\nNão pode Eliminar"));
    const PromptCall &pergunta = prompter.calls[1];
    QCOMPARE(pergunta.titulo, QStringLiteral("Eliminação de Registos"));
    QCOMPARE(pergunta.mensagem, QStringLiteral("O utilizador %1 tem histórico e não pode ser eliminado.").arg(login));
    QCOMPARE(pergunta.pergunta,
             QStringLiteral("Deseja desactivar o seu acesso ao servidor, para que não possa voltar a entrar?"));
    QCOMPARE(pergunta.botoes, (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
    QCOMPARE(pergunta.defaultIndex, 2);
    QCOMPARE(pergunta.escIndex, 2);

    // The row and its history stay either way.
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM tabutilizadores WHERE utilizador = '%1'").arg(login)),
             QStringLiteral("1"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM loggeral WHERE accao = 'Entrou'")), QStringLiteral("1"));
    bool sessaoViva = false;
    {
        QSqlQuery q(QSqlDatabase::database(nomeSessao, false));
        sessaoViva = q.exec(QStringLiteral("SELECT 1"));
    }
    QSqlDatabase::removeDatabase(nomeSessao);
    QCOMPARE(sessaoViva, !desactiva);
    QCOMPARE(ligaPorTcp(m_nome, role, password).isEmpty(), !desactiva);
    QCOMPARE(valor(bd(), QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = '%1'").arg(role)),
             desactiva ? QStringLiteral("false") : QStringLiteral("true"));
    QCOMPARE(valor(bd(), entradas),
             desactiva ? antes + QStringLiteral(",Desactivou|") + login : antes);
    QCOMPARE(f->marcaDesactivado()->isHidden(), !desactiva);
    // Disabled, he is in no company's role: no database of the server takes him.
    const QString membros = QStringLiteral("SELECT coalesce(string_agg(g.rolname, ',' ORDER BY g.rolname), '-') "
                                           "FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
                                           "WHERE m.member = '%1'::regrole")
                                .arg(role);
    const QString daEmpresa = apoio::papelEmpresa(bd(), m_nome) + QStringLiteral(",zelvani_grupo");
    QCOMPARE(valor(bd(), membros), desactiva ? QStringLiteral("-") : daEmpresa);
    if (!desactiva)
        return;

    // Shown again, still marked; asked nothing more on another delete.
    f->CarregaGrelha(QString(), login);
    QVERIFY(!f->marcaDesactivado()->isHidden());
    prompter.clear();
    f->Eliminar();
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});

    // Saved without a password only his row changes; with one, he enters again.
    prompter.clear();
    caixa(*f, "txtEmail_Conta")->setText(QStringLiteral("saiu@x.pt"));
    f->Gravar();
    QVERIFY(prompter.calls.isEmpty());
    QVERIFY(!ligaPorTcp(m_nome, role, password).isEmpty());
    f->CarregaGrelha(QString(), login);
    QVERIFY(!f->marcaDesactivado()->isHidden());
    const QString nova = QUuid::createUuid().toString(QUuid::Id128);
    f->caixaPassword()->setText(nova);
    f->caixaConfirmacao()->setText(nova);
    f->Gravar();
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.calls.value(0).errorDescription));
    QCOMPARE(ligaPorTcp(m_nome, role, nova), QString());
    QCOMPARE(valor(bd(), membros), daEmpresa);
    f->CarregaGrelha(QString(), login);
    QVERIFY(f->marcaDesactivado()->isHidden());
}

// His login's row held by another session the disabling does not end (the server's
// administrator's transaction left open): he is out of the company and his sessions ended all
// the same, and the administrator is told, within the bound, that the server could not yet give
// him as disabled and who holds the row; never that the server did not answer.
void TstUtilizadores::desactivarComALinhaPresaPorOutro()
{
    const auto limiteAntes = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    const auto repoe = qScopeGuard([&] { Bloqueios::defineLimite(limiteAntes); });
    const QString login = novoLogin(QStringLiteral("zt_hpresa2"));
    const QString role = login.toLower();
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    RecordingPrompter prompter;
    auto f = abre();
    gravaNovo(*f, login, password);
    executa(bd(), QStringLiteral("INSERT INTO loggeral (utilizador, accao) VALUES ('%1', 'Entrou')").arg(login));
    const QString nomeSessao = QStringLiteral("sessao_dele");
    QSqlDatabase sessao = pelaRede(nomeSessao, m_nome, role, password);
    QVERIFY2(sessao.open(), qPrintable(sessao.lastError().text()));
    const QString nomeAdmin = QStringLiteral("administrador");
    QSqlDatabase admin = TestCluster::get().superuserConnection(nomeAdmin, m_nome);
    QVERIFY(admin.open());
    QVERIFY(admin.transaction());
    QVERIFY2(QSqlQuery(admin).exec(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT 3").arg(role)),
             qPrintable(admin.lastError().text()));
    const QString quem = valor(admin, QStringLiteral("SELECT session_user"));

    f->CarregaGrelha(QString(), login);
    prompter.answers = {RecordingPrompter::Enter, 1, RecordingPrompter::Enter};
    f->Eliminar();
    QCOMPARE(prompter.operations(), (QStringList{QStringLiteral("alertInfo"), QStringLiteral("alertYesNo"),
                                                 QStringLiteral("alertInfo")}));
    const QString mensagem = prompter.calls[2].mensagem;
    QVERIFY2(!mensagem.contains(QStringLiteral("não respondeu")), qPrintable(mensagem));
    QVERIFY2(mensagem.contains(QStringLiteral("O login %1 já não entra em nenhuma empresa e as suas sessões foram "
                                                "terminadas, mas o servidor esperou demasiado para o dar como "
                                                "desactivado: o login está bloqueado pelo utilizador %2")
                                     .arg(role, quem)),
             qPrintable(mensagem));
    QVERIFY(!QSqlQuery(sessao).exec(QStringLiteral("SELECT 1")));
    QVERIFY(!ligaPorTcp(m_nome, role, password).isEmpty());
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM pg_auth_members WHERE member = '%1'::regrole").arg(role)),
             QStringLiteral("0"));
    QVERIFY(!f->marcaDesactivado()->isHidden());
    // Once he lets it go, the next look gives him NOLOGIN: the users screen's delete again.
    QVERIFY(admin.rollback());
    admin.close();
    QSqlDatabase::removeDatabase(nomeAdmin);
    sessao.close();
    QSqlDatabase::removeDatabase(nomeSessao);
    UtilizadoresDados::terminaSessoes(bd(), login);
    QCOMPARE(valor(bd(), QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = '%1'").arg(role)),
             QStringLiteral("false"));
}

// A login the lock table's watch disabled: the screen marks it as the watch's and says when and
// why, from the mark the watch leaves on the role (written here as it writes it).
void TstUtilizadores::desactivadoPelaVigiaDizPorque()
{
    const QString login = novoLogin(QStringLiteral("zt_vigiado"));
    const QString role = login.toLower();
    RecordingPrompter prompter;
    auto f = abre();
    gravaNovo(*f, login, QUuid::createUuid().toString(QUuid::Id128));
    QVERIFY(prompter.calls.isEmpty());
    {
        QSqlDatabase su = TestCluster::get().superuserConnection(QStringLiteral("vigia"), m_nome);
        QVERIFY(su.open());
        QSqlQuery q(su);
        QVERIFY2(q.exec(QStringLiteral("DO $$DECLARE v_nota text := shobj_description('%1'::regrole, 'pg_authid'); "
                                       "v_papel text; BEGIN "
                                       "FOR v_papel IN SELECT g.rolname FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
                                       "WHERE m.member = '%1'::regrole LOOP EXECUTE format('REVOKE %I FROM %1', v_papel); END LOOP; "
                                       "ALTER ROLE %1 NOLOGIN; "
                                       "EXECUTE format('COMMENT ON ROLE %1 IS %L', "
                                       "'zelvani: login desactivado; pela vigia em 2026-03-02T14:05:09Z: detinha 5123 entradas "
                                       "da tabela de bloqueios do servidor, acima do limite de 5000 por login' "
                                       "|| substring(v_nota FROM '; empresas [0-9,]+$')); END$$")
                            .arg(role)),
                 qPrintable(q.lastError().text()));
        // Shown in the company's time.
        QVERIFY(q.exec(QStringLiteral("SELECT to_char(TIMESTAMPTZ '2026-03-02 14:05:09Z', 'DD-MM-YYYY HH24:MI')")) && q.next());
        const QString quando = q.value(0).toString();
        su.close();
        QSqlDatabase::removeDatabase(QStringLiteral("vigia"));
        const QString esperado = QStringLiteral("Desactivado em %1 às %2 pela vigia do servidor: detinha 5123 entradas da "
                                                "tabela de bloqueios do servidor, acima do limite de 5000 por login. "
                                                "Grave-o com uma Password para o reactivar.")
                                     .arg(quando.left(10), quando.mid(11));
        f->CarregaGrelha(QString(), login);
        QVERIFY(!f->marcaDesactivado()->isHidden());
        QCOMPARE(f->marcaDesactivado()->text(), QStringLiteral("(desactivado pela vigia)"));
        QCOMPARE(f->marcaDesactivado()->toolTip(), esperado);
        // The longer mark whole, inside the panel it stands in.
        QVERIFY(f->marcaDesactivado()->width() >= f->marcaDesactivado()->sizeHint().width());
        const auto *painel = f->findChild<QFrame *>(QStringLiteral("Label2"), Qt::FindDirectChildrenOnly);
        QVERIFY(painel);
        QVERIFY(painel->geometry().contains(f->marcaDesactivado()->geometry()));
    }
    // Enabled again with a password, the watch's mark goes with it.
    const QString nova = QUuid::createUuid().toString(QUuid::Id128);
    f->caixaPassword()->setText(nova);
    f->caixaConfirmacao()->setText(nova);
    f->Gravar();
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.calls.value(0).errorDescription));
    QCOMPARE(ligaPorTcp(m_nome, role, nova), QString());
    QVERIFY(!UtilizadoresDados::desactivacao(bd(), login));
    f->CarregaGrelha(QString(), login);
    QVERIFY(f->marcaDesactivado()->isHidden());
}

void TstUtilizadores::quemSaiNaoFicaLigado_data()
{
    QTest::addColumn<bool>("comHistorico");
    QTest::newRow("eliminado") << false;
    QTest::newRow("com histórico, desactivado") << true;
}

// A leaver is out for good: while an administrator (a plain program login over TCP) deletes or
// disables him on the users screen, his workstation keeps connecting. Once the screen is done no
// session of his is alive, none comes later, and he can no longer connect. A few rounds, since a
// late session needs a connection that ends between the screen's look at the sessions and its
// commit.
void TstUtilizadores::quemSaiNaoFicaLigado()
{
    QFETCH(bool, comHistorico);
    RecordingPrompter prompter;
    const QString chefe = novoLogin(comHistorico ? QStringLiteral("zt_chefeh") : QStringLiteral("zt_chefee")).toLower();
    const QString senhaChefe = QUuid::createUuid().toString(QUuid::Id128);
    {
        auto f = abre();
        gravaNovo(*f, chefe, senhaChefe);
    }
    QVERIFY(prompter.calls.isEmpty());
    QVERIFY(apoio::defineDireitos(bd(), chefe));

    const QString nomeAdmin = QStringLiteral("admin_saida");
    QSqlDatabase admin = TestCluster::get().superuserConnection(nomeAdmin, m_nome);
    QVERIFY(admin.open());
    const auto repoe = qScopeGuard([this, nomeAdmin] {
        Ligacao geral = Ligacao::geral();
        Mervo::Fecha_Conneccao(geral);
        TestCluster::get().superuserConnection(LigacaoGeral, m_nome).open();
        loginPeer();
        QSqlDatabase::database(nomeAdmin, false).close();
        QSqlDatabase::removeDatabase(nomeAdmin);
    });
    // The administrator's own program session.
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port);
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.UtilizadorActual = chefe;
    l.PasswordActual = senhaChefe;
    {
        Ligacao geral = Ligacao::geral();
        QString pw = senhaChefe, tipo = QStringLiteral("SQL");
        QVERIFY(Mervo::Abre_Connexao(geral, l.ServidorActual, m_nome, chefe, pw, QString(), tipo, 120, 60, true));
    }
    QCOMPARE(valor(bd(), QStringLiteral("SELECT session_user::text")), chefe);

    auto f = abre();
    for (int ronda = 1; ronda <= 3; ++ronda) {
        const QString saida =
            novoLogin(QStringLiteral("zt_saida%1%2").arg(comHistorico ? u'h' : u'e').arg(ronda)).toLower();
        const QString senha = QUuid::createUuid().toString(QUuid::Id128);
        prompter.clear();
        gravaNovo(*f, saida, senha);
        QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));
        if (comHistorico)
            executa(admin, QStringLiteral("INSERT INTO loggeral (utilizador, accao) VALUES ('%1', 'Entrou')").arg(saida));
        const QString sessoes = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'").arg(saida);

        PostoInsistente posto(m_nome, saida, senha);
        QTRY_VERIFY_WITH_TIMEOUT(posto.entradas() > 0, 10000);
        f->CarregaGrelha(QString(), saida);
        prompter.answers = comHistorico ? QList<int>{RecordingPrompter::Enter, 1} : QList<int>{1};
        f->Eliminar();
        QCOMPARE(prompter.operations(), comHistorico ? (QStringList{QStringLiteral("alertInfo"), QStringLiteral("alertYesNo")})
                                                     : QStringList{QStringLiteral("alertYesNo")});
        QCOMPARE(valor(admin, QStringLiteral("SELECT count(*) FROM tabutilizadores WHERE utilizador = '%1'").arg(saida)),
                 comHistorico ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(valor(admin, QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = '%1'").arg(saida)),
                 QStringLiteral("false"));

        // Still trying: nothing of his is alive, and nothing comes back.
        QTRY_COMPARE_WITH_TIMEOUT(valor(admin, sessoes), QStringLiteral("0"), 5000);
        QTest::qWait(300);
        QCOMPARE(valor(admin, sessoes), QStringLiteral("0"));
        posto.para();
        QVERIFY(!ligaPorTcp(m_nome, saida, senha).isEmpty());
    }
}

void TstUtilizadores::nomesParecidosRecusados_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("mensagem"); // "%1": the login as the server would have it; "" when the server refuses
    const QString letras =
        QStringLiteral("O login %1 só pode ter letras minúsculas, algarismos, \".\", \"_\" e \"-\", sem espaços.");
    const QString confunde = QStringLiteral("O login %1 confunde-se com \"sa\" ou \"supervisor\": escolha outro nome.");
    QTest::newRow("s cirílico") << QStringLiteral("\u0455a") << letras;
    QTest::newRow("a cirílico") << QStringLiteral("s\u0430") << letras;
    QTest::newRow("espaço invisível") << QStringLiteral("sa\u200B") << letras;
    QTest::newRow("largura total") << QStringLiteral("\uFF53\uFF41") << confunde;
    QTest::newRow("maiúsculas em largura total") << QStringLiteral("\uFF33\uFF21") << confunde;
    QTest::newRow("o cirílico") << QStringLiteral("zt_j\u043E\u00E3o") << letras;
    QTest::newRow("espaço no meio") << QStringLiteral("zt_ana maria") << letras;
    QTest::newRow("joão decomposto, havendo joão") << QStringLiteral("zt_joa\u0303o") << QString();
}

// The screen refuses a look-alike name before anything is written; another spelling of a name
// the server has is refused by the server, with nothing written either.
void TstUtilizadores::nomesParecidosRecusados()
{
    QFETCH(QString, codigo);
    QFETCH(QString, mensagem);
    const QString joao = QStringLiteral("zt_jo\u00E3o");
    if (valor(bd(), QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = '%1'").arg(joao)) == u"0") {
        m_roles << joao;
        Transaccao t(bd());
        UtilizadoresDados::definePassword(bd(), joao, QStringLiteral("Joao1"));
        t.confirmar();
    }
    // No role made by this attempt, under any spelling of the name; the tests beside this one
    // make roles of their own meanwhile.
    const QString ultimo = valor(bd(), QStringLiteral("SELECT max(oid::bigint) FROM pg_authid"));
    QString literalCodigo = codigo, literalRole = UtilizadoresDados::nomeRole(codigo);
    literalCodigo.replace(u'\'', QStringLiteral("''"));
    literalRole.replace(u'\'', QStringLiteral("''"));
    const QString contaPapeis =
        QStringLiteral("SELECT count(*) FROM pg_authid WHERE oid::bigint > %1 AND (rolname IN ('%2', '%3') "
                       "OR lower(normalize(rolname::text COLLATE \"default\", NFKC)) IN (lower(normalize('%2', NFKC)), "
                       "lower(normalize('%3', NFKC))))")
            .arg(ultimo, literalCodigo, literalRole);
    const QString papeis = QStringLiteral("0");
    RecordingPrompter prompter;
    auto f = abre();
    f->Adicionar();
    f->caixaCodigo()->setText(codigo);
    f->caixaPassword()->setText(QStringLiteral("Pw1"));
    f->caixaConfirmacao()->setText(QStringLiteral("Pw1"));
    f->Gravar();
    QCOMPARE(prompter.calls.size(), 1);
    if (mensagem.isEmpty()) {
        QVERIFY2(prompter.calls[0].titulo.contains(QStringLiteral("Gravar")), qPrintable(prompter.calls[0].titulo));
        QVERIFY2(prompter.calls[0].mensagem.contains(QStringLiteral("Já existe um login com o nome")),
                 qPrintable(prompter.calls[0].mensagem));
    } else {
        QCOMPARE(prompter.calls[0].titulo, QStringLiteral("ATENÇÃO!"));
        QCOMPARE(prompter.calls[0].mensagem, mensagem.arg(UtilizadoresDados::nomeRole(codigo)));
    }
    QVERIFY(f->modoAdicao());
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM tabutilizadores")), QStringLiteral("0"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("0"));
    QCOMPARE(valor(bd(), contaPapeis), papeis);
}

void TstUtilizadores::recusaDoServidorDesfazTudo()
{
    // A name the server's functions refuse: the row and its log go with the refusal.
    RecordingPrompter prompter;
    auto f = abre();
    f->Adicionar();
    // Accepted by the screen, refused by the server: an accent written as a separate mark.
    const QString login = QStringLiteral("zt_jose\u0301");
    f->caixaCodigo()->setText(login);
    f->caixaPassword()->setText(QStringLiteral("x"));
    f->caixaConfirmacao()->setText(QStringLiteral("x"));
    f->Gravar();
    QCOMPARE(prompter.calls.size(), 1);
    QVERIFY2(prompter.calls[0].titulo.contains(QStringLiteral("Gravar")), qPrintable(prompter.calls[0].titulo));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM tabutilizadores")), QStringLiteral("0"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("0"));
    QVERIFY(f->modoAdicao());

    // Longer than a role name can be: refused before any statement.
    prompter.clear();
    f->caixaCodigo()->setText(QString(32, u'ç'));
    f->Gravar();
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM tabutilizadores")), QStringLiteral("0"));
}

void TstUtilizadores::existenciaDesconhecidaNadaGrava()
{
    RecordingPrompter prompter;
    auto f = abre();
    f->Adicionar();
    f->caixaCodigo()->setText(QStringLiteral("zt_qualquer"));
    f->caixaPassword()->setText(QStringLiteral("x"));
    f->caixaConfirmacao()->setText(QStringLiteral("x"));
    EstadoLogin::actual().ServidorActual = QStringLiteral("/nao/existe:1");
    f->Gravar();
    // Only the connection's own message; nothing is written or created.
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Não foi possível estabelecer a Ligação"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM tabutilizadores")), QStringLiteral("0"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = 'zt_qualquer'")), QStringLiteral("0"));
}

void TstUtilizadores::cor()
{
    // Two logins the server has, so that saving them asks for no password.
    const QString eu = EstadoLogin::actual().UtilizadorActual;
    const QString outro = TestCluster::get().superuser;
    QVERIFY(outro != eu);
    executa(bd(), QStringLiteral("INSERT INTO tabutilizadores (utilizador, wmenu_backcolor) VALUES ('%1', NULL), "
                                 "('%2', 65535)").arg(eu, outro));
    RecordingPrompter prompter;
    RecordingColourChooser cores;
    JanelaCor janela;
    auto f = abre();
    QCOMPARE(f->caixaCodigo()->text(), eu);
    QCOMPARE(f->corAmostra(), QColor(Qt::black));
    f->CarregaGrelha(QString(), outro);
    QCOMPARE(frmTabUtilizadores::valorCor(f->corAmostra()), 65535);

    // A cancelled dialog leaves the sample; the dialog opens on the last colour chosen.
    f->EscolheCor();
    QCOMPARE(frmTabUtilizadores::valorCor(f->corAmostra()), 65535);
    cores.answers = {QColor(1, 2, 3)};
    f->EscolheCor();
    f->EscolheCor();
    QCOMPARE(cores.calls.size(), 3);
    QCOMPARE(cores.calls[0].inicial, QColor(Qt::black));
    QCOMPARE(cores.calls[2].inicial, QColor(1, 2, 3));
    QCOMPARE(frmTabUtilizadores::valorCor(f->corAmostra()), 1 + 2 * 256 + 3 * 65536);

    // Another user's colour is only stored; the logged-in user's repaints the main window.
    f->Gravar();
    QVERIFY(prompter.calls.isEmpty());
    QVERIFY(janela.cores.isEmpty());
    QCOMPARE(valor(bd(), QStringLiteral("SELECT wmenu_backcolor FROM tabutilizadores WHERE utilizador = '%1'").arg(outro)),
             QString::number(1 + 2 * 256 + 3 * 65536));
    f->CarregaGrelha(QString(), eu);
    cores.answers = {QColor(Qt::red)};
    f->EscolheCor();
    f->Gravar();
    QCOMPARE(janela.cores, QList<qint64>{255});
    QVERIFY(prompter.calls.isEmpty());

    // A new user takes the colour shown before "&Adicionar".
    f->Adicionar();
    QCOMPARE(f->corAmostra(), QColor(Qt::red));
}

void TstUtilizadores::acessosTotais_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("mensagens");
    QTest::newRow("sa") << "sa" << 1;
    QTest::newRow("Sa com brancos") << " Sa " << 1;
    QTest::newRow("supervisor") << "supervisor" << 1;
    QTest::newRow("superutilizador do servidor") << TestCluster::get().superuser << 1;
    QTest::newRow("login simples") << TestCluster::get().peerUser << -1;
    QTest::newRow("vazio") << "   " << 0;
}

void TstUtilizadores::acessosTotais()
{
    QFETCH(QString, login);
    QFETCH(int, mensagens);
    RecordingPrompter prompter;
    auto f = abre();
    f->Adicionar();
    f->caixaCodigo()->setText(login);
    if (mensagens < 0) {
        // The rights editor's way: a login without rights is first offered them (declined here).
        prompter.answers = {2};
        f->Acessos();
        QVERIFY(!prompter.calls.isEmpty());
        QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Acessos - Definição"));
        return;
    }
    f->Acessos();
    QCOMPARE(prompter.calls.size(), mensagens);
    if (mensagens)
        QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Este Utilizador tem acesso TOTAL."));
}

void TstUtilizadores::abreNaLinhaDoProprio()
{
    executa(bd(), QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('Ana'), ('bruno'), ('zé')"));
    RecordingPrompter prompter;
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("Ana");
    QCOMPARE(abre()->caixaCodigo()->text(), QStringLiteral("Ana"));
    // Letter case counts: "ana" is not the row "Ana", so the last row stays shown.
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("ana");
    auto f = abre();
    QCOMPARE(f->caixaCodigo()->text(), QStringLiteral("zé"));
    QCOMPARE(coluna(*f, QStringLiteral("Utilizador")), (QStringList{"Ana", "bruno", "zé"}));
    f->caixaPesquisa()->setText(QStringLiteral("N"));
    f->Pesquisar();
    QCOMPARE(coluna(*f, QStringLiteral("Utilizador")), (QStringList{"Ana", "bruno"}));
}

void TstUtilizadores::administradorDoServidorAbreOEcra()
{
    // On a fresh private server the only login is the server's administrator, with no rights
    // rows: the gate lets it into the users screen, buttons enabled, to create the office's users.
    EstadoLogin::actual().UtilizadorActual = TestCluster::get().superuser;
    EstadoLogin::actual().SuperUtilizador = true; // as the login window found it
    RegistoEcras registo(ecrasDoPrograma());
    RegistaEcrasTables(registo);
    Acessos acessos(registo);
    apoio_acessos::AnfitriaoGravador anfitriao;
    RecordingPrompter prompter;
    QVERIFY(acessos.FormAcessos(QStringLiteral("frmTabUtilizadores"), true, false));
    QCOMPARE(anfitriao.chamadas, QStringList{QStringLiteral("mostra frmTabUtilizadores")});
    QWidget *ecra = anfitriao.aberto(QStringLiteral("frmTabUtilizadores"));
    QVERIFY(ecra);
    for (const char *b : {"cmdGravar", "cmdAdicionar", "cmdAcessos", "cmdEliminar"})
        QVERIFY2(ecra->findChild<QPushButton *>(QLatin1String(b))->isEnabled(), b);
    QVERIFY(prompter.calls.isEmpty());
}

ZELVANI_TEST_MAIN(TstUtilizadores)
#include "tst_utilizadores.moc"
