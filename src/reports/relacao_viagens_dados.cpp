#include "reports/relacao_viagens_dados.h"

#include "reports/condicoes_listagem.h"
#include "reports/resultado_listagem_dados.h"
#include "reports/valores_listagem.h"

#include <QHash>
#include <QSqlQuery>

namespace RelacaoViagens {

using ValoresListagem::textoOuVazio;

namespace {

// The trips the filters keep, apart from the joins: shared by the trips' statement and their legs'.
FragmentoSql condicoes(const Filtros &f)
{
    FragmentoSql sql(" Where MovViagens.NumRegisto>0 ");
    using namespace CondicoesListagem;
    codigo(sql, QStringLiteral("MovViagens.Passageiro"), f.passageiro);
    codigo(sql, QStringLiteral("MovViagens.MotivoViagem"), f.motivo);
    codigo(sql, QStringLiteral("MovViagens.EstadoBilhete"), f.estadoBilhete);
    codigo(sql, QStringLiteral("MovViagens.Seguradora"), f.seguradora);
    codigo(sql, QStringLiteral("MovViagens.Viatura"), f.viatura);
    codigo(sql, QStringLiteral("MovViagens.Agencia"), f.agencia);
    datas(sql, QStringLiteral("MovViagens.Data"), f.dataInicial, f.dataFinal);
    opcao(sql, QStringLiteral("MovViagens.ComDespesas"), f.despesas);
    return sql;
}

} // namespace

FragmentoSql consulta(const Filtros &f)
{
    FragmentoSql sql("Select MovViagens.Data,TabPassageiros.Designacao AS MPassageiroDesignacao,"
                     "TabMotivosViagem.Designacao AS MMotivoViagem,MovViagens.IDProcesso "
                     " from MovViagens "
                     " Inner join TabPassageiros on TabPassageiros.Passageiro=MovViagens.Passageiro "
                     " Left Outer join TabMotivosViagem on TabMotivosViagem.MotivoViagem=MovViagens.MotivoViagem ");
    sql += condicoes(f);
    // The order is one of two fixed texts, never the caller's.
    sql += QStringLiteral(" Order by ") + (f.ordem == OrdemPassageiroData ? OrdemPassageiroData : OrdemDataPassageiro);
    return sql;
}

FragmentoSql consultaPernas(const Filtros &f)
{
    FragmentoSql sql("Select MovViagens_Linhas.IDProcesso,TabItO.Designacao,TabItD.Designacao "
                     " from MovViagens_Linhas "
                     " Left Outer Join TabItinerarios as TabItO on TabItO.Itinerario=MovViagens_Linhas.ItinerarioOrigem "
                     " Left Outer Join TabItinerarios as TabItD on TabItD.Itinerario=MovViagens_Linhas.ItinerarioDestino "
                     // ler gives a trip the legs of its exact code only, and leaves out the
                     // trips of unknown passengers itself: the exact text is matched here, without
                     // the citext work (both sides lowered) of every comparison or the joins.
                     " Where MovViagens_Linhas.IDProcesso::text in (Select MovViagens.IDProcesso::text from MovViagens ");
    sql += condicoes(f);
    // Grouped by trip in ler: the trips' own order is not needed here, only that of their legs.
    sql += QStringLiteral(") Order by MovViagens_Linhas.Data,MovViagens_Linhas.Hora,MovViagens_Linhas.NumRegisto");
    return sql;
}

std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f)
{
    std::vector<Linha> r;
    QSqlQuery q = ResultadoListagem::executa(db, consulta(f));
    r.reserve(ResultadoListagem::linhas(q));
    while (q.next()) {
        Linha l;
        const QVariant data = q.value(0);
        if (!data.isNull())
            l.data = data.toString();
        l.passageiro = textoOuVazio(q.value(1));
        l.motivo = textoOuVazio(q.value(2));
        l.idProcesso = textoOuVazio(q.value(3));
        r.push_back(std::move(l));
    }
    // Every trip's legs in one statement: one per trip would cost a round trip per line. Each
    // route grows leg by leg as the legs arrive, in their date and time order.
    QHash<QString, QString> rotas;
    rotas.reserve(qsizetype(r.size()));
    QSqlQuery p = ResultadoListagem::executa(db, consultaPernas(f));
    while (p.next())
        juntaPerna(rotas[textoOuVazio(p.value(0))], {p.value(1), p.value(2)});
    for (Linha &l : r)
        l.rota = rotas.value(l.idProcesso);
    return r;
}

void juntaPerna(QString &rota, const Perna &p)
{
    // Every leg leaves at least its "/": only a route without legs is empty.
    if (rota.isEmpty())
        rota = textoOuVazio(p.origem) + u'/' + textoOuVazio(p.destino);
    else
        rota += u'/' + textoOuVazio(p.destino);
}

QString rota(const std::vector<Perna> &pernas)
{
    QString r;
    for (const Perna &p : pernas)
        juntaPerna(r, p);
    return r;
}

} // namespace RelacaoViagens
