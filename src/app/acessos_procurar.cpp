/*
 * Runs a search dialog over the flat node list of a tree. A button slot first sets m_lngPos, the
 * 1-based start, then procura() passes the trimmed text to ProcuraNo(), which moves m_lngPos to
 * the match, and selects the returned node in the tree. A find only hides the window, so its state
 * survives, whereas closing goes through descarregar(), which clears the shared pointer and
 * deletes the object. Until defineArvore() has supplied a tree and nodes, a search does nothing.
 */
#include "app/acessos_procurar.h"

#include "app/acessos_arvore.h"
#include "app/acessos_interno.h"
#include "app/decora_form.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/registo_forms.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// The QPointer turns null by itself when the window is destroyed, for instance along with its
// parent, so instancia() then builds a new one.
QPointer<frmProcurar> &partilhada()
{
    static QPointer<frmProcurar> janela;
    return janela;
}

} // namespace

frmProcurar &frmProcurar::instancia()
{
    QPointer<frmProcurar> &j = partilhada();
    if (!j)
        j = new frmProcurar(acessos_interno::janelaPrincipal());
    return *j;
}

bool frmProcurar::carregado() { return !partilhada().isNull(); }

frmProcurar::frmProcurar(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmProcurar"));
    setWindowTitle(QStringLiteral("Procurar"));
    auto px = [this](int twips) { return EDiv::ConvertTwipsToPixels(this, twips); };
    auto rect = [px](int x, int y, int w, int h) { return QRect(px(x), px(y), px(w), px(h)); };
    setFixedSize(px(7290), px(2415));
    QFont fonte = font();
    fonte.setPointSizeF(9.75);
    setFont(fonte);

    auto *rotulo = new QLabel(QStringLiteral("&Texto a Procurar:"), this);
    rotulo->setObjectName(QStringLiteral("Label1"));
    rotulo->setGeometry(rect(120, 120, 4455, 255));
    m_txtTexto = new QLineEdit(this);
    m_txtTexto->setObjectName(QStringLiteral("txtTexto"));
    m_txtTexto->setGeometry(rect(120, 420, 4455, 345));
    m_txtTexto->installEventFilter(this);
    rotulo->setBuddy(m_txtTexto);

    m_optInicio = new QRadioButton(QStringLiteral("do &Início"), this);
    m_optInicio->setObjectName(QStringLiteral("optInicio"));
    m_optInicio->setGeometry(rect(4800, 240, 2295, 315));
    m_optApartir = new QRadioButton(QStringLiteral("&A partir da Posição"), this);
    m_optApartir->setObjectName(QStringLiteral("optApartir"));
    m_optApartir->setGeometry(rect(4800, 600, 2295, 315));
    m_optApartir->setChecked(true);

    m_cmdProcurar = new QPushButton(QStringLiteral("&Procurar"), this);
    m_cmdProcurar->setObjectName(QStringLiteral("cmdProcurar"));
    m_cmdProcurar->setGeometry(rect(120, 1320, 2295, 615));
    m_cmdProcurar->setDefault(true);
    m_cmdProcProx = new QPushButton(QStringLiteral("Proc. Pro&ximo"), this);
    m_cmdProcProx->setObjectName(QStringLiteral("cmdProcProx"));
    m_cmdProcProx->setGeometry(rect(2520, 1320, 2295, 615));
    m_cmdCancelar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    m_cmdCancelar->setGeometry(rect(4920, 1320, 2175, 615));

    connect(m_cmdProcurar, &QPushButton::clicked, this, &frmProcurar::cmdProcurar_Click);
    connect(m_cmdProcProx, &QPushButton::clicked, this, &frmProcurar::cmdProcProx_Click);
    connect(m_cmdCancelar, &QPushButton::clicked, this, &frmProcurar::cmdCancelar_Click);

    RegistoForms::registar(this);
    setWindowIcon(IconeAplicacao());
    Prepara_Form(this);
    EDiv::CenterForm(this);
}

frmProcurar::~frmProcurar() = default;

void frmProcurar::defineArvore(QTreeWidget *arvore, const QList<QTreeWidgetItem *> &nos)
{
    // Only the tree pointer clears itself when its object dies; the nodes are plain pointers, so
    // the list must be given again whenever the tree's items are rebuilt. m_lngPos keeps its
    // value.
    m_arvore = arvore;
    m_nos = nos;
}

void frmProcurar::ShowForm(QTreeWidget *arvore, const QList<QTreeWidgetItem *> &nos)
{
    defineArvore(arvore, nos);
    exec();
}

QTreeWidgetItem *frmProcurar::ProcuraNo(const QString &texto)
{
    if (!m_arvore || m_nos.isEmpty())
        return nullptr;
    QStringList textos;
    for (const QTreeWidgetItem *no : m_nos)
        textos << no->text(0);
    // Positions count from 1 and 0 means no match, so a match at 5 is list index 4.
    if (const int pos = procuraPosicao(textos, texto, m_lngPos)) {
        m_lngPos = pos;
        return m_nos.at(pos - 1);
    }
    Prompter::actual().alertInfo(QStringLiteral("Procura de itens"),
                                 QStringLiteral("Não existem mais itens nesta condição!"), 0, QStringLiteral("&Ok"));
    m_lngPos = 1;
    return m_nos.first();
}

void frmProcurar::cmdProcurar_Click()
{
    if (m_optInicio->isChecked()) {
        m_lngPos = 1;
    } else {
        // indexOf gives -1 when there is no current node, and the search starts at 1; index 4
        // becomes position 5, so the current node itself is a candidate.
        const qsizetype pos = m_arvore ? m_nos.indexOf(m_arvore->currentItem()) : -1;
        m_lngPos = pos < 0 ? 1 : int(pos) + 1;
    }
    procura();
}

void frmProcurar::cmdProcProx_Click()
{
    // Steps past the last match, so 5 becomes 6; a new window holds 0 and thus starts at 1.
    ++m_lngPos;
    if (m_optInicio->isChecked())
        m_lngPos = 1;
    procura();
}

void frmProcurar::procura()
{
    QTreeWidgetItem *no = ProcuraNo(EDiv::TrimBrancos(m_txtTexto->text()));
    // Null comes back only without a tree or nodes, and the window stays open; a search without a
    // match yields the first node, which is selected below.
    if (!no)
        return;
    // The node's screen and application open as well, so that the tree shows it.
    for (QTreeWidgetItem *p = no->parent(); p; p = p->parent())
        p->setExpanded(true);
    no->setExpanded(true);
    m_arvore->setCurrentItem(no);
    m_arvore->scrollToItem(no);
    // Hiding also ends the exec() loop that ShowForm() is waiting in.
    hide();
}

void frmProcurar::cmdCancelar_Click() { descarregar(); }

void frmProcurar::descarregar()
{
    if (m_descarregando)
        return;
    m_descarregando = true;
    // Cleared at once because deletion comes later, and instancia() must not hand out a window
    // that is going away.
    if (partilhada() == this)
        partilhada().clear();
    hide();
    RegistoForms::remover(this);
    // Deferred because this runs inside the window's own slots and event handlers, which must
    // return first.
    deleteLater();
}

void frmProcurar::closeEvent(QCloseEvent *e)
{
    e->accept();
    descarregar();
}

void frmProcurar::reject() { descarregar(); }

bool frmProcurar::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_txtTexto && e->type() == QEvent::FocusIn)
        EDiv::SelAoEntrar(m_txtTexto);
    return QDialog::eventFilter(o, e);
}
