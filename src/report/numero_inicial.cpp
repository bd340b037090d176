/*
 * Converts just the leading sign, digits and first point of the trimmed text: "12.5.3 cm" gives
 * 12.5, a lone "-" gives 0.
 */
#include "report/numero_inicial.h"

double numeroInicial(const QString &texto)
{
    const QString t = texto.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        ++i;
    bool ponto = false;
    while (i < t.size() && (t.at(i).isDigit() || (t.at(i) == u'.' && !ponto))) {
        ponto = ponto || t.at(i) == u'.';
        ++i;
    }
    bool ok = false;
    const double v = t.left(i).toDouble(&ok);
    return ok ? v : 0;
}
