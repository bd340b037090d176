#include "util/moeda.h"
#include "util/regionais.h"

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
    // The size as unsigned, so that the lowest amount (one more than the highest) reads too.
    if (inteiro > std::numeric_limits<qint64>::max() / Escala)
        return std::nullopt;
    return deMagnitude(negativo, static_cast<quint64>(inteiro) * Escala + static_cast<quint64>(fraccao));
}

QString Moeda::textoPonto() const
{
    return texto(u".");
}

QString Moeda::textoSimples() const
{
    return texto(DefRegionais::actuais().SeparadorDecimal);
}

QString Moeda::texto(QStringView separadorDecimal) const
{
    const quint64 mag = magnitude();
    QString s = QString::number(mag / Escala);
    quint64 frac = mag % Escala;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        s += separadorDecimal;
        s += f;
    }
    return m_v < 0 ? u'-' + s : s;
}
