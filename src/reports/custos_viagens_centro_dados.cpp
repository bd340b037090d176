/*
 * Sums the trips' costs per cost centre on the server, with one amount column for each ticked
 * category, and adds the rows up here. The list made by escolhidas sets both the number and the
 * order of those columns, so consulta and ler must be given the same filters. totalLinha works
 * across a row and totalGeral over the rows' totals.
 */
#include "reports/custos_viagens_centro_dados.h"

#include "reports/condicoes_listagem.h"
#include "reports/quantias_listagem.h"
#include "reports/resultado_listagem_dados.h"
#include "reports/valores_listagem.h"
#include "util/consulta.h"

#include <QSqlQuery>

namespace CustosViagensCentro {

// With only lodging and insurance ticked this gives {1, 5}.
std::vector<int> escolhidas(const Filtros &f)
{
    std::vector<int> r;
    for (int k = 0; k < NumCategorias; ++k)
        if (f.categorias[size_t(k)])
            r.push_back(k);
    return r;
}

FragmentoSql consulta(const Filtros &f)
{
    // Grouped by the centre's row: its code is unique among the centres, so that groups the rows
    // as their case-free code and the centre's name would, without lowering both at every row.
    // The code is spelt as the rows spell it.
    FragmentoSql sql("Select min(MovViagens_CCustos.CentroCusto::text) AS CentroCusto"
                     ",min(TabCentroCustos.Designacao::text) AS MCCDesignacao");
    // Numbers the columns by their place among the chosen, not in Categorias: with lodging and
    // insurance ticked, Custo_Hotel becomes MCol1 and Custo_Seguros MCol2.
    int k = 0;
    // Peso is a percentage. As each share is rounded before the sum, a cost of 10.00 at three
    // centres of weight 33.33 gives 3.33 each, 9.99 together.
    for (const int c : escolhidas(f))
        sql += QStringLiteral(",Sum(round(MovViagens.%1*(MovViagens_CCustos.Peso/100),2)) AS MCol%2")
                   .arg(QLatin1String(Categorias[size_t(c)].coluna))
                   .arg(++k);
    sql += FragmentoSql(" from MovViagens_CCustos "
                        " Inner join MovViagens on MovViagens.IDProcesso=MovViagens_CCustos.IDProcesso "
                        " Inner join TabCentroCustos on TabCentroCustos.CentroCusto=MovViagens_CCustos.CentroCusto "
                        " Where MovViagens_CCustos.NumRegisto>0 ");
    CondicoesListagem::datas(sql, QStringLiteral("MovViagens.Data"), f.dataInicial, f.dataFinal);
    CondicoesListagem::codigo(sql, QStringLiteral("MovViagens.Passageiro"), f.passageiro);
    CondicoesListagem::codigo(sql, QStringLiteral("MovViagens.MotivoViagem"), f.motivo);
    CondicoesListagem::codigo(sql, QStringLiteral("MovViagens.EstadoBilhete"), f.estadoBilhete);
    // Tests a column of TabCentroCustos, so it depends on that join and has to stand between the
    // Where and the Group by.
    sql += f.centros;
    sql += FragmentoSql(" Group by TabCentroCustos.NumRegisto"
                        " Order by lower(min(MovViagens_CCustos.CentroCusto::text)),"
                        "lower(min(TabCentroCustos.Designacao::text))");
    return sql;
}

std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f)
{
    const size_t n = escolhidas(f).size();
    QSqlQuery q = ResultadoListagem::executa(db, consulta(f));
    std::vector<Linha> r;
    r.reserve(ResultadoListagem::linhas(q));
    while (Consulta::proxima(q)) {
        Linha l;
        l.centro = q.value(0).toString();
        l.designacao = ValoresListagem::textoOuVazio(q.value(1));
        l.colunas.reserve(n);
        // Columns 0 and 1 are the code and the designation, so chosen category k is at k + 2.
        for (size_t k = 0; k < n; ++k)
            l.colunas.push_back(quantiaLargaLida(q.value(int(k) + 2)));
        r.push_back(std::move(l));
    }
    return r;
}

// A row without any amount totals 0, not nothing.
std::optional<QuantiaLarga> totalLinha(const Linha &l)
{
    std::optional<QuantiaLarga> t = QuantiaLarga();
    for (const auto &c : l.colunas)
        if (c)
            acumula(t, *c);
    return t;
}

std::optional<QuantiaLarga> totalGeral(const std::vector<Linha> &linhas)
{
    std::optional<QuantiaLarga> t = QuantiaLarga();
    for (const Linha &l : linhas) {
        const auto linha = totalLinha(l);
        // A row whose own total is nothing makes the grand total nothing at once, rather than a
        // sum that leaves it out.
        if (!linha)
            return std::nullopt;
        acumula(t, *linha);
    }
    return t;
}

} // namespace CustosViagensCentro
