/*
 * Builds an XML document in a QDomDocument, turning QVariant values into text that XML 1.0 can
 * carry. AddElement and SetAttribute first test the name with nomeValido, then convert the value
 * through textoDeValor and blank forbidden characters before the text enters the tree. That tree,
 * m_doc, is the state the members share: XML serialises it and Save writes the same text to disk.
 * Nothing is thrown or logged, so a refused element shows only in the null node returned.
 */
#include "util/cls_msxml.h"

#include "util/ediv.h"
#include "util/regionais.h"

#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

// Characters XML 1.0 allows in content (surrogate pairs are checked by the caller).
bool caracterPermitido(char16_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD);
}

// The colon, which XML itself allows, is left out of these ranges, so a prefixed name such as
// "a:b" is refused.
bool inicioDeNome(char32_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || (c >= 0xC0 && c <= 0xD6)
           || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
           || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
           || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
           || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool restoDeNome(char32_t c)
{
    return inicioDeNome(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7
           || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Qt's reader keeps the narrower name rules of the older XML 1.0 editions: a name it refuses
// would give a document that the program itself cannot read back. Names repeat (one per column
// of an export), so each is tried once per thread.
bool leitorAceitaNome(const QString &nome)
{
    // One cache per thread, so lookups need no lock.
    thread_local QHash<QString, bool> vistos;
    if (const auto it = vistos.constFind(nome); it != vistos.cend())
        return *it;
    // The name is parsed as an empty element, "<nome/>". The caller has already checked its
    // characters, so none of them can act as markup here.
    QXmlStreamReader r(u'<' + nome + QStringLiteral("/>"));
    while (!r.atEnd())
        r.readNext();
    // Emptied before the insertion below, so the cache stays bounded and the new answer is still
    // kept.
    if (vistos.size() > 4096)
        vistos.clear();
    return vistos[nome] = !r.hasError();
}

// Every character outside XML 1.0 as a blank, nothing else touched; `trocou` says whether any was.
QString semCaracteresInvalidos(const QString &texto, bool &trocou)
{
    // Characters are replaced one for one, so the length and the index stay right during the loop.
    QString r = texto;
    trocou = false;
    const qsizetype n = r.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = r.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(r.at(i + 1).unicode())) {
            ++i; // a whole pair: U+10000 and above are allowed
            continue;
        }
        if (QChar::isSurrogate(c) || !caracterPermitido(c)) {
            r[i] = u' ';
            trocou = true;
        }
    }
    return r;
}

// Plain regional text of a floating number: no thousands separator, no trailing zeros.
QString textoDeReal(double v, int digitos)
{
    // 'g' counts significant digits and turns to an exponent for very large or small values: 1e20
    // becomes "1E+20", and 2.5 becomes "2,5" where the decimal separator is a comma.
    QString t = QString::number(v, 'g', digitos);
    t.replace(QStringLiteral("e+"), QStringLiteral("E+")).replace(QStringLiteral("e-"), QStringLiteral("E-"));
    return t.replace(u'.', DefRegionais::actuais().SeparadorDecimal);
}

} // namespace

QString clsMSXML::textoAceite(const QString &texto)
{
    bool trocou = false;
    QString r = semCaracteresInvalidos(texto, trocou);
    // "§" is blanked only when another character had to be: "a§b" passes unchanged, but with a
    // U+0001 anywhere in the text its "§" goes too.
    if (trocou)
        r.replace(u'§', u' ');
    return r;
}

bool clsMSXML::nomeValido(const QString &nome)
{
    if (nome.isEmpty())
        return false;
    bool primeiro = true;
    const qsizetype n = nome.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = nome.at(i).unicode();
        // A surrogate pair is joined into one code point, since the name ranges above U+FFFF
        // cannot be tested on its halves.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(nome.at(i + 1).unicode())) {
            c = QChar::surrogateToUcs4(nome.at(i), nome.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(c))
            return false;
        if (primeiro ? !inicioDeNome(c) : !restoDeNome(c))
            return false;
        primeiro = false;
    }
    // Last because it is the costly test, and because the reader must be handed only names whose
    // characters have passed.
    return leitorAceitaNome(nome);
}

QString clsMSXML::textoDeValor(const QVariant &valor)
{
    switch (valor.typeId()) {
    case QMetaType::QString:
        return valor.toString();
    case QMetaType::Bool:
        return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // 15 digits for a double and 7 for a float hide binary noise: 0.1 + 0.2 gives 0.3.
        return textoDeReal(valor.toDouble(), 15);
    case QMetaType::Float:
        return textoDeReal(valor.toFloat(), 7);
    case QMetaType::QDate:
        return EDiv::partilhado().GData(valor.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime: {
        const QDateTime dt = valor.toDateTime();
        // Midnight counts as "no time", so a timestamp at exactly 00:00:00 is written as a date
        // alone.
        if (dt.time() == QTime(0, 0))
            return EDiv::partilhado().GData(dt.date().toString(QStringLiteral("yyyy-MM-dd")));
        return EDiv::partilhado().GData(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    default:
        return valor.toString();
    }
}

QDomElement clsMSXML::AddElement(const QString &Tag, const QVariant &Value, const QDomElement &ParentElement)
{
    if (!nomeValido(Tag))
        return QDomElement();
    QDomElement elemento = m_doc.createElement(Tag);
    if (!ParentElement.isNull()) {
        // The copy is a handle to the same node: appending through it changes the caller's tree
        // although the parameter is const.
        QDomElement pai = ParentElement;
        pai.appendChild(elemento);
    } else if (m_doc.documentElement().isNull()) {
        m_doc.appendChild(elemento);
    }
    if (Value.isValid() && !Value.isNull()) {
        const QString texto = textoAceite(textoDeValor(Value));
        if (!texto.isEmpty())
            elemento.appendChild(m_doc.createTextNode(texto));
    }
    return elemento;
}

QDomAttr clsMSXML::SetAttribute(const QString &Name, const QVariant &Value, QDomElement &Element)
{
    if (Element.isNull() || !nomeValido(Name))
        return QDomAttr();
    bool trocou = false;
    // "§" survives in an attribute, because textoAceite is not used here. A Null value still sets
    // the attribute, with empty text.
    const QString texto = Value.isNull() ? QString() : semCaracteresInvalidos(textoDeValor(Value), trocou);
    Element.setAttribute(Name, texto);
    return QDomAttr();
}

QString clsMSXML::XML() const
{
    return m_doc.toString(-1);
}

void clsMSXML::Save(const QString &FileName) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves the previous file as it was.
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(XML().toUtf8());
    f.commit();
}
