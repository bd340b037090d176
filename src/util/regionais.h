#pragma once
// The user's regional values, read once at start and read (never written) by every
// conversion of dates, times and amounts.

#include <QString>

class QSettings;

struct DefRegionais {
    QString SeparadorDecimal;   // sDecimal
    QString SeparadorMilhares;  // sThousand
    QString AgrupamentoDigitos; // sGrouping, as stored ("3;0")
    QString SinalNegativo;      // sNegativeSign
    QString FormatoDataCurta;   // sShortDate ("dd-MM-yyyy")
    QString SeparadorData;      // sDate
    QString SeparadorHoras;     // sTime
    QString FormatoHora;        // sTimeFormat ("HH:mm:ss")
    QString SimboloAM;          // s1159
    QString SimboloPM;          // s2359

    // Portugal's values: what an absent setting falls back to.
    static DefRegionais portugal();

    // Reads the group "international" of `settings` by the Windows value names; a present
    // key gives its text (an empty one included), an absent one Portugal's value.
    static DefRegionais ler(QSettings &settings);

    // The values in force for the process.
    static const DefRegionais &actuais();
    static void definir(const DefRegionais &valores);

    bool operator==(const DefRegionais &) const = default;
};
