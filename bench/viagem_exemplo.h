#pragma once
// The trip the trip-save benchmarks save.

#include "movements/viagens_dados.h"
#include "util/moeda.h"

#include "percentil.h"

#include <QList>
#include <QString>


// A trip of 10 legs over two weeks and 5 centres, as the screen hands it over; legs numbered as
// stored when `numeros` gives them. `desvio` moves the legs' places along the 300 of the office.
inline ViagemDados viagemExemplo(int semente, const QList<qint32> &numeros = {}, int desvio = 0)
{
    ViagemDados d;
    ViagemCabecalho &c = d.cabecalho;
    c.Passageiro = QStringLiteral("%1").arg(1 + semente % 2000, 5, 10, QLatin1Char('0'));
    c.PassageiroNome = QStringLiteral("Passageiro %1").arg(1 + semente % 2000);
    c.MotivoViagem = QStringLiteral("00001");
    c.EstadoBilhete = QStringLiteral("00002");
    c.Custo_Aviao = Moeda::deInteiro(400);
    c.Custo_Total = Moeda::deInteiro(400);
    for (int i = 0; i < 10; ++i) {
        ViagemLinha l;
        l.NumRegisto = i < numeros.size() ? numeros.at(i) : 0;
        l.Data = QStringLiteral("2024-06-%1").arg(1 + i * 14 / 10, 2, 10, QLatin1Char('0'));
        l.Hora = QStringLiteral("09:%1").arg(i, 2, 10, QLatin1Char('0'));
        l.ItinerarioOrigem = QStringLiteral("%1").arg(1 + (desvio + i) % 300, 5, 10, QLatin1Char('0'));
        l.ItinerarioDestino = QStringLiteral("%1").arg(1 + (desvio + i + 1) % 300, 5, 10, QLatin1Char('0'));
        d.linhas << l;
    }
    for (int k = 0; k < 5; ++k)
        d.centros << ViagemCCusto{QStringLiteral("C%1").arg((semente + k * 17) % 100, 3, 10, QLatin1Char('0')),
                                  Moeda::deInteiro(20), Moeda::deInteiro(80 + semente % 5)};
    return d;
}
