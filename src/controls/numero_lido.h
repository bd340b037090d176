#pragma once
// A number read from the start of a typed text the way the input controls read it: "." is
// the decimal point whatever the regional settings, an optional leading sign, blanks skipped
// anywhere, reading stops at the first character that cannot continue the number ("12-3" is
// 12, "12abc" is 12); a text with no number is 0. The digits are kept exactly, so limits are
// compared and amounts converted without passing through double.

#include "util/moeda.h"

#include <QString>
#include <QStringView>
#include <optional>

class NumeroLido {
public:
    static NumeroLido ler(QStringView texto);

    // A number pasted into an amount or integer box, read whole: blanks around it ignored,
    // in the box's own form ("-1234.5") or the regional one ("-1.234,50"); with `comFraccao`
    // false it takes no decimal part. Gives it in the box's form ("-1234.50", the digits as
    // pasted), or nothing when anything is left over.
    static std::optional<QString> formaDaCaixa(QStringView colado, bool comFraccao);
    // The box's text is one number and nothing else: an optional leading "-", digits, at
    // most one "." among them; at least one digit.
    static bool numeroCompleto(QStringView texto);

    bool negativo() const { return m_negativo; }
    bool zero() const { return m_inteiro.isEmpty() && m_fraccao.isEmpty(); }
    // The digits read after the decimal point, trailing zeros included.
    qsizetype casasDecimais() const { return m_casas; }

    // -1, 0 or 1 as the number is below, equal to or above `n`.
    int compara(qint64 n) const;
    // The same for the size without sign.
    int comparaMagnitude(quint64 n) const;

    // Rounded to four decimals, halves to even; nothing when outside the amount range.
    std::optional<Moeda> moeda() const;
    // Rounded to a whole number, halves to even; nothing beyond the 64-bit range.
    std::optional<qint64> inteiroPar() const;
    // The whole part, cut towards zero.
    QString digitosInteiros() const { return m_inteiro.isEmpty() ? QStringLiteral("0") : m_inteiro; }
    double real() const;

    // Plain text with the regional decimal separator: "-7,9", "12", "0".
    QString textoSimples() const;

private:
    bool m_negativo = false;
    QString m_inteiro; // no leading zeros; "" for 0
    QString m_fraccao; // no trailing zeros
    qsizetype m_casas = 0;
};
