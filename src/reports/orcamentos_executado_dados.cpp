/*
 * Fetches one year's monthly budget rows for the chosen centres and works out the figures printed
 * beside them. ler runs the statement from consulta and turns each row into a Linha, whose amounts
 * stay empty where the column is Null. The listing then passes those amounts to percentagem and
 * plafond, and adds each row to its Somas for the subtotals and totals.
 */
#include "reports/orcamentos_executado_dados.h"

#include "reports/quantias_listagem.h"
#include "reports/resultado_listagem_dados.h"
#include "reports/valores_listagem.h"
#include "util/consulta.h"
#include "util/ediv.h"

#include <QSqlQuery>

namespace OrcamentosExecutado {

std::optional<QuantiaLarga> percentagem(std::optional<QuantiaLarga> orcamento, std::optional<QuantiaLarga> executado)
{
    if (!orcamento || !executado)
        return std::nullopt;
    return executado->percentagemDe(*orcamento);
}

std::optional<QuantiaLarga> plafond(std::optional<QuantiaLarga> orcamento, std::optional<QuantiaLarga> executado)
{
    if (!orcamento || !executado)
        return std::nullopt;
    // Goes negative when the budget is overspent: 100 budgeted and 130 executed leave -30.
    return orcamento->menos(*executado);
}

QStringList foraDaMoeda(const Linha &l)
{
    QStringList r;
    const auto diz = [&](const char *qual, const std::optional<QuantiaLarga> &q) {
        if (q && !q->cabeNaMoeda())
            r << QString::fromUtf8(qual) + QStringLiteral(" de ") + EDiv::Meses(l.mes.toInt(), true) +
                     QStringLiteral(" de ") + l.ano + QStringLiteral(" do centro de custo ") + l.centro.trimmed() +
                     QStringLiteral(", ") + textoQuantia(*q) + QStringLiteral(", excede o maior valor do programa.");
    };
    diz("O orçamento", l.orcamento);
    diz("O gasto", l.executado);
    return r;
}

void Somas::soma(const Linha &l)
{
    // Each sum moves on its own: a month with 500 budgeted and no executed amount adds 500 to the
    // first and leaves the second as it was.
    if (l.orcamento)
        acumula(orcamento, *l.orcamento);
    if (l.executado)
        acumula(executado, *l.executado);
}

FragmentoSql consulta(const Filtros &f)
{
    FragmentoSql sql("Select MovCentroCustosORC.CentroCusto,TabCentroCustos.Designacao AS MCentroCustosDesigna,"
                     "MovCentroCustosORC.Mes,MovCentroCustosORC.Orcamento,MovCentroCustosORC.Executado,"
                     "MovCentroCustosORC.Ano"
                     " from MovCentroCustosORC"
                     " Inner Join TabCentroCustos on TabCentroCustos.CentroCusto=MovCentroCustosORC.CentroCusto"
                     " where MovCentroCustosORC.NumRegisto>0 ");
    // Both month bounds are inclusive: 3 to 5 takes March, April and May.
    sql += FragmentoSql(" and MovCentroCustosORC.Ano=? and MovCentroCustosORC.Mes>=? and MovCentroCustosORC.Mes<=?",
                        {f.periodo.ano, f.periodo.mesInicial, f.periodo.mesFinal});
    // Joined on as it stands, so a condition must bring its own leading "and".
    sql += f.centros;
    // Centre comes first because the listing starts a new heading and subtotal whenever the centre
    // changes from one row to the next.
    sql += FragmentoSql(
        " Order by MovCentroCustosORC.CentroCusto,MovCentroCustosORC.Ano,MovCentroCustosORC.Mes");
    return sql;
}

std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f)
{
    QSqlQuery q = ResultadoListagem::executa(db, consulta(f));
    std::vector<Linha> r;
    r.reserve(ResultadoListagem::linhas(q));
    while (Consulta::proxima(q)) {
        Linha l;
        // Values are taken by position, so these indices must follow the column order of the
        // select list in consulta.
        l.centro = q.value(0).toString();
        l.designacao = ValoresListagem::textoOuVazio(q.value(1));
        l.mes = ValoresListagem::textoOuVazio(q.value(2));
        l.orcamento = quantiaLargaLida(q.value(3));
        l.executado = quantiaLargaLida(q.value(4));
        l.ano = ValoresListagem::textoOuVazio(q.value(5));
        r.push_back(std::move(l));
    }
    return r;
}

} // namespace OrcamentosExecutado
