#include "reports/diario_viagens_dados.h"

#include "reports/condicoes_listagem.h"
#include "reports/quantias_listagem.h"
#include "reports/resultado_listagem_dados.h"
#include "reports/valores_listagem.h"

#include <QSqlQuery>

namespace DiarioViagens {

using ValoresListagem::textoOuVazio;

FragmentoSql consulta(const Filtros &f)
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
    sql += QStringLiteral(" Order by MovViagens_Linhas.IDProcesso,MovViagens_Linhas.Data,MovViagens_Linhas.Hora,"
                          "MovViagens.Passageiro");
    return sql;
}

std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f)
{
    QSqlQuery q = ResultadoListagem::executa(db, consulta(f));
    std::vector<Linha> r;
    r.reserve(ResultadoListagem::linhas(q));
    // The trip's own cells repeat on each of its legs: read once per trip, then shared.
    constexpr int ColunaViagem = 16;
    qint64 viagemLida = 0;
    while (q.next()) {
        Linha l;
        if (const QVariant data = q.value(0); !data.isNull())
            l.data = data.toString();
        l.hora = q.value(1);
        l.idProcesso = textoOuVazio(q.value(2));
        l.origem = q.value(4);
        l.destino = q.value(5);
        const qint64 viagem = q.value(ColunaViagem).toLongLong();
        if (!r.empty() && viagem == viagemLida) {
            const Linha &anterior = r.back();
            l.passageiro = anterior.passageiro;
            l.motivo = anterior.motivo;
            l.estadoBilhete = anterior.estadoBilhete;
            l.custos = anterior.custos;
        } else {
            l.passageiro = textoOuVazio(q.value(3));
            l.motivo = textoOuVazio(q.value(6));
            l.estadoBilhete = textoOuVazio(q.value(7));
            for (int k = 0; k < NumCustos; ++k)
                l.custos[size_t(k)] = quantiaLida(q.value(8 + k));
            viagemLida = viagem;
        }
        r.push_back(std::move(l));
    }
    marca(r);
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
