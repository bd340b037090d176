// The rights editor and its find window, offscreen over the rows the inventory makes for the
// test screens: the tree and its ticking rules, the menu, the save (all or nothing), the
// creation offer, reload and close; the find's "+" terms, positions and wrap message.
#include "apoio_acessos.h"
#include "apoio_esquema.h"
#include "support/main_teste.h"

#include "app/acessos_arvore.h"
#include "app/acessos_direitos.h"
#include "app/acessos_editor.h"
#include "app/acessos_procurar.h"
#include "app/adatabase.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "support/ponteiro_na_espera.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "support/titular_bloqueio.h"
#include "util/janela_principal.h"
#include "util/registo_alterado.h"
#include "util/sessao.h"
#include "util/transaccao_aberta.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace apoio_acessos;

// QtTest runs init() before and cleanup() after each test function and each data row, so every one
// works on its own database, inventory and editor. Editors are held in two ways: a unique_ptr
// where the test keeps the editor to the end, a QPointer where saving or closing is expected to
// delete it and the test must see that happen.
class TstAcessosEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void nosDasLinhas();
    void rotuloDoUtilizador();
    void arvoreDoUtilizador();
    void marcarPropagaPelaArvore();
    void espacoMarcaONoActual();
    void cabeNaJanela();
    void entradasDoMenu();
    void gravarEscreveCadaNoEFecha();
    void gravacaoQueFalhaNaoMudaNada();
    void gravacaoEsperaLimitada();
    void gravacaoDesactualizadaRecusada();
    void supervisorNadaGrava();
    void gravacaoComTransaccaoAberta_data();
    void gravacaoComTransaccaoAberta();
    void ofertaDeCriacao_data();
    void ofertaDeCriacao();
    void linhasIlegiveisNaoSaoFaltaDeLinhas();
    void fecharERecarregar();
    void recarregarEsperaLimitada();
    void recarregarSemLigacao();

    void procuraPorTermos_data();
    void procuraPorTermos();
    void procurarEProximo();
    void procurarDoInicio();
    void noEncontradoFicaVisivel();
    void janelaDeProcura();

private:
    // The editor has no parent, so whoever calls this owns it until the editor deletes itself. Its
    // tree is still empty here: a test calls CarregaArvore() or ShowForm() before it looks at
    // nodes.
    frmAcessos *editor(const QString &login = QStringLiteral("ana"))
    {
        auto *ed = new frmAcessos(*m_acessos);
        ed->setUtilizador(login);
        return ed;
    }
    // Each right of "ana" as caption of the control, caption of the screen, "=" and value, so a
    // cleared "Apagar" reads "Apagar" + CaptionUm + "=0". The program's own row has both captions
    // empty and reads just "=1" or "=0". The "C" collation sorts keys by byte, which keeps the
    // expected lists independent of the cluster's locale.
    QStringList valores() const
    {
        return apoio::linhas(m_bd->connection(),
                             QStringLiteral("SELECT ctrlcap || caption || '=' || coalesce(value::text, 'null') FROM "
                                            "acessos WHERE utilizador = 'ana' ORDER BY chave COLLATE \"C\""));
    }
    static QStringList textos(const QList<QTreeWidgetItem *> &nos)
    {
        QStringList r;
        for (const QTreeWidgetItem *n : nos)
            r << n->text(0);
        return r;
    }
    // Each node's text with "+" ticked or "-" clear, in load order.
    static QStringList marcas(const frmAcessos *ed)
    {
        QStringList r;
        // A partly checked node would read "-" as well, since the test is for Qt::Checked and
        // nothing else.
        for (const QTreeWidgetItem *n : ed->nos())
            r << (n->checkState(0) == Qt::Checked ? u'+' : u'-') + n->text(0);
        return r;
    }
    // The first node in load order with exactly this text, or nullptr when there is none.
    // fecharERecarregar() relies on the nullptr to show that a row has gone; the other callers use
    // the result unchecked, so their text has to exist in the tree.
    static QTreeWidgetItem *no(const frmAcessos *ed, const QString &texto)
    {
        for (QTreeWidgetItem *n : ed->nos())
            if (n->text(0) == texto)
                return n;
        return nullptr;
    }
    // Carries out the pending deleteLater() calls at once. Outside an event loop they would stay
    // queued and a QPointer to a closed editor would still be set, so tests call this before
    // checking that an editor is gone, and also before checking that it survived.
    static void descarta() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Each of these is built on the one before it, so the declaration order makes the implicit
    // destruction run the right way round, the same order cleanup() uses.
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegistoEcras> m_registo;
    std::unique_ptr<Acessos> m_acessos;
};

namespace {

// Key of the first test screen: program, form name and caption joined with no separator. A
// button's key is this plus the control's name, as in Um + "cmdFechar", and the tests that insert
// their own rows build keys that way.
const QString Um = QStringLiteral("ZelvanifrmTesteUm") + CaptionUm;

// A main window whose progress bar only keeps its values.
class JanelaProgresso final : public JanelaPrincipal {
public:
    // Installs itself as the program's main window and keeps the one it displaced, which the
    // destructor puts back; instances must therefore end in the reverse order of their creation.
    // The three plain values are declared before m_antiga, so they already hold their defaults
    // when instalar() makes this object reachable.
    JanelaProgresso() : m_antiga(instalar(this)) {}
    ~JanelaProgresso() override { instalar(m_antiga); }
    bool prgVisivel() const override { return visivel; }
    void setPrgVisivel(bool v) override { visivel = v; }
    float prgValor() const override { return valor; }
    void setPrgValor(float v) override { valor = v; }
    float prgMax() const override { return maximo; }
    void setPrgMax(float m) override { maximo = m; }
    void prgRefresh() override {}
    void mostraMenuInverte(std::optional<QPoint>) override {}
    qint64 backColor() const override { return -1; }
    void setBackColor(qint64) override {}
    bool visivel = false;
    float valor = 0, maximo = 0;

private:
    JanelaPrincipal *m_antiga;
};
// Both the stored row and the node carry just the first 50 characters of the long caption, so the
// expected texts are cut the same way.
const QString Longa = LegendaLonga.left(50);

// The inventory's rows of the test screens, in load (key) order.
const QStringList TextosCarregados = {
    QStringLiteral("Zelvani"), CaptionDois, QStringLiteral("Adicionar"), CaptionTres, QStringLiteral("Eliminar"),
    CaptionUm, QStringLiteral("Imprimir"), QStringLiteral("Opção"), QStringLiteral("Apagar"),
    QStringLiteral("Gravar"), QStringLiteral("Segundo"), Longa, QStringLiteral("Sim")};

} // namespace

// Order matters: the schema must exist before the inventory writes its rows, and the registry
// before the Acessos object built on it. Afterwards "ana" has 13 rows, the program's own one
// denied and the other 12 allowed, which is the starting point the expected marks in the tests are
// counted from.
void TstAcessosEditor::init()
{
    // This state is shared by the whole process and two tests switch comApagar off in it. Without
    // the reset, the tests that run after them would get an inventory without the "Apagar" button.
    estado() = Estado();
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("supervisor");
    m_bd = std::make_unique<TestDatabase>(QStringLiteral("acessos_editor"));
    QCOMPARE(ADataBase::ActualizaEstrutura(m_bd->connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
    m_registo = std::make_unique<RegistoEcras>(entradas());
    m_acessos = std::make_unique<Acessos>(*m_registo);
    m_acessos->setUtilizador(QStringLiteral("ana"));
    m_acessos->CriaTodososAcessos(QStringLiteral("ana"), true);
}

void TstAcessosEditor::cleanup()
{
    // The find window is one shared instance that keeps its text, option and position between
    // openings, so it is unloaded before the next test. carregado() is asked first because
    // instancia() would create the window just to unload it.
    if (frmProcurar::carregado())
        frmProcurar::instancia().descarregar();
    // Deferred deletes run while the objects and the connection below still exist; only then are
    // those taken down, last made first.
    descarta();
    m_acessos.reset();
    m_registo.reset();
    m_bd.reset();
}

// Checks the step from rows to nodes by itself, with no editor or database. The 14 rows give 12
// nodes: the two whose keys are in semNo are dropped and take no position in the result. A Null
// value reads as clear and 2 reads as ticked, so any stored value other than those written by a
// save still has a defined state.
void TstAcessosEditor::nosDasLinhas()
{
    auto l = [](const char *chave, QVariant value, const char *form, const char *caption, const char *ctrlcap) {
        return LinhaAcesso{QString::fromUtf8(chave), value, QString::fromUtf8(form), QString::fromUtf8(caption),
                           QString::fromUtf8(ctrlcap)};
    };
    const QList<LinhaAcesso> linhas = {
        l("Zelvani", 0, "", "", ""),
        l("ZelvaniBotaoSemEcra", 1, "", "", "Solto"),                   // no screen yet: under the program
        l("ZelvanifrmAEcrã A", 1, "frmA", "Ecrã A", ""),                 // a screen without buttons
        l("ZelvanifrmBEcrã B", QVariant(), "frmB", "Ecrã B", ""),        // Null reads as clear
        l("ZelvanifrmBEcrã BcmdGravar", 1, "frmB", "Ecrã B", "  &Gravar "),
        l("ZelvanifrmBEcrã BcmdFechar", 1, "frmB", "Ecrã B", "fechar"),
        l("ZelvanifrmBEcrã BcmdBranco", 1, "frmB", "Ecrã B", "   "),     // shown by its control's name
        l("ZelvanifrmBEcrã BcmdSair", 1, "frmB", "Ecrã B", "Sair já"),
        l("ZelvanifrmBEcrã BcmdApagar", 0, "frmB", "Ecrã B", "Fechar"),  // a caption made to read as closing
        l("zelvanifrmCEcrã C", 2, "frmC", "Ecrã C", ""),                 // the prefix ignores case
        l("ZelvanixfrmCEcrã CcmdX", 0, "frmC", "Ecrã C", "Xis"),
        l("ZelvanixOutro", 1, "frmD", "Outro", ""),
        l("Outro", 1, "", "", ""),                                       // another program
        l("OutrofrmEEcrã E", 1, "frmE", "Ecrã E", ""),
    };
    // The last field is the parent's index in this same list, -1 for a program. Counting from 0,
    // "Ecrã B" is node 3, so its buttons carry 3; "Xis" carries 7, the screen loaded just before
    // it, although its key does not begin with that screen's key; "Ecrã E" carries 10, the second
    // program.
    const QList<NoAcesso> esperado = {
        {TipoNo::Aplicacao, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"), false, -1},
        {TipoNo::Botao, QStringLiteral("ZelvaniBotaoSemEcra"), QStringLiteral("Solto"), true, 0},
        {TipoNo::Ecra, QStringLiteral("ZelvanifrmAEcrã A"), QStringLiteral("Ecrã A"), true, 0},
        {TipoNo::Ecra, QStringLiteral("ZelvanifrmBEcrã B"), QStringLiteral("Ecrã B"), false, 0},
        {TipoNo::Botao, QStringLiteral("ZelvanifrmBEcrã BcmdGravar"), QStringLiteral("Gravar"), true, 3},
        {TipoNo::Botao, QStringLiteral("ZelvanifrmBEcrã BcmdBranco"), QStringLiteral("cmdBranco"), true, 3},
        {TipoNo::Botao, QStringLiteral("ZelvanifrmBEcrã BcmdApagar"), QStringLiteral("Fechar"), false, 3},
        {TipoNo::Ecra, QStringLiteral("zelvanifrmCEcrã C"), QStringLiteral("Ecrã C"), true, 0},
        {TipoNo::Botao, QStringLiteral("ZelvanixfrmCEcrã CcmdX"), QStringLiteral("Xis"), false, 7},
        {TipoNo::Ecra, QStringLiteral("ZelvanixOutro"), QStringLiteral("Outro"), true, 0},
        {TipoNo::Aplicacao, QStringLiteral("Outro"), QStringLiteral("Outro"), true, -1},
        {TipoNo::Ecra, QStringLiteral("OutrofrmEEcrã E"), QStringLiteral("Ecrã E"), true, 10},
    };
    // The program's buttons that carry no right, by key in any case: whatever their rows' captions.
    const QSet<QString> semNo{QStringLiteral("ZELVANIFRMBECRÃ BCMDFECHAR"), QStringLiteral("zelvanifrmbecrã bcmdsair")
                                                                               .toUpper()};
    // The button captioned "Fechar" keeps its node because its key ends in cmdApagar, while the
    // one captioned "Sair já" loses its node through its key. Leaving nodes out by caption would
    // let an edited caption hide a right from the administrator.
    QCOMPARE(nosDaArvore(linhas, semNo), esperado);
    QVERIFY(nosDaArvore({}, semNo).isEmpty());
}

// With no row in tabutilizadores the label shows the prefix alone. Once "Ana" is stored, setting
// "ana" finds it regardless of case and shows the stored spelling, while the Acessos object goes
// on using the login as it was given.
void TstAcessosEditor::rotuloDoUtilizador()
{
    std::unique_ptr<frmAcessos> ed(editor());
    QCOMPARE(ed->lblNomeUtilizador()->text(), QStringLiteral("Utilizador :  "));
    m_bd->exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('Ana')"));
    ed->setUtilizador(QStringLiteral("ana"));
    QCOMPARE(ed->lblNomeUtilizador()->text(), QStringLiteral("Utilizador :  Ana"));
    QCOMPARE(m_acessos->utilizador(), QStringLiteral("ana"));
}

void TstAcessosEditor::arvoreDoUtilizador()
{
    std::unique_ptr<frmAcessos> ed(editor());
    QCOMPARE(ed->windowTitle(), QStringLiteral("Manutenção de Acessos por Utilizador"));
    QVERIFY(!ed->windowIcon().isNull()); // the program's icon, given at load
    QVERIFY(ed->CarregaArvore());
    QCOMPARE(textos(ed->nos()), TextosCarregados);

    // The program's node comes denied from the inventory, everything else allowed.
    QCOMPARE(marcas(ed.get()).first(), QStringLiteral("-Zelvani"));
    // mid(1) skips the program, and filtering on a leading "-" must leave nothing, so one
    // comparison covers the 12 remaining nodes and a failure lists the ones that were clear.
    QCOMPARE(marcas(ed.get()).mid(1).filter(QRegularExpression(QStringLiteral("^-"))), QStringList());

    QTreeWidget *arvore = ed->TreeView1();
    QCOMPARE(arvore->topLevelItemCount(), 1);
    QTreeWidgetItem *aplicacao = arvore->topLevelItem(0);
    QVERIFY(aplicacao->isExpanded());
    QVERIFY(aplicacao->font(0).bold());
    QCOMPARE(aplicacao->foreground(0).color(), QColor(Qt::blue));
    QCOMPARE(arvore->currentItem(), aplicacao);
    // Shown in alphabetical order, whatever the load order.
    QStringList ecras, botoes;
    for (int i = 0; i < aplicacao->childCount(); ++i)
        ecras << aplicacao->child(i)->text(0);
    QCOMPARE(ecras, (QStringList{CaptionDois, CaptionTres, CaptionUm}));
    // Index 2 is the position in the sorted display just checked; in nos(), which follows the load
    // order, the same screen is at index 5.
    const QTreeWidgetItem *um = aplicacao->child(2);
    QVERIFY(!um->isExpanded());
    for (int i = 0; i < um->childCount(); ++i)
        botoes << um->child(i)->text(0);
    QCOMPARE(botoes, (QStringList{QStringLiteral("Apagar"), QStringLiteral("Gravar"), QStringLiteral("Imprimir"),
                                  QStringLiteral("Opção"), QStringLiteral("Segundo"), QStringLiteral("Sim"), Longa}));
    QCOMPARE(arvore->toolTip(), QStringLiteral("Click com o botão da direita do Rato para outras Opções"));
    // Typed letters do not move through the nodes.
    ed->expandir();
    // The nodes were expanded first so that "Gravar" is on view. With the screens collapsed the
    // letters could find nothing to move to, and an unmoved current node would prove nothing.
    QTest::keyClicks(arvore, QStringLiteral("Gra"));
    QCOMPARE(arvore->currentItem(), aplicacao);

    // Building it again starts afresh.
    QVERIFY(ed->CarregaArvore());
    // A second load must replace the nodes, not add to them: appending would give 26 nodes and two
    // programs at the top level.
    QCOMPARE(ed->nos().size(), TextosCarregados.size());
    QCOMPARE(arvore->topLevelItemCount(), 1);
}

// Setting a node gives its state to everything below it. Ticking also ticks the nodes above, but
// without spreading from them to the siblings: ticking "Gravar" turns on CaptionUm and the program
// and leaves "Imprimir" and the others clear. Changing the check state in code goes through the
// same rules as a click on the box.
void TstAcessosEditor::marcarPropagaPelaArvore()
{
    std::unique_ptr<frmAcessos> ed(editor());
    QVERIFY(ed->CarregaArvore());
    // The user ticks a button: its screen and the program follow.
    no(ed.get(), CaptionUm)->setCheckState(0, Qt::Unchecked);
    // Index 5 in load order is CaptionUm, so mid(5) is that screen followed by its seven buttons.
    // The first five nodes belong to the program and the other two screens.
    QCOMPARE(marcas(ed.get()).mid(5),
             (QStringList{"-" + CaptionUm, "-Imprimir", "-Opção", "-Apagar", "-Gravar", "-Segundo", "-" + Longa,
                          "-Sim"}));
    QCOMPARE(marcas(ed.get()).first(), QStringLiteral("-Zelvani"));
    no(ed.get(), QStringLiteral("Gravar"))->setCheckState(0, Qt::Checked);
    QCOMPARE(marcas(ed.get()),
             (QStringList{"+Zelvani", "+" + CaptionDois, "+Adicionar", "+" + CaptionTres, "+Eliminar",
                          "+" + CaptionUm, "-Imprimir", "-Opção", "-Apagar", "+Gravar", "-Segundo", "-" + Longa,
                          "-Sim"}));

    // Clearing the program clears everything; ticking it again ticks everything.
    no(ed.get(), QStringLiteral("Zelvani"))->setCheckState(0, Qt::Unchecked);
    QCOMPARE(marcas(ed.get()).filter(QRegularExpression(QStringLiteral("^\\+"))), QStringList());
    no(ed.get(), QStringLiteral("Zelvani"))->setCheckState(0, Qt::Checked);
    QCOMPARE(marcas(ed.get()).filter(QRegularExpression(QStringLiteral("^-"))), QStringList());
}

// The same rules as in marcarPropagaPelaArvore(), reached through real key events, which is why
// the window is shown and the tree given the focus first.
void TstAcessosEditor::espacoMarcaONoActual()
{
    std::unique_ptr<frmAcessos> ed(editor());
    QVERIFY(ed->CarregaArvore());
    ed->show();
    QVERIFY(QTest::qWaitForWindowExposed(ed.get()));
    ed->expandir();
    QTreeWidget *arvore = ed->TreeView1();
    arvore->setFocus();
    // Space on a screen clears it with its buttons, as a click on its box would.
    arvore->setCurrentItem(no(ed.get(), CaptionUm));
    QTest::keyClick(arvore, Qt::Key_Space);
    QCOMPARE(marcas(ed.get()).mid(5),
             (QStringList{"-" + CaptionUm, "-Imprimir", "-Opção", "-Apagar", "-Gravar", "-Segundo", "-" + Longa,
                          "-Sim"}));
    // On a button: it is ticked, and so is its screen.
    arvore->setCurrentItem(no(ed.get(), QStringLiteral("Gravar")));
    QTest::keyClick(arvore, Qt::Key_Space);
    QCOMPARE(marcas(ed.get()).mid(5),
             (QStringList{"+" + CaptionUm, "-Imprimir", "-Opção", "-Apagar", "+Gravar", "-Segundo", "-" + Longa,
                          "-Sim"}));
    // The key must toggle the node and do nothing else; a tree that also took it as a search or a
    // move would leave the current node elsewhere.
    QCOMPARE(arvore->currentItem(), no(ed.get(), QStringLiteral("Gravar")));
}

void TstAcessosEditor::cabeNaJanela()
{
    std::unique_ptr<frmAcessos> ed(editor());
    QVERIFY(ed->CarregaArvore());
    ed->show();
    QVERIFY(QTest::qWaitForWindowExposed(ed.get()));
    // Every control lies inside the window, the tree above the buttons.
    const QRect janela = ed->rect();
    // Direct children only, because geometry() is relative to the parent: for deeper widgets it
    // could not be compared with the editor's own rectangle.
    for (QWidget *w : ed->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A hidden child has no place in the shown layout, so its geometry says nothing about
        // whether the controls fit.
        if (!w->isVisible())
            continue;
        QVERIFY2(janela.contains(w->geometry()), qPrintable(w->objectName()));
    }
    const auto *gravar = ed->findChild<QPushButton *>(QStringLiteral("cmdGravar"));
    QVERIFY(ed->TreeView1()->geometry().bottom() < gravar->geometry().top());
}

void TstAcessosEditor::entradasDoMenu()
{
    std::unique_ptr<frmAcessos> ed(editor());
    QVERIFY(ed->CarregaArvore());
    const QStringList entradas = [&] {
        QStringList r;
        for (const QAction *a : ed->Menu()->actions())
            r << a->objectName() + u'=' + a->text();
        return r;
    }();
    QCOMPARE(entradas, (QStringList{QStringLiteral("LigaDesliga=Ligar/Desligar Item e SubItems"),
                                    QStringLiteral("LigaDesligatodos=Ligar/Desligar Todos os Items"),
                                    QStringLiteral("expandir=Expandir Todos os Items"),
                                    QStringLiteral("fechaexp=Fechar Todos os items Expandidos")}));
    // Finds the entry by object name and triggers it, which runs the same slot as choosing it
    // without having to open the menu.
    auto accao = [&](const char *nome) { ed->Menu()->findChild<QAction *>(QString::fromUtf8(nome))->trigger(); };
    const QStringList inicio = marcas(ed.get());

    // The selected node and each direct child inverted one by one; no ticking rules, no grandchildren.
    no(ed.get(), QStringLiteral("Gravar"))->setCheckState(0, Qt::Unchecked);
    ed->TreeView1()->setCurrentItem(no(ed.get(), CaptionUm));
    accao("LigaDesliga");
    // "Gravar" was cleared beforehand so that this inversion turns it on while its screen turns
    // off. Under the ticking rules its tick would have switched CaptionUm back on, so the mixed
    // result shows that those rules are suspended during the inversion.
    QCOMPARE(marcas(ed.get()).mid(5),
             (QStringList{"-" + CaptionUm, "-Imprimir", "-Opção", "-Apagar", "+Gravar", "-Segundo", "-" + Longa,
                          "-Sim"}));
    QCOMPARE(marcas(ed.get()).first(), QStringLiteral("-Zelvani"));
    ed->TreeView1()->setCurrentItem(no(ed.get(), QStringLiteral("Zelvani")));
    accao("LigaDesliga");
    // The program goes from clear to ticked, the first two screens from ticked to clear, and
    // CaptionUm, cleared a moment ago, back to ticked. "Adicionar" and "Eliminar" are
    // grandchildren and keep their ticks under screens that are now clear.
    QCOMPARE(marcas(ed.get()).mid(0, 6), (QStringList{"+Zelvani", "-" + CaptionDois, "+Adicionar", "-" + CaptionTres,
                                                      "+Eliminar", "+" + CaptionUm}));

    // Every node inverted: twice gives the first states back.
    const QStringList antes = marcas(ed.get());
    accao("LigaDesligatodos");
    const QStringList invertidas = marcas(ed.get());
    for (int i = 0; i < antes.size(); ++i) {
        QCOMPARE(invertidas.at(i).mid(1), antes.at(i).mid(1));
        QVERIFY(invertidas.at(i).at(0) != antes.at(i).at(0));
    }
    accao("LigaDesligatodos");
    QCOMPARE(marcas(ed.get()), antes);
    // The states given back differ from those first loaded, so the double inversion cannot have
    // passed by simply loading the tree again.
    QVERIFY(inicio != antes);

    accao("expandir");
    for (const QTreeWidgetItem *n : ed->nos())
        QVERIFY(n->childCount() == 0 || n->isExpanded());
    accao("fechaexp");
    for (const QTreeWidgetItem *n : ed->nos())
        QVERIFY(!n->isExpanded());
}

void TstAcessosEditor::gravarEscreveCadaNoEFecha()
{
    // A row without a node (the screen's closing button, as an earlier version could leave it) is
    // neither shown nor written.
    m_bd->exec(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, chave1, form, ctrl, caption, ctrlcap, "
                              "campotmp) VALUES ('ana', '%1cmdFechar', 7, '%1', 'frmTesteUm', 'cmdFechar', '%2', "
                              "'Sair', 1)")
                   .arg(Um, CaptionUm));
    // A successful save closes and deletes the editor, which a QPointer shows by turning null; a
    // unique_ptr here would delete it a second time.
    QPointer<frmAcessos> ed = editor();
    QVERIFY(ed->CarregaArvore());
    no(ed, QStringLiteral("Zelvani"))->setCheckState(0, Qt::Checked);
    no(ed, QStringLiteral("Apagar"))->setCheckState(0, Qt::Unchecked);
    no(ed, CaptionTres)->setCheckState(0, Qt::Unchecked);
    ed->findChild<QPushButton *>(QStringLiteral("cmdGravar"))->click();
    descarta();
    QVERIFY(ed.isNull());
    // Ticking the program set all 13 nodes to 1; clearing "Apagar" then changed that node alone,
    // and clearing CaptionTres took "Eliminar" with it. The "Sair" row keeps its 7, a value a save
    // does not write, since ticks are stored as 1 or 0. It sorts between "Apagar" and "Gravar"
    // because cmdFechar does.
    QCOMPARE(valores(),
             (QStringList{"=1", CaptionDois + "=1", "Adicionar" + CaptionDois + "=1", CaptionTres + "=0",
                          "Eliminar" + CaptionTres + "=0", CaptionUm + "=1", "Imprimir" + CaptionUm + "=1",
                          "Opção" + CaptionUm + "=1", "Apagar" + CaptionUm + "=0", "Sair" + CaptionUm + "=7",
                          "Gravar" + CaptionUm + "=1", "Segundo" + CaptionUm + "=1", Longa + CaptionUm + "=1",
                          "Sim" + CaptionUm + "=1"}));
}

// A trigger refuses one row in the middle of the save. The rows written before it must be undone
// with it, the editor must stay open with its ticks, and the report must tell the user that
// nothing was changed.
void TstAcessosEditor::gravacaoQueFalhaNaoMudaNada()
{
    RecordingPrompter prompter;
    m_bd->exec(QStringLiteral(
        "CREATE FUNCTION recusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.ctrl = 'cmdLista' THEN RAISE EXCEPTION 'recusado'; END IF; RETURN NEW; END $$"));
    m_bd->exec(QStringLiteral("CREATE TRIGGER recusa BEFORE UPDATE ON acessos FOR EACH ROW EXECUTE FUNCTION recusa()"));
    const QStringList antes = valores();
    QPointer<frmAcessos> ed = editor();
    QVERIFY(ed->CarregaArvore());
    ed->LigaDesligaTodos();
    const QStringList ticks = marcas(ed);
    ed->cmdGravar_Click();
    descarta();

    QVERIFY(!ed.isNull());
    QCOMPARE(marcas(ed), ticks);
    QCOMPARE(valores(), antes);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Manutenção de Acessos por Utilizador"));
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("cmdGravar_Click"));
    QVERIFY(prompter.calls.first().errorDescription.contains(QStringLiteral("recusado")));
    QVERIFY(prompter.calls.first().errorDescription.endsWith(QStringLiteral("\rNenhum acesso foi alterado.")));
    // PostgreSQL refuses every command on a connection whose failed transaction has not been
    // rolled back, so a plain SELECT going through shows that the save ended its transaction.
    QSqlQuery q(m_bd->connection());
    QVERIFY(q.exec(QStringLiteral("SELECT 1")));

    // Once the cause is gone the same ticks save.
    m_bd->exec(QStringLiteral("DROP TRIGGER recusa ON acessos"));
    ed->cmdGravar_Click();
    descarta();
    QVERIFY(ed.isNull());
    // Every node had been inverted from the loaded state, so the program went from 0 to 1 and the
    // rest from 1 to 0; the first and last rows show one of each.
    QCOMPARE(valores().first(), QStringLiteral("=1"));
    QCOMPARE(valores().last(), QStringLiteral("Sim") + CaptionUm + QStringLiteral("=0"));
}

// As the program's sessions run (15 s statement time-out): another session holding one of the
// login's rights gives up the save after the bounded wait, naming the holder; nothing changes and
// the ticks stay for the next save.
void TstAcessosEditor::gravacaoEsperaLimitada()
{
    RecordingPrompter prompter;
    const QStringList antes = valores();
    QPointer<frmAcessos> ed = editor();
    QVERIFY(ed->CarregaArvore());
    ed->LigaDesligaTodos();
    const QStringList ticks = marcas(ed);
    m_bd->exec(QStringLiteral("SET statement_timeout = '15s'"));
    // A failing QCOMPARE returns from the function at once, so the time-out is put back by a guard
    // and not by a last statement.
    const auto repoe = qScopeGuard([&] { m_bd->exec(QStringLiteral("RESET statement_timeout")); });

    apoio::TitularBloqueio titular(
        m_bd->name(), QStringLiteral("UPDATE acessos SET value = value WHERE utilizador = 'ana' AND ctrl = 'cmdLista'"));
    // If the other session had not got its lock, the save would go straight through and the later
    // failures would point at the editor, so the holder is checked first. Its UPDATE sets value to
    // itself: the row is locked but valores() is unaffected.
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));

    QElapsedTimer relogio;
    relogio.start();
    // The hourglass while it waits.
    QCOMPARE(apoio::ponteiroNaEspera(m_bd->name(), 0, nullptr, [&] { ed->cmdGravar_Click(); }), int(Qt::WaitCursor));
    qInfo("statement time-out 15 s: the rights save gave up after %lld ms", relogio.elapsed());
    // The wait cursor has to be taken off on the path that gives up too, not just after a save
    // that succeeds.
    QCOMPARE(apoio::formaDoPonteiro(), -1);
    descarta();
    QVERIFY(!ed.isNull());
    QCOMPARE(marcas(ed), ticks);
    QCOMPARE(valores(), antes);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("ATENÇÃO!"));
    QCOMPARE(prompter.calls.first().mensagem,
             QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado pelo "
                            "utilizador %1. Tente novamente.")
                 .arg(TestCluster::get().superuser));

    // The holder lets go and the same editor saves the ticks it kept, without the user loading or
    // ticking anything again. The program's row, 0 after the inventory, comes out as 1.
    QVERIFY(titular.solta());
    ed->cmdGravar_Click();
    descarta();
    QVERIFY(ed.isNull());
    QCOMPARE(valores().first(), QStringLiteral("=1"));
}

// Another desk changed the login's rights after the editor showed them: the save is refused with
// the master screens' sentence, the other desk's right is kept and the tree shows the rights as
// stored; ticked again from there the save goes through.
void TstAcessosEditor::gravacaoDesactualizadaRecusada()
{
    RecordingPrompter prompter;
    QPointer<frmAcessos> ed = editor();
    QVERIFY(ed->CarregaArvore());
    QCOMPARE(no(ed, QStringLiteral("Apagar"))->checkState(0), Qt::Checked);
    // The other desk takes away "Apagar"; this one takes away the third screen.
    m_bd->exec(QStringLiteral("UPDATE acessos SET value = 0 WHERE utilizador = 'ana' AND ctrlcap = 'Apagar'"));
    // Read after the other desk's change and before the save. Equality with it later means two
    // things: "Apagar" was not put back to 1, and the third screen's cleared tick was not written
    // either.
    const QStringList daOutra = valores();
    no(ed, CaptionTres)->setCheckState(0, Qt::Unchecked);
    QTest::mouseClick(ed->findChild<QPushButton *>(QStringLiteral("cmdGravar")), Qt::LeftButton);
    descarta();

    QVERIFY(!ed.isNull());
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().titulo, RegistoAlterado::Titulo);
    QCOMPARE(prompter.calls.first().mensagem, RegistoAlterado::Texto);
    QCOMPARE(valores(), daOutra);
    QCOMPARE(no(ed, QStringLiteral("Apagar"))->checkState(0), Qt::Unchecked);
    // The refused save reloaded the tree, so the user's own unsaved change is lost along with the
    // outdated marks and has to be made again before the next save.
    QCOMPARE(no(ed, CaptionTres)->checkState(0), Qt::Checked);

    // Forgets the refusal, so that the empty list checked after the second save speaks for that
    // save alone.
    prompter.clear();
    no(ed, CaptionTres)->setCheckState(0, Qt::Unchecked);
    QTest::mouseClick(ed->findChild<QPushButton *>(QStringLiteral("cmdGravar")), Qt::LeftButton);
    descarta();
    QVERIFY(ed.isNull());
    QVERIFY(prompter.calls.isEmpty());
    const QStringList fim = valores();
    QVERIFY(fim.contains(QStringLiteral("Apagar") + CaptionUm + QStringLiteral("=0")));
    QVERIFY(fim.contains(CaptionTres + QStringLiteral("=0")));
}

void TstAcessosEditor::supervisorNadaGrava()
{
    m_acessos->setUtilizador(QStringLiteral("Supervisor"));
    m_acessos->CriaTodososAcessos(QStringLiteral("Supervisor"), true);
    // The trigger refuses any update and is created after the inventory has run, so it stands in
    // the way of the save alone. If saving for this login touched a single row, the refusal would
    // appear as an alert and the editor would stay open.
    m_bd->exec(QStringLiteral("CREATE FUNCTION recusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                              "RAISE EXCEPTION 'nada se escreve'; END $$"));
    m_bd->exec(QStringLiteral("CREATE TRIGGER recusa BEFORE UPDATE ON acessos FOR EACH ROW EXECUTE FUNCTION recusa()"));
    RecordingPrompter prompter;
    QPointer<frmAcessos> ed = editor(QStringLiteral("Supervisor"));
    QVERIFY(ed->CarregaArvore());
    ed->LigaDesligaTodos();
    ed->cmdGravar_Click();
    descarta();
    QVERIFY(ed.isNull());
    QVERIFY(prompter.calls.isEmpty());
}

void TstAcessosEditor::gravacaoComTransaccaoAberta_data()
{
    QTest::addColumn<bool>("recusada");
    QTest::newRow("saved") << false;
    QTest::newRow("refused at the last node") << true;
}

void TstAcessosEditor::gravacaoComTransaccaoAberta()
{
    QFETCH(bool, recusada);
    // Twenty nodes: the progress bar passes its tens and lets pending events run meanwhile.
    for (int i = 1; i <= 7; ++i)
        m_bd->exec(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, chave1, form, ctrl, caption, "
                                  "ctrlcap, campotmp) VALUES ('ana', '%1cmdMais%3', 1, '%1', 'frmTesteUm', "
                                  "'cmdMais%3', '%2', 'Mais %3', 1)")
                       .arg(Um, CaptionUm)
                       .arg(i));
    if (recusada) {
        m_bd->exec(QStringLiteral("CREATE FUNCTION recusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                  "IF NEW.ctrlcap = 'Sim' THEN RAISE EXCEPTION 'recusado'; END IF; "
                                  "RETURN NEW; END $$"));
        m_bd->exec(QStringLiteral("CREATE TRIGGER recusa BEFORE UPDATE ON acessos FOR EACH ROW "
                                  "EXECUTE FUNCTION recusa()"));
    }
    RecordingPrompter prompter;
    JanelaProgresso janela;
    QPointer<frmAcessos> ed = editor();
    QVERIFY(ed->CarregaArvore());
    // The 13 nodes of the inventory and the seven inserted above.
    QCOMPARE(ed->nos().size(), 20);
    // "Sim" is last in load order, so the trigger's refusal comes when the other 19 nodes have
    // been through the save, with the progress bar near its end and the transaction still open.
    QCOMPARE(ed->nos().last()->text(0), QStringLiteral("Sim"));

    // The notices window's rule: a tick that finds a transaction open is not counted.
    int ticksNaGravacao = 0;
    int contadosNaGravacao = 0;
    QTimer relogio;
    // An interval of 0 fires each time pending events are processed, so the timer ticks whenever
    // the save gives the event loop a turn.
    relogio.setInterval(0);
    connect(&relogio, &QTimer::timeout, this, [&] {
        // The bar is visible only during the save in this test, so ticks that come before or after
        // it are left out of both counts.
        if (!janela.visivel)
            return;
        ++ticksNaGravacao;
        if (!TransaccaoAberta)
            ++contadosNaGravacao;
    });
    relogio.start();
    ed->cmdGravar_Click();
    relogio.stop();
    descarta();

    // Without at least one tick during the save, the zero on the next line would hold even if the
    // flag were not set at all.
    QVERIFY(ticksNaGravacao > 0);
    QCOMPARE(contadosNaGravacao, 0);
    // The flag must be down after both endings, the commit and the rollback; left up, it would
    // keep later ticks from being counted for the rest of the session.
    QVERIFY(!TransaccaoAberta);
    QVERIFY(!janela.visivel);
    QCOMPARE(ed.isNull(), !recusada);
    QCOMPARE(prompter.operations(), recusada ? QStringList{QStringLiteral("alertError")} : QStringList());
}

void TstAcessosEditor::ofertaDeCriacao_data()
{
    QTest::addColumn<int>("resposta");
    QTest::addColumn<QString>("linhas");
    // The expected text is the number of rows and the sum of their values. Answer 1 makes 13 rows
    // all worth 1, so "13|13": here the program's own right is granted, unlike in the inventory
    // init() runs, which would sum to 12. Answer 2 makes none, and the sum of no rows is null,
    // shown as nothing after the bar.
    QTest::newRow("&Sim: every right, the program included") << 1 << "13|13";
    QTest::newRow("&Não: nothing") << 2 << "0|";
}

void TstAcessosEditor::ofertaDeCriacao()
{
    QFETCH(int, resposta);
    QFETCH(QString, linhas);
    RecordingPrompter prompter;
    // Queued before ShowForm(), which asks the question and takes the answer within the same call.
    prompter.answers << resposta;
    QPointer<frmAcessos> ed = editor(QStringLiteral("rui"));
    // "rui" has no rows, so ShowForm() makes the offer, returns false and the editor is deleted,
    // whichever answer is given; after a yes the editor has to be opened again to show the new
    // rights.
    QVERIFY(!ed->ShowForm());
    descarta();
    QVERIFY(ed.isNull());
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertYesNo")});
    const PromptCall &c = prompter.calls.first();
    QCOMPARE(c.titulo, QStringLiteral("Acessos - Definição"));
    QCOMPARE(c.mensagem, QStringLiteral("Foi detetado que ainda não existe registo de acessos para este utilizador.\r"
                                        "O utilizador não conseguirá entrar na aplicação enquanto a definição dos "
                                        "acessos não for efetuada."));
    QCOMPARE(c.pergunta, QStringLiteral("Pretende criar o registo de acessos?"));
    QCOMPARE(c.icon, 1);
    QCOMPARE(c.botoes, (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
    QCOMPARE(c.defaultIndex, 1);
    QCOMPARE(apoio::valor(m_bd->connection(),
                          QStringLiteral("SELECT count(*) || '|' || coalesce(sum(value)::text, '') FROM acessos "
                                         "WHERE utilizador = 'rui'")),
             linhas);
}

void TstAcessosEditor::linhasIlegiveisNaoSaoFaltaDeLinhas()
{
    RecordingPrompter prompter;
    // With the table renamed, reading the rows fails. Taken for an empty result, that failure
    // would lead to the offer to create rights for a login that already has them, so it must be
    // reported as an error and no question asked.
    m_bd->exec(QStringLiteral("ALTER TABLE acessos RENAME TO acessos_fora"));
    QPointer<frmAcessos> ed = editor();
    QVERIFY(!ed->ShowForm());
    m_bd->exec(QStringLiteral("ALTER TABLE acessos_fora RENAME TO acessos"));
    descarta();
    QVERIFY(ed.isNull());
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("CarregaArvore"));
}

void TstAcessosEditor::fecharERecarregar()
{
    // "&Fechar" while the editor is shown: nothing saved, the editor and the find window unloaded.
    QPointer<frmAcessos> ed = editor();
    // Loads the find window so that closing the editor has one to unload.
    frmProcurar::instancia();
    // ShowForm() does not return until the editor is closed or hidden, so the clicks are queued
    // beforehand and run inside its event loop. With the editor as context, the call is dropped if
    // the editor no longer exists.
    QTimer::singleShot(0, ed, [ed] {
        ed->LigaDesligaTodos();
        ed->findChild<QPushButton *>(QStringLiteral("cmdCancelar"))->click();
    });
    const QStringList antes = valores();
    QVERIFY(ed->ShowForm());
    descarta();
    QVERIFY(ed.isNull());
    QVERIFY(!frmProcurar::carregado());
    QCOMPARE(valores(), antes);

    // The close box saves nothing either.
    ed = editor();
    QVERIFY(ed->CarregaArvore());
    ed->LigaDesligaTodos();
    ed->close();
    descarta();
    QVERIFY(ed.isNull());
    QCOMPARE(valores(), antes);

    // "&Recarregar": the inventory runs, the editor is hidden but stays loaded; opening it again
    // shows the refreshed rows.
    estado().comApagar = false;
    ed = editor();
    QTimer::singleShot(0, ed, [ed] { ed->findChild<QPushButton *>(QStringLiteral("cmdRecarregar"))->click(); });
    QVERIFY(ed->ShowForm());
    descarta();
    QVERIFY(!ed.isNull());
    QVERIFY(!ed->isVisible());
    // With comApagar off the test screens no longer have the "Apagar" button, so the inventory
    // removes its row and 13 become 12.
    QCOMPARE(valores().size(), antes.size() - 1);
    QTimer::singleShot(0, ed, [ed] {
        QVERIFY(!no(ed, QStringLiteral("Apagar")));
        ed->cmdCancelar_Click();
    });
    QVERIFY(ed->ShowForm());
    descarta();
    QVERIFY(ed.isNull());
}

// "&Recarregar" while the administrator's client holds the rights table: the inventory gives up
// within the bound, keeps nothing, and says who holds the table.
void TstAcessosEditor::recarregarEsperaLimitada()
{
    RecordingPrompter prompter;
    const QStringList antes = valores();
    // The bound is shared by the whole process, so the old value is kept and the guard below
    // restores it even when a check fails; otherwise later tests would wait 1.5 s at most.
    const auto limite = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    m_bd->exec(QStringLiteral("SET statement_timeout = '15s'"));
    const auto repoe = qScopeGuard([&] {
        Bloqueios::defineLimite(limite);
        m_bd->exec(QStringLiteral("RESET statement_timeout"));
    });
    estado().comApagar = false;
    QPointer<frmAcessos> ed = editor();
    // A refused reload leaves the editor loaded and nothing else deletes it. Through the QPointer
    // this does nothing if the editor has gone after all.
    const auto apaga = qScopeGuard([&] { delete ed.data(); });
    apoio::TitularBloqueio titular(m_bd->name(), QStringLiteral("LOCK TABLE acessos IN SHARE MODE"));
    // A SHARE lock lets other sessions read the table and makes writers wait, so the inventory
    // stops at its first write while valores() could still be read.
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));

    QElapsedTimer relogio;
    relogio.start();
    // The hourglass while it waits.
    QCOMPARE(apoio::ponteiroNaEspera(m_bd->name(), 0, nullptr,
                                     [&] { ed->findChild<QPushButton *>(QStringLiteral("cmdRecarregar"))->click(); }),
             int(Qt::WaitCursor));
    QCOMPARE(apoio::formaDoPonteiro(), -1);
    // Far above the 1.5 s bound, to leave room for a slow machine while still catching a wait that
    // does not end by itself.
    QVERIFY2(relogio.elapsed() < 30000, qPrintable(QString::number(relogio.elapsed())));
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().titulo, EsperaExcedida::Titulo);
    QCOMPARE(prompter.calls.first().mensagem,
             QStringLiteral("O inventário de acessos esperou demasiado e não foi feito: os acessos de ana estão "
                            "bloqueados pelo utilizador %1. Tente novamente.")
                 .arg(TestCluster::get().superuser));
    QVERIFY(titular.solta());
    // With comApagar off a completed inventory would have removed the "Apagar" row, so unchanged
    // rows show that nothing of the attempt was kept.
    QCOMPARE(valores(), antes);
}

// "&Recarregar" after the connection went (the session ended by the administrator): the
// inventory's failure is told in the editor's own report and the program goes on.
void TstAcessosEditor::recarregarSemLigacao()
{
    RecordingPrompter prompter;
    QPointer<frmAcessos> ed = editor();
    const auto apaga = qScopeGuard([&] { delete ed.data(); });
    const QString nome = QStringLiteral("acessos_editor_su");
    {
        // The superuser's connection lives in its own block: Qt wants every copy of a QSqlDatabase
        // gone before removeDatabase() is called on its name.
        QSqlDatabase su = TestCluster::get().superuserConnection(nome, m_bd->name());
        QVERIFY(su.open());
        // Asked on the editor's own connection, so the session ended next is the one the reload
        // will use. The second argument of pg_terminate_backend waits up to 5000 ms for the
        // session to end and "true" confirms it did, so the click cannot come too early.
        const QString pid = apoio::linhas(m_bd->connection(), QStringLiteral("SELECT pg_backend_pid()")).value(0);
        QCOMPARE(apoio::linhas(su, QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(pid)),
                 QStringList{QStringLiteral("true")});
    }
    QSqlDatabase::removeDatabase(nome);

    ed->findChild<QPushButton *>(QStringLiteral("cmdRecarregar"))->click();
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(prompter.calls.first().titulo, ed->windowTitle());
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("cmdRecarregar_Click"));
}

void TstAcessosEditor::procuraPorTermos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("desde");
    QTest::addColumn<int>("esperado");
    // Positions count from 1 and 0 means not found. In this list "ecrã" occurs at 2, 4 and 6, so a
    // search from 5 gives 6 and one from 7 gives 0.
    const QStringList t = TextosCarregados;
    QTest::newRow("two terms, any order and case") << " um + TESTE " << 1 << 6;
    QTest::newRow("order of the terms") << "teste+um" << 1 << 6;
    QTest::newRow("from a later position") << "ecrã" << 5 << 6;
    QTest::newRow("the start position itself") << "ecrã" << 4 << 4;
    QTest::newRow("below 1 reads as 1") << "zelvani" << 0 << 1;
    QTest::newRow("nothing further") << "ecrã" << 7 << 0;
    QTest::newRow("no such word") << "passageiro" << 1 << 0;
    QTest::newRow("empty text: any non-empty node") << "" << 3 << 3;
    QTest::newRow("a trailing plus: an empty last term") << "grav+" << 1 << 10;
    QTest::newRow("accented") << "OPÇÃO" << 1 << 8;
}

void TstAcessosEditor::procuraPorTermos()
{
    QFETCH(QString, texto);
    QFETCH(int, desde);
    QFETCH(int, esperado);
    QCOMPARE(procuraPosicao(TextosCarregados, texto, desde), esperado);
    // Terms are cut at "+" and trimmed, and a trailing "+" leaves an empty last term. That term
    // fits any text that is not empty, so "grav+" finds the same node as "grav", but a node with
    // no text is not found even by an empty search.
    QCOMPARE(termosDaProcura(QStringLiteral("tab + pass+")),
             (QStringList{QStringLiteral("tab"), QStringLiteral("pass"), QString()}));
    QVERIFY(!textoCorresponde(QString(), {QString()}));
    QVERIFY(textoCorresponde(QStringLiteral("x"), {QString()}));
}

void TstAcessosEditor::procurarEProximo()
{
    RecordingPrompter prompter;
    std::unique_ptr<frmAcessos> ed(editor());
    QVERIFY(ed->CarregaArvore());
    frmProcurar &p = frmProcurar::instancia();
    QCOMPARE(p.lngPos(), 0);
    QVERIFY(p.optApartir()->isChecked());
    p.defineArvore(ed->TreeView1(), ed->nos());
    p.txtTexto()->setText(QStringLiteral("  ecrã "));
    // Position of the selected node counted from 1, to compare directly with lngPos(); 0 if the
    // current item is not among the nodes.
    auto actual = [&] { return ed->nos().indexOf(ed->TreeView1()->currentItem()) + 1; };

    // From the selected node, which matches itself.
    ed->TreeView1()->setCurrentItem(ed->nos().at(3));
    // Searches from the selected node itself, position 4, which matches, so repeating it stays
    // there. "Next" starts one past the last find: from 5 it reaches 6, and from 7 there is
    // nothing left.
    p.cmdProcurar_Click();
    QCOMPARE(actual(), 4);
    QCOMPARE(p.lngPos(), 4);
    p.cmdProcurar_Click();
    QCOMPARE(actual(), 4);
    p.cmdProcProx_Click();
    QCOMPARE(actual(), 6);
    QVERIFY(prompter.calls.isEmpty());

    // Past the last match: the message, the first node, and the next search from position 2.
    p.cmdProcProx_Click();
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Procura de itens"));
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Não existem mais itens nesta condição!"));
    QCOMPARE(prompter.calls.first().icon, 0);
    QCOMPARE(prompter.calls.first().botoes, QStringList{QStringLiteral("&Ok")});
    QCOMPARE(actual(), 1);
    QCOMPARE(p.lngPos(), 1);
    // After wrapping, lngPos() is 1, so this search starts at 2, which matches at once.
    p.cmdProcProx_Click();
    QCOMPARE(actual(), 2);
}

// With the option to search from the start, the selected node at position 6 is ignored and the
// first match, position 2, is found. "Next" starts from the beginning too under this option, so it
// stays on position 2 however often it is pressed.
void TstAcessosEditor::procurarDoInicio()
{
    std::unique_ptr<frmAcessos> ed(editor());
    QVERIFY(ed->CarregaArvore());
    frmProcurar &p = frmProcurar::instancia();
    p.defineArvore(ed->TreeView1(), ed->nos());
    p.optInicio()->setChecked(true);
    p.txtTexto()->setText(QStringLiteral("ecrã"));
    ed->TreeView1()->setCurrentItem(ed->nos().at(5));
    p.cmdProcurar_Click();
    QCOMPARE(ed->TreeView1()->currentItem(), ed->nos().at(1));
    p.cmdProcProx_Click();
    QCOMPARE(ed->TreeView1()->currentItem(), ed->nos().at(1));
    p.cmdProcProx_Click();
    QCOMPARE(p.lngPos(), 2);
}

void TstAcessosEditor::noEncontradoFicaVisivel()
{
    std::unique_ptr<frmAcessos> ed(editor());
    QVERIFY(ed->CarregaArvore());
    // Everything is collapsed first, so the expanded parents checked below can only come from the
    // find: both the screen and the program have to be opened for the button to be seen.
    ed->fechaexp();
    frmProcurar &p = frmProcurar::instancia();
    p.defineArvore(ed->TreeView1(), ed->nos());
    p.txtTexto()->setText(QStringLiteral("grav"));
    p.cmdProcurar_Click();
    QTreeWidgetItem *gravar = ed->TreeView1()->currentItem();
    QCOMPARE(gravar->text(0), QStringLiteral("Gravar"));
    QVERIFY(gravar->parent()->isExpanded());
    QVERIFY(gravar->parent()->parent()->isExpanded());
    QVERIFY(gravar->isSelected());
}

void TstAcessosEditor::janelaDeProcura()
{
    // Opened from the editor: a find hides it and keeps its text, option and position.
    RecordingPrompter prompter;
    std::unique_ptr<frmAcessos> ed(editor());
    QVERIFY(ed->CarregaArvore());
    QTimer::singleShot(0, [] {
        frmProcurar &p = frmProcurar::instancia();
        QCOMPARE(p.windowTitle(), QStringLiteral("Procurar"));
        QVERIFY(!p.windowIcon().isNull());
        p.txtTexto()->setText(QStringLiteral("três + ecrã"));
        QTest::keyClick(p.txtTexto(), Qt::Key_Return);   // the default button
    });
    // This call shows the find window and returns once it is hidden or unloaded, so the function
    // queued above does the typing while it is open.
    ed->cmdProcurar_Click();
    QVERIFY(frmProcurar::carregado());
    frmProcurar &p = frmProcurar::instancia();
    QVERIFY(!p.isVisible());
    QCOMPARE(ed->TreeView1()->currentItem()->text(0), CaptionTres);
    QCOMPARE(p.lngPos(), 4);

    QTimer::singleShot(0, [] {
        frmProcurar &p = frmProcurar::instancia();
        QCOMPARE(p.txtTexto()->text(), QStringLiteral("três + ecrã"));
        p.findChild<QPushButton *>(QStringLiteral("cmdProcProx"))->click();
    });
    // The stored position is 4 and no later node holds both terms, so "next" from 5 finds nothing
    // and goes back to the first node. The alert goes to the prompter, which keeps it from
    // stopping the test.
    ed->cmdProcurar_Click();
    QCOMPARE(ed->TreeView1()->currentItem(), ed->nos().first());   // wrapped, with the message

    // Esc unloads it: the next opening starts empty.
    QTimer::singleShot(0, [] { QTest::keyClick(&frmProcurar::instancia(), Qt::Key_Escape); });
    ed->cmdProcurar_Click();
    descarta();
    QVERIFY(!frmProcurar::carregado());
    // instancia() makes a new window here, as the check above showed that none was loaded;
    // cleanup() unloads this one.
    QCOMPARE(frmProcurar::instancia().txtTexto()->text(), QString());
    QCOMPARE(frmProcurar::instancia().lngPos(), 0);
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included after it,
// below; without that the program would not link.
ZELVANI_TEST_MAIN(TstAcessosEditor)
#include "tst_acessos_editor.moc"
