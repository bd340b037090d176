#pragma once
// clsMSXML: one XML document built in memory, handed out as text or saved to a file. Every
// member fails silently, as the exports that use it expect. Element texts that XML cannot
// carry are never refused: each character outside XML 1.0 becomes a blank, so the document
// always reads back through any XML parser and no text is lost because of one bad character.

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QVariant>

class clsMSXML {
public:
    clsMSXML() = default;

    // Creates the element `Tag`, appends it under ParentElement (or under the document when
    // the parent is null: the first becomes the root; a second one is returned but stays
    // outside the document) and, when Value is valid and not Null, sets its text: a text as
    // given, other values by the regional value-to-text conversion. An invalid tag gives a
    // null element and appends nothing.
    QDomElement AddElement(const QString &Tag, const QVariant &Value = QVariant(),
                           const QDomElement &ParentElement = QDomElement());

    // Sets the attribute Name of Element to Value's text; nothing for a null element or an
    // invalid name. Characters outside XML 1.0 become blanks. Always returns a null attribute.
    QDomAttr SetAttribute(const QString &Name, const QVariant &Value, QDomElement &Element);

    // The whole document as text, without an XML declaration and without added whitespace.
    QString XML() const;

    // Writes the document (UTF-8) to the file, replacing it; nothing, silently, when the path
    // cannot be written.
    void Save(const QString &FileName) const;

    QDomDocument &objXML() { return m_doc; }
    const QDomDocument &objXML() const { return m_doc; }

    // The text an element gets: unchanged when every character is allowed in XML 1.0;
    // otherwise every such character (a lone surrogate counts as one) and every "§" becomes
    // a blank, the length kept.
    static QString textoAceite(const QString &texto);
    // True when `nome` can name an element or attribute: an XML name without a prefix that
    // every XML 1.0 reader (Qt's included, which keeps the older name rules) accepts.
    static bool nomeValido(const QString &nome);
    // The text a value takes in the document.
    static QString textoDeValor(const QVariant &valor);

private:
    QDomDocument m_doc;
};
