#pragma once
// EDiv: the general utilities every screen uses to convert dates, times and amounts between
// their stored text and the user's regional display, round, scramble stored passwords,
// write amounts in words, and split and pad texts. One shared instance; the date control
// keeps one of its own (the date parse keeps working state per instance).

#include "util/moeda.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class EDiv {
public:
    EDiv();

    // The shared instance.
    static EDiv &partilhado();

    // --- Stored dates and the regional date order (ediv_datas.cpp) ---

    // --- Date arithmetic and period bounds (ediv_periodos.cpp) ---

    // --- Stored times (ediv_horas.cpp) ---

    // --- Date and time formatting codes (ediv_dtformat.cpp) ---

    // --- Number text and currency parsing (ediv_numeros.cpp) ---

    // --- Rounding modes (ediv_arredonda.cpp) ---

    // --- Password scramble (ediv_encrypt.cpp) ---

    // --- Amount in words (ediv_extenso.cpp) ---

    // --- System, text and list helpers (ediv_sistema.cpp) ---

private:
    // Working state of the date parse (PData, ConvertToDate).
    QString m_ordemRegional;
    QStringList m_partesData;
    QString m_letrasPosicao[3];
    QString m_ultimoResultado;
    QStringList m_nomesMeses; // lower-case month names
};
