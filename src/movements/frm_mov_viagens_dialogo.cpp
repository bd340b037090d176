/*
 * Builds the common frame of the modal dialogs and carries their outcome in m_gravado, which the
 * closing paths set and mostra returns once the modal runner is done. A derived dialog creates its
 * controls with the helpers here, registers its leave handlers with aoSair and then calls carrega.
 * Leaving a field is detected through the application's focus changes.
 */
#include "movements/frm_mov_viagens_dialogo.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "util/botoes_dialogo.h"
#include "util/ediv.h"
#include "util/executor_modal.h"
#include "util/registo_forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// A composite control counts as focused while one of its children has the focus; a null on either
// side gives false.
bool dentroDe(const QWidget *x, const QWidget *w)
{
    return x && w && (x == w || w->isAncestorOf(x));
}

} // namespace

frmMovViagensDialogo::frmMovViagensDialogo(QWidget *parent, const QString &nome, const QString &caption,
                                           int larguraTwips, int alturaTwips)
    : QDialog(parent)
{
    setObjectName(nome);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The client area of a window of that size with a fixed dialog border and a caption.
    setFixedSize(px(larguraTwips - 90), px(alturaTwips - 405));
    // The signal covers the whole application, so the slot also hears of focus in other windows
    // and has to sort those out itself.
    connect(qApp, &QApplication::focusChanged, this, &frmMovViagensDialogo::quandoFocoMuda);
    RegistoForms::registar(this);
}

bool frmMovViagensDialogo::mostra()
{
    // The flag is read after the runner returns, so confirma and cmdFechar_Click set it before
    // they hide the dialog.
    ExecutorModal::actual().executa(*this);
    return m_gravado;
}

void frmMovViagensDialogo::cmdFechar_Click()
{
    m_gravado = false;
    hide();
}

int frmMovViagensDialogo::px(int twips) const
{
    return ControloBase::twipsParaPixels(this, twips);
}

QLabel *frmMovViagensDialogo::rotulo(const QString &texto, int x, int y, int w, int h)
{
    auto *l = new QLabel(texto, this);
    // Keeps a text that looks like markup from being rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(px(x), px(y), px(w), px(h));
    return l;
}

QPushButton *frmMovViagensDialogo::botao(const QString &nome, const QString &texto, int x, int y, int w, int h,
                                         bool grafico)
{
    auto *b = new QPushButton(texto, this);
    b->setObjectName(nome);
    b->setGeometry(px(x), px(y), px(w), px(h));
    if (grafico)
        b->setProperty(PropriedadeGraphical, true);
    return b;
}

void frmMovViagensDialogo::linha(int x, int y, int w)
{
    auto *f = new QFrame(this);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(px(x), px(y), px(w), px(30));
}

void frmMovViagensDialogo::carrega()
{
    // Done before the test below, so the buttons are prepared even while rights are being
    // gathered.
    PreparaBotoesDialogo(this);
    if (CriandoAcessos)
        return;
    setWindowIcon(IconeAplicacao());
    EDiv::CenterForm(this);
    Prepara_Form(this);
}

void frmMovViagensDialogo::confirma()
{
    m_gravado = true;
    hide();
}

void frmMovViagensDialogo::aoSair(QWidget *w, std::function<void()> sair)
{
    m_vigias.append({w, std::move(sair), false});
}

void frmMovViagensDialogo::focaSePossivel(QWidget *w)
{
    if (w && w->isEnabled())
        w->setFocus(Qt::OtherFocusReason);
}

void frmMovViagensDialogo::quandoFocoMuda(QWidget * /*antes*/, QWidget *agora)
{
    // By index: a treatment may move the focus again (a lookup puts it back into its box).
    for (qsizetype i = 0; i < m_vigias.size(); ++i) {
        Vigia &v = m_vigias[i];
        // The QPointer turns null when the watched control is destroyed.
        if (!v.w)
            continue;
        if (dentroDe(agora, v.w)) {
            v.dentro = true;
        } else if (v.dentro && agora && agora->window() == this) {
            // Cleared before the call, because a handler that moves the focus re-enters this
            // method and would otherwise run a second time for the same leave.
            v.dentro = false;
            // A copy, since a handler that calls aoSair may reallocate m_vigias and leave v
            // dangling.
            const std::function<void()> sair = v.sair;
            sair();
        }
    }
}

void frmMovViagensDialogo::keyPressEvent(QKeyEvent *e)
{
    // Esc moves between fields (the keyboard routine) and never closes the dialog.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmMovViagensDialogo::closeEvent(QCloseEvent *e)
{
    // The close box counts as "&Fechar".
    m_gravado = false;
    QDialog::closeEvent(e);
}
