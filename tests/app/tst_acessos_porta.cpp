// The access gate over the test screens: which screens it admits, refuses or inventories, which
// buttons it enables, what it hands to the screen host, and its failures.
#include "apoio_acessos.h"
#include "apoio_esquema.h"
#include "support/main_teste.h"

#include "app/acessos_direitos.h"
#include "app/adatabase.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "support/test_database.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace apoio_acessos;

// Drives the access gate against a real test database and compares its answers with the rows of
// acessos. For every test, init builds a fresh database, a registry of test screens, the gate and
// a recording host, and cleanup takes them down in reverse. A test usually plants rows for login
// "ana", calls FormAcessos or CheckAcesso, then reads three witnesses: the calls the host
// recorded, the counters and hooks in the shared estado(), and the rows left in acessos and
// tabanomalias. The current login lives in the EstadoLogin singleton, so a test that changes it
// relies on the next init to set it back.
class TstAcessosPorta : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void semRestricoes_data();
    void semRestricoes();
    void estadoDoEcra_data();
    void estadoDoEcra();
    void ecraSemLinhaEInventariadoERecusadoUmaVez();
    void inventarioDeUmEcraComBloqueio();
    void recusaFechaAInstanciaAberta();
    void botoesPelasLinhas();
    void ecraAbertoQueMudouOTituloEReutilizado();
    void linhaDoEcraIlegivelRecusaSemInventario();
    void linhaDoBotaoIlegivelDesactiva();
    void ecrasQueNaoSePodemAbrir();
    void checkAcesso_data();
    void checkAcesso();
    void anfitriaoDeJanelas();
    void osTrintaESeisEcras();

private:
    // The value goes into the SQL unquoted, so "NULL" stores a real null and "2" a number, while
    // the key is quoted. The row always belongs to "ana"; chave1, form and ctrl stay empty, so
    // tests using it rest on utilizador and chave alone.
    void linha(const QString &chave, const QString &valor) const
    {
        m_bd->exec(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, chave1, form, ctrl, caption, "
                                  "ctrlcap, campotmp) VALUES ('ana', '%1', %2, '', '', '', '', '', 1)")
                       .arg(chave, valor));
    }
    QString valor(const QString &sql) const { return apoio::valor(m_bd->connection(), sql); }
    // "name:enabled" of every button of the open screen, in control order.
    QStringList estadosDosBotoes(const QString &form) const
    {
        QStringList r;
        // Call this after the gate has admitted the screen: the pointer is used without a null
        // check.
        const QWidget *w = m_anfitriao->aberto(form);
        for (const QAbstractButton *b : w->findChildren<QAbstractButton *>())
            r << b->objectName() + (b->isEnabled() ? QStringLiteral(":1") : QStringLiteral(":0"));
        return r;
    }

    // Members are destroyed in reverse order, so the gate goes before the registry it was built on
    // and the database goes last, even if cleanup did not run to its end.
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegistoEcras> m_registo;
    std::unique_ptr<Acessos> m_acessos;
    std::unique_ptr<AnfitriaoGravador> m_anfitriao;
};

namespace {

// A screen's key is "Zelvani", the form name and the registered caption run together; a button's
// key appends its control name, as in Um + "cmdGravar".
const QString Um = QStringLiteral("ZelvanifrmTesteUm") + CaptionUm;
const QString Dois = QStringLiteral("ZelvanifrmTesteDois") + CaptionDois;
const QString Tres = QStringLiteral("ZelvanifrmTesteTres") + CaptionTres;

} // namespace

void TstAcessosPorta::init()
{
    // Besides zeroing the counters, this drops any hook a previous test left behind, whose lambda
    // would hold references to locals that no longer exist.
    estado() = Estado();
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("ana");
    EstadoLogin::actual().SuperUtilizador = false;
    m_bd = std::make_unique<TestDatabase>(QStringLiteral("acessos_porta"));
    QCOMPARE(ADataBase::ActualizaEstrutura(m_bd->connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
    m_registo = std::make_unique<RegistoEcras>(entradas());
    m_acessos = std::make_unique<Acessos>(*m_registo);
    // The recorder is not passed to the gate. Its existence is enough to receive the gate's calls,
    // and once it is destroyed AnfitriaoEcras::actual() gives the window host, as
    // anfitriaoDeJanelas relies on.
    m_anfitriao = std::make_unique<AnfitriaoGravador>();
}

void TstAcessosPorta::cleanup()
{
    m_anfitriao.reset();
    m_acessos.reset();
    m_registo.reset();
    // The shared error-report connection is closed before the test database goes, since PostgreSQL
    // does not drop a database that still has sessions on it.
    PesquisaTabelas::partilhado().FechaLigacaoErros();
    m_bd.reset();
}

void TstAcessosPorta::semRestricoes_data()
{
    QTest::addColumn<QString>("login"); // "<servidor>": the cluster's superuser, as read at login
    // The spelled logins differ in case to show that the exempt names are compared without regard
    // to it.
    QTest::newRow("SUPERVISOR") << "SUPERVISOR";
    QTest::newRow("supervisor") << "supervisor";
    QTest::newRow("Sa") << "Sa";
    QTest::newRow("superutilizador do servidor") << "<servidor>";
}

void TstAcessosPorta::semRestricoes()
{
    QFETCH(QString, login);
    EstadoLogin &e = EstadoLogin::actual();
    if (login == u"<servidor>") {
        // The superuser's name is known only once the cluster runs, so the data row carries a
        // placeholder that is resolved here. The flag is then read from the server rather than set
        // by hand.
        login = TestCluster::get().superuser.toUpper();
        e.SuperUtilizador = ADataBase::SuperUtilizador(m_bd->connection());
        QVERIFY(e.SuperUtilizador);
    }
    e.UtilizadorActual = login;
    // No row is read or written: the table is not even there.
    m_bd->exec(QStringLiteral("ALTER TABLE acessos RENAME TO acessos_fora"));
    // The form is asked for in lower case and still found; the host is handed the registered
    // spelling, "frmTesteUm".
    QVERIFY(m_acessos->FormAcessos(QStringLiteral("frmtesteum"), true, false));
    QCOMPARE(m_anfitriao->chamadas, QStringList{QStringLiteral("mostra frmTesteUm")});
    // Every button but the closing ones; "&Fechar" counts as open here, its "&" kept.
    QCOMPARE(estadosDosBotoes(QStringLiteral("frmTesteUm")),
             (QStringList{"cmdGravar:1", "cmdFechar:1", "butImprimir:1", "CMDApagar:1", "cmdSim:1", "cmdNao:1",
                          "cmdsim:1", "cmdPonto:1", "cmdLista:1", "cmdLista:1", "cmdVoltar:0", "cmdCancelar:0",
                          "cmdSair:1", "cmdReticencias:0", "cmdLonga:1", "btnOutro:0", "butOpcao:1"}));
    QVERIFY(m_acessos->CheckAcesso(QStringLiteral("frmTesteUm"), CaptionUm, login, QStringLiteral("cmdGravar")));
    // This call takes no login, so it answers for the one in EstadoLogin.
    QVERIFY(Mervo::Acesso(QStringLiteral("frmTesteUm"), CaptionUm, QStringLiteral("cmdGravar"), false));
    m_bd->exec(QStringLiteral("ALTER TABLE acessos_fora RENAME TO acessos"));
    // A failed read of acessos leaves a row here, as linhaDoEcraIlegivelRecusaSemInventario shows,
    // so a count of zero backs up that the missing table was not queried.
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM tabanomalias")), QStringLiteral("0"));

    // Another login of the same session is not the superuser.
    if (e.SuperUtilizador)
        QVERIFY(!m_acessos->CheckAcesso(QStringLiteral("frmTesteUm"), CaptionUm, QStringLiteral("ana"), QString()));
}

void TstAcessosPorta::estadoDoEcra_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("admitido");
    // When opening a screen, of these values only 0 refuses; null and 2 admit like 1. CheckAcesso
    // is stricter with the same values: see its own table, where a screen at null or 2 is refused.
    QTest::newRow("1") << "1" << true;
    QTest::newRow("null") << "NULL" << true;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("0") << "0" << false;
}

void TstAcessosPorta::estadoDoEcra()
{
    QFETCH(QString, value);
    QFETCH(bool, admitido);
    linha(Tres, value);
    QCOMPARE(m_acessos->FormAcessos(QStringLiteral("frmTesteTres"), true, true), admitido);
    if (admitido) {
        QCOMPARE(m_anfitriao->chamadas, QStringList{QStringLiteral("mostra frmTesteTres modal")});
        QCOMPARE(estado().carregados, 1);
        // cmdEliminar has no row of its own and still ends enabled: in FormAcessos a missing
        // button row does not deny.
        QCOMPARE(estadosDosBotoes(QStringLiteral("frmTesteTres")), (QStringList{"cmdEliminar:1", "cmdFechar:1"}));
    } else {
        // A refused screen is not even built.
        QVERIFY(m_anfitriao->chamadas.isEmpty());
        QCOMPARE(estado().construidos, 0);
    }
    // The count stays at the one planted row, so a screen that already has a row is not
    // inventoried, whatever its value.
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM acessos")), QStringLiteral("1"));
}

void TstAcessosPorta::ecraSemLinhaEInventariadoERecusadoUmaVez()
{
    // A row for another screen shows that the inventory covers just the screen asked for and
    // leaves existing rows alone.
    linha(Um, QStringLiteral("1"));
    // The first request is refused even though the inventory records the screen with value 1; the
    // second request below finds that row and is admitted.
    QVERIFY(!m_acessos->FormAcessos(QStringLiteral("frmTesteTres"), true, false));
    QVERIFY(m_anfitriao->chamadas.isEmpty());
    // The screen was built once to list its buttons but never loaded, so an inventory does not run
    // the screen's loading work.
    QCOMPARE(estado().emInventario, 1);
    QCOMPARE(estado().carregados, 0);
    QCOMPARE(m_acessos->utilizador(), QStringLiteral("ana"));
    // Three rows in byte order, where "T" sorts before "U". cmdFechar is absent because closing
    // buttons are not recorded.
    QCOMPARE(apoio::linhas(m_bd->connection(),
                           QStringLiteral("SELECT chave || '|' || value FROM acessos ORDER BY chave COLLATE \"C\"")),
             (QStringList{Tres + QStringLiteral("|1"), Tres + QStringLiteral("cmdEliminar|1"),
                          Um + QStringLiteral("|1")}));

    QVERIFY(m_acessos->FormAcessos(QStringLiteral("frmTesteTres"), true, false));
    QCOMPARE(m_anfitriao->chamadas, QStringList{QStringLiteral("mostra frmTesteTres")});
    QCOMPARE(estadosDosBotoes(QStringLiteral("frmTesteTres")), (QStringList{"cmdEliminar:1", "cmdFechar:1"}));
}

// The gate's inventory of one screen holds the login's inventory lock, in a transaction of its
// own: an inventory of the same login elsewhere (an editor's reload) cannot insert its keys twice.
void TstAcessosPorta::inventarioDeUmEcraComBloqueio()
{
    // Advisory locks conflict only between sessions, so the probe needs a connection of its own;
    // on the gate's connection the lock would simply be granted again.
    QSqlDatabase outra = TestCluster::get().superuserConnection(QStringLiteral("outra"), m_bd->name());
    QVERIFY(outra.open());
    QStringList visto;
    estado().aoConstruirTres = [&] {
        // The hook runs whenever the screen is built; only a build made for an inventory is
        // probed.
        if (!CriandoAcessos)
            return;
        QSqlQuery q(outra);
        // The probe tries without waiting, as a blocking request would hang the single thread.
        // 'ANA' is lowered before hashing, so it meets the lock taken for "ana".
        QVERIFY(q.exec(QStringLiteral("SELECT pg_try_advisory_xact_lock(23128, hashtext(lower('ANA')))")));
        QVERIFY(q.next());
        visto << q.value(0).toString();
    };
    QVERIFY(!m_acessos->FormAcessos(QStringLiteral("frmTesteTres"), true, false));
    // Exactly one "false" means that the probe ran once and found the lock already held.
    QCOMPARE(visto, QStringList{QStringLiteral("false")});
    // Counted from the other session, the two rows (the screen and cmdEliminar) are visible only
    // if the inventory's transaction has committed.
    QCOMPARE(apoio::valor(outra, QStringLiteral("SELECT count(*) FROM acessos")), QStringLiteral("2"));
    // The hook refers to locals of this function, so it is removed before they go.
    estado().aoConstruirTres = nullptr;
    outra.close();
    // Qt wants no QSqlDatabase copy left when a connection is removed, so the local handle is
    // emptied first.
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("outra"));
}

void TstAcessosPorta::recusaFechaAInstanciaAberta()
{
    linha(Tres, QStringLiteral("1"));
    QVERIFY(m_acessos->FormAcessos(QStringLiteral("frmTesteTres"), true, false));
    m_bd->exec(QStringLiteral("UPDATE acessos SET value = 0"));
    QVERIFY(!m_acessos->FormAcessos(QStringLiteral("frmTesteTres"), true, false));
    // The second request finds the row at 0 and, with the screen still open, has the host close it
    // instead of leaving it usable.
    QCOMPARE(m_anfitriao->chamadas,
             (QStringList{QStringLiteral("mostra frmTesteTres"), QStringLiteral("fecha frmTesteTres")}));
    // Still one construction: the refusal did not build a second instance.
    QCOMPARE(estado().construidos, 1);
}

void TstAcessosPorta::botoesPelasLinhas()
{
    linha(Um, QStringLiteral("1"));
    linha(Um + QStringLiteral("cmdGravar"), QStringLiteral("1"));
    linha(Um + QStringLiteral("CMDApagar"), QStringLiteral("0"));
    linha(Um + QStringLiteral("butImprimir"), QStringLiteral("NULL"));
    // Two buttons on the screen share this name, hence this key, so one row governs both. The
    // value 2 disables here, although CheckAcesso accepts it for a button.
    linha(Um + QStringLiteral("cmdLista"), QStringLiteral("2"));
    linha(Um + QStringLiteral("cmdFechar"), QStringLiteral("0"));     // closing buttons are never looked up
    linha(Um + QStringLiteral("cmdReticencias"), QStringLiteral("0"));
    linha(Um + QStringLiteral("btnOutro"), QStringLiteral("1"));      // not a button by its name: left alone
    linha(Um + QStringLiteral("butOpcao"), QStringLiteral("0"));
    QVERIFY(m_acessos->FormAcessos(QStringLiteral("frmTesteUm"), true, false));
    // Rows at 0, null or 2 disable, and buttons without a row, such as cmdLonga, end enabled.
    // cmdVoltar, cmdCancelar and cmdReticencias end enabled too, though an unrestricted login
    // leaves them at 0 in semRestricoes. btnOutro keeps its 0 despite a row at 1.
    QCOMPARE(estadosDosBotoes(QStringLiteral("frmTesteUm")),
             (QStringList{"cmdGravar:1", "cmdFechar:1", "butImprimir:0", "CMDApagar:0", "cmdSim:1", "cmdNao:1",
                          "cmdsim:1", "cmdPonto:1", "cmdLista:0", "cmdLista:0", "cmdVoltar:1", "cmdCancelar:1",
                          "cmdSair:1", "cmdReticencias:1", "cmdLonga:1", "btnOutro:0", "butOpcao:0"}));
}

void TstAcessosPorta::ecraAbertoQueMudouOTituloEReutilizado()
{
    linha(Tres, QStringLiteral("1"));
    QVERIFY(m_acessos->FormAcessos(QStringLiteral("frmTesteTres"), true, false));
    // Loading has changed the window title, so a key made from the title would no longer match the
    // row; the gate has to go by the registered caption.
    QCOMPARE(m_anfitriao->aberto(QStringLiteral("frmTesteTres"))->windowTitle(),
             CaptionTres + QStringLiteral(" (12 registos)"));

    // Its rights changed meanwhile: choosing it again re-reads them, without loading it again.
    linha(Tres + QStringLiteral("cmdEliminar"), QStringLiteral("0"));
    // Modal is asked for this time, yet the open instance is brought to the front and not shown
    // again.
    QVERIFY(m_acessos->FormAcessos(QStringLiteral("frmTesteTres"), true, true));
    QCOMPARE(m_anfitriao->chamadas,
             (QStringList{QStringLiteral("mostra frmTesteTres"), QStringLiteral("frente frmTesteTres")}));
    QCOMPARE(estado().carregados, 1);
    QCOMPARE(estado().construidos, 1);
    QCOMPARE(estadosDosBotoes(QStringLiteral("frmTesteTres")), (QStringList{"cmdEliminar:0", "cmdFechar:1"}));
    // Had the live title been used, the gate would have found no row and inventoried the screen
    // under a key containing "registos".
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM acessos WHERE caption LIKE '%registos%' "
                                  "OR chave LIKE '%registos%'")),
             QStringLiteral("0"));
}

void TstAcessosPorta::linhaDoEcraIlegivelRecusaSemInventario()
{
    m_bd->exec(QStringLiteral("ALTER TABLE acessos RENAME TO acessos_fora"));
    // A failed read must not be taken for a missing row: it refuses, but writes no inventory.
    QVERIFY(!m_acessos->FormAcessos(QStringLiteral("frmTesteTres"), true, false));
    m_bd->exec(QStringLiteral("ALTER TABLE acessos_fora RENAME TO acessos"));
    QVERIFY(m_anfitriao->chamadas.isEmpty());
    QCOMPARE(estado().construidos, 0);
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM acessos")), QStringLiteral("0"));
    // The failure is kept under the caption and "/FormAcessos" with the current login, and its
    // text names the table that could not be read.
    QCOMPARE(valor(QStringLiteral("SELECT opcao || '|' || utilizador || '|' || (anomalia LIKE '%acessos%') "
                                  "FROM tabanomalias")),
             CaptionTres + QStringLiteral("/FormAcessos|ana|true"));
}

void TstAcessosPorta::linhaDoBotaoIlegivelDesactiva()
{
    linha(Tres, QStringLiteral("1"));
    // Between the screen's row and its buttons' rows (while the screen loads) another session
    // locks the table, and reads time out.
    QSqlDatabase outra = TestCluster::get().superuserConnection(QStringLiteral("outra"), m_bd->name());
    QVERIFY(outra.open());
    // The hook fires after the screen's row has been read and before its buttons' rows are. The
    // explicit BEGIN keeps the lock beyond its own statement, until the ROLLBACK below.
    estado().aoCarregarTres = [&] {
        QSqlQuery q(outra);
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY(q.exec(QStringLiteral("LOCK TABLE acessos IN ACCESS EXCLUSIVE MODE")));
        // The limit, 300 ms, is set on the gate's connection. Without it the read would wait for
        // good, because the ROLLBACK that frees the table comes later on this same thread.
        m_bd->exec(QStringLiteral("SET statement_timeout = 300"));
    };
    // The screen is still admitted, since its own row had been read before the lock.
    QVERIFY(m_acessos->FormAcessos(QStringLiteral("frmTesteTres"), true, false));
    m_bd->exec(QStringLiteral("SET statement_timeout = 0"));
    QSqlQuery(outra).exec(QStringLiteral("ROLLBACK"));
    outra.close();
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("outra"));

    // An unreadable button row disables the button, whereas a missing one leaves it enabled in
    // estadoDoEcra: when in doubt the gate denies.
    QCOMPARE(estadosDosBotoes(QStringLiteral("frmTesteTres")), (QStringList{"cmdEliminar:0", "cmdFechar:1"}));
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM tabanomalias WHERE opcao = '%1/FormAcessos'").arg(CaptionTres)),
             QStringLiteral("1"));
}

void TstAcessosPorta::ecrasQueNaoSePodemAbrir()
{
    QVERIFY(!m_acessos->FormAcessos(QStringLiteral("frmInexistente"), true, false));
    // Not built yet: inventoried from its manifest when it has no row, never shown.
    QVERIFY(!m_acessos->FormAcessos(QStringLiteral("frmTesteDois"), true, false));
    // Two rows: the screen's, with an empty ctrlcap, then its button's, which gives ",Adicionar".
    // The unknown form requested before it added none.
    QCOMPARE(valor(QStringLiteral("SELECT string_agg(ctrlcap, ',' ORDER BY chave) FROM acessos")),
             QStringLiteral(",Adicionar"));
    // The row now exists, and the screen is still refused because there is nothing to build; the
    // unrestricted login "sa" below fares no better.
    QVERIFY(!m_acessos->FormAcessos(QStringLiteral("frmTesteDois"), true, false));
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("sa");
    QVERIFY(!m_acessos->FormAcessos(QStringLiteral("frmTesteDois"), true, false));
    QVERIFY(m_anfitriao->chamadas.isEmpty());
}

void TstAcessosPorta::checkAcesso_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("ecra");
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("ctrl");
    QTest::addColumn<bool>("esperado");
    // In the ecra and botao columns an empty string means that no row is planted, while "NULL"
    // plants a row with a null value. A screen passes only at 1.
    QTest::newRow("screen 1, no control") << "ana" << "1" << "" << "" << true;
    QTest::newRow("screen 0") << "ana" << "0" << "1" << "cmdGravar" << false;
    QTest::newRow("screen null") << "ana" << "NULL" << "" << "" << false;
    QTest::newRow("screen 2") << "ana" << "2" << "" << "" << false;
    QTest::newRow("no screen row") << "ana" << "" << "" << "" << false;
    QTest::newRow("button 1") << "ana" << "1" << "1" << "cmdGravar" << true;
    // A button passes at 1 or 2, and a null or missing row refuses. FormAcessos differs on both 2
    // and the missing row.
    QTest::newRow("button 2") << "ana" << "1" << "2" << "cmdGravar" << true;
    QTest::newRow("button 0") << "ana" << "1" << "0" << "cmdGravar" << false;
    QTest::newRow("button null") << "ana" << "1" << "NULL" << "cmdGravar" << false;
    QTest::newRow("no button row") << "ana" << "1" << "" << "cmdGravar" << false;
    // The planted rows belong to "ana", so "rui" has none.
    QTest::newRow("another login") << "rui" << "1" << "1" << "" << false;
    QTest::newRow("SA") << "Sa" << "" << "" << "cmdGravar" << true;
    QTest::newRow("a two-letter login is no exception") << "xx" << "" << "" << "" << false;
}

void TstAcessosPorta::checkAcesso()
{
    QFETCH(QString, login);
    QFETCH(QString, ecra);
    QFETCH(QString, botao);
    QFETCH(QString, ctrl);
    QFETCH(bool, esperado);
    if (!ecra.isEmpty())
        linha(Um, ecra);
    if (!botao.isEmpty())
        linha(Um + QStringLiteral("cmdGravar"), botao);
    QCOMPARE(m_acessos->CheckAcesso(QStringLiteral("frmTesteUm"), CaptionUm, login, ctrl), esperado);

    m_bd->exec(QStringLiteral("ALTER TABLE acessos RENAME TO acessos_fora"));
    // With the table unreadable CheckAcesso throws rather than answering false, so its caller can
    // tell a failure from a refusal. "Sa" is left out because an exempt login needs no read.
    if (login.compare(QLatin1String("sa"), Qt::CaseInsensitive) != 0)
        QVERIFY_THROWS_EXCEPTION(RuntimeError,
                                 m_acessos->CheckAcesso(QStringLiteral("frmTesteUm"), CaptionUm, login, ctrl));
    m_bd->exec(QStringLiteral("ALTER TABLE acessos_fora RENAME TO acessos"));
}

void TstAcessosPorta::anfitriaoDeJanelas()
{
    // Dropping the recorder puts the real window host back in charge for this test.
    m_anfitriao.reset();
    AnfitriaoEcras &janelas = AnfitriaoEcras::actual();
    QVERIFY(dynamic_cast<AnfitriaoJanelas *>(&janelas));
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("supervisor");
    QVERIFY(m_acessos->FormAcessos(QStringLiteral("frmTesteUm"), true, false));
    // The host finds an open screen whatever the case of its name.
    QPointer<QWidget> aberto = janelas.aberto(QStringLiteral("FRMTESTEUM"));
    QVERIFY(aberto);
    QVERIFY(aberto->isVisible());
    QVERIFY(RegistoForms::registada(aberto));
    // Chosen again: the same window, to the front.
    QVERIFY(m_acessos->FormAcessos(QStringLiteral("frmTesteUm"), true, false));
    QCOMPARE(estado().construidos, 1);
    janelas.fecha(aberto);
    // Closing leaves the widget to a deferred delete, which processing ordinary events here would
    // not carry out, so it is delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(aberto.isNull());
    QVERIFY(!janelas.aberto(QStringLiteral("frmTesteUm")));
}

// The program's 36 screens, each built here from its manifest: after a full inventory the gate
// refuses a screen whose row is 0 and admits the others (modal where the menu shows them so),
// each button enabled by its row; "supervisor" opens all of them.
void TstAcessosPorta::osTrintaESeisEcras()
{
    QList<EntradaEcra> lista = ecrasDoPrograma();
    QCOMPARE(lista.size(), 36);
    // Each factory captures copies of the form, caption and buttons, so it does not depend on the
    // list's elements. The factories must be in place before the registry is built from the list.
    for (EntradaEcra &e : lista)
        e.constroi = [form = e.form, caption = e.caption, botoes = e.botoes]() -> std::unique_ptr<QWidget> {
            auto w = std::make_unique<EcraTeste>(form, caption);
            for (const BotaoEcra &b : botoes)
                w->botao(b.ctrl, b.caption);
            return w;
        };
    // A local registry and gate stand in for the members, while m_anfitriao still records what
    // this gate hands over.
    RegistoEcras registo(lista);
    Acessos acessos(registo);
    acessos.setUtilizador(QStringLiteral("ana"));
    acessos.CriaTodososAcessos(QStringLiteral("ana"), true);

    // Every third screen refused; of the rest, every other one with its first recorded button denied.
    QStringList negados;
    // The 36 screens split into three groups of 12 by k % 3: screen 0 is refused, screen 1 opens
    // with one button denied, screen 2 opens with its rows untouched, and so on.
    for (int k = 0; k < lista.size(); ++k) {
        const QString chave = QStringLiteral("Zelvani") + lista[k].form + lista[k].caption;
        if (k % 3 == 0) {
            m_bd->exec(QStringLiteral("UPDATE acessos SET value = 0 WHERE utilizador = 'ana' AND chave = '%1'")
                           .arg(chave));
            // An empty entry keeps negados in step with lista, so that negados[k] below speaks of
            // the same screen.
            negados << QString();
            continue;
        }
        QString ctrl;
        if (k % 3 == 1) {
            // Button rows carry their screen's key in chave1. Taking the first in byte order makes
            // the choice the same on each run.
            ctrl = valor(QStringLiteral("SELECT ctrl FROM acessos WHERE utilizador = 'ana' AND chave1 = '%1' AND "
                                        "ctrl <> '' ORDER BY chave COLLATE \"C\" LIMIT 1")
                             .arg(chave));
            // A screen without a recorded button would make the denial below change nothing and
            // pass unnoticed.
            QVERIFY2(!ctrl.isEmpty(), qPrintable(lista[k].form));
            m_bd->exec(QStringLiteral("UPDATE acessos SET value = 0 WHERE utilizador = 'ana' AND chave = '%1'")
                           .arg(chave + ctrl));
        }
        negados << ctrl;
    }

    for (int k = 0; k < lista.size(); ++k) {
        const EntradaEcra &e = lista[k];
        m_anfitriao->chamadas.clear();
        const bool admitido = k % 3 != 0;
        QCOMPARE(acessos.FormAcessos(e.form, true, e.modal), admitido);
        if (!admitido) {
            QVERIFY2(m_anfitriao->chamadas.isEmpty(), qPrintable(e.form));
            continue;
        }
        QCOMPARE(m_anfitriao->chamadas,
                 QStringList{QStringLiteral("mostra ") + e.form + (e.modal ? QStringLiteral(" modal") : QString())});
        QStringList esperados;
        // Only the denied control is expected at 0. For screens with k % 3 == 2 the entry is empty
        // and matches no control, so all their buttons are expected enabled.
        for (const BotaoEcra &b : e.botoes)
            esperados << b.ctrl + (b.ctrl == negados[k] ? QStringLiteral(":0") : QStringLiteral(":1"));
        QCOMPARE(estadosDosBotoes(e.form), esperados);
    }
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM tabanomalias")), QStringLiteral("0"));

    // Forgetting the open screens makes "supervisor" open them afresh instead of bringing the
    // earlier instances forward.
    m_anfitriao->abertos.clear();
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("supervisor");
    // The rows of every third screen are still 0 here, so their admission shows that the exempt
    // login is not held to them.
    for (const EntradaEcra &e : std::as_const(lista))
        QVERIFY2(acessos.FormAcessos(e.form, true, e.modal), qPrintable(e.form));
}

ZELVANI_TEST_MAIN(TstAcessosPorta)
#include "tst_acessos_porta.moc"
