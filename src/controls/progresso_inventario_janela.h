#pragma once
// The rights inventory's progress in the shared progress window: the bar's limits, each
// screen's caption as the frame's text with the step counter as the bar's value, and the bar
// at its maximum before the window closes. Installed for the life of this object.

#include "app/acessos_progresso.h"

class ProgressoInventarioJanela final : public ProgressoInventario {
public:
    ProgressoInventarioJanela();
    ~ProgressoInventarioJanela() override;
    ProgressoInventarioJanela(const ProgressoInventarioJanela &) = delete;
    ProgressoInventarioJanela &operator=(const ProgressoInventarioJanela &) = delete;

    void inicia(int minimo, int maximo) override;
    void passo(int valor, const QString &legenda) override;
    void limpaLegenda() override;
    void termina() override;

private:
    ProgressoInventario *m_anterior = nullptr;
};
