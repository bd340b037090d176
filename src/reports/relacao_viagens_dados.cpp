#include "reports/relacao_viagens_dados.h"

#include "util/consulta.h"

#include <QSqlQuery>

namespace RelacaoViagens {

namespace {

void igualA(FragmentoSql &sql, const char *coluna, const QString &codigo)
{
    if (!codigo.trimmed().isEmpty())
        sql += FragmentoSql(QStringLiteral(" and %1=?").arg(QLatin1String(coluna)), {codigo});
}

QString texto(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

FragmentoSql consulta(const Filtros &f)
{
    FragmentoSql sql(
        "Select MovViagens.Data,TabPassageiros.Designacao AS MPassageiroDesignacao,"
        "TabMotivosViagem.Designacao AS MMotivoViagem,MovViagens.IDProcesso "
        " from MovViagens "
        " Inner join TabPassageiros on TabPassageiros.Passageiro=MovViagens.Passageiro "
        " Left Outer join TabMotivosViagem on TabMotivosViagem.MotivoViagem=MovViagens.MotivoViagem "
        " Where MovViagens.NumRegisto>0 ");
    igualA(sql, "MovViagens.Passageiro", f.passageiro);
    igualA(sql, "MovViagens.MotivoViagem", f.motivo);
    igualA(sql, "MovViagens.EstadoBilhete", f.estadoBilhete);
    igualA(sql, "MovViagens.Seguradora", f.seguradora);
    igualA(sql, "MovViagens.Viatura", f.viatura);
    igualA(sql, "MovViagens.Agencia", f.agencia);
    if (!f.dataInicial.trimmed().isEmpty())
        sql += FragmentoSql(" and MovViagens.Data>=?", {f.dataInicial});
    if (!f.dataFinal.trimmed().isEmpty())
        sql += FragmentoSql(" and MovViagens.Data<=?", {f.dataFinal});
    if (!f.despesas.trimmed().isEmpty())
        sql += FragmentoSql(" and MovViagens.ComDespesas=?", {f.despesas.trimmed().toInt()});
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
        l.passageiro = texto(q.value(1));
        l.motivo = texto(q.value(2));
        l.idProcesso = texto(q.value(3));
        r.push_back(std::move(l));
    }
    return r;
}

QString rota(const std::vector<Perna> &pernas)
{
    QString r;
    for (const Perna &p : pernas) {
        if (r.trimmed().isEmpty())
            r = texto(p.origem) + u'/' + texto(p.destino);
        else
            r += u'/' + texto(p.destino);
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
