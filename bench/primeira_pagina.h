#pragma once
// From a listing's click to its preview's first page painted, as the screen gets it: the run
// goes the program's own road (the chooser answered "&Ecrã", the surface's modal preview, open
// on the first page while the rest is drawn). The clock stops when the preview's page view has
// painted for the first time, in the window's own paint; the preview is then closed, which stops
// the run.

#include "report/documento_relatorio.h"
#include "report/vista_pagina.h"
#include "report/wvs_print.h"
#include "reports/listagem_corrida.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <functional>

struct PrimeiraPagina {
    double segundos = 0; // 0: never shown
    int paginas = 0;     // drawn by then
};

namespace detalhe_primeira_pagina {

// Sees every event of the application until the page view of a preview paints: that paint is
// delivered here, timed, and the preview asked to close.
class Vigia : public QObject {
public:
    Vigia(const QElapsedTimer &relogio, PrimeiraPagina &resultado) : m_relogio(relogio), m_resultado(resultado)
    {
        qApp->installEventFilter(this);
    }
    ~Vigia() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *alvo, QEvent *e) override
    {
        if (e->type() != QEvent::Paint || m_visto)
            return false;
        auto *vista = qobject_cast<QWidget *>(alvo);
        auto *janela = vista ? qobject_cast<WVSPrint *>(vista->window()) : nullptr;
        if (!janela || vista != janela->VP()->viewport())
            return false;
        m_visto = true;
        qApp->removeEventFilter(this);
        // Still inside the window system's paint: the view paints as it would, and the clock
        // stops once it has.
        QCoreApplication::sendEvent(alvo, e);
        m_resultado.segundos = m_relogio.nsecsElapsed() / 1e9;
        m_resultado.paginas = janela->documento().numeroPaginas();
        QPointer<WVSPrint> fecha(janela);
        QTimer::singleShot(0, janela, [fecha] {
            if (fecha)
                fecha->reject();
        });
        return true;
    }

private:
    const QElapsedTimer &m_relogio;
    PrimeiraPagina &m_resultado;
    bool m_visto = false;
};

} // namespace detalhe_primeira_pagina

// `corre` runs the listing with the output it is given.
inline PrimeiraPagina mede(const std::function<FimListagem(const SaidaListagem &)> &corre)
{
    PrimeiraPagina r;
    QElapsedTimer t;
    t.start();
    const detalhe_primeira_pagina::Vigia vigia(t, r);
    SaidaListagem s;
    s.escolhe = [](const QString &, QString &) -> qint16 { return 1; };
    const FimListagem fim = corre(s);
    if (fim != FimListagem::Mostrada && fim != FimListagem::Cancelada)
        r.segundos = 0;
    return r;
}
