/*
 * Shows one login's rights rows as a tree of check boxes and writes the state of each node back in
 * a single save. setUtilizador must come before ShowForm, because loading, saving and reloading
 * read the login from the Acessos object it sets. CarregaArvore fills m_nos, in load order, and
 * m_versao, the digest that the save compares with the rows then stored. The ticking rules hang on
 * itemChanged, and code that changes boxes in the loaded tree blocks the tree's signals so as not
 * to start them. One shared window is reused until descarregar forgets it.
 */
#include "app/acessos_editor.h"

#include "app/acessos_arvore.h"
#include "app/acessos_chaves.h"
#include "app/acessos_direitos.h"
#include "app/acessos_editor_dados.h"
#include "app/acessos_interno.h"
#include "app/acessos_procurar.h"
#include "app/decora_form.h"
#include "app/gravacao_do_ecra.h"
#include "services/espera_excedida.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/espera_visivel.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QCloseEvent>
#include <QCollator>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int PapelChave = Qt::UserRole;

QPointer<frmAcessos> &partilhada()
{
    static QPointer<frmAcessos> janela;
    return janela;
}

// The tree takes no typed characters: no search by the first letters of a node.
class ArvoreAcessos final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    void keyboardSearch(const QString &) override {}
};

bool marcado(const QTreeWidgetItem *no) { return no->checkState(0) == Qt::Checked; }

void marca(QTreeWidgetItem *no, bool sim) { no->setCheckState(0, sim ? Qt::Checked : Qt::Unchecked); }

// Children in alphabetical order of their texts (Portuguese, without regard to case).
void ordenaFilhos(QTreeWidgetItem *no, const QCollator &colacao)
{
    QList<QTreeWidgetItem *> filhos = no->takeChildren();
    // Texts that compare equal, such as two differing only in case, stay in load order.
    std::stable_sort(filhos.begin(), filhos.end(), [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return colacao.compare(a->text(0), b->text(0)) < 0;
    });
    no->addChildren(filhos);
    for (QTreeWidgetItem *f : filhos)
        ordenaFilhos(f, colacao);
}

} // namespace

// Builds a window when none is loaded; the one returned may also be loaded but hidden, as after
// cmdRecarregar_Click.
frmAcessos &frmAcessos::instancia()
{
    QPointer<frmAcessos> &j = partilhada();
    if (!j)
        j = new frmAcessos(Acessos::partilhado(), acessos_interno::janelaPrincipal());
    return *j;
}

bool frmAcessos::carregado() { return !partilhada().isNull(); }

frmAcessos::frmAcessos(Acessos &acessos, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_acessos(acessos)
{
    setObjectName(QStringLiteral("frmAcessos"));
    setWindowTitle(QStringLiteral("Manutenção de Acessos por Utilizador"));
    // A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel and the 11310 x 8025 form would be
    // 754 x 535.
    auto px = [this](int twips) { return EDiv::ConvertTwipsToPixels(this, twips); };
    auto rect = [px](int x, int y, int w, int h) { return QRect(px(x), px(y), px(w), px(h)); };
    setFixedSize(px(11310), px(8025));

    m_lblNome = new QLabel(QStringLiteral("Utilizador :  "), this);
    m_lblNome->setObjectName(QStringLiteral("lblNomeUtilizador"));
    QFont negrito = m_lblNome->font();
    negrito.setBold(true);
    negrito.setPointSizeF(9.75);
    m_lblNome->setFont(negrito);
    m_lblNome->setGeometry(rect(120, 120, 11055, 285));

    m_arvore = new ArvoreAcessos(this);
    m_arvore->setObjectName(QStringLiteral("TreeView1"));
    m_arvore->setGeometry(rect(120, 480, 11055, 6615));
    m_arvore->setHeaderHidden(true);
    m_arvore->setColumnCount(1);
    m_arvore->setRootIsDecorated(true);
    m_arvore->setToolTip(QStringLiteral("Click com o botão da direita do Rato para outras Opções"));
    m_arvore->setContextMenuPolicy(Qt::CustomContextMenu);

    auto *linha = new QFrame(this);
    linha->setObjectName(QStringLiteral("Line1"));
    linha->setFrameShape(QFrame::HLine);
    linha->setGeometry(rect(120, 7140, 11055, 30));

    auto botao = [&](const char *nome, const char *texto, int x) {
        auto *b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromUtf8(nome));
        // QDialog buttons are auto-default unless told otherwise, and Enter pressed in the tree
        // could then click one of them.
        b->setAutoDefault(false);
        b->setGeometry(rect(x, 7200, 2055, 735));
        return b;
    };
    m_cmdGravar = botao("cmdGravar", "&Gravar", 120);
    m_cmdRecarregar = botao("cmdRecarregar", "&Recarregar", 2280);
    m_cmdProcurar = botao("cmdProcurar", "&Procurar Item", 4440);
    m_cmdCancelar = botao("cmdCancelar", "&Fechar", 9120);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("Menu"));
    auto entrada = [&](const char *nome, const char *texto, void (frmAcessos::*accao)()) {
        QAction *a = m_menu->addAction(QString::fromUtf8(texto));
        a->setObjectName(QString::fromUtf8(nome));
        connect(a, &QAction::triggered, this, accao);
    };
    entrada("LigaDesliga", "Ligar/Desligar Item e SubItems", &frmAcessos::LigaDesliga);
    entrada("LigaDesligatodos", "Ligar/Desligar Todos os Items", &frmAcessos::LigaDesligaTodos);
    entrada("expandir", "Expandir Todos os Items", &frmAcessos::expandir);
    entrada("fechaexp", "Fechar Todos os items Expandidos", &frmAcessos::fechaexp);

    connect(m_cmdGravar, &QPushButton::clicked, this, &frmAcessos::cmdGravar_Click);
    connect(m_cmdRecarregar, &QPushButton::clicked, this, &frmAcessos::cmdRecarregar_Click);
    connect(m_cmdProcurar, &QPushButton::clicked, this, &frmAcessos::cmdProcurar_Click);
    connect(m_cmdCancelar, &QPushButton::clicked, this, &frmAcessos::cmdCancelar_Click);
    // Only a user's click reaches this: the code's own changes run with the tree's signals blocked.
    connect(m_arvore, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *no, int) { noMarcado(no); });
    connect(m_arvore, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(m_arvore->viewport()->mapToGlobal(p)); });

    RegistoForms::registar(this);
    // Loaded only for the rights inventory: nothing more.
    if (CriandoAcessos)
        return;
    setWindowIcon(IconeAplicacao());
    move(px(10), px(600));
    Decora_Form(this, true, true);
}

frmAcessos::~frmAcessos() = default;

// Does not rebuild the tree: nodes already shown stay those of the previous login until
// CarregaArvore runs.
void frmAcessos::setUtilizador(const QString &login)
{
    m_acessos.setUtilizador(login);
    m_lblNome->setText(QStringLiteral("Utilizador :  ") + AcessosEditor::nomeUtilizador(login));
}

bool frmAcessos::ShowForm()
{
    bool carregou = false;
    {
        // The wait cursor covers only the load: its scope ends before exec(), which blocks until
        // the window is hidden.
        const Ponteiro::Ocupado ocupado;
        carregou = CarregaArvore();
    }
    if (!carregou) {
        descarregar();
        return false;
    }
    exec();
    return true;
}

bool frmAcessos::CarregaArvore()
{
    {
        const QSignalBlocker bloqueio(m_arvore);
        m_arvore->clear();
    }
    // clear() deleted the items, so the pointers to them must go too; with m_versao also emptied,
    // a failed load leaves nothing of the earlier rows to save.
    m_nos.clear();
    m_versao.clear();

    QList<LinhaAcesso> linhas;
    try {
        linhas = AcessosEditor::linhas(QSqlDatabase::database(LigacaoGeral, false), m_acessos.utilizador());
    } catch (const RuntimeError &e) {
        // Unreadable rows are not "no rows": offering to create them could grant the program.
        Ponteiro::normal();
        Prompter::actual().alertError(windowTitle(), QStringLiteral("CarregaArvore"), 1, e.number(),
                                      e.info().description);
        return false;
    }
    if (linhas.isEmpty()) {
        // ShowForm and the reload after a save both unload the window on False, even when the rows
        // were just created, so the new rights show at the next opening.
        ofereceCriacao();
        return false;
    }
    m_versao = AcessosEditor::versao(linhas);

    const QList<NoAcesso> nos = nosDaArvore(linhas, chavesSemNo(m_acessos.registo()));
    {
        const QSignalBlocker bloqueio(m_arvore);
        for (const NoAcesso &n : nos) {
            auto *item = new QTreeWidgetItem(QStringList{n.texto});
            item->setData(0, PapelChave, n.chave);
            // Without ItemIsAutoTristate Qt spreads no ticks by itself and noMarcado alone applies
            // the rules. Without ItemIsEditable the text cannot be changed.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            marca(item, n.marcado);
            if (n.tipo == TipoNo::Aplicacao) {
                QFont f = item->font(0);
                f.setBold(true);
                item->setFont(0, f);
                item->setForeground(0, Qt::blue);
                m_arvore->addTopLevelItem(item);
            } else {
                // n.pai is a position in nos. One item is appended to m_nos per entry, so the same
                // position finds the parent, provided nos lists parents before children: pai 1
                // means the second item made.
                m_nos.at(n.pai)->addChild(item);
            }
            m_nos << item;
        }
        QCollator colacao(QLocale(QLocale::Portuguese, QLocale::Portugal));
        colacao.setCaseSensitivity(Qt::CaseInsensitive);
        for (int i = 0; i < m_arvore->topLevelItemCount(); ++i) {
            QTreeWidgetItem *aplicacao = m_arvore->topLevelItem(i);
            // Sorts below the program nodes, which keep their load order; m_nos is untouched, so
            // saving does not follow the alphabet.
            ordenaFilhos(aplicacao, colacao);
            aplicacao->setExpanded(i == 0);
        }
    }
    // The items a loaded find window was given are gone since clear(), so it gets the new tree and
    // list.
    if (frmProcurar::carregado())
        frmProcurar::instancia().defineArvore(m_arvore, m_nos);
    m_arvore->setCurrentItem(m_nos.first());
    m_arvore->setFocus();
    return true;
}

// Runs when the login has no rows. Creation gives new screen and button rows the value 1 but the
// program's own row 0, so ligaAplicacao follows to set that one to 1.
void frmAcessos::ofereceCriacao()
{
    Ponteiro::normal();
    const int resposta = Prompter::actual().alertYesNo(
        QStringLiteral("Acessos - Definição"),
        QStringLiteral("Foi detetado que ainda não existe registo de acessos para este utilizador.\r"
                       "O utilizador não conseguirá entrar na aplicação enquanto a definição dos acessos não for "
                       "efetuada."),
        QStringLiteral("Pretende criar o registo de acessos?"), 1, QStringLiteral("&Sim"), QStringLiteral("&Não"), 1);
    if (resposta != 1)
        return;
    const QString login = m_acessos.utilizador();
    try {
        m_acessos.CriaTodososAcessos(login, true);
    } catch (const EsperaExcedida &e) {
        // Undone after a bounded wait for another session's lock: nothing to allow yet.
        e.avisa();
        return;
    }
    AcessosEditor::ligaAplicacao(QSqlDatabase::database(LigacaoGeral, false), login);
}

// Applies the ticking rules: the subtree copies the node, then a ticked node ticks its ancestors.
// Clearing goes downwards only, so clearing the last ticked button of a screen leaves the screen
// ticked.
void frmAcessos::noMarcado(QTreeWidgetItem *no)
{
    // Without this each marca below would emit itemChanged and enter noMarcado again, and a ticked
    // ancestor would tick its whole subtree. The model is another object, so the boxes are still
    // repainted.
    const QSignalBlocker bloqueio(m_arvore);
    PropagaDescendentes(no);
    if (marcado(no))
        LigaAscendentes(no);
}

void frmAcessos::PropagaDescendentes(QTreeWidgetItem *no)
{
    const bool estado = marcado(no);
    for (int i = 0; i < no->childCount(); ++i) {
        QTreeWidgetItem *filho = no->child(i);
        // Set before going down, since the recursion reads the state from the node it is given.
        marca(filho, estado);
        PropagaDescendentes(filho);
    }
}

void frmAcessos::LigaAscendentes(QTreeWidgetItem *no)
{
    for (QTreeWidgetItem *p = no->parent(); p; p = p->parent())
        marca(p, true);
}

void frmAcessos::inverte(QTreeWidgetItem *no) { marca(no, !marcado(no)); }

// Flips the current node and its direct children, each from its own state: a ticked screen with
// one button ticked and one clear becomes a clear screen with the first clear and the second
// ticked.
void frmAcessos::LigaDesliga()
{
    QTreeWidgetItem *no = m_arvore->currentItem();
    if (!no)
        return;
    const QSignalBlocker bloqueio(m_arvore);
    inverte(no);
    for (int i = 0; i < no->childCount(); ++i)
        inverte(no->child(i));
}

// Each node flips on its own, so a mixed tree stays mixed and a second call restores it.
void frmAcessos::LigaDesligaTodos()
{
    const QSignalBlocker bloqueio(m_arvore);
    for (QTreeWidgetItem *no : std::as_const(m_nos))
        inverte(no);
}

void frmAcessos::expandir() { m_arvore->expandAll(); }

void frmAcessos::fechaexp() { m_arvore->collapseAll(); }

void frmAcessos::cmdGravar_Click()
{
    QCoreApplication::processEvents();
    {
        const Ponteiro::Ocupado ocupado;
        const QString login = m_acessos.utilizador();
        // For this login, in any mix of upper and lower case, nothing is written and the window
        // simply closes.
        if (login.compare(QLatin1String("SUPERVISOR"), Qt::CaseInsensitive) != 0) {
            QList<AcessosEditor::ValorAcesso> valores;
            for (const QTreeWidgetItem *no : std::as_const(m_nos))
                valores << AcessosEditor::ValorAcesso{no->data(0, PapelChave).toString(), marcado(no)};
            Mervo::prgMenu(true, qint32(m_nos.size()));
            const GravacaoDoEcra gravacao{
                .arruma = [] { Mervo::prgMenu(false, 0); },
                // The ticks give way to the rights as now stored.
                .mostraGuardado =
                    [this] {
                        if (!CarregaArvore())
                            descarregar();
                    },
                .relataErro =
                    [this](const ErrorInfo &e) {
                        Prompter::actual().alertError(windowTitle(), QStringLiteral("cmdGravar_Click"), 2, e.number,
                                                      e.description + QStringLiteral("\rNenhum acesso foi alterado."));
                    },
            };
            const bool gravado = gravacao.executa([&] {
                // m_versao makes the save refuse when the login's stored rows no longer match
                // those loaded; the last argument moves the progress bar once per node.
                AcessosEditor::grava(QSqlDatabase::database(LigacaoGeral, false), login, valores, m_versao,
                                     [] { Mervo::prgMenu_Value(); });
                // Hidden before the wait drops what queued up behind it.
                Mervo::prgMenu(false, 0);
            });
            if (!gravado)
                return;
        }
    }
    descarregar();
    Ponteiro::normal();
}

// Runs the inventory again without rebuilding the tree, and ticks not saved are dropped. hide()
// ends the exec() of ShowForm, but the window stays loaded: the next ShowForm on it reads the rows
// anew.
void frmAcessos::cmdRecarregar_Click()
{
    const Ponteiro::Ocupado ocupado;
    hide();
    QCoreApplication::processEvents();
    try {
        // Its scope is the try block, so it has ended before a handler shows its message.
        const EsperaVisivel espera;
        m_acessos.CriaTodososAcessos(m_acessos.utilizador(), true);
    } catch (const EsperaExcedida &e) {
        e.avisa();
    } catch (const RuntimeError &e) {
        // Nothing of the inventory kept; a lost connection is told by the reconnection.
        Ponteiro::normal();
        Prompter::actual().alertError(windowTitle(), QStringLiteral("cmdRecarregar_Click"), 0, e.number(),
                                      e.info().description, &e.info());
    }
}

void frmAcessos::cmdProcurar_Click()
{
    frmProcurar::instancia().ShowForm(m_arvore, m_nos);
    m_arvore->setFocus();
}

void frmAcessos::cmdCancelar_Click()
{
    if (frmProcurar::carregado()) {
        frmProcurar::instancia().descarregar();
        QCoreApplication::processEvents();
    }
    hide();
    QCoreApplication::processEvents();
    descarregar();
}

// Can be reached more than once for one window, through a button, the title bar, Esc or a failed
// load; the flag makes later calls do nothing.
void frmAcessos::descarregar()
{
    if (m_descarregando)
        return;
    m_descarregando = true;
    // Cleared at once, because deletion waits for the event loop: instancia() called in between
    // must build a new window. Compared first, since a window built directly through the
    // constructor is not the shared one.
    if (partilhada() == this)
        partilhada().clear();
    hide();
    RegistoForms::remover(this);
    // Not a plain delete: the call may come from a slot of this window or from inside its exec().
    deleteLater();
}

void frmAcessos::closeEvent(QCloseEvent *e)
{
    e->accept();
    descarregar();
}

// Esc lands here; the QDialog version would only hide the window and leave it loaded.
void frmAcessos::reject() { descarregar(); }
