#pragma once
// What the list tests share: reading a list's cells and a main window double whose tick pop-up
// answers from a script.

#include "lists/grid_view.h"
#include "util/janela_principal.h"

#include <QStringList>

#include <optional>

inline QStringList colunaDaLista(const GridView &v, int c)
{
    QStringList r;
    for (int i = 0; i < v.linhas(); ++i)
        r << v.modelo()->celula(i, c);
    return r;
}

inline QStringList cabecalhos(const GridView &v)
{
    QStringList r;
    for (int c = 0; c < v.colunas(); ++c)
        r << v.modelo()->coluna(c).texto;
    return r;
}

// The main window as the list helpers see it: the pop-up "chooses" the scripted entry
// (1 "Inverte Seleção", 2 "Ligar Todos", 3 "Desligar Todos", 0 none) and records where it
// was asked to show.
class JanelaFalsa final : public JanelaPrincipal {
public:
    JanelaFalsa() { m_antiga = JanelaPrincipal::instalar(this); }
    ~JanelaFalsa() override { JanelaPrincipal::instalar(m_antiga); }
    JanelaFalsa(const JanelaFalsa &) = delete;
    JanelaFalsa &operator=(const JanelaFalsa &) = delete;

    int escolha = 0;
    int chamadas = 0;
    std::optional<QPoint> ultimoPonto;
    bool bandeirasLimpasAntes = true;

    bool prgVisivel() const override { return m_visivel; }
    void setPrgVisivel(bool v) override { m_visivel = v; }
    float prgValor() const override { return m_valor; }
    void setPrgValor(float v) override { m_valor = v; }
    float prgMax() const override { return m_max; }
    void setPrgMax(float m) override { m_max = m; }
    void prgRefresh() override {}
    void mostraMenuInverte(std::optional<QPoint> pontoTwips) override
    {
        ++chamadas;
        ultimoPonto = pontoTwips;
        bandeirasLimpasAntes = !LVW_InverteSeleccao && !LVW_LigaTodos && !LVW_DesligaTodos;
        if (escolha == 1)
            LVW_InverteSeleccao = true;
        else if (escolha == 2)
            LVW_LigaTodos = true;
        else if (escolha == 3)
            LVW_DesligaTodos = true;
    }
    qint64 backColor() const override { return -1; }
    void setBackColor(qint64) override {}

private:
    JanelaPrincipal *m_antiga = nullptr;
    bool m_visivel = false;
    float m_valor = 0, m_max = 0;
};
