#include "reports/orcamentos_executado.h"

#include "report/cprinter.h"
#include "reports/quantias_listagem.h"
#include "util/ediv.h"

using namespace OrcamentosExecutado;

namespace {

// Budget, executed, their percentage and what is left at x 130, 150, 170 and 190.
void quantias(cPrinter &p, double y, std::optional<QuantiaLarga> orcamento, std::optional<QuantiaLarga> executado)
{
    if (orcamento)
        p.r(textoQuantia(*orcamento), y, 130);
    if (executado)
        p.r(textoQuantia(*executado), y, 150);
    if (const auto pc = percentagem(orcamento, executado))
        p.r(textoQuantia(*pc) + QStringLiteral(" %"), y, 170);
    if (const auto resto = plafond(orcamento, executado))
        p.r(textoQuantia(*resto), y, 190);
}

// A sentence of its own under the row it speaks of, in italics.
void diz(cPrinter &p, double &y, const QString &frase)
{
    y += 4;
    p.PFont({}, {}, {}, true);
    p.l(frase, y, 22);
    p.PFont({}, {}, {}, false);
}

// Sums beyond even the wide range leave their cells blank and say so.
void dizSeIncompletas(cPrinter &p, double &y, const Somas &s)
{
    if (!s.completas())
        diz(p, y, QStringLiteral("A soma acima excede o maior valor que o programa soma e não é mostrada."));
}

} // namespace

OrcamentosExecutadoListagem::OrcamentosExecutadoListagem(QSqlDatabase db, Filtros filtros)
    : m_db(std::move(db)), m_filtros(std::move(filtros))
{
}

void OrcamentosExecutadoListagem::linhasProprias(cPrinter &p) const
{
    AnoMeses::linhasCabecalho(p, m_filtros.periodo);
}

qsizetype OrcamentosExecutadoListagem::ler()
{
    m_linhas = OrcamentosExecutado::ler(m_db, m_filtros);
    m_centro.clear();
    m_grupo = {};
    m_relatorio = {};
    return qsizetype(m_linhas.size());
}

void OrcamentosExecutadoListagem::titulos(cPrinter &p, double y) const
{
    p.l(QStringLiteral("Centro de Custo"), y, 10);
    if (m_filtros.periodo.variosMeses())
        p.l(QStringLiteral("Mês"), y, 100);
    p.r(QStringLiteral("Orçamento"), y, 130);
    p.r(QStringLiteral("Gasto"), y, 150);
    p.r(QStringLiteral("Gasto %"), y, 170);
    p.r(QStringLiteral("Plafond"), y, 190);
}

void OrcamentosExecutadoListagem::subtotal(cPrinter &p, double &y) const
{
    p.pLine(y - 4, 100, y - 4, 190, 1);
    quantias(p, y, m_grupo.orcamento, m_grupo.executado);
    dizSeIncompletas(p, y, m_grupo);
}

void OrcamentosExecutadoListagem::linha(cPrinter &p, qsizetype i, double &y)
{
    const Linha &l = m_linhas[size_t(i)];
    const bool varios = m_filtros.periodo.variosMeses();
    if (l.centro != m_centro) {
        p.PFont({}, 8.0, true, false);
        if (varios && !m_centro.trimmed().isEmpty()) {
            subtotal(p, y);
            y += 5;
            m_grupo = {};
        }
        p.l(l.centro, y, 10);
        p.l(l.designacao, y, 22, 80);
        p.PFont({}, 8.0, false, false);
        m_centro = l.centro;
    }
    if (varios)
        p.l(EDiv::Meses(l.mes.toInt(), true), y, 100);
    // An amount beyond the program's is given in its sentence below, not in a cell it would
    // overrun, and so are the percentage and what is left that come of it.
    const auto naMoeda = [](const std::optional<QuantiaLarga> &q) { return q && q->cabeNaMoeda() ? q : std::nullopt; };
    quantias(p, y, naMoeda(l.orcamento), naMoeda(l.executado));
    for (const QString &frase : foraDaMoeda(l))
        diz(p, y, frase);
    m_grupo.soma(l);
    m_relatorio.soma(l);
}

void OrcamentosExecutadoListagem::totais(cPrinter &p, double &y)
{
    p.PFont(QStringLiteral("Times New Roman"), 8.0, true, false);
    if (m_filtros.periodo.variosMeses() && !m_centro.trimmed().isEmpty()) {
        subtotal(p, y);
        y += 5;
    }
    p.l(QStringLiteral("Totais"), y, 100);
    quantias(p, y, m_relatorio.orcamento, m_relatorio.executado);
    dizSeIncompletas(p, y, m_relatorio);
    p.PFont({}, {}, false);
}
