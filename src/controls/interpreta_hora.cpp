/*
 * Reads a typed time in two stages: the text is first cut into three strings for hours, minutes
 * and seconds, then those strings become numbers and are checked. InterpretaHora takes a
 * designator off the end and chooses between two ways of cutting: at the separators, with the
 * field order taken from OrdemHora, or character by character against the letters of the format.
 * Both ways fill the same three strings, so numeroInicial, inteiroSemSinal and the range checks
 * serve both. A field that was not typed stays empty and counts as 0. Nothing is kept between
 * calls.
 */
#include "controls/interpreta_hora.h"

#include "util/ediv.h"

#include <cmath>

namespace {

bool comecaPorDigito(const QString &t) { return !t.isEmpty() && t[0] >= u'0' && t[0] <= u'9'; }

// The number at the start of a text: blanks ignored, an optional sign, digits and a
// fraction after "."; 0 when there is none.
double numeroInicial(const QString &t)
{
    // A sign is kept only as the first character; a later one ends the reading, so "12-3" gives
    // 12. A sign with no digits after it does not convert and gives 0.
    QString lido;
    bool ponto = false;
    for (const QChar c : t) {
        if (c == u' ')
            continue;
        if ((c == u'-' || c == u'+') && lido.isEmpty()) {
            lido += c;
            continue;
        }
        if (c >= u'0' && c <= u'9') {
            lido += c;
            continue;
        }
        if (c == u'.' && !ponto) {
            ponto = true;
            lido += c;
            continue;
        }
        break;
    }
    bool ok = false;
    const double v = lido.toDouble(&ok);
    return ok ? v : 0.0;
}

// Without sign, to the nearest whole number, halves to even; -1 when out of any time range.
int inteiroSemSinal(double v)
{
    // nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5
    // gives 4. The test against 99 comes before the cast because a double too large for int has no
    // defined result there.
    const double r = std::nearbyint(std::fabs(v));
    return r > 99.0 ? -1 : static_cast<int>(r);
}

// An index of -1 stands for a field the order does not have. It gives an empty string, which is
// later read as 0.
QString peca(const QStringList &pecas, int i) { return i >= 0 && i < pecas.size() ? pecas[i] : QString(); }

} // namespace

QString OrdemHora(const QString &formato, const QString &separador, bool segundos)
{
    // Each run of one letter becomes a single letter, with ":" put between different ones. With
    // ":" as separator, "HH:mm:ss" becomes "H:m:s" and, lowered at the end, "h:m:s". A blank takes
    // no ":" before or after it, so "h:mm tt" gives "h:m t".
    QString ordem;
    QChar ultimo;
    bool algum = false;
    for (const QChar c : formato) {
        if (QString(c) == separador)
            continue;
        if (algum && c == ultimo)
            continue;
        if (!ordem.isEmpty() && !ordem.endsWith(u':') && !ordem.endsWith(u' ') && c != u' ')
            ordem += u':';
        ordem += c;
        ultimo = c;
        algum = true;
    }
    // Taking "s" out leaves its colons behind: "h:s:m" becomes "h::m", which the replacement turns
    // into "h:m". An "s" at either end leaves a single colon there, cut off below.
    if (!segundos) {
        ordem.remove(u's');
        ordem.replace(QStringLiteral("::"), QStringLiteral(":"));
    }
    if (ordem.startsWith(u':'))
        ordem.remove(0, 1);
    if (ordem.endsWith(u':'))
        ordem.chop(1);
    return ordem.toLower();
}

InterpretacaoHora InterpretaHora(const QString &texto, const RegrasHora &r)
{
    QString tecleado = EDiv::TrimBrancos(texto);
    if (tecleado.isEmpty())
        return {};

    // A designator typed at the end of a 12-hour time.
    enum class Periodo { Nenhum, Manha, Tarde } periodo = Periodo::Nenhum;
    // The designator has to go before the fields are cut, or its letters would end up in the last
    // one. "3:05 PM" goes on as "3:05", with the period remembered for the end.
    if (r.formato.contains(u't')) {
        if (!r.simboloPM.isEmpty() && tecleado.endsWith(r.simboloPM, Qt::CaseInsensitive)) {
            tecleado = EDiv::RTrimBrancos(tecleado.chopped(r.simboloPM.size()));
            periodo = Periodo::Tarde;
        } else if (!r.simboloAM.isEmpty() && tecleado.endsWith(r.simboloAM, Qt::CaseInsensitive)) {
            tecleado = EDiv::RTrimBrancos(tecleado.chopped(r.simboloAM.size()));
            periodo = Periodo::Manha;
        }
    }

    // This copy without seconds serves the cut by position only; OrdemHora gets the full format
    // and drops the seconds itself.
    QString formato = r.formato;
    if (!r.segundos) {
        formato.remove(r.separador + QStringLiteral("ss"));
        formato.remove(r.separador + QStringLiteral("s"));
        formato.remove(u's');
    }

    QString horas, minutos, segundos;
    bool porSeparador = !r.separador.isEmpty() && tecleado.contains(r.separador);
    if (!porSeparador) {
        // With the separators gone, a letter's index in the format is also the index of its digit
        // in the typed text. Under "HHmm", "1234" gives 12 and 34, and "123" gives 12 and 3, that
        // is 12:03.
        QString posicional = formato;
        posicional.replace(u'm', u'z');
        if (!r.separador.isEmpty())
            posicional.remove(r.separador);

        // Any other mark between the numbers stands for the separator (a designator's own
        // character excepted).
        QString comSeparadores;
        bool trocou = false;
        for (const QChar c : tecleado) {
            const QString minuscula = QString(c).toLower();
            if ((c >= u'0' && c <= u'9') || minuscula.contains(r.simboloAM) || minuscula.contains(r.simboloPM)) {
                comSeparadores += c;
            } else {
                comSeparadores += r.separador;
                trocou = true;
            }
        }
        // A swap sends the text to the split below, where a field may have any number of digits;
        // without one, each character is placed by its index.
        if (trocou && !r.separador.isEmpty()) {
            tecleado = comSeparadores;
            porSeparador = true;
        } else {
            QString t = tecleado;
            for (qsizetype p = 0; p < posicional.size(); ++p) {
                const QChar letra = posicional[p].toLower();
                if (letra == u'h' || letra == u'z' || letra == u's') {
                    if (!comecaPorDigito(t))
                        continue;
                    const QString c = p < t.size() ? QString(t[p]) : QString();
                    (letra == u'h' ? horas : letra == u'z' ? minutos : segundos) += c;
                } else if (letra == u't') {
                    if (comecaPorDigito(t))
                        continue;
                    if (t.size() < 2)
                        break;
                    t.remove(0, 1);
                }
            }
        }
    }

    if (porSeparador) {
        // Empty pieces are kept so that the later ones hold their index: with ":" as separator,
        // "12::30" has empty minutes and 30 seconds.
        const QStringList pecas = tecleado.split(r.separador, Qt::KeepEmptyParts);
        QString ordem = OrdemHora(r.formato, r.separador, r.segundos);
        // The designator was dealt with above, so only the numeric fields matter here. "h:m:s:t"
        // loses its "t" and then the colon left at the end.
        ordem.remove(u't');
        ordem.remove(u' ');
        if (ordem.endsWith(u':'))
            ordem.chop(1);
        else if (ordem.startsWith(u':'))
            ordem.remove(0, 1);
        // The three-field orders compare the first five characters, the two-field ones the whole
        // order. With "h:m" the seconds index stays -1, so a third typed piece is ignored.
        int ih = -1, im = -1, is = -1;
        const QString inicio = ordem.left(5);
        if (inicio == u"h:m:s")
            ih = 0, im = 1, is = 2;
        else if (inicio == u"h:s:m")
            ih = 0, im = 2, is = 1;
        else if (inicio == u"m:h:s")
            ih = 1, im = 0, is = 2;
        else if (inicio == u"m:s:h")
            ih = 2, im = 0, is = 1;
        else if (inicio == u"s:h:m")
            ih = 1, im = 2, is = 0;
        else if (inicio == u"s:m:h")
            ih = 2, im = 1, is = 0;
        else if (ordem == u"h:m")
            ih = 0, im = 1;
        else if (ordem == u"m:h")
            ih = 1, im = 0;
        horas = peca(pecas, ih);
        minutos = peca(pecas, im);
        segundos = peca(pecas, is);
    }

    InterpretacaoHora resultado;
    // Set before the checks, so each early return below already carries the refusal.
    resultado.estado = InterpretacaoHora::Estado::Recusado;
    const double vh = numeroInicial(horas), vm = numeroInicial(minutos), vs = numeroInicial(segundos);
    // The values are compared before rounding: 23.4 hours is refused, not rounded down to 23.
    if (vh > 23 || vm > 59 || vs > 59)
        return resultado;
    int h = inteiroSemSinal(vh);
    const int m = inteiroSemSinal(vm), s = inteiroSemSinal(vs);
    // Catches what the sign hid from the first check: -30 passes there, then becomes 30 without
    // its sign.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return resultado;
    // 12 with PM stays 12, and hours from 13 up stay as typed under either designator.
    if (periodo == Periodo::Tarde && h >= 1 && h <= 11)
        h += 12;
    else if (periodo == Periodo::Manha && h == 12)
        h = 0;
    resultado.estado = InterpretacaoHora::Estado::Aceite;
    resultado.hora = QTime(h, m, s);
    return resultado;
}
