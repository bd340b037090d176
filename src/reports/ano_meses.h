#pragma once
// The year and month range of the budget reports: the month list and the two header lines.

#include <QString>

class cPrinter;

namespace AnoMeses {

inline const QString ListaMeses = QStringLiteral(
    "01:Janeiro;02:Fevereiro;03:Março;04:Abril;05:Maio;06:Junho;07:Julho;08:Agosto;09:Setembro;10:Outubro;"
    "11:Novembro;12:Dezembro;");

struct Periodo {
    QString ano;
    // Keys of the month list, "01" to "12".
    QString mesInicial, mesFinal;

    bool variosMeses() const { return mesInicial != mesFinal; }
};

// "Ano: 2026" at (20, 10) and "Mês Inicial: Janeiro   Mês Final: Março" at (23, 10), size 7.
void linhasCabecalho(cPrinter &p, const Periodo &periodo);

} // namespace AnoMeses
