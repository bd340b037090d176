// The login window on the offscreen platform: its controls and decoration, the option list,
// Enter and Esc, the login box's browser, and whole logins that open the main window on the test
// cluster (its close coming back to the login), with the speed from confirmation to main window.
#include "app/adatabase.h"
#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "app/registo_ecras.h"
#include "controls/selopta.h"
#include "services/mervo.h"
#include "shell/ecras_shell.h"
#include "shell/frm_login.h"
#include "shell/wmenu.h"
#include "support/avisos_servidor.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/registo_forms.h"
#include "util/sessao.h"
#include "util/teclado.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <QLabel>

#include <algorithm>

namespace {

// What the hooks given to a login window write down, and the answer the picker hook gives. The
// hooks hold a reference to it and not a copy, so a test can change `escolha` after the window is
// built and see the results at once.
struct Registo {
    QList<int> estados;
    QStringList servidores;
    QString escolha;
    int regressos = 0;
    // A QPointer turns null when the window is deleted, so null means either not opened yet or
    // already gone.
    QPointer<WMenu> menu;
};

// The program's main window, whose log-off is counted instead of opening another login window.
GanchosLogin ganchos(Registo &r)
{
    GanchosLogin g;
    // Notes which server the picker was asked for and answers with the choice the test prepared,
    // empty by default.
    g.escolheLogin = [&r](const QString &servidor) {
        r.servidores << servidor;
        return r.escolha;
    };
    g.mostraMenu = [&r] {
        // Starts from the program's own hooks and replaces just two: the return to the login is
        // counted, and ending the program does nothing, so the test process goes on.
        GanchosWMenu gm = GanchosWMenu::programa();
        gm.regressoLogin = [&r] { ++r.regressos; };
        gm.terminar = [] {};
        r.menu = new WMenu(std::move(gm));
        r.menu->show();
    };
    // The exit status is listed instead of ending the process; an empty list means the program was
    // never asked to end.
    g.terminar = [&r](int estado) { r.estados << estado; };
    return g;
}

// The server as the login box takes it: the folder of the cluster's socket, a colon and the port.
QString socket() { return QStringLiteral("%1:%2").arg(TestCluster::get().socketDir).arg(TestCluster::get().port); }

// Runs SQL as the cluster's superuser over a connection of its own, apart from the one the program
// uses. A failure ends the whole process through qFatal, since the tests make no sense on a
// half-prepared database.
void executa(const QString &baseDados, const QString &sql)
{
    const QString nome = QStringLiteral("tst_janela_admin");
    {
        // The connection and the query live in this inner block so that both are gone before
        // removeDatabase, which warns about a connection still in use. The name is fixed, so each
        // call has to free it for the next.
        QSqlDatabase db = TestCluster::get().superuserConnection(nome, baseDados);
        QSqlQuery q(db);
        if (!db.open() || !q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

// QIcon has no comparison of its own; two icons are compared by their pixels, drawn at 16 by 16.
QImage imagem(const QIcon &icone) { return icone.pixmap(16, 16).toImage(); }

// Keyboard focus follows the active window, so the tests call this before they send keys or check
// the focus.
void activa(QWidget *w)
{
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Closes the visible windows and then has them really deleted. The deferred deletions are sent by
// hand because processEvents alone leaves them pending when called outside an event loop.
void fechaJanelas()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Each test builds a frmLogin with recording hooks and a settings file of its own, opens it
// through `procedimento().Abrir(true)` and acts on its controls. A successful login calls the
// `mostraMenu` hook, which creates a real WMenu; closing that menu logs off and raises
// `regressos`. The company database is created once for the run, while login state, settings and
// windows are reset around each test.
class TstLoginJanela : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    // Qt Test runs this after failed tests too, so windows left behind by an early return do not
    // reach the next test.
    void cleanup() { fechaJanelas(); }

    void controlosEDecoracao();
    void abreComAsEscolhasGuardadas();
    void servidorDoSocketMostraSeInteiro();
    void escolhaDoTipoDesactivaOLogin();
    void enterPassaAoCampoSeguinte();
    void escFechaOPrograma();
    void tecladoEntraDaPassword_data();
    void tecladoEntraDaPassword();
    void recusaSemCaixaDevolveOTecladoAoOK();
    void saidaDoLoginComBarraAbreOBrowser();
    void entraAbreOMenuESaidaRegressa_data();
    void entraAbreOMenuESaidaRegressa();
    void velocidadeAteAoMenu();

private:
    // The folder of the settings files, removed together with its contents when the object is
    // destroyed.
    QTemporaryDir m_pasta;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<FiltroTeclado> m_teclado;
    QString m_base;
};

void TstLoginJanela::initTestCase()
{
    // Sends the standard paths to a test location, away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvani"));
    QCoreApplication::setApplicationName(QStringLiteral("Zelvani"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    m_teclado = std::make_unique<FiltroTeclado>();
    RegistaEcrasShell(RegistoEcras::programa()); // as main.cpp does

    const TestCluster &c = TestCluster::get();
    // The process number keeps two runs on the same cluster from using the same database name.
    m_base = QStringLiteral("t_janela_%1").arg(QCoreApplication::applicationPid());
    EstadoLogin &e = EstadoLogin::actual();
    // CriaBaseDados is given only a name and a place for the error; the server and the account are
    // set here beforehand, and the account is the superuser.
    e.ServidorActual = socket();
    e.TipoAutenticacao = QStringLiteral("SQL");
    e.UtilizadorActual = c.superuser;
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(m_base, &erro), qPrintable(erro));
    // Roles belong to the whole cluster, so this grant and the next are made from "postgres". The
    // next one needs a DO block because GRANT accepts no expression as a role name: the name is
    // put together from the database's oid, so oid 16400 would give "zelvani_empresa_16400", and
    // `%I` quotes it.
    executa(QStringLiteral("postgres"), QStringLiteral("GRANT zelvani_grupo TO %1").arg(c.peerUser));
    // The operating-system account works in this company: its role holds the database's CONNECT.
    executa(QStringLiteral("postgres"),
            QStringLiteral("DO $$ BEGIN EXECUTE format('GRANT %I TO %I', (SELECT 'zelvani_empresa_' || oid "
                           "FROM pg_database WHERE datname = '%1'), '%2'); END $$")
                .arg(m_base, c.peerUser));
    // This row goes into the company's own table, so it runs on the new database and has to follow
    // its creation.
    executa(m_base, QStringLiteral("INSERT INTO acessos (utilizador, chave, value) VALUES ('%1', 'Zelvani', 1)")
                        .arg(c.peerUser));
}

// The windows go first and the program's connection after them; only then is the database dropped.
// The drop runs from "postgres", since a session cannot drop the database it is connected to, and
// FORCE ends sessions still open there.
void TstLoginJanela::cleanupTestCase()
{
    fechaJanelas();
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    executa(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_base));
}

void TstLoginJanela::init()
{
    // The login state is shared by the whole process, so what the previous test or initTestCase
    // left there is wiped.
    EstadoLogin::actual() = EstadoLogin();
    // The file is named after the test function, so the rows of a data-driven test share one file.
    // The clear() below is what stops a row from starting with the choices saved by the row
    // before.
    m_settings = std::make_unique<QSettings>(m_pasta.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())),
                                             QSettings::IniFormat);
    m_settings->clear();
}

void TstLoginJanela::controlosEDecoracao()
{
    Registo r;
    // Created with new and without a parent: the window deletes itself after closing, as
    // escFechaOPrograma checks.
    auto *j = new frmLogin(ganchos(r), m_base, m_settings.get());
    j->procedimento().Abrir(true);
    QVERIFY(j->isVisible());
    QCOMPARE(j->objectName(), QStringLiteral("frmLogin"));
    QVERIFY(RegistoForms::registada(j));
    QCOMPARE(j->windowTitle(), QStringLiteral("Zelvani"));
    QCOMPARE(j->minimumSize(), j->maximumSize());
    const Qt::WindowFlags f = j->windowFlags();
    // The close button is ruled out along with the other two, so one of them alone is enough to
    // fail this.
    QVERIFY(!(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)));
    QCOMPARE(imagem(j->windowIcon()), imagem(IconeAplicacao()));

    QCOMPARE(j->eselTipoAutenticacao()->lista(), ProcedimentoLogin::ListaTipos);
    // With empty settings the window starts on "SQL".
    QCOMPARE(j->eselTipoAutenticacao()->chave(), QStringLiteral("SQL"));
    QCOMPARE(j->txtServidor()->maxLength(), 128);
    QCOMPARE(j->txtLogin()->maxLength(), 128);
    QCOMPARE(j->txtPassword()->maxLength(), 20);
    QVERIFY(!j->txtServidor()->font().bold());
    QVERIFY(j->txtLogin()->font().bold());
    QVERIFY(j->txtPassword()->font().bold());
    QCOMPARE(j->txtPassword()->echoMode(), QLineEdit::Password);
    QVERIFY(j->txtPassword()->styleSheet().contains(QStringLiteral("lineedit-password-character: 42")));
    QCOMPARE(j->cmdOK()->text(), QStringLiteral("O&K"));
    QCOMPARE(j->cmdFechar()->text(), QStringLiteral("&Fechar"));
    const QList<QWidget *> etiquetados{j->eselTipoAutenticacao(), j->txtServidor(), j->txtLogin(), j->txtPassword(),
                                       j->cmdOK(), j->cmdFechar()};
    for (QWidget *w : etiquetados)
        QCOMPARE(w->property("Tag").toString(), QStringLiteral("1"));
    // Finds a label by the text it shows and gives null when there is none. The checks below test
    // the pointer before the font, so a missing label fails the test without being dereferenced.
    // The texts have accents, hence fromUtf8.
    const auto rotulo = [j](const char *texto) -> QLabel * {
        for (QLabel *l : j->findChildren<QLabel *>())
            if (l->text() == QString::fromUtf8(texto))
                return l;
        return nullptr;
    };
    for (const char *texto : {"Autenticação", "Servidor"})
        QVERIFY(rotulo(texto) && !rotulo(texto)->font().bold());
    for (const char *texto : {"Utilizador", "Password"})
        QVERIFY(rotulo(texto) && rotulo(texto)->font().bold());
    // Graphical buttons decorated by their names: the door for "&Fechar".
    const frmIcons &store = frmIcons::partilhado();
    QCOMPARE(imagem(j->cmdFechar()->icon()), store.imagemBotao(QStringLiteral("door_16")).toImage());
    QCOMPARE(imagem(j->cmdOK()->icon()), store.imagemBotao(QStringLiteral("msgok_16")).toImage());
    QCOMPARE(j->cmdOK()->size(), j->cmdFechar()->size());
}

void TstLoginJanela::abreComAsEscolhasGuardadas()
{
    // The choices must be in the settings before Abrir reads them. The "SQL_" in the keys is fixed
    // and does not follow the authentication type: a Windows login stores "WIN" under this same
    // key.
    m_settings->setValue(QStringLiteral("frmLogin/SQL_TipoAutenticacao"), QStringLiteral("SQL"));
    m_settings->setValue(QStringLiteral("frmLogin/SQL_Servidor"), socket());
    m_settings->setValue(QStringLiteral("frmLogin/SQL_Utilizador"), QStringLiteral("ana"));
    Registo r;
    auto *j = new frmLogin(ganchos(r), m_base, m_settings.get());
    activa(j);
    j->procedimento().Abrir(true);
    QCOMPARE(j->txtServidor()->text(), socket());
    QCOMPARE(j->txtLogin()->text(), QStringLiteral("ana"));
    QVERIFY(j->txtLogin()->isEnabled());
    // Server and user are already filled in, so the keyboard starts at the password, the first box
    // still empty.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(j->txtPassword()));
}

// The run command's own cluster is offered by its socket folder, longer than the box was: the
// whole of it shows, within a 1366-pixel screen.
void TstLoginJanela::servidorDoSocketMostraSeInteiro()
{
    const QString servidor = QStringLiteral("/home/maria.da.conceicao/.local/share/Zelvani/cluster:54321");
    m_settings->setValue(QStringLiteral("frmLogin/SQL_TipoAutenticacao"), QStringLiteral("SQL"));
    m_settings->setValue(QStringLiteral("frmLogin/SQL_Servidor"), servidor);
    Registo r;
    auto *j = new frmLogin(ganchos(r), m_base, m_settings.get());
    j->procedimento().Abrir(true);
    QLineEdit *caixa = j->txtServidor();
    QCOMPARE(caixa->text(), servidor);
    // Measures the text in the box's own font and keeps 4 pixels in reserve: a text of 400 pixels
    // needs a contents width of at least 404.
    QVERIFY2(caixa->fontMetrics().horizontalAdvance(servidor) <= caixa->contentsRect().width() - 4,
             qPrintable(QStringLiteral("%1 px of text in a box of %2 px")
                            .arg(caixa->fontMetrics().horizontalAdvance(servidor))
                            .arg(caixa->contentsRect().width())));
    // A box wide enough is no use if it runs past the window, so its right edge is checked as
    // well.
    QVERIFY(caixa->geometry().right() < j->width());
    QVERIFY(j->width() <= 1366);
    // A line edit scrolls to keep its cursor in view; with the cursor at 0 the beginning of the
    // path is what shows.
    QCOMPARE(caixa->cursorPosition(), 0);
}

void TstLoginJanela::escolhaDoTipoDesactivaOLogin()
{
    Registo r;
    auto *j = new frmLogin(ganchos(r), m_base, m_settings.get());
    j->procedimento().Abrir(true);
    j->txtLogin()->setText(QStringLiteral("ana"));
    j->txtPassword()->setText(QStringLiteral("segredo"));
    // The user picks "Autenticação Windows" in the list.
    QComboBox *lista = j->eselTipoAutenticacao()->combo();
    // Index 0 is "SQL" and index 1 is "WIN". setCurrentIndex does not emit `activated`, which Qt
    // keeps for a choice made by the user, so the test emits it to act as one.
    lista->setCurrentIndex(1);
    emit lista->activated(1);
    QCOMPARE(j->eselTipoAutenticacao()->chave(), QStringLiteral("WIN"));
    QVERIFY(!j->txtLogin()->isEnabled());
    QVERIFY(!j->txtPassword()->isEnabled());
    // Changing to Windows authentication empties both boxes as well as disabling them, so no typed
    // password stays behind in a disabled box.
    QCOMPARE(j->txtLogin()->text(), QString());
    QCOMPARE(j->txtPassword()->text(), QString());
    // Going back to "SQL" must enable the boxes again.
    lista->setCurrentIndex(0);
    emit lista->activated(0);
    QVERIFY(j->txtLogin()->isEnabled());
    QVERIFY(j->txtPassword()->isEnabled());
}

void TstLoginJanela::enterPassaAoCampoSeguinte()
{
    Registo r;
    auto *j = new frmLogin(ganchos(r), m_base, m_settings.get());
    j->procedimento().Abrir(true);
    activa(j);
    j->txtServidor()->setFocus();
    // Enter acts like Tab here: it leaves the server box for the login box and confirms nothing.
    QTest::keyClick(j->txtServidor(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(j->txtLogin()));
    // A typed apostrophe becomes a back-quote.
    QTest::keyClick(j->txtLogin(), Qt::Key_Apostrophe, Qt::NoModifier);
    QTRY_COMPARE(j->txtLogin()->text(), QStringLiteral("`"));
    // Neither key may have asked the program to end.
    QVERIFY(r.estados.isEmpty());
}

void TstLoginJanela::escFechaOPrograma()
{
    Registo r;
    // A QPointer, so that the deletion of the window can be seen at the end of the test.
    QPointer<frmLogin> j = new frmLogin(ganchos(r), m_base, m_settings.get());
    j->procedimento().Abrir(true);
    activa(j);
    j->txtServidor()->setText(QStringLiteral("servidor.empresa"));
    j->txtLogin()->setText(QStringLiteral("ana"));
    j->txtPassword()->setText(QStringLiteral("segredo"));
    j->txtLogin()->setFocus();
    QTest::keyClick(j->txtLogin(), Qt::Key_Escape);
    // Exactly one request to end, with status 0, already made when the key press returns.
    QCOMPARE(r.estados, QList<int>{0});
    QCOMPARE(EstadoLogin::actual().BaseDadosActual, QString());
    // Leaving without a login still saves server, user and type for the next time.
    QCOMPARE(m_settings->value(QStringLiteral("frmLogin/SQL_Servidor")).toString(), QStringLiteral("servidor.empresa"));
    QCOMPARE(m_settings->value(QStringLiteral("frmLogin/SQL_Utilizador")).toString(), QStringLiteral("ana"));
    QCOMPARE(m_settings->value(QStringLiteral("frmLogin/SQL_TipoAutenticacao")).toString(), QStringLiteral("SQL"));
    // The window is deleted by a deferred event, which is sent here by hand because no event loop
    // is running to deliver it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(j.isNull());
}

void TstLoginJanela::tecladoEntraDaPassword_data()
{
    // The column name has to match the QFETCH in the test. The key is stored as an int and turned
    // back into a Qt::Key when it is pressed.
    QTest::addColumn<int>("tecla"); // on "O&K"
    QTest::newRow("Enter") << int(Qt::Key_Return);
    // Qt gives the Enter of the numeric keypad a key code of its own, so handling Key_Return does
    // not cover it.
    QTest::newRow("Enter do teclado numérico") << int(Qt::Key_Enter);
    QTest::newRow("Espaço") << int(Qt::Key_Space);
}

void TstLoginJanela::tecladoEntraDaPassword()
{
    // Enter in the password box moves to "O&K" (every control is tagged "1"); the key on the
    // focused button presses it and the login goes on to the main window.
    QFETCH(int, tecla);
    RecordingPrompter prompter;
    Registo r;
    QPointer<frmLogin> j = new frmLogin(ganchos(r), m_base, m_settings.get());
    j->procedimento().Abrir(true);
    j->txtServidor()->setText(socket());
    j->txtLogin()->setText(TestCluster::get().superuser);
    activa(j);
    j->txtPassword()->setFocus();
    QTest::keyClick(j->txtPassword(), Qt::Key_Return);
    // The password stays empty, and Enter still moves on to the button.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(j->cmdOK()));
    // The first Enter only moved the focus; the login must wait for the second key.
    QVERIFY(r.menu.isNull());
    QTest::keyClick(j->cmdOK(), Qt::Key(tecla));
    // If the menu does not open, the failure text lists the messages recorded so far, which
    // usually tell why.
    QTRY_VERIFY2(!r.menu.isNull(), qPrintable(prompter.operations().join(u',')));
    QVERIFY(r.menu->isVisible());
    QVERIFY(Ligacao::geral().aberta());
    QVERIFY(prompter.calls.isEmpty());
    // Closing the menu is the log-off; the count shows that it asked for the login exactly once.
    r.menu->close();
    QCOMPARE(r.regressos, 1);
}

void TstLoginJanela::recusaSemCaixaDevolveOTecladoAoOK()
{
    // Under Windows authentication the password box is off: after a refused login the
    // keyboard must still reach "O&K", or Enter does nothing until the mouse is used.
    RecordingPrompter prompter;
    Registo r;
    auto *j = new frmLogin(ganchos(r), m_base, m_settings.get());
    j->procedimento().Abrir(true);
    QComboBox *lista = j->eselTipoAutenticacao()->combo();
    lista->setCurrentIndex(1);
    emit lista->activated(1);
    // A socket folder that does not exist makes the connection fail without depending on a
    // network.
    j->txtServidor()->setText(QStringLiteral("/pasta/que/nao/existe"));
    activa(j);
    j->cmdOK()->setFocus();
    QTest::keyClick(j->cmdOK(), Qt::Key_Return);
    QTRY_VERIFY(!prompter.calls.isEmpty());
    // A disabled widget cannot take the keyboard, so the window must be enabled again before the
    // focus is checked.
    QTRY_VERIFY(j->isEnabled());
    QVERIFY(r.menu.isNull());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(j->cmdOK()));
}

void TstLoginJanela::saidaDoLoginComBarraAbreOBrowser()
{
    RecordingPrompter prompter;
    Registo r;
    auto *j = new frmLogin(ganchos(r), m_base, m_settings.get());
    j->procedimento().Abrir(true);
    activa(j);
    j->txtLogin()->setFocus();
    // The C++ escape stands for one backslash: the keys typed are a backslash and an "a".
    QTest::keyClicks(j->txtLogin(), QStringLiteral("\\a"));
    j->txtPassword()->setText(QStringLiteral("x"));
    // It is leaving the box that sets off the browser, not the typing, so Tab is needed after the
    // text.
    QTest::keyClick(j->txtLogin(), Qt::Key_Tab);
    // Before any confirmation there is nobody to ask the server as: both boxes emptied.
    QTRY_COMPARE(j->txtLogin()->text(), QString());
    QCOMPARE(j->txtPassword()->text(), QString());
    // The picker must not even have been asked.
    QVERIFY(r.servidores.isEmpty());

    // With the login state of a confirmation, the picker's choice lands in the box.
    EstadoLogin &e = EstadoLogin::actual();
    // These four values stand in for a confirmed login, so the picker has a server, an account and
    // a database to work with.
    e.ServidorActual = socket();
    e.TipoAutenticacao = QStringLiteral("SQL");
    e.UtilizadorActual = TestCluster::get().superuser;
    e.BaseDadosActual = m_base;
    r.escolha = QStringLiteral("bia");
    j->txtLogin()->setFocus();
    // A forward slash alone opens the browser too, so both kinds of slash are covered.
    j->txtLogin()->setText(QStringLiteral("/"));
    QTest::keyClick(j->txtLogin(), Qt::Key_Tab);
    QTRY_COMPARE(j->txtLogin()->text(), QStringLiteral("bia"));
    QCOMPARE(r.servidores, QStringList{socket()});
    // Browsing for a login must not leave the program's general connection open.
    QVERIFY(!Ligacao::geral().aberta());
    QVERIFY(prompter.calls.isEmpty());
}

void TstLoginJanela::entraAbreOMenuESaidaRegressa_data()
{
    // One row for each authentication type; `tipo` is the key of the option list and also the
    // value expected in the settings.
    QTest::addColumn<QString>("tipo");
    QTest::newRow("SQL, superutilizador do servidor") << "SQL";
    QTest::newRow("Windows, conta do sistema") << "WIN";
}

void TstLoginJanela::entraAbreOMenuESaidaRegressa()
{
    QFETCH(QString, tipo);
    RecordingPrompter prompter;
    Registo r;
    QPointer<frmLogin> j = new frmLogin(ganchos(r), m_base, m_settings.get());
    j->procedimento().Abrir(true);
    j->eselTipoAutenticacao()->setChave(tipo);
    j->txtServidor()->setText(socket());
    // Under "WIN" the login box is disabled and the account comes from the operating system, so
    // only "SQL" fills it in.
    if (tipo == u"SQL")
        j->txtLogin()->setText(TestCluster::get().superuser);
    QTest::mouseClick(j->cmdOK(), Qt::LeftButton);

    // Checked without waiting: the whole login, up to the menu being shown, runs inside the mouse
    // click.
    QVERIFY2(!r.menu.isNull(), qPrintable(prompter.operations().join(u',')));
    QVERIFY(r.menu->isVisible());
    QCOMPARE(r.menu->objectName(), QStringLiteral("WMenu"));
    QVERIFY(Ligacao::geral().aberta());
    const QString login = EstadoLogin::actual().UtilizadorActual;
    // With "SQL" the current user is the one typed; with "WIN" it is the operating-system account,
    // though nothing was typed.
    QCOMPARE(login, tipo == u"SQL" ? TestCluster::get().superuser : TestCluster::get().peerUser);
    // The login also marks the user as present.
    QCOMPARE(Mervo::Utilizador_EmUso(login), Mervo::EstadoPresenca::EmUso);
    // The login window went, keeping the choices.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(j.isNull());
    QCOMPARE(m_settings->value(QStringLiteral("frmLogin/SQL_TipoAutenticacao")).toString(), tipo);
    QCOMPARE(m_settings->value(QStringLiteral("frmLogin/SQL_Servidor")).toString(), socket());

    // The log-off releases presence and connection, then comes back to the login.
    r.menu->close();
    QCOMPARE(r.regressos, 1);
    QVERIFY(!Ligacao::geral().aberta());
    // Logging off goes back to the login; it does not end the program.
    QVERIFY(r.estados.isEmpty());
}

void TstLoginJanela::velocidadeAteAoMenu()
{
    // From the click on "O&K" to the main window shown, on the cluster's socket with an existing
    // database, as the server's superuser; the median of several logins.
    RecordingPrompter prompter;
    // Created before the first login, so that the server's warnings can be compared once all the
    // rounds are over.
    const AvisosLogServidor avisos(m_base);
    QVERIFY(avisos.legivel());
    QList<qint64> tempos;
    for (int i = 0; i < 9; ++i) {
        // A new record for each round, so a menu left from the round before cannot pass for this
        // one.
        Registo r;
        auto *j = new frmLogin(ganchos(r), m_base, m_settings.get());
        j->procedimento().Abrir(true);
        j->txtServidor()->setText(socket());
        j->txtLogin()->setText(TestCluster::get().superuser);
        QElapsedTimer relogio;
        relogio.start();
        QTest::mouseClick(j->cmdOK(), Qt::LeftButton);
        // The time is complete here because the click returns only after the login has run; the
        // next line confirms that the menu is visible.
        const qint64 ms = relogio.elapsed();
        QVERIFY(r.menu && r.menu->isVisible());
        tempos << ms;
        r.menu->close();
        // Deletes this round's windows before the next one starts, so they do not pile up and
        // weigh on the later times.
        fechaJanelas();
    }
    QVERIFY(prompter.calls.isEmpty());
    // Logging in and out gives the server nothing to warn about.
    QCOMPARE(avisos.avisos(), QStringList());
    std::sort(tempos.begin(), tempos.end());
    // Of nine sorted times this takes index 9 / 2 = 4, with four on either side, so one slow round
    // does not move the result much.
    const qint64 mediana = tempos.at(tempos.size() / 2);
    qInfo("login até ao menu principal: mediana %lld ms (mín %lld, máx %lld, %lld execuções)", mediana, tempos.first(),
          tempos.last(), qint64(tempos.size()));
    // Only a login that hangs is caught here, with room for a busy machine.
    QVERIFY2(mediana <= 10000, qPrintable(QString::number(mediana)));
}

// As this class too has Q_OBJECT in a .cpp file, the .moc include has to follow it.
ZELVANI_TEST_MAIN(TstLoginJanela)
#include "tst_login_janela.moc"
