/*
 * Turns database values into text or small numbers, keeping a Null apart from an empty text where
 * the caller needs it, and prints a listing's closing total at the caller's running y.
 */
#include "reports/valores_listagem.h"

#include "report/cprinter.h"
#include "reports/quantias_listagem.h"

namespace ValoresListagem {

std::optional<QString> texto(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

std::optional<qint16> inteiro(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return qint16(v.toInt());
}

QString textoOuVazio(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

QString numaLinha(QString t)
{
    // The pair goes first: replaced one by one, the CR and LF of "a\r\nb" would leave two blanks
    // instead of one.
    return t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
}

void linhaTotal(cPrinter &p, double &y, const std::optional<QuantiaLarga> &total)
{
    p.PFont({}, {}, true);
    p.r(QStringLiteral("Total"), y, 170);
    if (total)
        p.r(textoQuantia(*total), y, 190);
    else
        dizSomaExcedida(p, y, 22);
    p.PFont({}, {}, false);
}

void dizSomaExcedida(cPrinter &p, double &y, double x)
{
    // y is the caller's own variable, so the step down still holds after the return.
    y += 4;
    p.PFont({}, {}, {}, true);
    p.l(QStringLiteral("A soma acima excede o maior valor que o programa soma e não é mostrada."), y, x);
    p.PFont({}, {}, {}, false);
}

} // namespace ValoresListagem
