/*
 * Draws cards row by row and groups them on the way: ler runs the query and forgets the open
 * group, linha opens a centre when the code changes and adds each card's value to it, and totais
 * closes the last centre and prints the total. Rows must therefore be drawn once each, in order
 * from 0, after ler.
 */
#include "reports/cartoes_centro_custo.h"

#include "report/cprinter.h"
#include "reports/quantias_listagem.h"
#include "reports/valores_listagem.h"
#include "util/ediv.h"

namespace {

void fonte(cPrinter &p, bool negrito)
{
    p.PFont(QStringLiteral("Times New Roman"), 8.0, negrito, false, false);
}

} // namespace

CartoesCentroCustoListagem::CartoesCentroCustoListagem(QSqlDatabase db, DiarioCartoes::Filtros filtros,
                                                       FragmentoSql centros, FrasesCartoes frases)
    : m_db(std::move(db)), m_filtros(std::move(filtros)), m_centros(std::move(centros)), m_frases(std::move(frases))
{
}

qsizetype CartoesCentroCustoListagem::ler()
{
    m_leitura.reset();
    m_leitura.emplace(m_db, DiarioCartoes::consultaPorCentro(m_filtros, m_centros));
    // Without this a second run would start inside the last centre of the previous one, subtotal
    // included.
    m_grupo.reset();
    return qsizetype(m_leitura->total());
}

void CartoesCentroCustoListagem::titulos(cPrinter &p, double y) const
{
    p.l(QStringLiteral("C. de Custo"), y, 10);
    p.l(QStringLiteral("Nº Cartão"), y, 30);
    p.l(QStringLiteral("Motivo"), y, 55);
    p.l(QStringLiteral("Entrege a"), y, 105);
    p.l(QStringLiteral("Dt. Entrega"), y, 150);
    p.r(QStringLiteral("Valor"), y, 190);
}

void CartoesCentroCustoListagem::subtotal(cPrinter &p, double &y, const DiarioCartoes::Grupo &g) const
{
    p.pLine(y - 4, 30, y - 4, 190, 1);
    p.r(QStringLiteral("Subtotal"), y, 170);
    if (g.subtotal)
        p.r(textoQuantia(*g.subtotal), y, 190);
    else
        ValoresListagem::dizSomaExcedida(p, y, 30);
    y += 4;
}

void CartoesCentroCustoListagem::linha(cPrinter &p, qsizetype i, double &y)
{
    const DiarioCartoes::Linha &c = m_leitura->linha(size_t(i));
    // A new centre wherever the code changes, letter case included; its subtotal adds up as its
    // cards are drawn.
    if (!m_grupo || m_grupo->centro != c.centroCusto) {
        fonte(p, true);
        // With y at 100 the old centre's subtotal takes 100, the new heading 104 and its first
        // card 108; the very first heading has no subtotal before it.
        if (m_grupo)
            subtotal(p, y, *m_grupo);
        p.l(c.centroCusto, y, 10);
        p.l(c.centroDesignacao, y, 22);
        p.pLine(y, 10, y, 190, 2);
        y += 4;
        fonte(p, false);
        m_grupo = DiarioCartoes::Grupo{c.centroCusto, c.centroDesignacao, i, i, QuantiaLarga()};
    }
    // The end is one past the last row drawn: a centre with rows 3 to 5 finishes with fim at 6.
    m_grupo->fim = i + 1;
    if (c.valor)
        acumula(m_grupo->subtotal, *c.valor);
    p.l(c.cartao, y, 30, 25);
    p.l(ValoresListagem::numaLinha(c.motivo), y, 55, 50);
    p.l(c.entregarA, y, 105, 45);
    if (c.dataEntrega)
        p.l(EDiv::partilhado().GData(*c.dataEntrega), y, 150);
    if (c.valor)
        p.r(textoQuantia(*c.valor), y, 190);
}

void CartoesCentroCustoListagem::totais(cPrinter &p, double &y)
{
    fonte(p, true);
    // linha closes a centre only when the next one begins, so the last is closed here; with no
    // rows there is none.
    if (m_grupo)
        subtotal(p, y, *m_grupo);
    // Every card is drawn, so made, by now.
    ValoresListagem::linhaTotal(p, y, DiarioCartoes::total(m_leitura->linhas()));
}
