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
    // A date value or a typed regional date to `DataAMD` ("" when unusable; messages with ShowMsg).
    QString PData(const QVariant &Data, bool EntrouDiaMesAno = false, bool ShowMsg = true);
    // A `DataAMD` to the regional display text.
    QString GData(const QString &strData);
    QString CreateStrPos();
    QString PDataToFuncVB(const QString &Data);
    int PData_Year(const QString &Data);
    int PData_Month(const QString &Data);
    int PData_Day(const QString &Data);
    bool PData_IsDate(const QString &Data, bool Msg = true);
    // A null QDate when no date can be built.
    QDate ConvertToDate(const QVariant &Conteudo, bool EntrouAMD = false, bool ShowMsg = true);
    // A null QDateTime when no date can be built; values are naive (Qt::UTC spec).
    QDateTime DataHoraToDate(const QString &Data, const QString &Hora, bool ShowMsg = false);
    static QString Meses(int Index, bool Completo = false);
    static QString Dias(int Index, bool Completo = false);
    QString MesesStr(int Mes) const;
    static int DataToMinutes(const QVariant &mdata);

    // --- Date arithmetic and period bounds (ediv_periodos.cpp) ---

    // --- Stored times (ediv_horas.cpp) ---
    // A time value or typed text to `HoraHMS` ("" when unusable).
    QString PHora(const QVariant &Hora, bool ComSegundos, bool ShowMsg = true);
    // A stored time, date-time or value to the regional display text.
    QString GHora(const QVariant &Hora, bool ComSegundos, bool ShowMsg = true);
    QString CreateStrPosHora();

    // --- Date and time formatting codes (ediv_dtformat.cpp) ---

    // --- Number text and currency parsing (ediv_numeros.cpp) ---
    // Pads or cuts to Nchar characters; writes back a filled-in Caracter and a cut Texto.
    static QString Zerar(QString &Texto, int Nchar, QString &Caracter, bool blnZerarEsquerda = true);
    // The same without writing anything back.
    static QString Zerar(const QString &Texto, int Nchar, QChar Caracter = u'0', bool blnZerarEsquerda = true);

    // --- Rounding modes (ediv_arredonda.cpp) ---

    // --- Password scramble (ediv_encrypt.cpp) ---

    // --- Amount in words (ediv_extenso.cpp) ---

    // --- SQL text builders and one-field reads (ediv_sql.cpp) ---

    // --- Keyboard routine and focus helpers (ediv_teclado.cpp) ---

    // --- Window, form and control helpers (ediv_janelas.cpp) ---

    // --- System, text and list helpers (ediv_sistema.cpp, ediv_listas.cpp) ---
    // Splits at the blank-trimmed separator into blank-trimmed pieces, empty pieces kept.
    static bool StripString(const QString &SString, const QString &sChar, QStringList &ARR);
    // Splits into untrimmed pieces, an empty piece being overwritten by the next one.
    static bool FastStripString(const QString &StringToStrip, const QString &Character, QStringList &aReturn);
    // Blank (U+0020) trimming only, as the stored texts expect.
    static QString TrimBrancos(const QString &texto);
    static QString LTrimBrancos(const QString &texto);
    static QString RTrimBrancos(const QString &texto);

private:
    // Working state of the date parse (PData, ConvertToDate).
    QString m_ordemRegional;
    QStringList m_partesData;
    QString m_letrasPosicao[3];
    QString m_ultimoResultado;
    QStringList m_nomesMeses; // lower-case month names
};
