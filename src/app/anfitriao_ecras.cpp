/*
 * Keeps the pointer to the current screen host and implements the host that shows screens as
 * separate windows. Showing a screen gives it to Qt, which deletes it on close, and to the form
 * register, through which it is later found and closed. A modal screen also runs a nested event
 * loop, ended by a filter when the screen hides or is destroyed.
 */
#include "app/anfitriao_ecras.h"

#include "util/registo_forms.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace {

AnfitriaoEcras *&instalado()
{
    static AnfitriaoEcras *a = nullptr;
    return a;
}

// Ends a modal wait when the screen hides or goes.
class FimDaEspera final : public QObject {
public:
    FimDaEspera(QWidget *ecra, QEventLoop &ciclo) : m_ciclo(ciclo)
    {
        ecra->installEventFilter(this);
        connect(ecra, &QObject::destroyed, &m_ciclo, &QEventLoop::quit);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Hide)
            m_ciclo.quit();
        return false;
    }

private:
    QEventLoop &m_ciclo;
};

} // namespace

AnfitriaoEcras &AnfitriaoEcras::actual()
{
    static AnfitriaoJanelas janelas;
    AnfitriaoEcras *a = instalado();
    return a ? *a : janelas;
}

AnfitriaoEcras *AnfitriaoEcras::instalar(AnfitriaoEcras *a) { return std::exchange(instalado(), a); }

QWidget *AnfitriaoJanelas::aberto(const QString &form)
{
    for (QWidget *f : RegistoForms::formas())
        if (f && f->objectName().compare(form, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

void AnfitriaoJanelas::mostra(std::unique_ptr<QWidget> ecra, bool modal)
{
    QWidget *w = ecra.release();
    w->setAttribute(Qt::WA_DeleteOnClose);
    RegistoForms::registar(w);
    if (!modal) {
        w->show();
        frente(w);
        return;
    }
    // Becomes null when the screen is deleted, which closing it can cause before the last lines
    // run.
    QPointer<QWidget> guarda(w);
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop ciclo;
    FimDaEspera fim(w, ciclo);
    w->show();
    w->raise();
    w->activateWindow();
    // A screen that hid while being shown has already sent its hide event, and a quit() before
    // exec() is lost: the loop would wait with nothing left to end it.
    if (guarda && w->isVisible())
        ciclo.exec(QEventLoop::DialogExec);
    if (guarda)
        w->removeEventFilter(&fim);
}

void AnfitriaoJanelas::frente(QWidget *ecra)
{
    if (!ecra)
        return;
    if (ecra->isMinimized())
        ecra->showNormal();
    ecra->raise();
    ecra->activateWindow();
}

void AnfitriaoJanelas::fecha(QWidget *ecra) { RegistoForms::descarregar(ecra); }
