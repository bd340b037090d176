#pragma once
// The conversion between typed or stored date and time texts and naive date-time values,
// following the regional values. It decides what a text is (date, time, date-time or
// nothing), reads it, and writes a date in the regional short-date pattern.
//
// What reads as a date: three parts in the regional order separated by `SeparadorData`,
// day and month of 1-2 digits, year of 4 digits; also "yyyy-MM-dd" and "yyyy-M-d" whatever
// the regional values (the stored form wins where both would read). What reads as a time:
// hour, minutes and optional seconds of 1-2 digits separated by `SeparadorHoras` or ":",
// hour 0-23, or 1-12 with `SimboloAM`/`SimboloPM` (any case, after the time or before it)
// when the regional time format is a 12-hour one; "12" with the morning symbol is midnight;
// minutes and seconds 0-59. A date-time is a date, blanks and a
// time. Surrounding blanks are ignored. Digits alone, two-digit years and month names read
// as nothing. Years outside 100..9999 read as nothing.
//
// Every call reads DefRegionais::actuais() (or the values given); nothing is cached.

#include "util/regionais.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

namespace ConversaoRegional {

enum class Tipo { Nenhum, Data, Hora, DataHora };

struct Leitura {
    Tipo tipo = Tipo::Nenhum;
    QDate data; // valid for Data and DataHora
    QTime hora; // valid for Hora and DataHora

    bool leu() const { return tipo != Tipo::Nenhum; }
    bool temData() const { return tipo == Tipo::Data || tipo == Tipo::DataHora; }
    bool temHora() const { return tipo == Tipo::Hora || tipo == Tipo::DataHora; }
    // Date and time as one naive value (Qt::UTC spec); a date alone is at midnight.
    // Null for a time alone and for nothing read.
    QDateTime dataHora() const;
};

Leitura ler(QStringView texto);
Leitura ler(QStringView texto, const DefRegionais &regionais);

// The date in the regional short-date pattern: d/dd day, M/MM month, yyyy year (any case;
// "yy" the last two digits); every other character is copied. "" for a null date.
QString formatarData(QDate data);
QString formatarData(QDate data, const DefRegionais &regionais);

// The stored form "yyyy-MM-dd" ("" for a null date).
QString dataAMD(QDate data);
// The stored form "HH:mm" or "HH:mm:ss" ("" for a null time).
QString horaHMS(QTime hora, bool comSegundos);

// Numeric value of a text: blanks skipped, an optional sign, then the leading digits; 0
// when it begins with no number ("07" 7, "1a" 1, "" 0). Empty when the value falls outside
// the 16-bit Integer range (-32768..32767), as the classic date builders refuse it.
std::optional<int> valorNumerico(QStringView texto);

// A date from year, month and day numbers with carry: months beyond 1..12 move into the
// neighbouring years, days beyond the month into the neighbouring months; years 0-29 are
// 2000-2029 and 30-99 are 1930-1999. Null when the resulting year is outside 100..9999.
QDate dataDePartes(int ano, int mes, int dia);

} // namespace ConversaoRegional
