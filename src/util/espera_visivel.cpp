#include "util/espera_visivel.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

// Eats the user's input to every window while installed, but for a modal window opened since.
class EsperaVisivel::Retencao : public QObject {
public:
    Retencao() : m_modalAntes(QApplication::activeModalWidget())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject *alvo, QEvent *e) override
    {
        // A window's close box pressed meanwhile is input too.
        if (!e->isInputEvent() && !(e->type() == QEvent::Close && e->spontaneous()))
            return false;
        return !deModalNova(alvo);
    }

    // The input queued behind the wait reaches the program only when its event loop next runs:
    // held until the loop has gone through it (a second pass begun), and never by running the
    // loop here, inside the screen's handler, whose failure must unwind first.
    void largaDepoisDaFila()
    {
        setParent(QCoreApplication::instance());
        auto *despacho = QAbstractEventDispatcher::instance();
        if (!despacho) {
            larga();
            return;
        }
        connect(despacho, &QAbstractEventDispatcher::awake, this, [this] {
            if (++m_passagens >= 2)
                larga();
        });
    }

private:
    void larga()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        disconnect();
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
    int m_passagens = 0;
};

EsperaVisivel::EsperaVisivel()
{
    // Only a process with windows has input to hold.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        m_retencao = std::make_unique<Retencao>();
}

EsperaVisivel::~EsperaVisivel()
{
    if (m_retencao)
        m_retencao.release()->largaDepoisDaFila();
}
