#pragma once
// The user's regional values, read once at start and read (never written) by every
// conversion of dates, times and amounts.

#include <QString>

class QLocale;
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
    QString SeparadorDataOriginal; // the date separator as read

    // Portugal's values: what the C/POSIX locale stands for.
    static DefRegionais portugal();

    // The values of a locale in Windows codes: short date with four-digit years and two-digit
    // days and months, time format without zone and with "tt" for AM/PM ("H" for a 24-hour
    // hour), separators taken from the patterns. The C locale gives Portugal's values.
    static DefRegionais doLocale(const QLocale &locale);

    // Reads the group "international" of `settings` by the Windows value names, in the order
    // sDecimal, sThousand, sShortDate, sGrouping, sNegativeSign, sDate, sTime, sTimeFormat,
    // s1159, s2359: a present key gives its text (an empty one included), an absent one the
    // locale's value. SeparadorDataOriginal is then the date separator as read.
    static DefRegionais ler(QSettings &settings, const QLocale &locale);
    // The same with the system's locale.
    static DefRegionais ler(QSettings &settings);

    // The values in force for the process.
    static const DefRegionais &actuais();
    static void definir(const DefRegionais &valores);

    bool operator==(const DefRegionais &) const = default;
};
