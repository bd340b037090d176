// The rights rows of a login and their inventory, on a database built by the schema pass, over a
// registry of three test screens (two built, one known only by its manifest); and the program's
// own registry of 36 screens.
#include "apoio_acessos.h"
#include "apoio_esquema.h"
#include "support/main_teste.h"

#include "app/acessos_chaves.h"
#include "app/acessos_direitos.h"
#include "app/acessos_progresso.h"
#include "app/adatabase.h"
#include "support/test_database.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"
#include "util/sessao.h"
#include "util/transaccao.h"
#include "util/transaccao_aberta.h"

#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace apoio_acessos;

// Checks the rows that Acessos writes to the table acessos for a login: which screens and buttons
// get one, what a repeat run keeps, refreshes or deletes, and what a failure leaves behind. Before
// each test init makes a new database, a registry from entradas() and an Acessos over it; cleanup
// takes them down. A typical test sets the current user, runs CriaTodososAcessos and reads the
// table back through linhas or valor. The test screens are steered and counted through the shared
// estado(), which also holds a hook called while the third screen is built. The last two tests
// examine the registries through problemas().
class TstAcessosInventario : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    // Qt Test pairs this slot with regrasDosBotoes by the _data suffix and runs that test once for
    // each row made here, with init and cleanup around every run.
    void regrasDosBotoes_data();
    void regrasDosBotoes();
    void novoUtilizadorRecebeTodasAsLinhas();
    void segundoInventarioGuardaValoresEVarreOsDesaparecidos();
    void linhasDeOutrosFicamIntactas();
    void utilizadorEmBrancoNadaFaz();
    void ecraAbertoNuncaETocado();
    void progressoContaDeDoisEmDiante();
    void janelaPrincipalMinimizadaAoEntrar();
    void inventarioCorreNumaTransaccaoComBloqueio();
    void instrucaoQueFalhaESaltada();
    void inventarioInterrompidoNadaGrava();
    void linhaDaAplicacao();

    void registoDoPrograma();
    void registoDetectaEcraForaDoContrato();

private:
    // Gives one string per row with the columns joined by '|', so an empty column shows as two
    // bars together. COLLATE "C" keeps the order from following the locale of the database, which
    // the comparison with a fixed list needs.
    QStringList linhas(const QString &login) const
    {
        return apoio::linhas(m_bd->connection(),
                             QStringLiteral("SELECT chave, value, chave1, form, ctrl, caption, ctrlcap, campotmp FROM "
                                            "acessos WHERE utilizador = '%1' ORDER BY chave COLLATE \"C\"")
                                 .arg(login));
    }
    // A single value as text; an SQL NULL comes back as "<null>", which keeps it apart from an
    // empty string.
    QString valor(const QString &sql) const { return apoio::valor(m_bd->connection(), sql); }

    // Members are destroyed in reverse order, so keep the database first and the Acessos last: the
    // same order of teardown that cleanup follows.
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegistoEcras> m_registo;
    std::unique_ptr<Acessos> m_acessos;
};

namespace {

// A screen key is "Zelvani", the form name and the caption run together with no separator, and a
// button key adds the control name at the end. Spelled out here instead of calling ChaveEcra, so a
// change of key format makes the tests fail.
const QString Um = QStringLiteral("ZelvanifrmTesteUm") + CaptionUm;
const QString Dois = QStringLiteral("ZelvanifrmTesteDois") + CaptionDois;
const QString Tres = QStringLiteral("ZelvanifrmTesteTres") + CaptionTres;

} // namespace

// The check on the schema pass returns early when it fails, leaving the registry and the Acessos
// null; Qt Test then skips the test itself.
void TstAcessosInventario::init()
{
    // The state outlives a test, so it is reset first. This also drops any hook left by the
    // previous test, whose captured locals are gone by now.
    estado() = Estado();
    m_bd = std::make_unique<TestDatabase>(QStringLiteral("acessos_inv"));
    QCOMPARE(ADataBase::ActualizaEstrutura(m_bd->connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
    m_registo = std::make_unique<RegistoEcras>(entradas());
    m_acessos = std::make_unique<Acessos>(*m_registo);
}

// The Acessos goes before the registry it was given, and both before the database. Resetting a
// null pointer does nothing, so this also works after an init that stopped half way.
void TstAcessosInventario::cleanup()
{
    m_acessos.reset();
    m_registo.reset();
    m_bd.reset();
}

// The three flags are the expected answers of botaoSemRegisto, botaoSempreLivre and
// botaoFechoSupervisor. The first also looks at the control name; the other two see the caption
// alone.
void TstAcessosInventario::regrasDosBotoes_data()
{
    QTest::addColumn<QString>("ctrl");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("semRegisto");
    QTest::addColumn<bool>("sempreLivre");
    QTest::addColumn<bool>("fechoSupervisor");
    QTest::newRow("ordinary") << "cmdGravar" << "&Gravar" << false << false << false;
    // The first two rules ignore the & of the shortcut, while the third compares the caption with
    // it still there. "S&air" below shows the same with the & inside the word.
    QTest::newRow("&Fechar: the supervisor branch keeps the &") << "cmdFechar" << "&Fechar" << true << true << false;
    // Leading spaces are ignored by all three rules. A leading tab is not, as the last row shows:
    // "\tFechar" counts as an ordinary caption.
    QTest::newRow("Fechar") << "cmdFechar" << "  Fechar" << true << true << true;
    QTest::newRow("cancel, any case") << "cmdC" << "cancelar" << true << true << true;
    QTest::newRow("Voltar") << "cmdV" << "Voltar" << true << true << true;
    QTest::newRow("Sair") << "cmdS" << "S&air" << true << true << false;
    QTest::newRow("ellipsis") << "cmdP" << "..." << true << true << true;
    // One leading point is enough to go without a row, but the other two rules do not accept
    // ".Ponto" as they do "...".
    QTest::newRow("a leading point only") << "cmdP" << ".Ponto" << true << false << false;
    // Here the control name decides, not the caption: cmdSim and cmdsim both carry "Sim", and only
    // the exact spelling cmdSim goes without a row.
    QTest::newRow("cmdSim") << "cmdSim" << "Sim" << true << false << false;
    QTest::newRow("cmdNao") << "cmdNao" << "Não" << true << false << false;
    QTest::newRow("cmdsim is another name") << "cmdsim" << "Sim" << false << false << false;
    QTest::newRow("tab leading") << "cmdT" << "\tFechar" << false << false << false;
}

void TstAcessosInventario::regrasDosBotoes()
{
    QFETCH(QString, ctrl);
    QFETCH(QString, caption);
    QFETCH(bool, semRegisto);
    QFETCH(bool, sempreLivre);
    QFETCH(bool, fechoSupervisor);
    QCOMPARE(botaoSemRegisto(ctrl, caption), semRegisto);
    QCOMPARE(botaoSempreLivre(caption), sempreLivre);
    QCOMPARE(botaoFechoSupervisor(caption), fechoSupervisor);

    // These checks do not use the data row. A button name starts with cmd or but in any case, and
    // the prefix alone is enough; found later in the name, as in "xcmd", it does not count.
    QVERIFY(nomeDeBotao(u"CMDx") && nomeDeBotao(u"Butx") && nomeDeBotao(u"cmd"));
    QVERIFY(!nomeDeBotao(u"btnX") && !nomeDeBotao(u"botProximoCodigo") && !nomeDeBotao(u"xcmd"));
    QVERIFY(utilizadorSemRestricoes(QStringLiteral("Supervisor")) && utilizadorSemRestricoes(QStringLiteral("sa")));
    // The login is compared without trimming: "sa " with a trailing space is an ordinary,
    // restricted user.
    QVERIFY(!utilizadorSemRestricoes(QStringLiteral("sa ")) && !utilizadorSemRestricoes(QStringLiteral("ana")));
}

void TstAcessosInventario::novoUtilizadorRecebeTodasAsLinhas()
{
    // The current user has to be set first; without one CriaTodososAcessos writes nothing, as
    // utilizadorEmBrancoNadaFaz shows.
    m_acessos->setUtilizador(QStringLiteral("ana"));
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), false);

    const QString longa = LegendaLonga.left(50);
    // Columns are chave, value, chave1, form, ctrl, caption, ctrlcap, campotmp. A new login gets 0
    // for the application and 1 for each screen and button. In button rows chave1 holds the key of
    // the screen, not of the button. The total is 13: the application, 2 rows for Dois, 2 for Tres
    // and 8 for Um.
    const QStringList esperado = {
        QStringLiteral("Zelvani|0|Zelvani|||||1"),
        Dois + QStringLiteral("|1|") + Dois + QStringLiteral("|frmTesteDois||") + CaptionDois + QStringLiteral("||1"),
        Dois + QStringLiteral("cmdAdicionar|1|") + Dois + QStringLiteral("|frmTesteDois|cmdAdicionar|") + CaptionDois
            + QStringLiteral("|Adicionar|1"),
        Tres + QStringLiteral("|1|") + Tres + QStringLiteral("|frmTesteTres||") + CaptionTres + QStringLiteral("||1"),
        Tres + QStringLiteral("cmdEliminar|1|") + Tres + QStringLiteral("|frmTesteTres|cmdEliminar|") + CaptionTres
            + QStringLiteral("|Eliminar|1"),
        Um + QStringLiteral("|1|") + Um + QStringLiteral("|frmTesteUm||") + CaptionUm + QStringLiteral("||1"),
        Um + QStringLiteral("butImprimir|1|") + Um + QStringLiteral("|frmTesteUm|butImprimir|") + CaptionUm
            + QStringLiteral("|Imprimir|1"),
        Um + QStringLiteral("butOpcao|1|") + Um + QStringLiteral("|frmTesteUm|butOpcao|") + CaptionUm
            + QStringLiteral("|Opção|1"),
        Um + QStringLiteral("CMDApagar|1|") + Um + QStringLiteral("|frmTesteUm|CMDApagar|") + CaptionUm
            + QStringLiteral("|Apagar|1"),
        Um + QStringLiteral("cmdGravar|1|") + Um + QStringLiteral("|frmTesteUm|cmdGravar|") + CaptionUm
            + QStringLiteral("|Gravar|1"),
        // A control array shares one row, with the caption of its last member.
        Um + QStringLiteral("cmdLista|1|") + Um + QStringLiteral("|frmTesteUm|cmdLista|") + CaptionUm
            + QStringLiteral("|Segundo|1"),
        // A caption longer than the column keeps its first 50 characters rather than losing the row.
        Um + QStringLiteral("cmdLonga|1|") + Um + QStringLiteral("|frmTesteUm|cmdLonga|") + CaptionUm
            + QStringLiteral("|") + longa + QStringLiteral("|1"),
        Um + QStringLiteral("cmdsim|1|") + Um + QStringLiteral("|frmTesteUm|cmdsim|") + CaptionUm
            + QStringLiteral("|Sim|1"),
    };
    QCOMPARE(linhas(QStringLiteral("ana")), esperado);
    QCOMPARE(m_acessos->utilizador(), QStringLiteral("ana"));
    // The flag is up only while an inventory runs; left up, screens built later would still take
    // themselves to be in one.
    QVERIFY(!CriandoAcessos);
}

void TstAcessosInventario::segundoInventarioGuardaValoresEVarreOsDesaparecidos()
{
    m_acessos->setUtilizador(QStringLiteral("ana"));
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), false);
    // Each value is set to the opposite of what a new row gets, so a row deleted and made again
    // would be noticed.
    m_bd->exec(QStringLiteral("UPDATE acessos SET value = 1 WHERE chave = 'Zelvani'"));
    m_bd->exec(QStringLiteral("UPDATE acessos SET value = 0 WHERE chave = '%1' OR chave = '%1cmdGravar' "
                              "OR chave = '%2cmdAdicionar'")
                   .arg(Um, Dois));
    // NULL is a third case: the next inventory must leave it, not replace it with the default 1.
    m_bd->exec(QStringLiteral("UPDATE acessos SET value = NULL WHERE chave = '%1butImprimir'").arg(Um));

    // From here on the first screen is built without CMDApagar and with another caption on
    // cmdGravar, which gives the second run one row to sweep and one to refresh.
    estado().comApagar = false;
    estado().legendaGravar = QStringLiteral("Gravar &Tudo");
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), true);

    QCOMPARE(valor(QStringLiteral("SELECT value FROM acessos WHERE chave = 'Zelvani'")), QStringLiteral("1"));
    QCOMPARE(valor(QStringLiteral("SELECT value FROM acessos WHERE chave = '%1'").arg(Um)), QStringLiteral("0"));
    // The caption follows the screen, without its &, while the value stays as it was set.
    QCOMPARE(valor(QStringLiteral("SELECT value || '|' || ctrlcap FROM acessos WHERE chave = '%1cmdGravar'").arg(Um)),
             QStringLiteral("0|Gravar Tudo"));
    QCOMPARE(valor(QStringLiteral("SELECT value FROM acessos WHERE chave = '%1cmdAdicionar'").arg(Dois)),
             QStringLiteral("0"));
    QCOMPARE(valor(QStringLiteral("SELECT value FROM acessos WHERE chave = '%1butImprimir'").arg(Um)),
             QStringLiteral("<null>"));
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM acessos WHERE chave = '%1CMDApagar'").arg(Um)),
             QStringLiteral("0"));
    // 13 rows less CMDApagar leave 12. The minimum of 1 shows that every remaining row carries the
    // mark of this run.
    QCOMPARE(valor(QStringLiteral("SELECT count(*) || '|' || min(campotmp) FROM acessos")), QStringLiteral("12|1"));
}

void TstAcessosInventario::linhasDeOutrosFicamIntactas()
{
    // Keys of another program in the same table, a login's unknown keys and another login.
    m_bd->exec(QStringLiteral(
        "INSERT INTO acessos (utilizador, chave, value, chave1, form, ctrl, caption, ctrlcap, campotmp) VALUES "
        "('ana', 'OutroProgramafrmX', 1, 'OutroProgramafrmX', 'frmX', '', 'X', '', 0), "
        "('ana', 'ZelvanifrmAntigoEcrã Retirado', 1, 'ZelvanifrmAntigoEcrã Retirado', 'frmAntigo', '', "
        "'Ecrã Retirado', '', 1), "
        "('rui', 'ZelvanifrmAntigoEcrã Retirado', 0, 'ZelvanifrmAntigoEcrã Retirado', 'frmAntigo', '', "
        "'Ecrã Retirado', '', 7)"));
    // The current user and the argument differ in case only, and the inventory still runs for the
    // login.
    m_acessos->setUtilizador(QStringLiteral("Ana"));
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), false);

    // The sweep keeps to keys of this program: this row has campotmp 0 and no screen in the
    // registry, yet it stays.
    QCOMPARE(valor(QStringLiteral("SELECT value || '|' || campotmp FROM acessos WHERE chave = 'OutroProgramafrmX'")),
             QStringLiteral("1|0"));
    // The retired screen of ana is gone although its campotmp was already 1, so a mark from an
    // earlier run does not save a row. The one of rui keeps its 7.
    QCOMPARE(valor(QStringLiteral("SELECT string_agg(utilizador || campotmp, ',') FROM acessos "
                                  "WHERE form = 'frmAntigo'")),
             QStringLiteral("rui7"));
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM acessos WHERE utilizador = 'rui'")), QStringLiteral("1"));
}

void TstAcessosInventario::utilizadorEmBrancoNadaFaz()
{
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), false);   // no current user yet
    m_acessos->setUtilizador(QStringLiteral("ana"));
    m_acessos->CriaTodososAcessos(QStringLiteral("   "), false);
    // Not even the application row is written, and no screen is built. The blank argument does not
    // replace the current user either.
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM acessos")), QStringLiteral("0"));
    QCOMPARE(estado().construidos, 0);
    QCOMPARE(m_acessos->utilizador(), QStringLiteral("ana"));
}

void TstAcessosInventario::ecraAbertoNuncaETocado()
{
    std::unique_ptr<QWidget> aberto = constroiUm();
    aberto->show();
    auto *gravar = aberto->findChild<QPushButton *>(QStringLiteral("cmdGravar"));
    gravar->setText(QStringLiteral("&Gravar Já"));
    // Building the open screen above has already moved the counters; resetting them leaves only
    // what the inventory builds.
    estado() = Estado();

    m_acessos->setUtilizador(QStringLiteral("ana"));
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), true);

    // Fresh instances, built in inventory mode and gone again; the open one untouched.
    QCOMPARE(estado().construidos, 2);
    QCOMPARE(estado().emInventario, 2);
    QVERIFY(aberto->isVisible());
    QCOMPARE(gravar->text(), QStringLiteral("&Gravar Já"));
    QVERIFY(!gravar->isEnabled());
    // The row has the caption of the fresh instance, not the "Gravar Já" set on the open one.
    QCOMPARE(valor(QStringLiteral("SELECT ctrlcap FROM acessos WHERE chave = '%1cmdGravar'").arg(Um)),
             QStringLiteral("Gravar"));
}

void TstAcessosInventario::progressoContaDeDoisEmDiante()
{
    ProgressoGravador progresso;
    m_acessos->setUtilizador(QStringLiteral("ana"));
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), false);
    // The counter stands at 1 before the first screen, so three screens give steps 2, 3 and 4,
    // each followed by a clearing of the caption. The range announced stays 0 to 100 whatever the
    // number of screens.
    QCOMPARE(progresso.chamadas, (QStringList{QStringLiteral("inicia 0 100"), QStringLiteral("2 ") + CaptionUm,
                                              QStringLiteral("limpa"), QStringLiteral("3 ") + CaptionDois,
                                              QStringLiteral("limpa"), QStringLiteral("4 ") + CaptionTres,
                                              QStringLiteral("limpa"), QStringLiteral("termina")}));
    QCOMPARE(m_acessos->contador(), 4);

    // One screen alone (the gate's) moves the counter but shows nothing.
    progresso.chamadas.clear();
    m_acessos->GetBotoes(m_registo->entradas().at(1), false);
    QCOMPARE(m_acessos->contador(), 5);
    QVERIFY(progresso.chamadas.isEmpty());
}

void TstAcessosInventario::janelaPrincipalMinimizadaAoEntrar()
{
    QWidget menu;
    menu.setObjectName(QStringLiteral("WMenu"));
    // The window is not passed to Acessos, so the inventory can only reach it through this
    // registration.
    RegistoForms::registar(&menu);
    menu.show();
    QList<Qt::WindowStates> durante;
    // Reads the window state in mid-inventory, while the third screen is being built. The hook
    // holds references to locals, so no such screen may be built after this test returns until
    // init has reset the state.
    estado().aoConstruirTres = [&] { durante << menu.windowState(); };
    m_acessos->setUtilizador(QStringLiteral("ana"));
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), true);
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), false);
    // The run with true leaves the window alone; the one with false minimizes it. Afterwards the
    // window is maximized, not put back to the normal state it had.
    QCOMPARE(durante, (QList<Qt::WindowStates>{Qt::WindowNoState, Qt::WindowMinimized}));
    QCOMPARE(menu.windowState(), Qt::WindowMaximized);
}

void TstAcessosInventario::inventarioCorreNumaTransaccaoComBloqueio()
{
    // Seen from another workstation while the inventory is half way: the login's lock is held
    // and nothing is visible yet.
    QSqlDatabase outra = TestCluster::get().superuserConnection(QStringLiteral("outra"), m_bd->name());
    QVERIFY(outra.open());
    QStringList visto;
    estado().aoConstruirTres = [&] {
        // The hook runs whenever the third screen is built, so builds outside an inventory are
        // left out.
        if (!CriandoAcessos)
            return;
        QSqlQuery q(outra);
        // The try form answers false at once when the lock is taken. A waiting call would hang
        // here, as the inventory cannot go on and release it until this hook returns. 'ANA' is
        // lowered before hashing, so the spelling of the login does not change the lock.
        QVERIFY(q.exec(QStringLiteral("SELECT pg_try_advisory_xact_lock(23128, hashtext(lower('ANA'))), "
                                      "(SELECT count(*) FROM acessos)")));
        QVERIFY(q.next());
        // Should a check above fail, only the hook is left; visto then stays empty and the
        // comparison after the inventory fails too.
        visto << q.value(0).toString() << q.value(1).toString();
    };
    m_acessos->setUtilizador(QStringLiteral("ana"));
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), false);
    QCOMPARE(visto, (QStringList{QStringLiteral("false"), QStringLiteral("0")}));
    QCOMPARE(apoio::valor(outra, QStringLiteral("SELECT count(*) FROM acessos")), QStringLiteral("13"));
    // Qt wants no QSqlDatabase object left on a connection when it is removed, so the local handle
    // is emptied first.
    outra.close();
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("outra"));
}

void TstAcessosInventario::instrucaoQueFalhaESaltada()
{
    // The trigger refuses one button of the first screen and one of the second, on insert and on
    // update alike.
    m_bd->exec(QStringLiteral(
        "CREATE FUNCTION recusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.ctrl = 'cmdAdicionar' OR NEW.ctrl = 'cmdGravar' THEN RAISE EXCEPTION 'recusado'; END IF; "
        "RETURN NEW; END $$"));
    m_bd->exec(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT OR UPDATE ON acessos FOR EACH ROW "
                              "EXECUTE FUNCTION recusa()"));
    m_acessos->setUtilizador(QStringLiteral("ana"));
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), false);
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM acessos WHERE ctrl IN ('cmdAdicionar', 'cmdGravar')")),
             QStringLiteral("0"));
    // 13 less the 2 refused. An error aborts the whole PostgreSQL transaction unless it is undone
    // to a savepoint, so the other 11 survive only if each failure is undone on its own.
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM acessos")), QStringLiteral("11"));
    // The shared connection is left without a transaction, usable.
    QSqlQuery q(m_bd->connection());
    // Even this would be refused if the connection were still inside an aborted transaction.
    QVERIFY(q.exec(QStringLiteral("SELECT 1")));
}

void TstAcessosInventario::inventarioInterrompidoNadaGrava()
{
    // A failure half way through leaves nothing of the inventory behind, not the rows it made
    // before the failure, and no transaction open.
    struct ProgressoQueFalha final : ProgressoInventario {
        void inicia(int, int) override {}
        void passo(int valor, const QString &) override
        {
            // Step 2, the first screen, passes; step 3, the second, throws.
            if (valor > 2)
                throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("falha"));
        }
        void limpaLegenda() override {}
        void termina() override {}
    } falha;
    // The receiver is a local object, so the previous one is kept and put back before this
    // function ends.
    ProgressoInventario *antes = ProgressoInventario::instalar(&falha);
    m_acessos->setUtilizador(QStringLiteral("ana"));
    QVERIFY_THROWS_EXCEPTION(RuntimeError, m_acessos->CriaTodososAcessos(QStringLiteral("ana"), true));
    ProgressoInventario::instalar(antes);
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM acessos")), QStringLiteral("0"));
    // Two separate things: the function asks about the given connection, while the capitalised
    // name is the flag of the program. Both must be down after the failure.
    QVERIFY(!transaccaoAberta(m_bd->connection()));
    QVERIFY(!TransaccaoAberta);
}

void TstAcessosInventario::linhaDaAplicacao()
{
    m_acessos->setUtilizador(QStringLiteral("ana"));
    // Without a row the answer is no, and creating the row does not change that, as it starts with
    // value 0.
    QVERIFY(!m_acessos->CheckUtilizApp());
    m_acessos->CriaAcessoAplicacao();
    QCOMPARE(linhas(QStringLiteral("ana")), QStringList{QStringLiteral("Zelvani|0|Zelvani|||||1")});
    QVERIFY(!m_acessos->CheckUtilizApp());
    // The right is granted and the mark cleared, so the second call must show both that it keeps
    // the 1 and that it sets campotmp again.
    m_bd->exec(QStringLiteral("UPDATE acessos SET value = 1, campotmp = 0"));
    m_acessos->CriaAcessoAplicacao();
    QCOMPARE(linhas(QStringLiteral("ana")), QStringList{QStringLiteral("Zelvani|1|Zelvani|||||1")});
    QVERIFY(m_acessos->CheckUtilizApp());

    // Its failures reach the caller.
    m_bd->exec(QStringLiteral("ALTER TABLE acessos RENAME TO acessos_fora"));
    // With the table away both calls must throw; an answer of false from CheckUtilizApp would pass
    // a database error off as a missing right.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, m_acessos->CriaAcessoAplicacao());
    QVERIFY_THROWS_EXCEPTION(RuntimeError, m_acessos->CheckUtilizApp());
    m_bd->exec(QStringLiteral("ALTER TABLE acessos_fora RENAME TO acessos"));
}

void TstAcessosInventario::registoDoPrograma()
{
    const RegistoEcras &registo = RegistoEcras::programa();
    // The size and the entries at fixed positions pin the order of the registry as well as its
    // content, so adding or moving a screen means updating these lines.
    QCOMPARE(registo.entradas().size(), 36);
    QCOMPARE(registo.entradas().first().form, QStringLiteral("frmLogGeral"));
    QCOMPARE(registo.entradas().at(16).caption, QStringLiteral("Importar de Viagens (Ficheiro de Excel)"));
    QCOMPARE(registo.entradas().last().form, QStringLiteral("frmImpOrcamentos"));
    QStringList modais;
    int maior = 0;
    for (const EntradaEcra &e : registo.entradas()) {
        if (e.modal)
            modais << e.form;
        const QString chave = ChaveEcra(e.form, e.caption);
        for (const BotaoEcra &b : e.botoes)
            maior = qMax(maior, int(ChaveBotao(chave, b.ctrl).size()));
    }
    QCOMPARE(modais, (QStringList{QStringLiteral("frmSegurancas"), QStringLiteral("frmMovViagens_ImportaExcel")}));
    // The longest button key of the program, against the limit of 120 that problemas() enforces; a
    // longer caption or control name can change this number.
    QCOMPARE(maior, 91);
    // Lookup by form name ignores case, and an unknown name gives a null result.
    QVERIFY(registo.entrada(u"FRMTABPASSAGEIROS"));
    QVERIFY(!registo.entrada(u"frmInexistente"));
    // Every screen already built meets the contract; the rest wait for their factories.
    QCOMPARE(registo.problemas(), QStringList());

    // The whole program inventoried for a login: the application and every screen.
    m_acessos = std::make_unique<Acessos>(RegistoEcras::programa());
    m_acessos->setUtilizador(QStringLiteral("ana"));
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), false);
    // Rows with no control are the 36 screens and the application, hence 37.
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM acessos WHERE ctrl = ''")), QStringLiteral("37"));
    QCOMPARE(valor(QStringLiteral("SELECT ctrlcap FROM acessos WHERE chave = 'ZelvanifrmTabUtilizadoresTabela de "
                                  "UtilizadorescmdAcessos'")),
             QStringLiteral("Acessos"));
    // Buttons that botaoSemRegisto picks out by caption, such as "..." and "Fechar", must have
    // left no row.
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM acessos WHERE ctrlcap IN ('...', 'Fechar')")),
             QStringLiteral("0"));
}

void TstAcessosInventario::registoDetectaEcraForaDoContrato()
{
    QCOMPARE(m_registo->problemas(), QStringList());
    // Checking the contract builds the screens, and each of them must be built in inventory mode.
    QCOMPARE(estado().emInventario, estado().construidos);

    QList<EntradaEcra> erradas = entradas();
    // Taking a button off the manifest is enough to make it differ from the first screen as built.
    // The list is a copy, so m_registo is not affected.
    erradas[0].botoes.removeLast();
    erradas[2].caption = QStringLiteral("Outro Título");
    erradas[1].form = QStringLiteral("frmTesteUm");
    // The key becomes 7 + 10 + 120 = 137 characters, over the limit of 120, and every button key
    // built on it is longer still. cmdSair is reported too, although the inventory gives it no
    // row.
    erradas[1].caption = QString(120, u'x');
    const RegistoEcras registo(erradas);
    // Constructing a faulty registry does not fail; the faults come out here, in the order of the
    // entries, and one entry can give several.
    QCOMPARE(registo.problemas(),
             (QStringList{QStringLiteral("frmTesteUm: botões diferentes do manifesto"),
                          QStringLiteral("frmTesteUm: form repetido"),
                          QStringLiteral("frmTesteUm: chave com mais de 120 caracteres"),
                          QStringLiteral("frmTesteUm: chave de cmdAdicionar com mais de 120 caracteres"),
                          QStringLiteral("frmTesteUm: chave de cmdSair com mais de 120 caracteres"),
                          QStringLiteral("frmTesteTres: título ") + CaptionTres}));
    QVERIFY(!CriandoAcessos);
}

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included after it, as
// the last line does.
ZELVANI_TEST_MAIN(TstAcessosInventario)
#include "tst_acessos_inventario.moc"
