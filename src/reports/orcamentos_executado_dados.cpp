#include "reports/orcamentos_executado_dados.h"

#include "reports/quantias_listagem.h"
#include "reports/resultado_listagem_dados.h"
#include "reports/valores_listagem.h"
#include "util/consulta.h"

#include <QSqlQuery>

namespace OrcamentosExecutado {

std::optional<Moeda> percentagem(std::optional<Moeda> orcamento, std::optional<Moeda> executado)
{
    if (!orcamento || !executado || *orcamento == Moeda())
        return std::nullopt;
    return Moeda::deInteiro(100).vezesRazao(*executado, *orcamento, Arredondamento::MeioPar, 4);
}

std::optional<Moeda> plafond(std::optional<Moeda> orcamento, std::optional<Moeda> executado)
{
    if (!orcamento || !executado)
        return std::nullopt;
    return *orcamento - *executado;
}

void Somas::soma(const Linha &l)
{
    if (l.orcamento)
        orcamento += *l.orcamento;
    if (l.executado)
        executado += *l.executado;
}

FragmentoSql consulta(const Filtros &f)
{
    FragmentoSql sql("Select MovCentroCustosORC.CentroCusto,TabCentroCustos.Designacao AS MCentroCustosDesigna,"
                     "MovCentroCustosORC.Mes,MovCentroCustosORC.Orcamento,MovCentroCustosORC.Executado"
                     " from MovCentroCustosORC"
                     " Inner Join TabCentroCustos on TabCentroCustos.CentroCusto=MovCentroCustosORC.CentroCusto"
                     " where MovCentroCustosORC.NumRegisto>0 ");
    sql += FragmentoSql(" and MovCentroCustosORC.Ano=? and MovCentroCustosORC.Mes>=? and MovCentroCustosORC.Mes<=?",
                        {f.periodo.ano, f.periodo.mesInicial, f.periodo.mesFinal});
    sql += f.centros;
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
        l.centro = q.value(0).toString();
        l.designacao = ValoresListagem::textoOuVazio(q.value(1));
        l.mes = ValoresListagem::textoOuVazio(q.value(2));
        l.orcamento = quantiaLida(q.value(3));
        l.executado = quantiaLida(q.value(4));
        r.push_back(std::move(l));
    }
    return r;
}

} // namespace OrcamentosExecutado
