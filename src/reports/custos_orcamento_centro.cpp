/*
 * Lays out cost rows under centre headings while adding them into two running sums, one for the
 * open centre and one for the report. ler runs the query and clears both; linha prints the
 * previous centre's subtotal when the code changes and looks up the new centre's budget; totais
 * prints the last subtotal and the report's totals. Rows must be drawn in order and once each, or
 * the sums go wrong.
 */
#include "reports/custos_orcamento_centro.h"

#include "report/cprinter.h"
#include "reports/quantias_listagem.h"
#include "util/ediv.h"

using namespace CustosOrcamentoCentro;

namespace {
// Right edges of the seven categories, then the total, the budget and what is left.
constexpr std::array<double, NumCategorias> ColunasCusto{135, 150, 165, 180, 195, 210, 225};
constexpr double ColunaTotal = 240, ColunaOrcamento = 255, ColunaPlafond = 270;
} // namespace

CustosOrcamentoCentroListagem::CustosOrcamentoCentroListagem(QSqlDatabase db, Filtros filtros)
    : m_db(std::move(db)), m_filtros(std::move(filtros))
{
}

void CustosOrcamentoCentroListagem::linhasProprias(cPrinter &p) const
{
    AnoMeses::linhasCabecalho(p, m_filtros.periodo);
}

qsizetype CustosOrcamentoCentroListagem::ler()
{
    m_leitura.reset();
    m_leitura.emplace(m_db, m_filtros);
    m_centro.clear();
    m_grupo = {};
    m_relatorio = {};
    return qsizetype(m_leitura->total());
}

void CustosOrcamentoCentroListagem::titulos(cPrinter &p, double y) const
{
    p.l(QStringLiteral("Centro de Custo/Passageiro"), y, 10);
    p.l(QStringLiteral("Data"), y, 90);
    p.r(QStringLiteral("Dias V."), y, 118);
    // Same order as the costs in Linha and the cost columns of the query: they are matched by
    // position alone.
    static const char *const titulos[] = {"Avião", "Alojam.", "Viatura", "Aliment.", "Transp.", "Seguros", "Outros"};
    for (size_t k = 0; k < ColunasCusto.size(); ++k)
        p.r(QString::fromUtf8(titulos[k]), y, ColunasCusto[k]);
    p.r(QStringLiteral("C. Total"), y, ColunaTotal);
    p.r(QStringLiteral("Orçamento"), y, ColunaOrcamento);
    p.r(QStringLiteral("Plafond"), y, ColunaPlafond);
}

// A sum without a value leaves its cell blank. y ends on the last line written, 4 lower when the
// note is added, and the caller moves on from there.
void CustosOrcamentoCentroListagem::somas(cPrinter &p, double &y, const Somas &s) const
{
    const auto celula = [&p, &y](const std::optional<QuantiaLarga> &q, double x) {
        if (q)
            p.r(textoQuantia(*q), y, x);
    };
    for (size_t k = 0; k < ColunasCusto.size(); ++k)
        celula(s.custos[k], ColunasCusto[k]);
    celula(s.total(), ColunaTotal);
    celula(s.orcamento, ColunaOrcamento);
    celula(s.plafond(), ColunaPlafond);
    // Sums beyond even the wide range leave their cells blank and say so.
    if (!s.completas()) {
        y += 4;
        p.PFont({}, {}, {}, true);
        p.l(QStringLiteral("A soma acima excede o maior valor que o programa soma e não é mostrada."), y, 20);
        p.PFont({}, {}, {}, false);
    }
}

void CustosOrcamentoCentroListagem::linha(cPrinter &p, qsizetype i, double &y)
{
    const Linha &l = m_leitura->linha(size_t(i));
    if (l.centro != m_centro) {
        p.PFont({}, 8.0, true);
        // m_centro is empty before the first row, so no subtotal precedes the first heading.
        // Later, a change at y 50 puts the subtotal at 50, the heading at 54 and the row at 58.
        if (!m_centro.trimmed().isEmpty()) {
            somas(p, y, m_grupo);
            y += 4;
        }
        m_grupo = {};
        p.l(l.centro, y, 10);
        p.l(l.designacao, y, 22);
        p.pLine(y, 10, y, 270, 1);
        y += 4;
        m_centro = l.centro;
        // The budget is queried once per centre and added to the report's here, not per row, so a
        // centre with many trips does not count it many times.
        m_grupo.orcamento = orcamento(m_db, l.centro, m_filtros.periodo);
        acumula(m_relatorio.orcamento, *m_grupo.orcamento);
        p.PFont({}, 8.0, false, false);
    }
    p.l(l.passageiro, y, 20, 70);
    if (l.data)
        p.l(EDiv::partilhado().GData(*l.data), y, 90);
    if (l.dias)
        p.r(*l.dias, y, 118);
    for (size_t k = 0; k < ColunasCusto.size(); ++k)
        if (l.custos[k])
            p.r(textoQuantia(*l.custos[k]), y, ColunasCusto[k]);
    if (const auto total = custoTotal(l))
        p.r(textoQuantia(*total), y, ColunaTotal);
    m_grupo.soma(l);
    m_relatorio.soma(l);
}

void CustosOrcamentoCentroListagem::totais(cPrinter &p, double &y)
{
    p.PFont(QStringLiteral("Times New Roman"), 8.0, true, false);
    if (!m_centro.trimmed().isEmpty()) {
        somas(p, y, m_grupo);
        y += 4;
    }
    // After a last subtotal at y 50 the totals land at 55; with no rows they land 1 below the
    // starting y.
    y += 1;
    p.r(QStringLiteral("Totais"), y, 120);
    somas(p, y, m_relatorio);
    p.PFont({}, {}, false);
}
