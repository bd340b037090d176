#include "util/espera_visivel.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <exception>

namespace {

QEvent::Type marcaDaFila()
{
    static const auto tipo = QEvent::Type(QEvent::registerEventType());
    return tipo;
}

} // namespace

// Eats the user's input to every window while installed, but for a modal window opened since.
class EsperaVisivel::Retencao : public QObject {
public:
    Retencao() : m_modalAntes(QApplication::activeModalWidget())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Retencao() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

    bool eventFilter(QObject *alvo, QEvent *e) override
    {
        // A window's close box pressed meanwhile is input too.
        if (!e->isInputEvent() && !(e->type() == QEvent::Close && e->spontaneous()))
            return false;
        // Once the wait is over only what the event loop reads from its queue is the wait's:
        // what code sends outside it comes after.
        if (m_fase == Fase::AntesDoCiclo || m_fase == Fase::Largada)
            return false;
        return !deModalNova(alvo);
    }

    // Held while the event loop reads what queued up behind the wait, without running it here:
    // from the loop's next pass (the dispatcher's first signal from now) until a mark posted in
    // that pass has come back through a second one, by when every pending event was read.
    void largaDepoisDaFila()
    {
        setParent(QCoreApplication::instance());
        auto *despacho = QAbstractEventDispatcher::instance();
        if (!despacho) {
            larga();
            return;
        }
        m_fase = Fase::AntesDoCiclo;
        const auto passo = [this] {
            if (m_fase != Fase::AntesDoCiclo)
                return;
            m_fase = Fase::PrimeiraMarca;
            QCoreApplication::postEvent(this, new QEvent(marcaDaFila()));
        };
        connect(despacho, &QAbstractEventDispatcher::awake, this, passo);
        connect(despacho, &QAbstractEventDispatcher::aboutToBlock, this, passo);
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != marcaDaFila())
            return QObject::event(e);
        // Posted while the first mark was delivered: it comes in the loop's next pass.
        if (m_fase == Fase::PrimeiraMarca) {
            m_fase = Fase::SegundaMarca;
            QCoreApplication::postEvent(this, new QEvent(marcaDaFila()));
        } else {
            larga();
        }
        return true;
    }

private:
    enum class Fase { Espera, AntesDoCiclo, PrimeiraMarca, SegundaMarca, Largada };

    void larga()
    {
        m_fase = Fase::Largada;
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(this);
        deleteLater();
    }

    bool deModalNova(QObject *alvo) const
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_modalAntes)
            return false;
        if (auto *w = qobject_cast<QWidget *>(alvo))
            return w == modal || modal->isAncestorOf(w);
        if (auto *janela = qobject_cast<QWindow *>(alvo))
            return janela == modal->windowHandle();
        return false;
    }

    QPointer<QWidget> m_modalAntes;
    Fase m_fase = Fase::Espera;
};

EsperaVisivel::EsperaVisivel() : m_falhasAntes(std::uncaught_exceptions())
{
    // Only a process with windows has input to hold.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        m_retencao = std::make_unique<Retencao>();
}

EsperaVisivel::~EsperaVisivel()
{
    if (!m_retencao)
        return;
    // A failure on its way to the screen's handler: the handler tells it first, and work it left
    // for the event loop (a lost connection's recovery) runs only after, so the loop is not run
    // here; the input is dropped when the loop reads it.
    if (std::uncaught_exceptions() > m_falhasAntes) {
        m_retencao.release()->largaDepoisDaFila();
        return;
    }
    // Done: what arrived while the call held the thread is read now and dropped, the window
    // system's queue first, then what its delivery posted.
    try {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    } catch (...) {
        // Leaving a wait never fails: an event's failure is no failure of the work waited for.
    }
}
