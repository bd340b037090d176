/*
 * Turns the filters into one statement, runs it and makes a Linha of each row; total then adds up
 * the costs of lines already read. The statement's column positions tie consulta and ler together.
 */
#include "reports/custos_seguros_dados.h"

#include "reports/condicoes_listagem.h"
#include "reports/quantias_listagem.h"
#include "reports/resultado_listagem_dados.h"
#include "reports/valores_listagem.h"
#include "util/consulta.h"

#include <QSqlQuery>

namespace CustosSeguros {

FragmentoSql consulta(const Filtros &f)
{
    // The inner join leaves out a trip whose passenger is not in TabPassageiros.
    FragmentoSql sql("Select MovViagens.Data,TabPassageiros.Designacao AS MPassageiroDesignacao,"
                     "MovViagens.Custo_Seguros,MovViagens.DiasViagem "
                     " from MovViagens "
                     " Inner join TabPassageiros on TabPassageiros.Passageiro=MovViagens.Passageiro "
                     " Where MovViagens.NumRegisto>0 ");
    using namespace CondicoesListagem;
    codigo(sql, QStringLiteral("MovViagens.Passageiro"), f.passageiro);
    codigo(sql, QStringLiteral("MovViagens.MotivoViagem"), f.motivo);
    codigo(sql, QStringLiteral("MovViagens.EstadoBilhete"), f.estadoBilhete);
    codigo(sql, QStringLiteral("MovViagens.Seguradora"), f.seguradora);
    datas(sql, QStringLiteral("MovViagens.Data"), f.dataInicial, f.dataFinal);
    opcao(sql, QStringLiteral("MovViagens.ComSeguro"), f.seguro);
    sql += QStringLiteral(" Order by MovViagens.Data,")
           + CondicoesListagem::ordemSemCaixa(QStringLiteral("TabPassageiros.Designacao")) + u' ';
    return sql;
}

std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f)
{
    using namespace ValoresListagem;
    QSqlQuery q = ResultadoListagem::executa(db, consulta(f));
    std::vector<Linha> r;
    r.reserve(ResultadoListagem::linhas(q));
    // Values are taken by their position in the Select, which is not the order of Linha's fields:
    // the days are column 3 and the cost column 2. A change to the column list has to be made here
    // too.
    while (Consulta::proxima(q))
        r.push_back({texto(q.value(0)), textoOuVazio(q.value(1)), inteiro(q.value(3)), quantiaLargaLida(q.value(2))});
    return r;
}

// Starts from zero, so an empty list, or one with only Null costs, gives 0 and not nothing: 12.50,
// Null and 7.50 give 20.00.
std::optional<QuantiaLarga> total(const std::vector<Linha> &linhas)
{
    std::optional<QuantiaLarga> t = QuantiaLarga();
    for (const Linha &l : linhas)
        if (l.custo)
            acumula(t, *l.custo);
    return t;
}

} // namespace CustosSeguros
