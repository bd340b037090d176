#include "reports/relacao_viagens_dados.h"

#include "reports/condicoes_listagem.h"
#include "reports/valores_listagem.h"
#include "util/consulta.h"

#include <QSqlQuery>

namespace RelacaoViagens {

using ValoresListagem::textoOuVazio;

FragmentoSql consulta(const Filtros &f)
{
    FragmentoSql sql(
        "Select MovViagens.Data,TabPassageiros.Designacao AS MPassageiroDesignacao,"
        "TabMotivosViagem.Designacao AS MMotivoViagem,MovViagens.IDProcesso "
        " from MovViagens "
        " Inner join TabPassageiros on TabPassageiros.Passageiro=MovViagens.Passageiro "
        " Left Outer join TabMotivosViagem on TabMotivosViagem.MotivoViagem=MovViagens.MotivoViagem "
        " Where MovViagens.NumRegisto>0 ");
    using namespace CondicoesListagem;
    codigo(sql, QStringLiteral("MovViagens.Passageiro"), f.passageiro);
    codigo(sql, QStringLiteral("MovViagens.MotivoViagem"), f.motivo);
    codigo(sql, QStringLiteral("MovViagens.EstadoBilhete"), f.estadoBilhete);
    codigo(sql, QStringLiteral("MovViagens.Seguradora"), f.seguradora);
    codigo(sql, QStringLiteral("MovViagens.Viatura"), f.viatura);
    codigo(sql, QStringLiteral("MovViagens.Agencia"), f.agencia);
    datas(sql, QStringLiteral("MovViagens.Data"), f.dataInicial, f.dataFinal);
    opcao(sql, QStringLiteral("MovViagens.ComDespesas"), f.despesas);
    // The order is one of two fixed texts, never the caller's.
    sql += QStringLiteral(" Order by ") + (f.ordem == OrdemPassageiroData ? OrdemPassageiroData : OrdemDataPassageiro);
    return sql;
}

std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f)
{
    QSqlQuery q = Consulta::executa(db, consulta(f));
    std::vector<Linha> r;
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
    return r;
}

QString rota(const std::vector<Perna> &pernas)
{
    QString r;
    for (const Perna &p : pernas) {
        if (r.trimmed().isEmpty())
            r = textoOuVazio(p.origem) + u'/' + textoOuVazio(p.destino);
        else
            r += u'/' + textoOuVazio(p.destino);
    }
    return r;
}

QString rotaDaViagem(const QSqlDatabase &db, const QString &idProcesso)
{
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql("Select TabItO.Designacao,TabItD.Designacao "
                         " from MovViagens_Linhas "
                         " Left Outer Join TabItinerarios as TabItO on TabItO.Itinerario=MovViagens_Linhas.ItinerarioOrigem "
                         " Left Outer Join TabItinerarios as TabItD on TabItD.Itinerario=MovViagens_Linhas.ItinerarioDestino "
                         " Where MovViagens_Linhas.IDProcesso=? "
                         " Order by MovViagens_Linhas.Data,MovViagens_Linhas.Hora",
                         {idProcesso}));
    std::vector<Perna> pernas;
    while (q.next())
        pernas.push_back({q.value(0), q.value(1)});
    return rota(pernas);
}

} // namespace RelacaoViagens
