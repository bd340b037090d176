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
    m_linhas = DiarioCartoes::ler(m_db, DiarioCartoes::consultaPorCentro(m_filtros, m_centros));
    m_grupos = DiarioCartoes::grupos(m_linhas);
    m_proximo = 0;
    return qsizetype(m_linhas.size());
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
    p.r(textoQuantia(g.subtotal), y, 190);
    y += 4;
}

void CartoesCentroCustoListagem::linha(cPrinter &p, qsizetype i, double &y)
{
    if (m_proximo < m_grupos.size() && m_grupos[m_proximo].primeira == i) {
        const DiarioCartoes::Grupo &g = m_grupos[m_proximo];
        fonte(p, true);
        if (m_proximo > 0)
            subtotal(p, y, m_grupos[m_proximo - 1]);
        p.l(g.centro, y, 10);
        p.l(g.designacao, y, 22);
        p.pLine(y, 10, y, 190, 2);
        y += 4;
        fonte(p, false);
        ++m_proximo;
    }
    const DiarioCartoes::Linha &c = m_linhas[size_t(i)];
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
    if (m_proximo > 0)
        subtotal(p, y, m_grupos[m_proximo - 1]);
    ValoresListagem::linhaTotal(p, y, DiarioCartoes::total(m_linhas));
}
