/*
 * Shows modeless screens as child windows of the MDI area, and leaves modal ones, or any screen
 * when there is no area, to m_janelas. A new child window ends in frente, which tells the two
 * kinds apart through subJanela.
 */
#include "shell/anfitriao_mdi.h"

#include "util/registo_forms.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

AnfitriaoMdi::AnfitriaoMdi(QMdiArea *area, QWidget *janela) : m_area(area), m_janela(janela)
{
    // A closed screen gives the front to the one used before it, not to the first opened.
    if (m_area)
        m_area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
}

QWidget *AnfitriaoMdi::aberto(const QString &form) { return m_janelas.aberto(form); }

void AnfitriaoMdi::mostra(std::unique_ptr<QWidget> ecra, bool modal)
{
    if (!ecra)
        return;
    if (modal || !m_area) {
        // setParent replaces the flags, so the hints are carried over. A plain widget's type
        // becomes Qt::Window, since with a parent it would otherwise be drawn inside the main
        // window.
        if (m_janela && modal) {
            const Qt::WindowFlags tipo = ecra->windowFlags() & Qt::WindowType_Mask;
            const Qt::WindowFlags proprias = ecra->windowFlags() & ~Qt::WindowType_Mask;
            ecra->setParent(m_janela, proprias | (tipo == Qt::Dialog ? Qt::Dialog : Qt::Window));
        }
        m_janelas.mostra(std::move(ecra), modal);
        return;
    }

    QWidget *w = ecra.release();
    // Read before addSubWindow, which reparents the screen and makes its position relative to the
    // child window.
    const QPoint posicao = w->pos();
    const bool fixo = w->minimumSize() == w->maximumSize();
    // After release() no smart pointer owns the screen: closing deletes it, and the same attribute
    // on the child window removes the frame.
    w->setAttribute(Qt::WA_DeleteOnClose);
    RegistoForms::registar(w);

    Qt::WindowFlags bandeiras = Qt::SubWindow;
    if (fixo)
        bandeiras |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowCloseButtonHint;
    QMdiSubWindow *sub = m_area->addSubWindow(w, bandeiras);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(w->windowIcon());
    if (fixo) {
        sub->adjustSize();
        sub->setFixedSize(sub->sizeHint());
    }
    sub->move(posicao);
    sub->show();
    frente(w);
}

QMdiSubWindow *AnfitriaoMdi::subJanela(const QWidget *ecra)
{
    // addSubWindow makes the child window the screen's parent, so any other parent means it is not
    // in the area.
    return ecra ? qobject_cast<QMdiSubWindow *>(ecra->parentWidget()) : nullptr;
}

void AnfitriaoMdi::frente(QWidget *ecra)
{
    QMdiSubWindow *sub = subJanela(ecra);
    if (!sub || !m_area) {
        m_janelas.frente(ecra);
        return;
    }
    if (sub->isMinimized())
        sub->showNormal();
    m_area->setActiveSubWindow(sub);
    sub->raise();
}

void AnfitriaoMdi::fecha(QWidget *ecra) { RegistoForms::descarregar(ecra); }
