#include "reports/relacao_viagens_dados.h"

#include "reports/condicoes_listagem.h"
#include "reports/resultado_listagem_dados.h"
#include "reports/valores_listagem.h"
#include "util/consulta.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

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
    const QString data = QStringLiteral("MovViagens.Data");
    const QString passageiro = CondicoesListagem::ordemSemCaixa(QStringLiteral("TabPassageiros.Designacao"));
    sql += QStringLiteral(" Order by ")
           + (f.ordem == OrdemPassageiroData ? passageiro + u',' + data : data + u',' + passageiro);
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

FragmentoSql consultaPernasDe(const QStringList &processos)
{
    // One array value: the codes quoted as array elements.
    QString lista;
    for (QString p : processos) {
        p.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        lista += (lista.isEmpty() ? QStringLiteral("{\"") : QStringLiteral(",\"")) + p + u'"';
    }
    lista += lista.isEmpty() ? QStringLiteral("{}") : QStringLiteral("}");
    return FragmentoSql(
        "Select MovViagens_Linhas.IDProcesso,TabItO.Designacao,TabItD.Designacao "
        " from MovViagens_Linhas "
        " Left Outer Join TabItinerarios as TabItO on TabItO.Itinerario=MovViagens_Linhas.ItinerarioOrigem "
        " Left Outer Join TabItinerarios as TabItD on TabItD.Itinerario=MovViagens_Linhas.ItinerarioDestino "
        " Where MovViagens_Linhas.IDProcesso=any(?::citext[]) "
        " Order by MovViagens_Linhas.Data,MovViagens_Linhas.Hora,MovViagens_Linhas.NumRegisto",
        {lista});
}

Leitura::Leitura(const QSqlDatabase &db, const Filtros &f) : m_db(db), m_filtros(f)
{
    QSqlQuery q = ResultadoListagem::executa(db, consulta(f));
    m_linhas.reserve(ResultadoListagem::linhas(q));
    m_comProcesso.reserve(ResultadoListagem::linhas(q));
    while (Consulta::proxima(q)) {
        Linha l;
        const QVariant data = q.value(0);
        if (!data.isNull())
            l.data = data.toString();
        l.passageiro = textoOuVazio(q.value(1));
        l.motivo = textoOuVazio(q.value(2));
        const QVariant processo = q.value(3);
        l.idProcesso = textoOuVazio(processo);
        m_comProcesso.push_back(!processo.isNull());
        m_linhas.push_back(std::move(l));
    }
}

void Leitura::rotasAte(std::size_t n)
{
    n = std::min(n, m_linhas.size());
    if (n <= m_comRota)
        return;
    // A trip gets the legs of its exact code only: the statements match codes as the column
    // compares them, the routes are kept by the exact text. Each route grows leg by leg as the
    // legs arrive, in their date and time order.
    const std::size_t inicio = m_comRota;
    if (inicio == 0) {
        QStringList processos;
        for (std::size_t i = 0; i < n; ++i)
            if (m_comProcesso[i])
                processos << m_linhas[i].idProcesso;
        m_lidos = QSet<QString>(processos.cbegin(), processos.cend());
        QSqlQuery p = ResultadoListagem::executa(m_db, consultaPernasDe(processos));
        while (Consulta::proxima(p)) {
            const QString processo = textoOuVazio(p.value(0));
            if (m_lidos.contains(processo))
                juntaPerna(m_rotas[processo], {p.value(1), p.value(2)});
        }
    } else {
        // The rest in one statement: one per batch of trips would cost more than all of them.
        n = m_linhas.size();
        m_rotas.reserve(qsizetype(n));
        QSqlQuery p = ResultadoListagem::executa(m_db, consultaPernas(m_filtros));
        while (Consulta::proxima(p)) {
            const QString processo = textoOuVazio(p.value(0));
            if (!m_lidos.contains(processo))
                juntaPerna(m_rotas[processo], {p.value(1), p.value(2)});
        }
    }
    for (std::size_t i = inicio; i < n; ++i)
        m_linhas[i].rota = m_rotas.value(m_linhas[i].idProcesso);
    m_comRota = n;
}

std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f)
{
    Leitura leitura(db, f);
    leitura.rotasAte(PrimeirasRotas);
    leitura.rotasAte(leitura.linhas().size());
    return std::move(leitura.linhas());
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
