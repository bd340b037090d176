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
    return t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
}

void linhaTotal(cPrinter &p, double y, Moeda total)
{
    p.PFont({}, {}, true);
    p.r(QStringLiteral("Total"), y, 170);
    p.r(textoQuantia(total), y, 190);
    p.PFont({}, {}, false);
}

} // namespace ValoresListagem
