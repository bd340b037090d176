#pragma once
// The arithmetic of the trip cost dialog: the total of the costs, the balance of the advance
// and the insurance estimate. Exact amounts only.

#include "util/moeda.h"

#include <QString>

#include <optional>

// The ten amounts of a trip's costs, in the order of the trip screen's cost grid.
struct CustosViagem {
    Moeda Aviao;
    Moeda Hotel;
    Moeda Viatura;
    Moeda Alimentacao;
    Moeda Transportes;
    Moeda Seguros;
    Moeda Outros;
    Moeda Total;
    Moeda Adiantamento;
    Moeda Saldo;
};

struct TotaisCustos {
    Moeda Total;
    Moeda Saldo;
};

// Total = the seven costs; Saldo = 0, or, when there is an advance, the advance less meals and
// local transport (may be negative). Nothing when a sum leaves the amount range.
std::optional<TotaisCustos> CalculaTotaisCustos(const CustosViagem &c);

// The insurance periods a trip of `dias` days (> 0) starts: days / Factor_Dias rounded up,
// at least 1 (also when there is no usable Factor_Dias).
qint64 PeriodosSeguro(int dias, std::optional<int> factorDias);

// "-> Valor estimado: " + Factor_Valor x periods with two decimals; "" for no estimate (no
// days, no Factor_Valor, or a product out of range).
QString TextoEstimativaSeguro(int dias, std::optional<int> factorDias, std::optional<Moeda> factorValor);
