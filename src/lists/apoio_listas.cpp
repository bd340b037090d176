/*
 * Two stateless conversions for the lists: one walks a text once from left to right to build its
 * leading number, the other splits a packed colour into bytes.
 */
#include "lists/apoio_listas.h"

namespace ApoioListas {

double numeroInicial(QStringView texto)
{
    qsizetype i = 0;
    while (i < texto.size() && (texto[i] == u' ' || texto[i] == u'\t'))
        ++i;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == u'-' || texto[i] == u'+')) {
        negativo = texto[i] == u'-';
        ++i;
    }
    double v = 0;
    for (; i < texto.size() && texto[i] >= u'0' && texto[i] <= u'9'; ++i)
        v = v * 10 + (texto[i].unicode() - u'0');
    // Each decimal digit weighs a tenth of the one before: "-2.75" sums 2 + 0.7 + 0.05, then takes
    // the sign.
    if (i < texto.size() && texto[i] == u'.') {
        double escala = 0.1;
        for (++i; i < texto.size() && texto[i] >= u'0' && texto[i] <= u'9'; ++i, escala /= 10)
            v += (texto[i].unicode() - u'0') * escala;
    }
    return negativo ? -v : v;
}

QColor corWindows(qint32 cor)
{
    // 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(cor & 0xFF, (cor >> 8) & 0xFF, (cor >> 16) & 0xFF);
}

} // namespace ApoioListas
