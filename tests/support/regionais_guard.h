#pragma once
// Sets the regional values for a test and puts the previous ones back afterwards.

#include "util/regionais.h"

class RegionaisGuard {
public:
    explicit RegionaisGuard(const DefRegionais &valores) : m_antigos(DefRegionais::actuais())
    {
        DefRegionais::definir(valores);
    }
    ~RegionaisGuard() { DefRegionais::definir(m_antigos); }
    RegionaisGuard(const RegionaisGuard &) = delete;
    RegionaisGuard &operator=(const RegionaisGuard &) = delete;

    // Day-first, "-" dates, "," decimals, 24-hour clock (Portugal).
    static DefRegionais diaMesAno() { return DefRegionais::portugal(); }
    // Month-first, "/" dates, "." decimals, 12-hour clock.
    static DefRegionais mesDiaAno()
    {
        DefRegionais r;
        r.SeparadorDecimal = QStringLiteral(".");
        r.SeparadorMilhares = QStringLiteral(",");
        r.AgrupamentoDigitos = QStringLiteral("3;0");
        r.SinalNegativo = QStringLiteral("-");
        r.FormatoDataCurta = QStringLiteral("MM/dd/yyyy");
        r.SeparadorData = QStringLiteral("/");
        r.SeparadorDataOriginal = r.SeparadorData;
        r.SeparadorHoras = QStringLiteral(":");
        r.FormatoHora = QStringLiteral("h:mm:ss tt");
        r.SimboloAM = QStringLiteral("AM");
        r.SimboloPM = QStringLiteral("PM");
        return r;
    }

private:
    DefRegionais m_antigos;
};
