#pragma once
// What the rights inventory shows while it runs: the shared progress window, with each
// screen's caption as the frame's text and a step counter as the bar's value. The window
// lives in a library above this one, which installs an adapter; until then, and in tests
// that want none, nothing is shown.

#include <QString>

class ProgressoInventario {
public:
    virtual ~ProgressoInventario() = default;

    // Limits of the bar, then the window shown.
    virtual void inicia(int minimo, int maximo) = 0;
    // One screen: its caption as the frame's text and the counter as the bar's value.
    virtual void passo(int valor, const QString &legenda) = 0;
    // The frame's text emptied after a screen.
    virtual void limpaLegenda() = 0;
    // The bar to its maximum, then the window closed.
    virtual void termina() = 0;

    // The installed one; a silent one until another is installed.
    static ProgressoInventario &actual();
    // Installs `p` (not owned) and returns the one it replaces; nullptr restores the silent one.
    static ProgressoInventario *instalar(ProgressoInventario *p);
};
