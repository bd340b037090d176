#include "reports/diario_viagens_dados.h"

#include "reports/condicoes_listagem.h"
#include "reports/quantias_listagem.h"
#include "reports/valores_listagem.h"
#include "util/consulta.h"

#include <QSqlQuery>

#include <limits>

namespace DiarioViagens {

using ValoresListagem::textoOuVazio;

namespace {

// The statement up to its order.
FragmentoSql corpo(const Filtros &f)
{
    FragmentoSql sql(
        "Select MovViagens_Linhas.Data,MovViagens_Linhas.Hora,MovViagens_Linhas.IDProcesso"
        ",TabPassageiros.Designacao AS MPassageiroDesignacao"
        ",ITOrigem.Designacao AS MItinerarioOrigem"
        ",ITDestino.Designacao AS MItinerarioDestino"
        ",TabMotivosViagem.Designacao AS MMotivoViagem"
        ",TabEstadosBilhete.Designacao AS MEstadoBilhete"
        ",MovViagens.Custo_Aviao,MovViagens.Custo_Hotel,MovViagens.Custo_Viatura"
        ",MovViagens.Custo_Alimentacao,MovViagens.Custo_Transportes"
        ",MovViagens.Custo_Seguros,MovViagens.Custo_Outros,MovViagens.Custo_Total"
        ",MovViagens.NumRegisto"
        " from MovViagens "
        " Inner join TabPassageiros on TabPassageiros.Passageiro=MovViagens.Passageiro "
        " Inner join MovViagens_Linhas on MovViagens_Linhas.IDProcesso=MovViagens.IDProcesso "
        " Left Outer join TabItinerarios as ITOrigem on ITOrigem.Itinerario=MovViagens_Linhas.ItinerarioOrigem "
        " Left Outer join TabItinerarios as ITDestino on ITDestino.Itinerario=MovViagens_Linhas.ItinerarioDestino "
        " Left Outer join TabMotivosViagem on TabMotivosViagem.MotivoViagem=MovViagens.MotivoViagem "
        " Left Outer join TabEstadosBilhete on TabEstadosBilhete.EstadoBilhete=MovViagens.EstadoBilhete "
        " Where MovViagens.NumRegisto>0 ");
    using namespace CondicoesListagem;
    codigo(sql, QStringLiteral("MovViagens.Passageiro"), f.passageiro);
    codigo(sql, QStringLiteral("MovViagens.MotivoViagem"), f.motivo);
    codigo(sql, QStringLiteral("MovViagens.EstadoBilhete"), f.estadoBilhete);
    codigo(sql, QStringLiteral("MovViagens.Seguradora"), f.seguradora);
    codigo(sql, QStringLiteral("MovViagens.Viatura"), f.viatura);
    codigo(sql, QStringLiteral("MovViagens.Agencia"), f.agencia);
    codigo(sql, QStringLiteral("MovViagens_Linhas.Hotel"), f.hotel);
    codigo(sql, QStringLiteral("MovViagens_Linhas.ItinerarioOrigem"), f.origem);
    codigo(sql, QStringLiteral("MovViagens_Linhas.ItinerarioDestino"), f.destino);
    datas(sql, QStringLiteral("MovViagens_Linhas.Data"), f.dataInicial, f.dataFinal);
    return sql;
}

QString ordem()
{
    using CondicoesListagem::ordemSemCaixa;
    return QStringLiteral(" Order by ") + ordemSemCaixa(QStringLiteral("MovViagens_Linhas.IDProcesso"))
           + QStringLiteral(",MovViagens_Linhas.Data,MovViagens_Linhas.Hora,")
           + ordemSemCaixa(QStringLiteral("MovViagens.Passageiro"));
}

} // namespace

FragmentoSql consulta(const Filtros &f)
{
    return corpo(f) + ordem();
}

FragmentoSql consultaParte(const Filtros &f, const QString &limite, bool antes)
{
    // Both sides of the join bounded: each reads its part through its index.
    const QString op = antes ? QStringLiteral("<=") : QStringLiteral(">");
    return corpo(f)
           + FragmentoSql(QStringLiteral(" and MovViagens.IDProcesso%1? and MovViagens_Linhas.IDProcesso%1?").arg(op),
                          {limite, limite})
           + ordem();
}

FragmentoSql consultaLimite(std::size_t viagens)
{
    return FragmentoSql("Select MovViagens.IDProcesso from MovViagens Where MovViagens.IDProcesso is not null"
                        " Order by MovViagens.IDProcesso Offset ? Limit 1",
                        {qlonglong(viagens) - 1});
}

Leitura::Leitura(const QSqlDatabase &db, const Filtros &f, std::size_t primeiras) : m_q(db), m_filtros(f)
{
    // The first trips' rows in a statement of their own, so that the first page does not wait
    // for the server to order every leg of the journal; the rest after them. The trips' code
    // order is that of the rows.
    const QVariant limite = primeiras > 0 ? Consulta::primeiroValor(db, consultaLimite(primeiras)) : QVariant();
    m_q.setForwardOnly(true);
    if (limite.isNull()) {
        Consulta::executa(m_q, consulta(f));
    } else {
        m_limite = limite.toString();
        Consulta::executa(m_q, consultaParte(f, *m_limite, true));
    }
}

bool Leitura::acrescenta(std::vector<Linha> &r, std::size_t maximo)
{
    // The trip's own cells repeat on each of its legs: read once per trip, then shared.
    constexpr int ColunaViagem = 16;
    for (std::size_t n = 0; n < maximo; ++n) {
        while (!m_q.next()) {
            m_q.finish();
            if (!m_limite)
                return false;
            Consulta::executa(m_q, consultaParte(m_filtros, *m_limite, false));
            m_limite.reset();
        }
        Linha l;
        if (const QVariant data = m_q.value(0); !data.isNull())
            l.data = data.toString();
        l.hora = m_q.value(1);
        l.idProcesso = textoOuVazio(m_q.value(2));
        l.origem = m_q.value(4);
        l.destino = m_q.value(5);
        const qint64 viagem = m_q.value(ColunaViagem).toLongLong();
        if (!r.empty() && viagem == m_viagemLida) {
            const Linha &anterior = r.back();
            l.passageiro = anterior.passageiro;
            l.motivo = anterior.motivo;
            l.estadoBilhete = anterior.estadoBilhete;
            l.custos = anterior.custos;
        } else {
            l.passageiro = textoOuVazio(m_q.value(3));
            l.motivo = textoOuVazio(m_q.value(6));
            l.estadoBilhete = textoOuVazio(m_q.value(7));
            for (int k = 0; k < NumCustos; ++k)
                l.custos[size_t(k)] = quantiaLida(m_q.value(8 + k));
            m_viagemLida = viagem;
        }
        // As marca does, one row at a time.
        l.novaViagem = r.empty() || l.idProcesso != r.back().idProcesso;
        if (l.novaViagem)
            m_dataMostrada.clear();
        l.mostraData = l.data && *l.data != m_dataMostrada;
        if (l.mostraData)
            m_dataMostrada = *l.data;
        r.push_back(std::move(l));
    }
    return true;
}

std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f)
{
    Leitura leitura(db, f);
    std::vector<Linha> r;
    while (leitura.acrescenta(r, std::numeric_limits<std::size_t>::max())) {
    }
    return r;
}

void marca(std::vector<Linha> &linhas)
{
    const QString *processo = nullptr;
    QString dataMostrada;
    for (Linha &l : linhas) {
        l.novaViagem = !processo || l.idProcesso != *processo;
        if (l.novaViagem) {
            processo = &l.idProcesso;
            dataMostrada.clear();
        }
        l.mostraData = l.data && *l.data != dataMostrada;
        if (l.mostraData)
            dataMostrada = *l.data;
    }
}

QString lugares(const Linha &l)
{
    return textoOuVazio(l.origem) + QStringLiteral(" / ") + textoOuVazio(l.destino);
}

std::array<Moeda, NumCustos> totais(const std::vector<Linha> &linhas)
{
    std::array<Moeda, NumCustos> t{};
    for (const Linha &l : linhas)
        if (l.novaViagem)
            for (size_t k = 0; k < NumCustos; ++k)
                if (l.custos[k])
                    t[k] += *l.custos[k];
    return t;
}

} // namespace DiarioViagens
