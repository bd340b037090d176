#include "util/moeda.h"
#include <limits>

std::optional<Moeda> Moeda::deTextoExacto(QStringView texto)
{
    qsizetype i = 0;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == u'-' || texto[i] == u'+'))
        negativo = texto[i++] == u'-';
    qint64 inteiro = 0;
    qsizetype digitos = 0;
    for (; i < texto.size() && texto[i].isDigit(); ++i, ++digitos) {
        if (inteiro > std::numeric_limits<qint64>::max() / Escala)
            return std::nullopt;
        inteiro = inteiro * 10 + texto[i].digitValue();
    }
    qint64 fraccao = 0;
    qint64 peso = Escala / 10;
    if (i < texto.size() && texto[i] == u'.') {
        for (++i; i < texto.size() && texto[i].isDigit(); ++i, ++digitos) {
            if (peso == 0) {
                if (texto[i] != u'0')
                    return std::nullopt; // more than four decimals would be inexact
                continue;
            }
            fraccao += texto[i].digitValue() * peso;
            peso /= 10;
        }
    }
    if (digitos == 0 || i != texto.size())
        return std::nullopt;
    qint64 v = 0;
    if (inteiro > std::numeric_limits<qint64>::max() / Escala
        || __builtin_add_overflow(inteiro * Escala, fraccao, &v))
        return std::nullopt;
    return deBruto(negativo ? -v : v);
}

QString Moeda::textoPonto() const
{
    // Magnitude as unsigned so that the lowest value has a positive form too.
    const quint64 mag = m_v < 0 ? 0 - static_cast<quint64>(m_v) : static_cast<quint64>(m_v);
    QString s = QString::number(mag / Escala);
    quint64 frac = mag % Escala;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        s += u'.' + f;
    }
    return m_v < 0 ? u'-' + s : s;
}
