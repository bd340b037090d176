// A clerk's login, the menu's gate and the notices check while another session holds what they
// read or write (an administrator's or a colleague's database client with a table locked, a
// workstation of the program with rows locked in an open transaction): each gives up within the
// wait bound and tells who holds it, in one sentence. The login does not enter and keeps nothing
// of its rights' inventory; the menu opens nothing and never takes the lock for a refusal of
// rights; the notices list what they could read and say what they could not.
#include "anfitriao_guarda.h"
#include "app/acessos_chaves.h"
#include "app/acessos_direitos.h"
#include "app/anfitriao_ecras.h"
#include "app/apoio_base_empresa.h"
#include "app/registo_ecras.h"
#include "controls/selopta.h"
#include "lists/grid_view.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/mervo.h"
#include "shell/ecras_shell.h"
#include "shell/frm_avisos.h"
#include "shell/frm_login.h"
#include "shell/wmenu.h"
#include "support/executor_modal_guiado.h"
#include "support/fixed_clock.h"
#include "support/linhas_sql.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/titular_sessao.h"
#include "tables/ecras_tables.h"
#include "util/sessao.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QString Senha = QStringLiteral("Senha-Esperas1");
const QString PostoAna = QStringLiteral("POSTO-ANA");
const QString PostoAdm = QStringLiteral("POSTO-ADM");
// Far past any bound the program sets: a wait that outlives it was never bounded.
constexpr qint64 Tecto = 30000;


// Who holds the lock: a colleague or the administrator, from a database client or from a
// workstation of the program.
struct Titular {
    bool administrador = false;
    QString posto; // "" for a database client
    QString sql;   // %1 the login whose rows are held
};

// The title and the whole sentence in the form the prompter's records are joined below. Every case
// expects the same ending, the holder and the advice to try again; only the opening, which names
// what was being done and what is locked, differs.
QString sentenca(const QString &inicio, const QString &quem)
{
    return EsperaExcedida::Titulo + u'|' + inicio + QStringLiteral(" pelo utilizador ") + quem
           + QStringLiteral(". Tente novamente.");
}

} // namespace

// The holder is a column of two tables, and QTest can only carry it as a known metatype.
Q_DECLARE_METATYPE(Titular)

class TstEsperasNomeadas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void entradaRetida_data();
    void entradaRetida();
    void portaRetida_data();
    void portaRetida();
    void avisosRetidos_data();
    void avisosRetidos();

private:
    // The superuser's own connection, apart from the shared one the program uses: the rows can be
    // prepared and compared whether or not a clerk is logged in, and whatever his rights are.
    QSqlDatabase admin() const { return QSqlDatabase::database(QStringLiteral("admin_bd")); }
    // First row of the query as text, with a marker when there is none, so that a query without
    // rows cannot be taken for an empty value.
    QString valor(const QString &sql) const
    {
        const QStringList r = apoio::linhas(admin(), sql);
        return r.isEmpty() ? QStringLiteral("<nada>") : r.first();
    }
    void executa(const QString &sql) const
    {
        QSqlQuery q(admin());
        QVERIFY2(q.exec(sql), qPrintable(sql + u' ' + q.lastError().text()));
    }
    QString tcp() const { return QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port); }
    // The login `login` at work: the shared connection as the program opens it.
    void entra(const QString &login);
    std::unique_ptr<apoio::TitularSessao> prende(const Titular &t, const QString &login);
    // The holder as the message should name him: the login that took the lock, followed by where
    // his session says it is.
    QString nome(const Titular &t, const apoio::TitularSessao &sessao) const
    {
        return (t.administrador ? TestCluster::get().superuser : m_ana) + sessao.onde();
    }
    // One text for each line, starting with the first column; avisosRetidos() relies on that when
    // it drops the unread groups by how their lines begin.
    QStringList lista(const frmAvisos &j) const
    {
        QStringList r;
        for (int i = 0; i < j.lvwAvisos()->linhas(); ++i)
            r << j.lvwAvisos()->modelo()->celula(i, 0) + u'|' + j.lvwAvisos()->modelo()->celula(i, 1);
        return r;
    }

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_dia; // a clerk at work, with his rights
    QString m_cid; // a clerk on his first entry
    QString m_ana; // their colleague
    QTemporaryDir m_pasta;
    // Takes the place of the program's host of screens for the whole run; what the menu opens
    // lands in its list, so an empty list means that nothing was opened.
    AnfitriaoGuarda m_anfitriao;
    AnfitriaoEcras *m_anfitriaoAntes = nullptr;
    std::unique_ptr<ExecutorModalGuiado> m_modais;
    std::chrono::milliseconds m_limiteAntes{};
};

// Sets up what all the cases share: the registered screens, a company database, three logins, the
// superuser's connection and the guarding host. init() and cleanup() then only deal with the login
// state and the shared connection.
void TstEsperasNomeadas::initTestCase()
{
    RegistaEcrasShell(RegistoEcras::programa()); // as main.cpp does
    RegistaEcrasTables(RegistoEcras::programa());
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("esperas_nomeadas"));
    // Roles belong to the whole cluster and not to one database, so the process number keeps two
    // runs at the same time from using each other's logins.
    const qint64 pid = QCoreApplication::applicationPid();
    m_dia = QStringLiteral("en%1_dia").arg(pid);
    m_cid = QStringLiteral("en%1_cid").arg(pid);
    m_ana = QStringLiteral("en%1_ana").arg(pid);
    for (const QString &l : {m_dia, m_cid, m_ana}) {
        // A run that was cut short, whose process number has come round again, may have left the
        // role behind.
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(l));
        m_base->criaLogin(l, Senha);
    }
    QVERIFY(TestCluster::get().superuserConnection(QStringLiteral("admin_bd"), m_base->nome()).open());
    // Only m_dia gets the application's row, which makes him the clerk at work; m_cid is left
    // without it and so meets the first inventory when he logs in.
    executa(QStringLiteral("INSERT INTO acessos (utilizador, chave, value) VALUES ('%1', '%2', 1)").arg(m_dia, ChaveAplicacao));
    m_anfitriaoAntes = AnfitriaoEcras::instalar(&m_anfitriao);
    m_modais = std::make_unique<ExecutorModalGuiado>();
    // Short enough for a table of cases; one case of each keeps the program's own bound.
    m_limiteAntes = Bloqueios::limite();
}

void TstEsperasNomeadas::cleanupTestCase()
{
    // The bound is shared by the whole program, so the value found at the start is put back.
    Bloqueios::defineLimite(m_limiteAntes);
    m_anfitriao.ecras.clear();
    AnfitriaoEcras::instalar(m_anfitriaoAntes);
    m_modais.reset();
    // The connections into the company database are closed before the database itself goes, since
    // PostgreSQL does not drop one that is in use.
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    QSqlDatabase::database(QStringLiteral("admin_bd")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("admin_bd"));
    // The database goes before the roles: PostgreSQL refuses to drop a role that still has
    // privileges or objects in some database.
    m_base.reset();
    for (const QString &l : {m_dia, m_cid, m_ana})
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(l));
}

void TstEsperasNomeadas::init()
{
    // One and a half seconds keeps a full table of cases short and is far below Tecto, so a wait
    // that ignored the bound would still stand out.
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    // Starts from an empty login state, so that no user or server of the case before is carried
    // over.
    EstadoLogin::actual() = EstadoLogin();
}

void TstEsperasNomeadas::cleanup()
{
    m_anfitriao.ecras.clear();
    // A copy of the list, because closing a window may change the set of top-level windows while
    // the loop runs.
    const QList<QWidget *> janelas = QApplication::topLevelWidgets();
    for (QWidget *w : janelas)
        if (w->isVisible())
            w->close();
    // Windows closed with deletion pending are destroyed now, while the shared connection is still
    // there, and not in the middle of the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
}

// Fills the login state and opens the shared connection with the same values, without going
// through the login window; the cases of the menu and of the notices start from here.
void TstEsperasNomeadas::entra(const QString &login)
{
    EstadoLogin &l = EstadoLogin::actual();
    l.BaseDadosActual = m_base->nome();
    l.ServidorActual = tcp();
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.PasswordActual = Senha;
    l.UtilizadorActual = login;
    l.NomeMaquina = QStringLiteral("posto1");
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), senha = Senha;
    QVERIFY(Mervo::Abre_Connexao(geral, tcp(), m_base->nome(), login, senha, QString(), tipo, 15, 15, true));
}

// Starts the session that holds the lock. The administrator is asked for with an empty login, a
// colleague is m_ana, and %1 in the statement becomes the login whose rows are held. The lock
// lasts while the returned object keeps the session, so the caller must hold on to it until
// solta().
std::unique_ptr<apoio::TitularSessao> TstEsperasNomeadas::prende(const Titular &t, const QString &login)
{
    return std::make_unique<apoio::TitularSessao>(m_base->nome(), t.administrador ? QString() : m_ana, Senha, t.posto,
                                                  QString(t.sql).replace(QStringLiteral("%1"), login));
}

// The mode of the lock decides how far the login gets. ACCESS EXCLUSIVE stops the first read;
// SHARE and row locks let reads through and stop only writes, so the login fails later, and with
// another sentence.
void TstEsperasNomeadas::entradaRetida_data()
{
    QTest::addColumn<bool>("primeira");
    QTest::addColumn<Titular>("titular");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<bool>("limiteDoPrograma");
    const QString direitos = QStringLiteral("A entrada esperou demasiado e não foi feita: a tabela Acessos está bloqueada");
    const QString inventario =
        QStringLiteral("O inventário de acessos esperou demasiado e não foi feito: os acessos de %1 estão bloqueados");
    const QString registo =
        QStringLiteral("A entrada esperou demasiado e não foi feita: a tabela TabUtilizadores está bloqueada");
    const QString exclusivo = QStringLiteral("LOCK TABLE %2 IN ACCESS EXCLUSIVE MODE");
    const QString partilhado = QStringLiteral("LOCK TABLE %2 IN SHARE MODE");
    // Fills in the table only. The statement uses %2 for it because %1 is left for prende(), which
    // puts the login there.
    const auto em = [](QString sql, const char *tabela) { return sql.replace(QStringLiteral("%2"), QLatin1String(tabela)); };
    QTest::newRow("rights, acessos ACCESS EXCLUSIVE, an administrator's client")
        << false << Titular{true, {}, em(exclusivo, "acessos")} << direitos << false;
    QTest::newRow("rights, acessos ACCESS EXCLUSIVE, an administrator's workstation, the program's own bound")
        << false << Titular{true, PostoAdm, em(exclusivo, "acessos")} << direitos << true;
    // The first entry would go on to the inventory, but the read of the rights comes before it and
    // is already held, so the message is that of the rights.
    QTest::newRow("first entry, acessos ACCESS EXCLUSIVE, an administrator's workstation")
        << true << Titular{true, PostoAdm, em(exclusivo, "acessos")} << direitos << false;
    // Under SHARE the rights can be read, and the inventory is the first thing that has to write
    // to acessos.
    QTest::newRow("first entry, acessos SHARE, an administrator's client")
        << true << Titular{true, {}, em(partilhado, "acessos")} << inventario << false;
    // Locks only the rows of this one login, and the sentence speaks of his accesses, not of the
    // whole table.
    QTest::newRow("first entry, the login's rows FOR UPDATE, a colleague's workstation")
        << true << Titular{false, PostoAna, QStringLiteral("SELECT 1 FROM acessos WHERE utilizador = '%1' FOR UPDATE")}
        << inventario << false;
    // SHARE lets the table be read, so it is the write of the registration that waits here.
    QTest::newRow("registration, tabutilizadores SHARE, an administrator's workstation")
        << false << Titular{true, PostoAdm, em(partilhado, "tabutilizadores")} << registo << false;
    QTest::newRow("registration, tabutilizadores ACCESS EXCLUSIVE, an administrator's client")
        << false << Titular{true, {}, em(exclusivo, "tabutilizadores")} << registo << false;
}

// The clerk types his login and password and clicks "O&K".
void TstEsperasNomeadas::entradaRetida()
{
    QFETCH(bool, primeira);
    QFETCH(Titular, titular);
    QFETCH(QString, inicio);
    QFETCH(bool, limiteDoPrograma);
    if (limiteDoPrograma)
        Bloqueios::defineLimite(Bloqueios::LimiteNormal);
    const QString login = primeira ? m_cid : m_dia;
    // The clerk of the first entry starts clean each time. The row inserted next also gives the
    // FOR UPDATE case something to hold: with no rows it would lock nothing.
    executa(QStringLiteral("DELETE FROM acessos WHERE utilizador = '%1'").arg(m_cid));
    // A row of his the administrator made already, which the inventory marks.
    if (primeira)
        executa(QStringLiteral("INSERT INTO acessos (utilizador, chave, value) VALUES ('%1', 'Zelvani frmTabHoteis', 1)")
                    .arg(m_cid));
    // Every key with its value and its working mark, in a fixed order. The same query runs again
    // after the refused login, so a half-made inventory would show as a difference.
    const QString direitosAntes =
        valor(QStringLiteral("SELECT string_agg(chave || '=' || value || '/' || campotmp, ',' ORDER BY chave) FROM acessos "
                             "WHERE utilizador = '%1'")
                  .arg(login));

    RecordingPrompter prompter;
    int menus = 0;
    // The hooks stand in for what follows a login: opening the menu is only counted, and ending
    // the program does nothing, so the test process lives on.
    GanchosLogin g;
    g.mostraMenu = [&menus] { ++menus; };
    g.terminar = [](int) {};
    // The settings go to a file in a temporary folder, so neither the machine's own settings nor
    // those of another run play a part; the folder is shared by the cases.
    QSettings settings(m_pasta.filePath(QStringLiteral("login.ini")), QSettings::IniFormat);
    QPointer<frmLogin> janela = new frmLogin(std::move(g), m_base->nome(), &settings);
    // Runs on each way out, a failed comparison included. The guarded pointer is null if the
    // window has already destroyed itself, and deleting null does nothing.
    const auto fecha = qScopeGuard([&] { delete janela.data(); });
    janela->procedimento().Abrir(true);
    janela->eselTipoAutenticacao()->setChave(QStringLiteral("SQL"));
    janela->txtServidor()->setText(tcp());
    // Emptied first, so that the typed text is not added to something the window put in the box.
    janela->txtLogin()->clear();
    QTest::keyClicks(janela->txtLogin(), login);
    janela->txtPassword()->clear();
    QTest::keyClicks(janela->txtPassword(), Senha);

    // The lock is taken once the window is ready and before the click, so that only the login
    // itself can run into it.
    const std::unique_ptr<apoio::TitularSessao> t = prende(titular, login);
    QVERIFY2(t->erro().isEmpty(), qPrintable(t->erro()));
    QElapsedTimer relogio;
    relogio.start();
    // The click returns when the login has ended, so the time measured is the whole wait, up to
    // the message.
    QTest::mouseClick(janela->cmdOK(), Qt::LeftButton);
    const qint64 ms = relogio.elapsed();
    QVERIFY2(ms < Tecto, qPrintable(QString::number(ms)));

    // Exactly one message, an information: a second one would mean that a later step went on after
    // the refusal.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo + u'|' + prompter.calls[0].mensagem,
             sentenca(QString(inicio).replace(QStringLiteral("%1"), login), nome(titular, *t)));
    QCOMPARE(menus, 0);
    // A refused login leaves no open connection, and the window stays for another try.
    QVERIFY(!Ligacao::geral().aberta());
    QVERIFY(!janela.isNull());
    // Released before the table is read again: under ACCESS EXCLUSIVE the superuser's own query
    // would wait as well.
    QVERIFY(t->solta());
    // Nothing of the rights kept, no presence left behind.
    QCOMPARE(valor(QStringLiteral("SELECT string_agg(chave || '=' || value || '/' || campotmp, ',' ORDER BY chave) "
                                  "FROM acessos WHERE utilizador = '%1'")
                       .arg(login)),
             direitosAntes);
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM zelvani_logins.sessoes_presentes('%1')").arg(login)),
             QStringLiteral("0"));
}

void TstEsperasNomeadas::portaRetida_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("form");
    // The clerk's rows of that screen: none, the screen's, or only its buttons'.
    QTest::addColumn<QString>("direitos");
    QTest::addColumn<Titular>("titular");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<bool>("limiteDoPrograma");
    const QString acessos = QStringLiteral("O ecrã «Tabela de Passageiros» não abriu: a tabela Acessos está bloqueada");
    const QString inventario =
        QStringLiteral("O inventário de acessos esperou demasiado e não foi feito: os acessos de %1 estão bloqueados");
    // The clerk has the screen's right, but it cannot be read. The message must speak of the lock,
    // for a failed read taken as a missing right would tell him that he has no access.
    QTest::newRow("rights read, acessos ACCESS EXCLUSIVE, an administrator's workstation")
        << "mnuTabPassageiros" << "frmTabPassageiros" << "ecrã"
        << Titular{true, PostoAdm, QStringLiteral("LOCK TABLE acessos IN ACCESS EXCLUSIVE MODE")} << acessos << false;
    QTest::newRow("rights read, acessos ACCESS EXCLUSIVE, an administrator's client, the program's own bound")
        << "mnuTabPassageiros" << "frmTabPassageiros" << "ecrã"
        << Titular{true, {}, QStringLiteral("LOCK TABLE acessos IN ACCESS EXCLUSIVE MODE")} << acessos << true;
    // Without rows of that screen the menu has to write its inventory first. SHARE lets it see
    // that they are missing and stops the writing.
    QTest::newRow("a screen's first inventory, acessos SHARE, an administrator's client")
        << "mnuTabPassageiros" << "frmTabPassageiros" << "nenhum"
        << Titular{true, {}, QStringLiteral("LOCK TABLE acessos IN SHARE MODE")} << inventario << false;
    // Here a button's row exists without the screen's own: the inventory is still to be made, and
    // there are rows of his for the colleague to hold.
    QTest::newRow("a screen's first inventory, the clerk's rows FOR UPDATE, a colleague's workstation")
        << "mnuTabPassageiros" << "frmTabPassageiros" << "botões"
        << Titular{false, PostoAna, QStringLiteral("SELECT 1 FROM acessos WHERE utilizador = '%1' FOR UPDATE")}
        << inventario << false;
    // The rights are read without trouble and the wait comes one step later, when the screen reads
    // its own table; the sentence names that table and not Acessos.
    QTest::newRow("the screen's opening, tabpassageiros ACCESS EXCLUSIVE, a colleague's client")
        << "mnuTabPassageiros" << "frmTabPassageiros" << "ecrã"
        << Titular{false, {}, QStringLiteral("LOCK TABLE tabpassageiros IN ACCESS EXCLUSIVE MODE")}
        << QStringLiteral("O ecrã «Tabela de Passageiros» não abriu: a tabela TabPassageiros está bloqueada") << false;
}

// The clerk, at work, chooses a menu entry.
void TstEsperasNomeadas::portaRetida()
{
    QFETCH(QString, entrada);
    QFETCH(QString, form);
    QFETCH(QString, direitos);
    QFETCH(Titular, titular);
    QFETCH(QString, inicio);
    QFETCH(bool, limiteDoPrograma);
    if (limiteDoPrograma)
        Bloqueios::defineLimite(Bloqueios::LimiteNormal);
    const EntradaEcra *ecra = RegistoEcras::programa().entrada(form);
    QVERIFY(ecra);
    // The screen's key is built from its registered form and caption, with the function the
    // program offers for it, so the rows written below carry the key the program builds.
    const QString chave = ChaveEcra(ecra->form, ecra->caption);
    // Leaves the application's row, without which m_dia would no longer be a clerk at work, and
    // clears whatever an earlier case or inventory wrote.
    executa(QStringLiteral("DELETE FROM acessos WHERE utilizador = '%1' AND chave <> '%2'").arg(m_dia, ChaveAplicacao));
    if (direitos == u"ecrã")
        executa(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, form) VALUES ('%1', '%2', 1, '%3')")
                    .arg(m_dia, chave, form));
    else if (direitos == u"botões")
        executa(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, form, ctrl) VALUES ('%1', '%2', 1, '%3', "
                               "'cmdGravar')")
                    .arg(m_dia, ChaveBotao(chave, QStringLiteral("cmdGravar")), form));
    const QString direitosAntes = valor(
        QStringLiteral("SELECT string_agg(chave || '=' || value || '/' || campotmp, ',' ORDER BY chave) FROM acessos "
                       "WHERE utilizador = '%1'")
            .arg(m_dia));
    entra(m_dia);

    RecordingPrompter prompter;
    // The program's own hooks, except the return to the login and the end of the program, which
    // would take the test out of the case.
    GanchosWMenu g = GanchosWMenu::programa();
    g.regressoLogin = [] {};
    g.terminar = [] {};
    auto menu = std::make_unique<WMenu>(std::move(g));
    menu->actualizaEntradas();
    QAction *accao = menu->accao(entrada);
    // The entry is open to the click in every case, even with no row for the screen, so the
    // refusal has to come from what happens after the choice.
    QVERIFY(accao && accao->isEnabled());

    // Taken after the login and after the entries are brought up to date, for both would otherwise
    // run into the same lock.
    const std::unique_ptr<apoio::TitularSessao> t = prende(titular, m_dia);
    QVERIFY2(t->erro().isEmpty(), qPrintable(t->erro()));
    QElapsedTimer relogio;
    relogio.start();
    // Runs the whole gate before it returns: rights, inventory if needed, and the opening, or else
    // the message.
    accao->trigger();
    const qint64 ms = relogio.elapsed();
    QVERIFY2(ms < Tecto, qPrintable(QString::number(ms)));

    // A lock told as a lock, once: no refusal of rights, nothing opened.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo + u'|' + prompter.calls[0].mensagem,
             sentenca(QString(inicio).replace(QStringLiteral("%1"), m_dia), nome(titular, *t)));
    QVERIFY(m_anfitriao.ecras.empty());
    // The holder has to let go before the rows are compared, and must still have had the lock to
    // let go of.
    QVERIFY(t->solta());
    QCOMPARE(valor(QStringLiteral("SELECT string_agg(chave || '=' || value || '/' || campotmp, ',' ORDER BY chave) "
                                  "FROM acessos WHERE utilizador = '%1'")
                       .arg(m_dia)),
             direitosAntes);
}

// Each row locks one table and says which notices must then be missing. A table read by two groups
// takes both away, but is told only once.
void TstEsperasNomeadas::avisosRetidos_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("posto");
    // The notices the check could not read, by their first column; the table named.
    QTest::addColumn<QStringList>("semGrupos");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<bool>("limiteDoPrograma");
    const QString viagens = QStringLiteral("Histórico de Viagens");
    const QString cartoes = QStringLiteral("Histórico de Cartões");
    const QString mensal = QStringLiteral("Orçamento Mensal");
    const QString anual = QStringLiteral("Orçamento Anual");
    QTest::newRow("movviagens, a colleague's workstation") << "LOCK TABLE movviagens IN ACCESS EXCLUSIVE MODE" << PostoAna
                                                           << QStringList{viagens} << "MovViagens" << false;
    // The trip's notice also needs the passenger's name, so this table held back takes the trips
    // with it, although movviagens is free.
    QTest::newRow("tabpassageiros, a colleague's client")
        << "LOCK TABLE tabpassageiros IN ACCESS EXCLUSIVE MODE" << QString() << QStringList{viagens} << "TabPassageiros"
        << false;
    QTest::newRow("movcartoes, a colleague's workstation, the program's own bound")
        << "LOCK TABLE movcartoes IN ACCESS EXCLUSIVE MODE" << PostoAna << QStringList{cartoes} << "MovCartoes" << true;
    // The monthly and the yearly notices both start from this table. The two waits must come
    // together in one message.
    QTest::newRow("movcentrocustosorc, a colleague's workstation")
        << "LOCK TABLE movcentrocustosorc IN ACCESS EXCLUSIVE MODE" << PostoAna << QStringList{mensal, anual}
        << "MovCentroCustosOrc" << false;
    QTest::newRow("tabcentrocustos, a colleague's client") << "LOCK TABLE tabcentrocustos IN ACCESS EXCLUSIVE MODE"
                                                           << QString() << QStringList{mensal, anual} << "TabCentroCustos"
                                                           << false;
    // A SHARE lock keeps writers out, not readers: the check lists all and says nothing.
    QTest::newRow("movcartoes SHARE, a colleague's client")
        << "LOCK TABLE movcartoes IN SHARE MODE" << QString() << QStringList{} << QString() << false;
}

// The clerk clicks "&Verificar" in "Controlo de Avisos".
void TstEsperasNomeadas::avisosRetidos()
{
    QFETCH(QString, sql);
    QFETCH(QString, posto);
    QFETCH(QStringList, semGrupos);
    QFETCH(QString, tabela);
    QFETCH(bool, limiteDoPrograma);
    if (limiteDoPrograma)
        Bloqueios::defineLimite(Bloqueios::LimiteNormal);
    for (const char *t : {"movviagens", "tabpassageiros", "movcartoes", "movcentrocustosorc", "movviagens_ccustos",
                          "tabcentrocustos"})
        executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    executa(QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Ana Sá')"));
    executa(QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro, alert_data, alert_executado) VALUES "
                           "('P0001', '00001', '2024-03-15', 0)"));
    executa(QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao, pagamentoalertdata, pagamentoalertexecutado) "
                           "VALUES ('C1', '1111', '2024-03-14', 0)"));
    executa(QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('002', 'Vendas')"));
    executa(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) VALUES "
                           "('X', '002', '2024', '03', 800)"));
    // With 800 spent out of 1000 the month stands at 80 %, just at its alert, and the year at the
    // same 80 %, over its 40. With one trip and one card this makes four notices, one of each
    // group.
    executa(QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, alertpercentmensal, "
                           "alertpercentanual) VALUES ('002', '2024', '03', 1000, 80, 40)"));
    entra(m_dia);
    // Both due dates and the budget's month are set around this day; it stands still until the end
    // of the case.
    const FixedClock relogioFixo(QDate(2024, 3, 15));

    RecordingPrompter prompter;
    frmAvisos janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    auto *verificar = janela.findChild<QPushButton *>(QStringLiteral("cmdRefresh"));
    QVERIFY(verificar);
    // Nothing held: every notice.
    QTest::mouseClick(verificar, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!janela.verificando(), int(Tecto));
    // The list of a free check is the measure for the second one, so the expected lines are not
    // written out again.
    const QStringList todas = lista(janela);
    QCOMPARE(todas.size(), 4);
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.calls.isEmpty() ? QString() : prompter.calls[0].mensagem));

    // The holder is a colleague in each of these rows; only his workstation and his statement
    // change.
    const std::unique_ptr<apoio::TitularSessao> t =
        std::make_unique<apoio::TitularSessao>(m_base->nome(), m_ana, Senha, posto, sql);
    QVERIFY2(t->erro().isEmpty(), qPrintable(t->erro()));
    QElapsedTimer relogio;
    relogio.start();
    QTest::mouseClick(verificar, Qt::LeftButton);
    // The check runs beside the window, so its end is awaited through the event loop. The upper
    // limit is Tecto, since the default of five seconds could be shorter than the program's own
    // bound.
    QTRY_VERIFY_WITH_TIMEOUT(!janela.verificando(), int(Tecto));
    const qint64 ms = relogio.elapsed();
    QVERIFY2(ms < Tecto, qPrintable(QString::number(ms)));

    // What could be read is listed; what could not is told, naming the table and who holds it.
    QStringList esperadas;
    // Keeps the lines that begin with none of the held groups. The beginning is enough, as the
    // budget lines go on with the percentage reached.
    for (const QString &l : todas)
        if (std::none_of(semGrupos.cbegin(), semGrupos.cend(), [&l](const QString &g) { return l.startsWith(g); }))
            esperadas << l;
    QCOMPARE(lista(janela), esperadas);
    // No table named means that the lock does not keep readers out, and then there must be no
    // message at all.
    if (tabela.isEmpty()) {
        QVERIFY(prompter.calls.isEmpty());
    } else {
        QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
        // For movcartoes held from PostoAna this reads: the list is incomplete, the table
        // MovCartoes is locked, by m_ana at that workstation.
        QCOMPARE(prompter.calls[0].titulo + u'|' + prompter.calls[0].mensagem,
                 sentenca(QStringLiteral("A verificação dos avisos esperou demasiado e a lista está incompleta: a tabela ")
                              + tabela + QStringLiteral(" está bloqueada"),
                          m_ana + t->onde()));
    }
    QVERIFY(t->solta());
}

ZELVANI_TEST_MAIN(TstEsperasNomeadas)
#include "tst_esperas_nomeadas.moc"
