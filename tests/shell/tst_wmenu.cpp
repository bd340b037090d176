// The main window: its menu and the access gate in front of every screen, the load (status
// bar, colour, company globals, entry in the log, notices, schedule), the close (exit in the
// log, schedule, screens, presence and connection, login again), the inventory mode, the
// progress bar and the tick pop-up.
#include "apoio_shell.h"
#include "support/main_teste.h"

#include "app/acessos_chaves.h"
#include "app/anfitriao_ecras.h"
#include "app/registo_ecras.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "services/mervo.h"
#include "shell/ecras_shell.h"
#include "shell/frm_avisos.h"
#include "shell/menu_zelvani.h"
#include "shell/versao_programa.h"
#include "shell/wmenu.h"
#include "support/fixed_clock.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "util/empresa.h"
#include "util/registo_forms.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QSysInfo>
#include <QTimer>
#include <QtTest>

namespace {

// What the main window asked of the world, in order.
struct Registo {
    // One text per hook call, in call order. Tests compare the whole list, so an extra, missing or
    // misplaced call fails them.
    QStringList chamadas;
    // The fake gate's answer. The hook reads it at each call, so a test can change it on a window
    // that is already built.
    bool admite = true;
    // Entries of LogGeral when each call came.
    std::function<QString()> instantaneo;

    // The lambdas capture this, so the hooks work only while this Registo stays alive at the same
    // address.
    GanchosWMenu ganchos()
    {
        GanchosWMenu g;
        // Records a line such as "porta frmAvisos|Controlo de Avisos|modeless" and opens no
        // screen, even when it admits.
        g.porta = [this](const EntradaEcra &e, bool modal) {
            chamadas << QStringLiteral("porta %1|%2|%3").arg(e.form, e.caption, modal ? u"modal"_qs : u"modeless"_qs);
            return admite;
        };
        // The snapshot is taken inside the call, so it shows the state at that moment and not at
        // the end of the test. With no snapshot set the text is just "seguranca 1"; with one it
        // can be "seguranca 1 2 aberta".
        g.segurancaAutomatica = [this](int n) {
            chamadas << QStringLiteral("seguranca %1%2").arg(n).arg(instantaneo ? u' ' + instantaneo() : QString());
        };
        g.regressoLogin = [this] { chamadas << QStringLiteral("login"); };
        g.terminar = [this] { chamadas << QStringLiteral("terminar"); };
        return g;
    }
};

// Deletions asked for with deleteLater wait for the event loop, which these tests don't run to the
// end. Sending them by hand makes a QPointer to a closed window turn null before it is checked.
void descarregaPendentes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QString s(const char *t) { return QString::fromUtf8(t); }

} // namespace

// Qt Test runs initTestCase once, then the slots in the order declared here, with init and cleanup
// around every data row. The class has Q_OBJECT in a .cpp, which is why the .moc is included at
// the end.
class TstWMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void barraDeMenus();
    void entradasDoMenu_data();
    void entradasDoMenu();
    void entradaComPorta_data();
    void entradaComPorta();
    void registoDoProgramaCumpreOContrato();
    void construcaoNaoRegistaEcras();
    void actualizacaoDaBaseDeDados_data();
    void actualizacaoDaBaseDeDados();
    void informacoes();

    void cargaPreencheBarraGlobaisELog();
    void corDoUtilizador_data();
    void corDoUtilizador();
    void semLinhaDeParametrosNadaMuda();
    void semLigacaoTermina();
    void avisosRecusadosNadaMostram();

    void fechoPelaOrdem();
    void fechoSoUmaVez();
    void inventarioNaoEntraNemSai();
    void portaVerdadeira();

    void barraProgresso();
    void corPelaJanelaPrincipal();
    void menuInverte_data();
    void menuInverte();
    void relogioNaBarra_data();
    void relogioNaBarra();

private:
    // Each row comes back as its four columns joined by bars, oldest first. An entry without
    // detail ends in a bar: "Menu do Zelvani|Entrou|Zelvani|".
    QStringList log() const
    {
        return apoio::linhas(m_bd->connection(),
                             QStringLiteral("SELECT opcao, accao, descricao, detalhe FROM loggeral ORDER BY numregisto"));
    }
    // The caller owns the window. Tests that never close it hold it in a unique_ptr; the others
    // use a QPointer, since closing may delete it, and cleanup deletes what is left.
    WMenu *novo(Registo &r) { return new WMenu(r.ganchos()); }

    // One database for the whole run, so a test that changes its structure must put that back;
    // init only empties tables.
    std::unique_ptr<TestDatabase> m_bd;
    // New for each test, so the recorded calls and queued answers start empty.
    std::unique_ptr<RecordingPrompter> m_prompter;
};

void TstWMenu::initTestCase()
{
    RegistaEcrasShell(RegistoEcras::programa()); // as main.cpp does
    m_bd = apoio_shell::baseDados(QStringLiteral("wmenu"), QStringLiteral("ana"));
}

void TstWMenu::cleanupTestCase() { m_bd.reset(); }

void TstWMenu::init()
{
    // Some tests leave the general connection closed, either directly or through the window's
    // close, so it is reopened before anything else.
    apoio_shell::reabreGeral();
    // Set again each time because portaVerdadeira logs in under another name.
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("ana");
    m_bd->exec(QStringLiteral("DELETE FROM loggeral"));
    m_bd->exec(QStringLiteral("DELETE FROM paramgeral"));
    m_bd->exec(QStringLiteral("DELETE FROM tabutilizadores"));
    m_bd->exec(QStringLiteral("DELETE FROM acessos"));
    // The company globals belong to the process and the load writes to them, so they go back to
    // their defaults between tests.
    DadosEmpresa::actual() = DadosEmpresa();
    m_prompter = std::make_unique<RecordingPrompter>();
}

void TstWMenu::cleanup()
{
    // Guarded pointers, because deleting one window could take another in the list with it; that
    // one would then read as null, and deleting null does nothing.
    QList<QPointer<WMenu>> menus;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<WMenu *>(w))
            menus << m;
    qDeleteAll(menus);
    descarregaPendentes();
    m_prompter.reset();
    // A process-wide flag, lowered here so that a test that stopped halfway can't hand it on to
    // the next.
    CriandoAcessos = false;
}

void TstWMenu::barraDeMenus()
{
    Registo r;
    std::unique_ptr<WMenu> m(novo(r));
    QCOMPARE(m->objectName(), QStringLiteral("WMenu"));
    QCOMPARE(m->windowTitle(), QStringLiteral("Zelvani"));
    QStringList topo, nomes;
    for (QAction *a : m->menuBar()->actions()) {
        topo << a->text();
        // An entry that opens a menu is known by the QMenu's name. Log Off is a plain action with
        // no menu, so its own name is taken.
        nomes << (a->menu() ? a->menu()->objectName() : a->objectName());
    }
    QCOMPARE(topo, (QStringList{s("&Movimentos"), s("&Listagens"), s("&Centros de Custo"), s("&Tabela"),
                                s("Listagens de Tabela&s"), s("&Utilitários"), s("Log &Off")}));
    QCOMPARE(nomes, (QStringList{s("mnuMovimentos"), s("mnuListagens"), s("mnuImpCC"), s("Tabelas"),
                                 s("mnuImpTabelas"), s("mnuUtilitarios"), s("Logoff")}));
    // The tick pop-up lives off the bar.
    QCOMPARE(m->rotinas()->objectName(), QStringLiteral("Rotinas"));
    QVERIFY(!m->menuBar()->actions().contains(m->rotinas()->menuAction()));
    QStringList inverte;
    for (QAction *a : m->menuInverte()->actions())
        inverte << a->objectName() + u'|' + a->text();
    QCOMPARE(inverte, (QStringList{s("Inverte_Select|Inverte Seleção"), s("Inverte_Select_Liga|Ligar Todos"),
                                   s("Inverte_Select_Desliga|Desligar Todos")}));
    // The window is never shown here, so this checks the state set by the constructor alone.
    QVERIFY(m->isMaximized() || m->windowState().testFlag(Qt::WindowMaximized));
    QCOMPARE(JanelaPrincipal::actual(), static_cast<JanelaPrincipal *>(m.get()));
    // isVisibleTo tells whether the bar would show if the window did, which gives a real answer
    // while the window itself is hidden.
    QVERIFY(!m->barraProgresso()->isVisibleTo(m.get()));
    // The window must withdraw itself as the current main window when destroyed, or other screens
    // would reach it through a dangling pointer.
    m.reset();
    QCOMPARE(JanelaPrincipal::actual(), nullptr);
}

void TstWMenu::entradasDoMenu_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("controlo");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("form");        // "" for no gate
    QTest::addColumn<QString>("legendaEcra"); // the rights key's caption
    QTest::addColumn<bool>("modal");
    // True for the two screens that have a factory after RegistaEcrasShell and for the two entries
    // without a gate. An entry whose screen has no factory stays disabled, so registering one
    // means changing its row.
    QTest::addColumn<bool>("activa");
    // The control's name is also the row's name, so a failure names the menu entry.
    const auto e = [](const char *menu, const char *ctrl, const char *cap, const char *form, const char *ecra,
                      bool modal, bool activa) {
        QTest::newRow(ctrl) << s(menu) << s(ctrl) << s(cap) << s(form) << s(ecra) << modal << activa;
    };
    // Keep the rows of one menu together and in menu order: entradasDoMenu works out each entry's
    // expected position from the row before it.
    e("mnuMovimentos", "mnuMovViagens", "Movimentos de Viagens", "frmMovViagens", "Movimentos de Viagens", false, false);
    e("mnuMovimentos", "mnuMovCartoes", "Movimentos de Cartões", "frmMovCartoes", "Movimentos de Cartões", false, false);
    e("mnuMovimentos", "mnuMovCentrosCustoORC", "Definição do Orçamento nos Centros de Custo", "frmMovCentroCustosOrc",
      "Definição do Orçamento nos Centros de Custo", false, false);
    // The menu says "Importação de Viagens" and the screen "Importar de Viagens". The two captions
    // are separate columns because the rights key uses the screen's, so making them match would
    // change the key.
    e("mnuMovimentos", "mnuImportaViagensExcel", "Importação de Viagens (Ficheiro Excel)", "frmMovViagens_ImportaExcel",
      "Importar de Viagens (Ficheiro de Excel)", true, false);
    e("mnuMovimentos", "mnuAvisos", "Controlo de Avisos", "frmAvisos", "Controlo de Avisos", false, true);
    e("mnuListagens", "mnuImpViagens", "Relação de Viagens", "frmImpViagens", "Relação de Viagens", false, false);
    e("mnuListagens", "mnuImpDiarioViagens", "Diário de Viagens", "frmImpDiarioViagens", "Diário de Viagens", false, false);
    e("mnuListagens", "mnuImpSeguros", "Relação de Seguros", "frmImpSeguros", "Relação de Seguros", false, false);
    e("mnuListagens", "mnuImpDiarioCartoes", "Diário de Cartões", "frmImpDiarioCartoes", "Diário de Cartões", false, false);
    e("mnuImpCC", "mnuImpCC_Custos", "Relação de Custos de Viagens", "frmImpCC_Viagens",
      "Relação de Custos de Viagens por Centro de Custo", false, false);
    e("mnuImpCC", "mnuImpCC_ViagensPassageiro", "Custos com Deslocações", "frmImpCC_CustosDeslocacoes",
      "Custos com Deslocações por Centro de Custo", false, false);
    e("mnuImpCC", "mnuImpOrcamentos", "Relação de Orçamentos", "frmImpOrcamentos", "Relação de Orçamentos", false, false);
    e("mnuImpCC", "mnuImpCC_Cartoes", "Relação de Cartões", "frmImpCC_Cartoes", "Relação de Cartões por Centro de Custo",
      false, false);
    e("Tabelas", "mnuTabPassageiros", "Passageiros", "frmTabPassageiros", "Tabela de Passageiros", false, false);
    e("Tabelas", "mnuTabAgencias", "Agências", "frmTabAgencias", "Tabela de Agências", false, false);
    e("Tabelas", "mnuTabViaturas", "Viaturas", "frmTabViaturas", "Tabela de Viaturas", false, false);
    e("Tabelas", "mnuTabItinerarios", "Itinerários", "frmTabItinerarios", "Tabela de Itinerários", false, false);
    e("Tabelas", "mnuTabHoteis", "Hotéis", "frmTabHoteis", "Tabela de Hotéis", false, false);
    e("Tabelas", "mnuTabSeguradoras", "Seguradoras", "frmTabSeguradoras", "Tabela de Seguradoras", false, false);
    e("Tabelas", "mnuTabMotivosViagem", "Motivos da Viagem", "frmTabMotivosViagem", "Tabela de Motivos da Viagem", false,
      false);
    e("Tabelas", "mnuTabEstadosBilhete", "Estados do Bilhete", "frmTabEstadosBilhete", "Tabela de Estados do Bilhete",
      false, false);
    e("Tabelas", "mnuTabCentrosCusto", "Centros de Custo", "frmTabCentroCustos", "Tabela de Centros de Custo", false,
      false);
    e("Tabelas", "mnuUtilizadores", "Utilizadores / Acessos", "frmTabUtilizadores", "Tabela de Utilizadores", false,
      false);
    e("mnuImpTabelas", "mnuImpTabPassageiros", "Passageiros", "frmImpTabPassageiros",
      "Impressão da Tabela de Passageiros", false, false);
    e("mnuImpTabelas", "mnuImpTabAgencias", "Agências", "frmImpTabAgencias", "Impressão da Tabela de Agências", false,
      false);
    e("mnuImpTabelas", "mnuImpTabViaturas", "Viaturas", "frmImpTabViaturas", "Impressão da Tabela de Viaturas", false,
      false);
    e("mnuImpTabelas", "mnuImpTabItinerarios", "Itinerários", "frmImpTabItinerarios",
      "Impressão da Tabela de Itinerários", false, false);
    e("mnuImpTabelas", "mnuImpTabHoteis", "Hotéis", "frmImpTabHoteis", "Impressão da Tabela de Hotéis", false, false);
    e("mnuImpTabelas", "mnuImpTabSeguradoras", "Seguradoras", "frmImpTabSeguradoras",
      "Impressão da Tabela de Seguradoras", false, false);
    e("mnuImpTabelas", "mnuImpTabMotivosViagem", "Motivos da Viagem", "frmImpTabMotivosViagem",
      "Impressão da Tabela de Motivos da Viagem", false, false);
    e("mnuImpTabelas", "mnuImpTabEstadosBilhete", "Estados do Bilhete", "frmImpTabEstadosBilhete",
      "Impressão da Tabela de Estados do Bilhete", false, false);
    e("mnuImpTabelas", "mnuImpTabCentroCustos", "Centros de Custo", "frmImpTabCentroCustos",
      "Impressão da Tabela de Centros de Custo", false, false);
    e("mnuImpTabelas", "mnuImpTabUtilizadores", "Utilizadores", "frmImpTabUtilizadores",
      "Impressão da Tabela de Utilizadores", false, false);
    e("mnuUtilitarios", "mnuParamgeral", "Parâmetros Gerais da Aplicação", "frmParamGeral", "Parâmetros Gerais", false,
      true);
    e("mnuUtilitarios", "mnuLogGeral", "Histórico de Utilizador", "frmLogGeral", "Histórico de Utilizador", false, false);
    e("mnuUtilitarios", "mnuSegurancas", "Seguranças e Reposição da Base de Dados", "frmSegurancas",
      "Seguranças e Reposição da Base de Dados", true, false);
    // An empty form marks an entry that runs in the main window without a gate; the registry check
    // is skipped for it.
    e("mnuUtilitarios", "mnuActDB", "Actualização da Base de Dados", "", "", false, true);
    e("mnuUtilitarios", "Informa", "&Info...", "", "", false, true);
}

void TstWMenu::entradasDoMenu()
{
    QFETCH(QString, menu);
    QFETCH(QString, controlo);
    QFETCH(QString, caption);
    QFETCH(QString, form);
    QFETCH(QString, legendaEcra);
    QFETCH(bool, modal);
    QFETCH(bool, activa);
    Registo r;
    std::unique_ptr<WMenu> m(novo(r));
    QAction *a = m->accao(controlo);
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->isEnabled(), activa);
    // In its menu, after the entries that come before it in the table.
    auto *pai = m->findChild<QMenu *>(menu);
    QVERIFY(pai && pai->actions().contains(a));
    // These outlive the call, so they carry the position from one row to the next. mnuMovViagens
    // gets 0 and mnuMovCartoes 1; mnuImpViagens starts again at 0 because its menu differs. This
    // holds only when the rows run in table order from the first.
    static QString menuAnterior;
    static int posicao = 0;
    posicao = menuAnterior == menu ? posicao + 1 : 0;
    menuAnterior = menu;
    // indexOf counts every action in the menu, separators included, so a separator placed before
    // an entry would shift it and fail here.
    QCOMPARE(pai->actions().indexOf(a), posicao);
    // The menu table and the screen registry are filled separately; this ties each gated entry to
    // a registry entry with the same form, caption and modal flag.
    if (!form.isEmpty()) {
        const EntradaEcra *e = RegistoEcras::programa().entrada(form);
        QVERIFY(e);
        QCOMPARE(e->form, form);
        QCOMPARE(e->caption, legendaEcra);
        QCOMPARE(e->modal, modal);
    }
}

void TstWMenu::entradaComPorta_data()
{
    // Every gated entry; the registry's names, captions and modal flags are checked against the
    // menu table by entradasDoMenu.
    QTest::addColumn<QString>("controlo");
    QTest::addColumn<QString>("esperado");
    // The registry is one for the whole program and tests take factories out of it, so the
    // registration is repeated before reading it.
    RegistaEcrasShell(RegistoEcras::programa());
    int comPorta = 0;
    for (const EntradaMenu &e : MenuZelvani::entradas()) {
        if (!e.comPorta())
            continue;
        ++comPorta;
        const EntradaEcra *ecra = RegistoEcras::programa().entrada(e.form);
        QVERIFY(ecra);
        // The expected text has the same form as the one Registo records, so the test can compare
        // the two directly.
        QTest::newRow(qPrintable(e.controlo))
            << e.controlo
            << QStringLiteral("porta %1|%2|%3").arg(ecra->form, ecra->caption, ecra->modal ? u"modal"_qs : u"modeless"_qs);
    }
    // By menu, 5 + 4 + 4 + 10 + 10 + 3 = 36. A new gated entry has to raise this number as well as
    // get a row in entradasDoMenu_data.
    QCOMPARE(comPorta, 36);
}

void TstWMenu::entradaComPorta()
{
    QFETCH(QString, controlo);
    QFETCH(QString, esperado);
    // Every screen built, so that every entry can be chosen.
    RegistoEcras &registo = RegistoEcras::programa();
    QStringList postos;
    for (const EntradaEcra &e : registo.entradas())
        if (!e.temFabrica()) {
            postos << e.form;
            registo.registarFabrica(e.form, [] { return std::make_unique<QWidget>(); });
        }
    Registo r;
    std::unique_ptr<WMenu> m(novo(r));
    // Triggering a disabled action does nothing, so the entries must reflect the factories just
    // registered or the gate would never be asked.
    m->actualizaEntradas();

    r.admite = true;
    m->accao(controlo)->trigger();
    // An admitted choice asks the gate exactly once, with no message from the main window.
    QCOMPARE(r.chamadas, QStringList{esperado});
    QVERIFY(m_prompter->calls.isEmpty());

    // Same window and same entry: the second trigger must ask the gate again, so the list grows to
    // two equal lines and the earlier admission is not remembered.
    r.admite = false;
    m->accao(controlo)->trigger();
    QCOMPARE(r.chamadas, (QStringList{esperado, esperado}));
    QCOMPARE(m_prompter->operations(), QStringList{QStringLiteral("alertInfo")});
    const PromptCall &c = m_prompter->calls[0];
    QCOMPARE(c.titulo, QStringLiteral("Zelvani"));
    QCOMPARE(c.mensagem, QStringLiteral("Acesso negado à opção!"));
    QCOMPARE(c.icon, 2);
    QCOMPARE(c.botoes, QStringList{QStringLiteral("&Ok")});
    // Neither the admitted nor the refused choice writes to the log.
    QVERIFY(log().isEmpty());

    // An empty function takes the factory away again. Without this the later tests would find
    // these entries enabled.
    for (const QString &f : postos)
        registo.registarFabrica(f, {});
}

void TstWMenu::registoDoProgramaCumpreOContrato()
{
    RegistaEcrasShell(RegistoEcras::programa());
    QCOMPARE(RegistoEcras::programa().problemas(), QStringList());
}

void TstWMenu::construcaoNaoRegistaEcras()
{
    // The screens come from main.cpp; the main window only shows what is there.
    RegistoEcras &registo = RegistoEcras::programa();
    // A failed check returns from the function at once, so the restoring is tied to scope exit.
    // Being declared before the window, it runs after the window is gone.
    const auto repoe = qScopeGuard([&registo] { RegistaEcrasShell(registo); });
    registo.registarFabrica(u"frmAvisos", {});
    registo.registarFabrica(u"frmParamGeral", {});
    Registo r;
    std::unique_ptr<WMenu> m(novo(r));
    // Checked after the window exists: a constructor that registered screens by itself would have
    // put these factories back.
    QVERIFY(!registo.entrada(u"frmAvisos")->temFabrica());
    QVERIFY(!registo.entrada(u"frmParamGeral")->temFabrica());
    QVERIFY(!m->accao(QStringLiteral("mnuAvisos"))->isEnabled());
    QVERIFY(!m->accao(QStringLiteral("mnuParamgeral"))->isEnabled());
}

void TstWMenu::actualizacaoDaBaseDeDados_data()
{
    QTest::addColumn<int>("resposta");
    QTest::addColumn<bool>("actualiza");
    // The answers are button positions counted from 1: 1 is "&Sim" and 2 is "&Não".
    QTest::newRow("Sim") << 1 << true;
    QTest::newRow("Não") << 2 << false;
    // Enter takes the default button and Esc the escape button, so these two rows depend on
    // defaultIndex being 1 and escIndex being 2.
    QTest::newRow("Enter") << int(RecordingPrompter::Enter) << true;
    QTest::newRow("Esc") << int(RecordingPrompter::Esc) << false;
}

void TstWMenu::actualizacaoDaBaseDeDados()
{
    QFETCH(int, resposta);
    QFETCH(bool, actualiza);
    Registo r;
    std::unique_ptr<WMenu> m(novo(r));
    // Something for the forced pass to put back.
    m_bd->exec(QStringLiteral("DROP INDEX movviagens_idx_idprocesso"));
    // Queued before the trigger because the question is asked, and answered, inside it.
    m_prompter->answers << resposta;
    m->accao(QStringLiteral("mnuActDB"))->trigger();
    // The dropped index is the evidence: a count of 1 means the structure pass ran and rebuilt it,
    // 0 that it did not run.
    const QString indice =
        apoio::valor(m_bd->connection(), QStringLiteral("SELECT count(*) FROM pg_indexes "
                                                        "WHERE indexname = 'movviagens_idx_idprocesso'"));
    // value(0) gives an empty call if nothing was asked, so the next compare fails cleanly instead
    // of reading past the list.
    const PromptCall &pergunta = m_prompter->calls.value(0);
    QCOMPARE(pergunta.operation, QStringLiteral("alertYesNo"));
    QCOMPARE(pergunta.titulo, QStringLiteral("CONFIRMAÇÃO"));
    QCOMPARE(pergunta.mensagem, QString());
    QCOMPARE(pergunta.pergunta, QStringLiteral("Confirma a actualização da Base de Dados"));
    QCOMPARE(pergunta.icon, 1);
    QCOMPARE(pergunta.botoes, (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
    QCOMPARE(pergunta.defaultIndex, 1);
    QCOMPARE(pergunta.escIndex, 2); // Esc never upgrades
    if (actualiza) {
        QCOMPARE(indice, QStringLiteral("1"));
        QCOMPARE(m_prompter->operations(), (QStringList{QStringLiteral("alertYesNo"), QStringLiteral("alertInfo")}));
        QCOMPARE(m_prompter->calls[1].titulo, QString());
        QCOMPARE(m_prompter->calls[1].mensagem, QStringLiteral("Fim da Actualização da Base de Dados."));
        QCOMPARE(m_prompter->calls[1].icon, 0);
    } else {
        QCOMPARE(indice, QStringLiteral("0"));
        QCOMPARE(m_prompter->operations(), QStringList{QStringLiteral("alertYesNo")});
        // After a refusal the index is still missing, and the database is shared with the later
        // tests, so the test rebuilds it itself.
        ADataBase::ActualizaEstrutura(m_bd->connection(), true);
    }
    QVERIFY(r.chamadas.isEmpty());
    QVERIFY(log().isEmpty());
}

void TstWMenu::informacoes()
{
    Registo r;
    std::unique_ptr<WMenu> m(novo(r));
    QString legenda;
    bool modal = false;
    // trigger() does not return while the box is open. The zero timer is queued first and fires
    // inside the box's own event loop, where it reads the box and closes it.
    QTimer::singleShot(0, m.get(), [&] {
        QWidget *caixa = QApplication::activeModalWidget();
        if (!caixa)
            return;
        // Read before close(), since the box may not outlive it. If no box was found, the text
        // stays empty and the compare below fails.
        legenda = caixa->windowTitle();
        modal = caixa->isModal();
        caixa->close();
    });
    m->accao(QStringLiteral("Informa"))->trigger();
    QCOMPARE(legenda, QStringLiteral("Informações Zelvani"));
    QVERIFY(modal);
    QVERIFY(r.chamadas.isEmpty());
}

void TstWMenu::cargaPreencheBarraGlobaisELog()
{
    m_bd->exec(QStringLiteral("INSERT INTO paramgeral (empresa_designacao, empresa_contribuinte, email_ssl, email_port) "
                              "VALUES ('Viagens, Lda.', '500100200', 1, 465)"));
    m_bd->exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador, wmenu_backcolor) VALUES ('ANA', 33023)"));
    // A value the machine cannot be expected to have, so the later compare shows that the load
    // overwrites it.
    EstadoLogin::actual().NomeMaquina = QStringLiteral("antes");
    Registo r;
    QPointer<WMenu> m = novo(r);
    // Set only now because it needs the window. The hook looks it up at each call, so a snapshot
    // added after the hooks were handed over still counts.
    r.instantaneo = [&] { return m->painel(1)->text() + u'|' + m->painel(2)->text() + u'|' + m->painel(5)->text(); };
    // The load runs on show, not in the constructor; everything checked below follows from this
    // line.
    m->show();

    // Fixes the order: the notices' gate is asked first, then the schedule runs with 0. The
    // snapshot shows that the company, user and version panels are already filled by then.
    QCOMPARE(r.chamadas, (QStringList{QStringLiteral("porta frmAvisos|Controlo de Avisos|modeless"),
                                      QStringLiteral("seguranca 0 Viagens, Lda.| ana |") + TextoVersao()}));
    QCOMPARE(m->painel(1)->text(), QStringLiteral("Viagens, Lda."));
    QCOMPARE(m->painel(2)->text(), QStringLiteral(" ana "));
    QCOMPARE(m->painel(5)->text(), TextoVersao());
    const DadosEmpresa &d = DadosEmpresa::actual();
    QCOMPARE(d.EmpresaNome, QStringLiteral("Viagens, Lda."));
    QCOMPARE(d.EmpresaContribuinte, QStringLiteral("500100200"));
    QVERIFY(d.EmailSSL);
    QCOMPARE(d.EmailPorta, qint16(465));
    // A name saved later in the session (the general parameters' save tells it) shows at once.
    DadosEmpresa::actual().EmpresaNome = QStringLiteral("Viagens & Férias, S.A.");
    // Changing the global alone repaints nothing; the signal makes the panel read it again. The
    // name holds an ampersand, so the compare also shows that the panel keeps it as typed.
    emit AvisoEmpresa::actual().mudou();
    QCOMPARE(m->painel(1)->text(), QStringLiteral("Viagens & Férias, S.A."));
    QCOMPARE(EstadoLogin::actual().NomeMaquina, QSysInfo::machineHostName());
    QCOMPARE(log(), QStringList{QStringLiteral("Menu do Zelvani|Entrou|Zelvani|")});
    // 33023 = 255 + 256 x 128: red 255, green 128 (the users' table spells the login in capitals).
    QCOMPARE(m->area()->background().color(), QColor(255, 128, 0));
    QVERIFY(m_prompter->calls.isEmpty());
    // The users screen repaints at once.
    m->setBackColor(0xFF0000);
    // The lowest byte is red and the highest blue, the reverse of the usual RRGGBB, so 0xFF0000
    // comes out as pure blue.
    QCOMPARE(m->area()->background().color(), QColor(0, 0, 255));
}

void TstWMenu::corDoUtilizador_data()
{
    QTest::addColumn<QString>("valor"); // "" for no row, "NULL" for a Null column
    QTest::addColumn<QColor>("cor");    // invalid: the default background
    // Having no row and having a Null both count as colour 0, which is black, and not as the
    // default background.
    QTest::newRow("no row") << "" << QColor(Qt::black);
    QTest::newRow("Null") << "NULL" << QColor(Qt::black);
    // 16777215 is 2^24 - 1, all three colour bytes at 255, and the last value accepted. One more
    // falls back to the default, as does a negative.
    QTest::newRow("white") << "16777215" << QColor(Qt::white);
    QTest::newRow("beyond the colours") << "16777216" << QColor();
    QTest::newRow("negative") << "-1" << QColor();
}

void TstWMenu::corDoUtilizador()
{
    QFETCH(QString, valor);
    QFETCH(QColor, cor);
    // The value goes into the SQL without quotes, so "NULL" becomes a real Null and not text.
    if (!valor.isEmpty())
        m_bd->exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador, wmenu_backcolor) VALUES ('ana', %1)")
                       .arg(valor));
    Registo r;
    QPointer<WMenu> m = novo(r);
    m->show();
    if (cor.isValid())
        QCOMPARE(m->area()->background().color(), cor);
    else
        QCOMPARE(m->area()->background(), m->palette().brush(QPalette::Dark));
}

void TstWMenu::semLinhaDeParametrosNadaMuda()
{
    // A reference to the live globals, so the checks after each show() see what that load left
    // there.
    DadosEmpresa &d = DadosEmpresa::actual();
    d.EmpresaNome = QStringLiteral("Anterior");
    d.EmailPorta = 25;
    d.EmailSSL = true;
    {
        Registo r;
        QPointer<WMenu> m = novo(r);
        m->show();
        // With no row in paramgeral the load leaves the globals alone, and the panel shows the
        // name already held there.
        QCOMPARE(m->painel(1)->text(), QStringLiteral("Anterior"));
        QCOMPARE(d.EmailPorta, qint16(25));
        QVERIFY(d.EmailSSL);
        // A QPointer owns nothing, so the window is deleted by hand: it must not outlive the
        // Registo its hooks point to, nor exist beside the second window.
        delete m;
    }
    // A Null port keeps its global; an SSL value other than 1, 0, -1 is reported and is False.
    m_bd->exec(QStringLiteral("INSERT INTO paramgeral (empresa_designacao, email_ssl, email_port) VALUES ('Nova', 7, NULL)"));
    Registo r;
    QPointer<WMenu> m = novo(r);
    m->show();
    QCOMPARE(d.EmpresaNome, QStringLiteral("Nova"));
    QCOMPARE(d.EmpresaContribuinte, QString());
    QCOMPARE(d.EmailPorta, qint16(25));
    // It was true before this load, so the value 7 actively turns it off and does not merely leave
    // it unset.
    QVERIFY(!d.EmailSSL);
    // The single message is for the SSL value; the Null port is kept quietly.
    QCOMPARE(m_prompter->calls.size(), 1);
}

void TstWMenu::semLigacaoTermina()
{
    // Passing false stops the lookup from opening the connection again just before it is closed.
    QSqlDatabase::database(LigacaoGeral, false).close();
    Registo r;
    QPointer<WMenu> m = novo(r);
    m->show();
    // This is the only hook called: without a connection the load asks for no notices and runs no
    // schedule.
    QCOMPARE(r.chamadas, QStringList{QStringLiteral("terminar")});
    QCOMPARE(m_prompter->operations(), QStringList{QStringLiteral("alertInfo")});
    const PromptCall &c = m_prompter->calls[0];
    QCOMPARE(c.titulo, QStringLiteral("Falha de Ligação"));
    QCOMPARE(c.mensagem, QStringLiteral("Detectou-se que a conexão ao servidor não foi corretamente estabelecida!\r"
                                        "A aplicação vai terminar."));
    QCOMPARE(c.icon, 2);
    QCOMPARE(c.botoes, QStringList{QStringLiteral("&Ok")});
}

void TstWMenu::avisosRecusadosNadaMostram()
{
    Registo r;
    r.admite = false;
    QPointer<WMenu> m = novo(r);
    m->show();
    QCOMPARE(r.chamadas.value(0), QStringLiteral("porta frmAvisos|Controlo de Avisos|modeless"));
    // A refusal during the load is silent, unlike the refusal of a menu choice, which shows
    // "Acesso negado à opção!".
    QVERIFY(m_prompter->calls.isEmpty());
    QVERIFY(m->area()->subWindowList().isEmpty());
}

void TstWMenu::fechoPelaOrdem()
{
    // Marks the user as present first; otherwise the check for Livre at the end would pass without
    // the close doing anything.
    QVERIFY(Mervo::Utilizador_Entrada(QStringLiteral("ana")));
    Registo r;
    // Gives the number of log rows and the connection's state. "seguranca 1 2 aberta" therefore
    // reads as: argument 1, two rows (Entrou and Fechou), connection still open.
    r.instantaneo = [this] {
        return QString::number(log().size()) + u' ' + (Ligacao::geral().aberta() ? u"aberta"_qs : u"fechada"_qs);
    };
    QPointer<WMenu> m = novo(r);
    m->show();
    // A screen open inside it.
    auto ecra = std::make_unique<QWidget>();
    ecra->setObjectName(QStringLiteral("frmQualquer"));
    // Ownership moves to the host on the next line, so only this guarded pointer can tell later
    // whether the close destroyed the screen.
    QPointer<QWidget> aberto = ecra.get();
    AnfitriaoEcras::actual().mostra(std::move(ecra), false);
    QCOMPARE(m->area()->subWindowList().size(), 1);
    // Drops the calls made by the load, leaving only those of the close to compare.
    r.chamadas.clear();

    m->accao(QStringLiteral("Logoff"))->trigger();
    descarregaPendentes();
    // "Fechou" is written before the schedule runs, the connection closed after it.
    QCOMPARE(r.chamadas, (QStringList{QStringLiteral("seguranca 1 2 aberta"), QStringLiteral("login")}));
    QVERIFY(!Ligacao::geral().aberta());
    QVERIFY(m.isNull());
    QVERIFY(aberto.isNull());
    QCOMPARE(JanelaPrincipal::actual(), nullptr);
    // The close shut the general connection, so it is opened again before the log and the presence
    // are read.
    apoio_shell::reabreGeral();
    QCOMPARE(log(), (QStringList{QStringLiteral("Menu do Zelvani|Entrou|Zelvani|"),
                                 QStringLiteral("Menu do Zelvani|Fechou|Zelvani|")}));
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("ana")), Mervo::EstadoPresenca::Livre);
}

void TstWMenu::fechoSoUmaVez()
{
    Registo r;
    QPointer<WMenu> m = novo(r);
    m->show();
    m->OutLogoff();
    // The window may already be gone or only waiting for deletion. If it is still there, this
    // second close must not log, run the schedule or return to the login again.
    if (m)
        m->close();
    apoio_shell::reabreGeral();
    // The text includes the argument, so the load's "seguranca 0" is not counted.
    QCOMPARE(r.chamadas.filter(QStringLiteral("seguranca 1")).size(), 1);
    QCOMPARE(r.chamadas.count(QStringLiteral("login")), 1);
    // One Entrou from the load and one Fechou from the close; a repeated close would make it
    // three.
    QCOMPARE(log().size(), 2);
}

void TstWMenu::inventarioNaoEntraNemSai()
{
    // The user is made present beforehand so that the test can show the close leaves that presence
    // alone.
    QVERIFY(Mervo::Utilizador_Entrada(QStringLiteral("ana")));
    Registo r;
    QPointer<WMenu> m = novo(r);
    {
        // The mode lasts until the end of this block, so both the show and the close must happen
        // inside it.
        const ModoInventario inventario;
        m->show();
        m->close();
    }
    descarregaPendentes();
    QVERIFY(m.isNull());
    QVERIFY(r.chamadas.isEmpty());
    QVERIFY(log().isEmpty());
    QVERIFY(Ligacao::geral().aberta());
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("ana")), Mervo::EstadoPresenca::EmUso);
    // The window did not release the presence in this mode, so the test does, or the user would
    // stay in use for later tests.
    Mervo::Utilizador_Saida(QStringLiteral("ana"));
}

void TstWMenu::portaVerdadeira()
{
    // A login with rights to the two screens of this window; the private connection of the
    // notices uses the same login.
    const QString login = TestCluster::get().superuser;
    EstadoLogin::actual().UtilizadorActual = login;
    for (const char *form : {"frmAvisos", "frmParamGeral"}) {
        const EntradaEcra *e = RegistoEcras::programa().entrada(QString::fromLatin1(form));
        QSqlQuery q(m_bd->connection());
        q.prepare(QStringLiteral("INSERT INTO acessos (utilizador, chave, value) VALUES (?, ?, 1)"));
        q.addBindValue(login);
        // The key is built by ChaveEcra from the registry's form and caption, so the right stored
        // here is under the key for that same entry.
        q.addBindValue(ChaveEcra(e->form, e->caption));
        QVERIFY(q.exec());
    }
    GanchosWMenu g = GanchosWMenu::programa();
    int regressos = 0;
    // The real hooks are kept except this one; a counter replaces the return to the login so that
    // no login opens.
    g.regressoLogin = [&regressos] { ++regressos; };
    QPointer<WMenu> m = new WMenu(g);
    m->show();

    // The notices opened at load inside the main window, checked once, timer running.
    QCOMPARE(m->area()->subWindowList().size(), 1);
    // Gives null if the first window inside is any other screen, which the next check catches.
    auto *avisos = qobject_cast<frmAvisos *>(m->area()->subWindowList().first()->widget());
    QVERIFY(avisos);
    QVERIFY(avisos->tmrTimer().isActive());
    QCOMPARE(m->area()->subWindowList().first()->pos(), QPoint(0, 0));

    m->accao(QStringLiteral("mnuParamgeral"))->trigger();
    QCOMPARE(m->area()->subWindowList().size(), 2);
    QWidget *param = m->area()->activeSubWindow()->widget();
    QCOMPARE(param->objectName(), QStringLiteral("frmParamGeral"));
    // Chosen again: the open one comes to the front, not a second one.
    m->area()->setActiveSubWindow(m->area()->subWindowList().first());
    // The notices were brought to the front just before, so the choice has something to change:
    // the parameters must become active again with the count still at two.
    m->accao(QStringLiteral("mnuParamgeral"))->trigger();
    QCOMPARE(m->area()->subWindowList().size(), 2);
    QCOMPARE(m->area()->activeSubWindow()->widget(), param);
    QVERIFY(m_prompter->calls.isEmpty());

    // A screen without a right: inventoried for the login and refused.
    m_bd->exec(QStringLiteral("UPDATE acessos SET value = 0 WHERE chave LIKE '%frmAvisos%'"));
    // The right changed in the table after the window loaded, and the notices are already open.
    // The refusal shows that the right is read at each choice and that an open screen does not get
    // round it.
    m->accao(QStringLiteral("mnuAvisos"))->trigger();
    QCOMPARE(m_prompter->operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(m_prompter->calls[0].mensagem, QStringLiteral("Acesso negado à opção!"));

    m->close();
    descarregaPendentes();
    QCOMPARE(regressos, 1);
}

void TstWMenu::barraProgresso()
{
    Registo r;
    std::unique_ptr<WMenu> m(novo(r));
    // No window is passed, so the call has to reach the main window that is alive; that is why one
    // is built first.
    Mervo::prgMenu(true, 30);
    QVERIFY(m->barraProgresso()->isVisibleTo(m.get()));
    QCOMPARE(m->barraProgresso()->maximum(), 30);
    Mervo::prgMenu_Value();
    Mervo::prgMenu_Value();
    // The bar starts at 0 and each call adds one, so two calls give 2 out of 30.
    QCOMPARE(m->barraProgresso()->value(), 2);
    QCOMPARE(m->prgValor(), 2.0f);
    Mervo::prgMenu(false, 0);
    QVERIFY(!m->barraProgresso()->isVisibleTo(m.get()));
}

void TstWMenu::corPelaJanelaPrincipal()
{
    // Another screen (the users' table) reaches the colour through the main window's interface.
    Registo r;
    std::unique_ptr<WMenu> m(novo(r));
    JanelaPrincipal *j = JanelaPrincipal::actual();
    QVERIFY(j);
    j->setBackColor(33023);
    QCOMPARE(j->backColor(), 33023);
    QCOMPARE(m->area()->background().color(), QColor(255, 128, 0));
    j->setBackColor(-1);
    // The value is kept as given even though it is no colour; only the painting falls back to the
    // default.
    QCOMPARE(j->backColor(), -1);
    QCOMPARE(m->area()->background(), m->palette().brush(QPalette::Dark));
}

void TstWMenu::menuInverte_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("marcadas"); // ticks after the choice, rows 1-3 ("1" ticked)
    // The rows start as "101", so inverting gives "010" and dismissing the menu leaves "101".
    QTest::newRow("invert") << "Inverte_Select" << "010";
    QTest::newRow("all on") << "Inverte_Select_Liga" << "111";
    QTest::newRow("all off") << "Inverte_Select_Desliga" << "000";
    QTest::newRow("dismissed") << "" << "101";
}

void TstWMenu::menuInverte()
{
    QFETCH(QString, entrada);
    QFETCH(QString, marcadas);
    Registo r;
    std::unique_ptr<WMenu> m(novo(r));
    m->show();
    GridView lista;
    MervoListas::Cria_lvwLISTA(&lista, QStringLiteral("Código,1000/"));
    lista.setCaixas(true);
    for (int i = 0; i < 3; ++i) {
        LinhaGrelha l;
        l.celulas = {QString::number(i)};
        // Ticks the first and third rows and leaves the middle one off, so inverting, all on, all
        // off and no choice each give a different result.
        l.marcada = i != 1;
        lista.modelo()->acrescentaLinha(l);
    }
    // The call below waits on the pop-up, so the choice is queued beforehand and made while the
    // menu is open.
    QTimer::singleShot(0, m.get(), [&] {
        QMenu *popup = m->menuInverte();
        // The "dismissed" row has an empty name, which finds no action, so the menu is only
        // closed.
        if (QAction *a = m->accao(entrada))
            a->trigger();
        popup->close();
    });
    // The result says whether something was chosen: false for the dismissed menu, when no tick may
    // change.
    QCOMPARE(MervoListas::LVW_LISTA_Inverte_Check(&lista, false), !entrada.isEmpty());
    QString obtidas;
    for (int i = 0; i < 3; ++i)
        obtidas += lista.modelo()->marcada(i) ? u'1' : u'0';
    QCOMPARE(obtidas, marcadas);
    // These three flags are global, so any left up after the call would still be up at the next
    // use of the menu.
    QVERIFY(!LVW_InverteSeleccao && !LVW_LigaTodos && !LVW_DesligaTodos);
}

void TstWMenu::relogioNaBarra_data()
{
    QTest::addColumn<bool>("diaMes");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("hora");
    QTest::newRow("day first") << true << "05-03-2024" << "09:05:07";
    // The regional settings change both panels: date order and separator, and a 12-hour time with
    // no leading zero.
    QTest::newRow("month first") << false << "03/05/2024" << "9:05:07 AM";
}

void TstWMenu::relogioNaBarra()
{
    QFETCH(bool, diaMes);
    QFETCH(QString, data);
    QFETCH(QString, hora);
    const RegionaisGuard regionais(diaMes ? RegionaisGuard::diaMesAno() : RegionaisGuard::mesDiaAno());
    // Must be in place before the window is built, because the date panel is checked without the
    // window ever being shown.
    FixedClock relogio(QDate(2024, 3, 5), QTime(9, 5, 6));
    Registo r;
    std::unique_ptr<WMenu> m(novo(r));
    QCOMPARE(m->painel(3)->text(), data);
    // The fixed clock does not advance by itself. Moving it from second 6 to second 7 makes the
    // new time proof that the panel was refreshed after construction.
    relogio.set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7), Qt::UTC));
    // Slightly over one second, so that a one-second timer fires at least once.
    QTest::qWait(1100); // kept current by the status bar's own second timer
    QCOMPARE(m->painel(4)->text(), hora);
}

ZELVANI_TEST_MAIN(TstWMenu)
#include "tst_wmenu.moc"
