#pragma once
// From a listing's click to its preview's first page painted, as the screen gets it: the run
// goes the program's own road (the chooser answered "&Ecrã", the surface's modal preview, open
// on the first page while the rest is drawn); once the page is painted the preview is closed,
// which stops the run.

#include "report/documento_relatorio.h"
#include "report/vista_pagina.h"
#include "report/wvs_print.h"
#include "reports/listagem_corrida.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

struct PrimeiraPagina {
    double segundos = 0; // 0: never shown
    int paginas = 0;     // drawn by then
};

// `corre` runs the listing with the output it is given.
inline PrimeiraPagina mede(const std::function<FimListagem(const SaidaListagem &)> &corre)
{
    PrimeiraPagina r;
    QElapsedTimer t;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto *janela = qobject_cast<WVSPrint *>(QApplication::activeModalWidget());
        if (!janela || !janela->isVisible())
            return;
        vigia.stop();
        janela->VP()->viewport()->grab();
        r.segundos = t.nsecsElapsed() / 1e9;
        r.paginas = janela->documento().numeroPaginas();
        janela->reject();
    });
    vigia.start(1);
    t.start();
    SaidaListagem s;
    s.escolhe = [](const QString &, QString &) -> qint16 { return 1; };
    const FimListagem fim = corre(s);
    if (fim != FimListagem::Mostrada && fim != FimListagem::Cancelada)
        r.segundos = 0;
    return r;
}
