#pragma once
// The arithmetic of the trip cost dialog: the total of the costs, the balance of the advance
// and the insurance estimate. Exact amounts only.

#include "movements/viagens_grelhas.h"
#include "util/moeda.h"

#include <QString>

#include <optional>

struct TotaisCustos {
    Moeda Total;
    Moeda Saldo;
};

// Total = the seven costs; Saldo = 0, or, when there is an advance, the advance less meals and
// local transport (may be negative). Nothing when a sum leaves the amount range.
std::optional<TotaisCustos> CalculaTotaisCustos(const Viagens::CustosViagem &c);

// The insurance periods a trip of `dias` days (> 0) starts: days / Factor_Dias rounded up,
// at least 1 (also when there is no usable Factor_Dias).
qint64 PeriodosSeguro(int dias, std::optional<int> factorDias);

// "-> Valor estimado: " + Factor_Valor x periods with two decimals; "" for no estimate (no
// days, no Factor_Valor, or a product out of range).
QString TextoEstimativaSeguro(int dias, std::optional<int> factorDias, std::optional<Moeda> factorValor);
