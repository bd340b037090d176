/*
 * Shows the progress of a long operation in one shared modeless window. instancia creates it on
 * demand, pgMax and pgMin store the limits, ShowForm puts them on the bar and shows the window,
 * and SetValor moves the bar. Closing it clears the shared pointer first and then lets Qt delete
 * the object, so a later instancia call starts afresh.
 */
#include "controls/frm_processando.h"

#include "app/decora_form.h"
#include "controls/controlo_base.h"
#include "util/ediv.h"
#include "util/registo_forms.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

namespace {

QPointer<frmProcessando> &partilhada()
{
    static QPointer<frmProcessando> janela;
    return janela;
}

// Gives null when no registered form carries that name; centra then falls back to the screen.
QWidget *janelaPrincipal()
{
    for (QWidget *f : RegistoForms::formas())
        if (f && f->objectName() == QLatin1String("WMenu"))
            return f;
    return nullptr;
}

int px(int twips, Qt::Orientation o = Qt::Horizontal) { return ControloBase::twipsParaPixels(nullptr, twips, o); }

QRect rectTwips(int x, int y, int w, int h) { return ControloBase::rectTwips(nullptr, x, y, w, h); }

} // namespace

// The reference is good until the window closes, since closing leads to its deletion; do not keep
// it past UnloadForm.
frmProcessando &frmProcessando::instancia()
{
    QPointer<frmProcessando> &j = partilhada();
    if (!j)
        j = new frmProcessando();
    return *j;
}

bool frmProcessando::carregada() { return !partilhada().isNull(); }

frmProcessando::frmProcessando()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmProcessando"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zelvani"));
    setFixedSize(px(8190), px(1275, Qt::Vertical));

    m_frame = new QGroupBox(this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setGeometry(rectTwips(0, 0, 8175, 1215));

    m_label = new QLabel(QStringLiteral("Processando Dados.  Aguarde Por Favor!"), m_frame);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAlignment(Qt::AlignCenter);
    QFont f = m_label->font();
    f.setPointSizeF(9.75);
    m_label->setFont(f);
    m_label->setGeometry(rectTwips(120, 240, 7935, 375));

    m_barra = new QProgressBar(m_frame);
    m_barra->setObjectName(QStringLiteral("pgBar"));
    m_barra->setGeometry(rectTwips(120, 600, 7935, 360));
    m_barra->setRange(0, 100);
    m_barra->setValue(0);

    RegistoForms::registar(this);
    setWindowIcon(IconeAplicacao());
    centra();
    Prepara_Form(this);
}

frmProcessando::~frmProcessando() = default;

// Over the main window, or in the middle of the screen when it is minimised or absent.
void frmProcessando::centra()
{
    QWidget *principal = janelaPrincipal();
    if (!principal || principal->isMinimized()) {
        EDiv::CenterForm(this);
        return;
    }
    // The centres are aligned: a main window at left 100 and 1000 wide, with this one 546 wide,
    // gives 100 + 500 - 273 = 327.
    const QRect p = principal->frameGeometry();
    const QSize t = frameGeometry().size();
    move(p.left() + p.width() / 2 - t.width() / 2, p.top() + p.height() / 2 - t.height() / 2);
}

// The bar keeps a range whose minimum lies below its maximum: a limit that would break
// that is not taken.
void frmProcessando::aplicaMaximo(int maximo)
{
    // Equality is refused too: on a bar from 0 to 100 a maximum of 0 changes nothing, while 1 is
    // taken.
    if (maximo > m_barra->minimum())
        m_barra->setMaximum(maximo);
}

void frmProcessando::aplicaMinimo(int minimo)
{
    if (minimo < m_barra->maximum())
        m_barra->setMinimum(minimo);
}

void frmProcessando::pgMax(int maximo)
{
    // Kept even when the bar refuses it, because ShowForm applies it again.
    m_maximo = maximo;
    aplicaMaximo(maximo);
}

void frmProcessando::pgMin(int minimo) { m_minimo = minimo; }

void frmProcessando::ShowForm()
{
    // The maximum goes first because the minimum is checked against it. On a new window without a
    // pgMax call the stored maximum is 0, which is refused, so the bar keeps 100.
    aplicaMaximo(m_maximo);
    aplicaMinimo(m_minimo);
    show();
    // repaint() draws at once, without waiting for the event loop, which a long operation may hold
    // up.
    repaint();
}

void frmProcessando::SetValor(int valor)
{
    if (valor >= m_barra->minimum() && valor <= m_barra->maximum())
        m_barra->setValue(valor);
    raise();
    repaint();
}

void frmProcessando::UnloadForm() { close(); }

void frmProcessando::closeEvent(QCloseEvent *e)
{
    // The next use gets a fresh window even before this one is deleted.
    if (partilhada() == this)
        partilhada() = nullptr;
    QWidget::closeEvent(e);
}
