#pragma once
// Reading a typed time in the order of the regional time format, with the time separator or
// as plain digits. No widget: the time control shows the result.

#include <QString>
#include <QTime>

struct RegrasHora {
    QString formato;   // FormatoHora
    QString separador; // SeparadorHoras
    QString simboloAM; // SimboloAM
    QString simboloPM; // SimboloPM
    bool segundos = false;
};

struct InterpretacaoHora {
    enum class Estado { Vazio, Aceite, Recusado };
    Estado estado = Estado::Vazio;
    QTime hora; // valid when accepted

    bool aceite() const { return estado == Estado::Aceite; }
};

// The order of the time fields in the format: "h:m:s", "h:m", "h:m:s t"... (lower case,
// separators written ":", seconds left out when `segundos` is off).
QString OrdemHora(const QString &formato, const QString &separador, bool segundos);

// The text, trimmed of blanks, empty: Vazio. Otherwise the hours, minutes and seconds read
// by separator or by position, each its leading number without sign, halves to even;
// refused above 23, 59 and 59. Under a 12-hour format (one holding "t") a designator typed
// at the end counts: PM moves 1-11 to the afternoon, AM moves 12 to midnight.
InterpretacaoHora InterpretaHora(const QString &texto, const RegrasHora &regras);
