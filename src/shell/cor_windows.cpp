/*
 * Converts between stored colour numbers, their text form and QColor, with an empty optional for
 * values out of range.
 */
#include "shell/cor_windows.h"

#include <QRegularExpression>

#include <limits>

std::optional<QColor> corWindows(qint64 valor)
{
    if (valor < 0 || valor > 0xFFFFFF)
        return std::nullopt;
    // Red is the low byte: 65280 is 255 x 256, so it gives pure green.
    return QColor(static_cast<int>(valor & 0xFF), static_cast<int>((valor >> 8) & 0xFF),
                  static_cast<int>((valor >> 16) & 0xFF));
}

std::optional<qint64> leCorWindows(const QString &texto)
{
    static const QRegularExpression numero(QStringLiteral("^ *([+-]?)([0-9]*)(?:[.,]([0-9]*))?"));
    // Every part is optional, so the match succeeds on any text and the captures tell whether a
    // digit was found.
    const QRegularExpressionMatch m = numero.match(texto);
    const QString inteiros = m.captured(2);
    const QString decimais = m.captured(3);
    if (inteiros.isEmpty() && decimais.isEmpty())
        return 0;
    // Twelve digits at most keep toLongLong from overflowing; the 32-bit range is checked at the
    // end.
    if (inteiros.size() > 12)
        return std::nullopt;
    qint64 v = inteiros.isEmpty() ? 0 : inteiros.toLongLong();
    // Halves to even, as the conversion to a whole number does.
    if (!decimais.isEmpty()) {
        const QChar primeira = decimais.at(0);
        const bool resto = decimais.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")));
        // 2.5 stays 2, 3.5 becomes 4 and 2.51 becomes 3.
        if (primeira > u'5' || (primeira == u'5' && (resto || v % 2 != 0)))
            ++v;
    }
    if (m.captured(1) == u"-")
        v = -v;
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return v;
}
