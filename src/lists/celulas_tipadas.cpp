/*
 * Converts loosely typed values into the two texts a grid cell needs, one to show and one to sort
 * on. The writer picks a conversion by column type: amounts go through a fixed-point value from
 * which both texts are made, while dates, times and option keys keep their stored text for sorting
 * and derive the shown text from it. Nothing is kept between calls, but the results follow the
 * regional settings.
 */
#include "lists/celulas_tipadas.h"

#include "util/ediv.h"
#include "util/numeros.h"
#include "util/regionais.h"
#include "util/runtime_error.h"

namespace CelulasTipadas {

QString mostraValor(Moeda valor, int decimais)
{
    return EDiv::FDNum(valor, decimais);
}

QString ordemValor(Moeda valor)
{
    // FDNum with four decimals, no thousands and "." then Zerar to 20, written straight into
    // one buffer: a load writes one of these for every row.
    constexpr int Largura = 20;
    const QString &sinal = DefRegionais::actuais().SinalNegativo;
    const bool negativo = valor.bruto() < 0;
    // The fast path has room for a one-character sign only; other negative signs take the general
    // formatter.
    if (negativo && (sinal.size() != 1 || sinal.front().isSpace()))
        return EDiv::Zerar(EDiv::FDNum(valor, 4, QStringLiteral("SSM"), QStringLiteral(".")), Largura, u'0', true);
    // At most 20 whole digits, the point, four decimals and a sign are written, 26 characters, so
    // 48 is enough.
    constexpr int Fim = 48;
    char16_t buf[Fim];
    int i = Fim;
    const quint64 mag = valor.magnitude();
    quint64 n = mag % Moeda::Escala;
    for (int k = 0; k < 4; ++k, n /= 10)
        buf[--i] = char16_t(u'0' + n % 10);
    buf[--i] = u'.';
    n = mag / Moeda::Escala;
    // Runs at least once, so 0.5 gets its "0" before the point.
    do {
        buf[--i] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n);
    // The sign goes in before the padding, so zeros stand to its left: with "-" as the sign,
    // -1234.5 gives "0000000000-1234.5000".
    if (negativo)
        buf[--i] = sinal.front().unicode();
    while (Fim - i < Largura)
        buf[--i] = u'0';
    // A longer text keeps its first 20 characters.
    return QString(reinterpret_cast<const QChar *>(buf + i), Largura);
}

Moeda moedaDe(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return Moeda();
    // Tested before the switch, where an amount would fall to the default case and be read back
    // from text.
    if (valor.metaType() == QMetaType::fromType<Moeda>())
        return valor.value<Moeda>();
    try {
        switch (valor.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return Moeda::deInteiro(valor.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            // Fixed notation with four decimals rounds off binary noise and avoids exponents: 0.1
            // + 0.2 becomes "0.3000".
            return TextoPontoParaMoeda(QString::number(valor.toDouble(), 'f', 4));
        case QMetaType::Bool:
            return Moeda::deInteiro(valor.toBool() ? -1 : 0);
        default:
            return TextoParaMoeda(valor.toString());
        }
    } catch (const RuntimeError &) {
        return Moeda();
    }
}

QString textoDe(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return QString();
    if (valor.metaType() == QMetaType::fromType<Moeda>())
        return valor.value<Moeda>().textoSimples();
    return valor.toString();
}

CelulaTipada escreve(qint32 tipo, const QVariant &valor, int decimais, const QString &lista)
{
    CelulaTipada c;
    switch (tipo) {
    case 0:
    case 2:
        c.mostrada = textoDe(valor);
        break;
    // Both texts come from the same amount, so sorting keeps four decimals even when the column
    // shows fewer.
    case 1: {
        const Moeda m = moedaDe(valor);
        c.mostrada = mostraValor(m, decimais);
        c.ordem = ordemValor(m);
        break;
    }
    case 3:
        c.ordem = textoDe(valor);
        c.mostrada = EDiv::partilhado().GData(c.ordem);
        break;
    case 4:
        c.ordem = textoDe(valor);
        if (!c.ordem.isEmpty())
            c.mostrada = EDiv::eselChave(c.ordem, lista);
        break;
    case 5:
    case 6:
        c.ordem = textoDe(valor);
        c.mostrada = EDiv::partilhado().GHora(c.ordem, tipo == 6, true);
        break;
    default:
        c.escrita = false;
        break;
    }
    return c;
}

} // namespace CelulasTipadas
