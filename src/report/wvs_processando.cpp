/*
 * Keeps a single progress window that a running print refreshes through ActInfo, whose answer
 * tells the caller whether to go on. The window is created when first needed and held by a
 * QPointer, which turns null once the window is destroyed, so after a close the next call builds a
 * new one. The cancel button only clears a flag, which ActInfo hands over on its next call.
 */
#include "report/wvs_processando.h"

#include "app/decora_form.h"
#include "util/ediv.h"
#include "util/registo_forms.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
QPointer<WVSProcessando> &partilhada()
{
    static QPointer<WVSProcessando> p;
    return p;
}
} // namespace

WVSProcessando::WVSProcessando() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WVSProcessando"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Imprimindo..."));
    auto px = [this](int tw) { return EDiv::ConvertTwipsToPixels(this, tw); };
    setFixedSize(px(6015), px(2535));
    m_titulo = new QLabel(this);
    m_titulo->setObjectName(QStringLiteral("lblTitulo"));
    m_titulo->setAlignment(Qt::AlignCenter);
    m_titulo->setWordWrap(true);
    m_titulo->setGeometry(px(120), px(120), px(5775), px(735));
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setWordWrap(false);
    m_info->setGeometry(px(120), px(840), px(5775), px(735));
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("cmdCancelar"));
    m_cancelar->setGeometry(px(120), px(1680), px(5775), px(735));
    connect(m_cancelar, &QPushButton::clicked, this, &WVSProcessando::cancelar);
    RegistoForms::registar(this);
    EDiv::CenterForm(this);
    Prepara_Form(this);
}

WVSProcessando *WVSProcessando::instancia(bool criar)
{
    QPointer<WVSProcessando> &p = partilhada();
    if (!p && criar)
        p = new WVSProcessando();
    return p.data();
}

WVSProcessando *WVSProcessando::carregada()
{
    return instancia(false);
}

void WVSProcessando::descarrega()
{
    if (WVSProcessando *w = carregada()) {
        // The pointer is cleared before deleteLater, which leaves the object alive until the event
        // loop runs; otherwise the next ActInfo could pick up a window about to vanish.
        partilhada() = nullptr;
        w->hide();
        RegistoForms::remover(w);
        w->deleteLater();
    }
}

qint16 WVSProcessando::ActInfo(const QString &strInfoPags, const QString &Titulo)
{
    WVSProcessando *w = instancia(true);
    w->m_esconde = false;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != w) {
        // A modeless window cannot show over a modal one: run without it.
        descarrega();
        w = instancia(true);
        w->m_esconde = true;
    } else {
        w->show();
    }
    w->m_titulo->setText(Titulo);
    // Called for every row: only a new page number is worth painting at once.
    if (w->m_info->text() != strInfoPags) {
        w->m_info->setText(strInfoPags);
        w->m_info->repaint();
    }
    // Read before events run: a cancel click handled below is reported by the next call, and w is
    // not touched again because those events may close it.
    const qint16 resultado = w->m_continua ? -1 : 0;
    QCoreApplication::processEvents();
    return resultado;
}

void WVSProcessando::cancelar()
{
    QCoreApplication::processEvents();
    m_continua = false;
}

// With m_esconde set, a window that should stay out of sight hides itself again if something
// activates it.
bool WVSProcessando::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) {
        update();
        if (m_esconde)
            hide();
    }
    return QDialog::event(e);
}
