#include "util/espera_visivel.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

// Eats the user's input to every window while installed, but for a modal window opened since.
class EsperaVisivel::Retencao : public QObject {
public:
    Retencao() : m_modalAntes(QApplication::activeModalWidget()) {}

    bool eventFilter(QObject *alvo, QEvent *e) override
    {
        // A window's close box pressed meanwhile is input too.
        if (!e->isInputEvent() && !(e->type() == QEvent::Close && e->spontaneous()))
            return false;
        return !deModalNova(alvo);
    }

private:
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
};

EsperaVisivel::EsperaVisivel()
{
    // Only a process with windows has input to hold.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    m_retencao = std::make_unique<Retencao>();
    QCoreApplication::instance()->installEventFilter(m_retencao.get());
}

EsperaVisivel::~EsperaVisivel()
{
    if (!m_retencao)
        return;
    // What arrived while the call held the thread, read now and dropped: the window system's
    // queue first, then what its delivery posted.
    try {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    } catch (...) {
        // Leaving a wait never fails: an event's failure is no failure of the work waited for.
    }
    QCoreApplication::instance()->removeEventFilter(m_retencao.get());
}
