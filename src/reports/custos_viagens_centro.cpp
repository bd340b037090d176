/*
 * Lays out one line per cost centre with the chosen categories' amounts, and adds up the grand
 * total while the lines are drawn. ler has to run first, and each line has to be drawn exactly
 * once before totais, or the total will not match the rows.
 */
#include "reports/custos_viagens_centro.h"

#include "report/cprinter.h"
#include "reports/quantias_listagem.h"
#include "reports/valores_listagem.h"

using namespace CustosViagensCentro;

// m_escolhidas is worked out from the member m_filtros, the argument being moved from by then, so
// m_filtros must stay declared before it.
CustosViagensCentroListagem::CustosViagensCentroListagem(QSqlDatabase db, Filtros filtros, QString fraseDatas)
    : m_db(std::move(db)), m_filtros(std::move(filtros)), m_frase(std::move(fraseDatas)),
      m_escolhidas(escolhidas(m_filtros))
{
}

qsizetype CustosViagensCentroListagem::ler()
{
    m_linhas = CustosViagensCentro::ler(m_db, m_filtros);
    // Back to zero, so that a second read does not add to the first one's total.
    m_total = QuantiaLarga();
    return qsizetype(m_linhas.size());
}

void CustosViagensCentroListagem::titulos(cPrinter &p, double y) const
{
    p.l(QStringLiteral("Centro de Custo"), y, 10);
    const size_t n = m_escolhidas.size();
    for (size_t k = 0; k < n; ++k)
        p.r(QString::fromUtf8(Categorias[size_t(m_escolhidas[k])].titulo), y, colunaX(k, n));
    p.r(QStringLiteral("Total"), y, 190);
}

void CustosViagensCentroListagem::linha(cPrinter &p, qsizetype i, double &y)
{
    const Linha &l = m_linhas[size_t(i)];
    p.l(l.centro, y, 10);
    p.l(l.designacao, y, 22, 46);
    const size_t n = l.colunas.size();
    // The unsigned k is tested before it is lowered, so the loop ends after column 0 without
    // wrapping.
    for (size_t k = n; k-- > 0;)
        if (l.colunas[k])
            p.r(textoQuantia(*l.colunas[k]), y, colunaX(k, n));
    const auto total = totalLinha(l);
    // Once nothing, the grand total stays nothing for the lines that follow.
    m_total = total && m_total ? m_total->mais(*total) : std::nullopt;
    if (total)
        p.r(textoQuantia(*total), y, 190);
    else
        ValoresListagem::dizSomaExcedida(p, y, 22);
}

void CustosViagensCentroListagem::totais(cPrinter &p, double &y)
{
    p.PFont(QStringLiteral("Times New Roman"), 8.0, true, false);
    p.r(QStringLiteral("Total"), y, 175);
    if (m_total)
        p.r(textoQuantia(*m_total), y, 190);
    else
        ValoresListagem::dizSomaExcedida(p, y, 22);
    p.PFont({}, {}, false);
}
