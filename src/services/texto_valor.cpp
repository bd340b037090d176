/*
 * Turns database values into plain text. The field overload passes value and column type to the
 * switch, where numbers go on as decimal text to textoNumeroSimples and dates and times to the
 * regional helpers.
 */
#include "services/texto_valor.h"

#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/regionais.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>

QString textoNumeroSimples(QStringView exacto)
{
    const qsizetype ponto = exacto.indexOf(u'.');
    if (ponto < 0)
        return exacto.toString();
    QStringView inteira = exacto.first(ponto);
    QStringView fraccao = exacto.sliced(ponto + 1);
    // Only the fraction is trimmed, so "200" keeps its zeros; "20.50" leaves "5", and "20.00"
    // leaves nothing and loses its separator too.
    while (fraccao.endsWith(u'0'))
        fraccao.chop(1);
    if (fraccao.isEmpty())
        return inteira.toString();
    return inteira.toString() + DefRegionais::actuais().SeparadorDecimal + fraccao.toString();
}

QString textoSimples(const QVariant &valor, QMetaType tipo)
{
    if (!valor.isValid() || valor.isNull())
        return QString();
    // The column's type decides, not the value's: a numeric column may hold a string.
    switch (tipo.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Kept as text, since a double would round long decimals.
        if (valor.typeId() == QMetaType::QString)
            return textoNumeroSimples(valor.toString());
        // Fixed notation, because an exponent would pass for part of the fraction.
        return textoNumeroSimples(QString::number(valor.toDouble(), 'f', QLocale::FloatingPointShortest));
    case QMetaType::QDateTime: {
        const QDateTime dt = valor.toDateTime();
        QString texto = ConversaoRegional::formatarData(dt.date());
        if (dt.time() != QTime(0, 0))
            texto += u' ' + EDiv::partilhado().GHora(QVariant(dt.time()), true, false);
        return texto;
    }
    case QMetaType::QDate:
        return ConversaoRegional::formatarData(valor.toDate());
    case QMetaType::QTime:
        return EDiv::partilhado().GHora(valor, true, false);
    case QMetaType::Bool:
        return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QStringLiteral("\\x") + QString::fromLatin1(valor.toByteArray().toHex());
    default:
        return valor.toString();
    }
}

QString textoSimples(const QSqlField &campo)
{
    if (!campo.isValid() || campo.isNull())
        return QString();
    return textoSimples(campo.value(), campo.metaType());
}
