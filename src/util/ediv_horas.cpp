// Stored times ("HH:mm" or "HH:mm:ss") and their regional display.
#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/regionais.h"

#include <QVarLengthArray>

namespace CR = ConversaoRegional;

namespace {

// Accepts ASCII digits only; QChar::isDigit would let digits of other scripts through. An empty
// piece is refused as well.
bool soDigitos(QStringView t)
{
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

// Splits as the classic Split does: an empty text gives no piece, an empty separator one.
QStringList dividir(const QString &texto, const QString &sep)
{
    // QString::split would give one empty piece for an empty text and cut between the characters
    // for an empty separator.
    if (texto.isEmpty())
        return {};
    if (sep.isEmpty())
        return {texto};
    return texto.split(sep, Qt::KeepEmptyParts);
}

// Which field a format element stands for: h/H hour, m minute, s seconds, t designator.
char campoDoElemento(QStringView elemento)
{
    // The first match wins, in the order h, m, s, t, so an element such as "s t" counts as
    // seconds.
    if (elemento.contains(u'h') || elemento.contains(u'H'))
        return 'h';
    if (elemento.contains(u'm') || elemento.contains(u'M'))
        return 'm';
    if (elemento.contains(u's') || elemento.contains(u'S'))
        return 's';
    if (elemento.contains(u't') || elemento.contains(u'T'))
        return 't';
    return 0;
}

// Writes at most two digits: 7 gives "07" or "7" depending on doisDigitos, while 12 is written in
// full either way.
void escreverNumero(QVarLengthArray<char16_t, 32> &saida, int valor, bool doisDigitos)
{
    if (doisDigitos || valor >= 10) {
        saida.append(char16_t(u'0' + (valor / 10) % 10));
    }
    saida.append(char16_t(u'0' + valor % 10));
}

} // namespace

// Reduces each doubled letter of the regional format to one, "HH:mm:ss" to "H:m:s", so that PHora
// can split it into one element per field.
QString EDiv::CreateStrPosHora()
{
    QString letras = DefRegionais::actuais().FormatoHora;
    letras.replace(QStringLiteral("hh"), QStringLiteral("h"));
    letras.replace(QStringLiteral("HH"), QStringLiteral("H"));
    letras.replace(QStringLiteral("mm"), QStringLiteral("m"));
    letras.replace(QStringLiteral("ss"), QStringLiteral("s"));
    letras.replace(QStringLiteral("tt"), QStringLiteral("t"));
    return letras;
}

// Turns a value into a stored time. Date and time types are converted directly, a text goes to
// CR::ler first, and only what that cannot read is matched piece by piece against the regional
// format. Failure gives an empty text, with a message when ShowMsg asks for it.
QString EDiv::PHora(const QVariant &Hora, bool ComSegundos, bool ShowMsg)
{
    const DefRegionais &r = DefRegionais::actuais();
    QString texto;
    // texto is captured by reference, so the message shows what had been read by then; for date
    // and time types it is still empty.
    const auto falha = [&]() {
        if (ShowMsg)
            Prompter::actual().messageBox(QStringLiteral("Hora Inválida!") + texto, IconeCaixa::Critico);
        return QString();
    };

    // 1. A date value, or a text that reads as a date, a time or a date-time.
    switch (Hora.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime v = Hora.toDateTime();
        return v.isValid() ? CR::horaHMS(v.time(), ComSegundos) : falha();
    }
    case QMetaType::QDate:
        return Hora.toDate().isValid() ? CR::horaHMS(QTime(0, 0), ComSegundos) : falha();
    case QMetaType::QTime: {
        const QTime v = Hora.toTime();
        return v.isValid() ? CR::horaHMS(v, ComSegundos) : falha();
    }
    default: break;
    }
    // An invalid variant is null too, so giving nothing is an error here, whereas GHora returns
    // quietly in that case.
    if (Hora.isNull())
        return falha();
    texto = Hora.toString();
    if (const CR::Leitura l = CR::ler(texto, r); l.leu())
        return CR::horaHMS(l.temHora() ? l.hora : QTime(0, 0), ComSegundos);

    // 2. Field by field, by the letters of the regional format.
    const bool curto = texto.size() < 6;
    const QStringList elementos = dividir(CreateStrPosHora(), r.SeparadorHoras);
    const QStringList pecas = dividir(texto, r.SeparadorHoras);
    // Becomes 1 once the seconds of a short text are skipped, since later pieces then stand one
    // place to the left. With the elements h, m, s, t and the text "9:5:P", t has i = 3 and reads
    // piece 2.
    int desvio = 0;
    int hora = 0, minuto = 0, segundo = 0;
    bool comDesignador = false, tarde = false;
    for (qsizetype i = 0; i < elementos.size(); ++i) {
        const char campo = campoDoElemento(elementos[i]);
        if (!campo)
            continue;
        if (campo == 's' && curto) {
            segundo = 0;
            desvio = 1;
            continue;
        }
        const qsizetype j = campo == 's' ? i : i - desvio;
        if (j < 0 || j >= pecas.size())
            return falha(); // the format asks for a piece the text lacks
        const QString peca = TrimBrancos(pecas[j]);
        if (campo == 't') {
            // Afternoon when it is the afternoon symbol or begins with its first character.
            comDesignador = true;
            tarde = !r.SimboloPM.isEmpty()
                && (peca.compare(r.SimboloPM, Qt::CaseInsensitive) == 0
                    || (!peca.isEmpty() && peca.front().toLower() == r.SimboloPM.front().toLower()));
            continue;
        }
        // Only digits: a stray letter or sign would otherwise pass for a real time.
        if (!soDigitos(peca))
            return falha();
        const int valor = CR::valorNumerico(peca).value_or(-1);
        if (valor < 0)
            return falha();
        (campo == 'h' ? hora : campo == 'm' ? minuto : segundo) = valor;
    }

    // Out-of-range fields are refused, never carried into the next one.
    if (comDesignador) {
        // On the 12-hour clock 12 in the morning becomes 0, 12 in the afternoon stays 12, and 3 in
        // the afternoon becomes 15.
        if (hora < 1 || hora > 12)
            return falha();
        if (tarde && hora < 12)
            hora += 12;
        else if (!tarde && hora == 12)
            hora = 0;
    }
    if (hora > 23 || minuto > 59 || segundo > 59)
        return falha();
    return CR::horaHMS(QTime(hora, minuto, segundo), ComSegundos);
}

// Digests the regional format once for GHora and keeps the result, one entry with seconds and one
// without. An entry is rebuilt when the format or the separator changes, so the returned reference
// shows the new model after such a call.
const EDiv::ModeloHora &EDiv::modeloHora(bool comSegundos)
{
    const DefRegionais &r = DefRegionais::actuais();
    ModeloHora &m = m_modelosHora[comSegundos ? 1 : 0];
    if (m.valido && m.formato == r.FormatoHora && m.separador == r.SeparadorHoras)
        return m;

    // Starts from a blank entry, or the flags of the previous format would remain set.
    m = ModeloHora{};
    m.formato = r.FormatoHora;
    m.separador = r.SeparadorHoras;
    QString f = r.FormatoHora;
    // A single "t" marks the designator.
    f.replace(QStringLiteral("TT"), QStringLiteral("tt"));
    f.replace(QStringLiteral("T"), QStringLiteral("t"));
    f.replace(QStringLiteral("tt"), QStringLiteral("t"));
    // The seconds go together with the separator before them, "HH:mm:ss" to "HH:mm". The last
    // removal takes an s that has no separator before it; a separator left at either end is
    // dropped by GHora.
    if (!comSegundos) {
        f.remove(r.SeparadorHoras + QStringLiteral("ss"));
        f.remove(r.SeparadorHoras + QStringLiteral("s"));
        f.remove(u's');
    }
    // Lower-case h means the 12-hour clock and H the 24-hour one; a doubled letter asks for a
    // leading zero. The doubled form is tested first because the single test would match it too.
    if (f.contains(QStringLiteral("hh"))) {
        m.relogio12 = m.zeroHora = true;
        f.replace(QStringLiteral("hh"), QStringLiteral("h"));
    } else if (f.contains(u'h')) {
        m.relogio12 = true;
    } else if (f.contains(QStringLiteral("HH"))) {
        m.zeroHora = true;
        f.replace(QStringLiteral("HH"), QStringLiteral("H"));
    }
    if (f.contains(QStringLiteral("mm"))) {
        m.zeroMinuto = true;
        f.replace(QStringLiteral("mm"), QStringLiteral("m"));
    }
    if (f.contains(QStringLiteral("ss"))) {
        m.zeroSegundo = true;
        f.replace(QStringLiteral("ss"), QStringLiteral("s"));
    }
    // Lower case leaves GHora one letter per field; relogio12 already holds the difference between
    // h and H. "HH:mm:ss" ends as "h:m:s" with the three zero flags set.
    m.modelo = f.toLower();
    m.valido = true;
    return m;
}

QString EDiv::GHora(const QVariant &Hora, bool ComSegundos, bool ShowMsg)
{
    const DefRegionais &r = DefRegionais::actuais();
    const auto falha = [ShowMsg]() {
        if (ShowMsg)
            Prompter::actual().alertError(QStringLiteral("EDIV"), QStringLiteral("GHora"), 0, -153,
                                          QStringLiteral("Hora Inválida!"));
        return QString();
    };

    QTime hora;
    switch (Hora.typeId()) {
    case QMetaType::QDateTime: hora = Hora.toDateTime().time(); break;
    case QMetaType::QDate: hora = Hora.toDate().isValid() ? QTime(0, 0) : QTime(); break;
    case QMetaType::QTime: hora = Hora.toTime(); break;
    default: {
        // A missing value is no error, but a typed null is.
        if (!Hora.isValid())
            return QString(); // nothing given
        if (Hora.isNull())
            return falha();
        // 1. A date-time keeps its time: drop up to the first blank, then up to the first "t".
        const QString texto = Hora.toString();
        QStringView t(texto);
        if (const qsizetype b = t.indexOf(u' '); b >= 0)
            t = t.sliced(b + 1);
        if (const qsizetype p = t.indexOf(u't', 0, Qt::CaseInsensitive); p >= 0)
            t = t.sliced(p + 1);
        // 2.
        bool branco = true;
        for (const QChar c : t)
            if (c != u' ') {
                branco = false;
                break;
            }
        if (branco)
            return QString();
        // 3. The regional time separator and ":" both read.
        const CR::Leitura l = CR::ler(t, r);
        // A date alone counts as midnight. When neither part was read, hora stays invalid and the
        // check below reports it.
        if (l.temHora())
            hora = l.hora;
        else if (l.temData())
            hora = QTime(0, 0);
        break;
    }
    }
    if (!hora.isValid())
        return falha();

    // 4-13.
    const ModeloHora &m = modeloHora(ComSegundos);
    // Taken from the 24-hour value, before h is reduced to 12 hours.
    const bool tarde = hora.hour() >= 12;
    int h = hora.hour();
    if (m.relogio12) {
        h %= 12;
        if (h == 0)
            h = 12; // midnight and noon both show 12
    }
    QVarLengthArray<char16_t, 32> saida;
    // With "hh:mm tt" the model is "h:m t", and 15:05 gives "03", ":", "05", a blank and the
    // afternoon symbol. Characters that are not field letters are copied as they are.
    for (const QChar c : m.modelo) {
        switch (c.unicode()) {
        case u'h': escreverNumero(saida, h, m.zeroHora); break;
        case u'm': escreverNumero(saida, hora.minute(), m.zeroMinuto); break;
        case u's': escreverNumero(saida, hora.second(), m.zeroSegundo); break;
        case u't': {
            const QString &simbolo = tarde ? r.SimboloPM : r.SimboloAM;
            // QChar wraps a single 16-bit unit, so its data can be read as char16_t. An empty
            // symbol adds nothing.
            saida.append(reinterpret_cast<const char16_t *>(simbolo.constData()), simbolo.size());
            break;
        }
        default: saida.append(c.unicode()); break;
        }
    }
    QStringView resultado(saida.constData(), saida.size());
    const QString &sep = r.SeparadorHoras;
    // Removes one separator at each end, such as the one left when the designator symbol is empty.
    if (!sep.isEmpty() && resultado.startsWith(sep))
        resultado = resultado.sliced(sep.size());
    if (!sep.isEmpty() && resultado.endsWith(sep))
        resultado = resultado.chopped(sep.size());
    // The view points into saida, so the text must be copied out before the function ends.
    return resultado.toString();
}
