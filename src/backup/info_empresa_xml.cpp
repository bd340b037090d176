#include "backup/info_empresa_xml.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace InfoEmpresaXML {

namespace {

const QString NsS = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString NsDt = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString NsRs = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString NsZ = QStringLiteral("#RowsetSchema");

void atributo(QXmlStreamWriter &w, const QString &nome, int numero, int comprimento)
{
    w.writeStartElement(NsS, QStringLiteral("AttributeType"));
    w.writeAttribute(QStringLiteral("name"), nome);
    w.writeAttribute(NsRs, QStringLiteral("number"), QString::number(numero));
    w.writeStartElement(NsS, QStringLiteral("datatype"));
    w.writeAttribute(NsDt, QStringLiteral("type"), QStringLiteral("string"));
    w.writeAttribute(NsDt, QStringLiteral("maxLength"), QString::number(qMax(1, comprimento)));
    w.writeAttribute(NsRs, QStringLiteral("maybenull"), QStringLiteral("false"));
    w.writeEndElement();
    w.writeEndElement();
}

} // namespace

bool escreve(const QString &caminho, const Empresa &e)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QXmlStreamWriter w(&f);
    w.setAutoFormatting(true);
    w.writeNamespace(NsS, QStringLiteral("s"));
    w.writeNamespace(NsDt, QStringLiteral("dt"));
    w.writeNamespace(NsRs, QStringLiteral("rs"));
    w.writeNamespace(NsZ, QStringLiteral("z"));
    w.writeStartElement(QStringLiteral("xml"));
    w.writeStartElement(NsS, QStringLiteral("Schema"));
    w.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    w.writeStartElement(NsS, QStringLiteral("ElementType"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    w.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    atributo(w, QStringLiteral("codigo"), 1, static_cast<int>(e.codigo.size()));
    atributo(w, QStringLiteral("Nome"), 2, static_cast<int>(e.nome.size()));
    w.writeEmptyElement(NsS, QStringLiteral("extends"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(NsRs, QStringLiteral("data"));
    w.writeEmptyElement(NsZ, QStringLiteral("row"));
    w.writeAttribute(QStringLiteral("codigo"), e.codigo);
    w.writeAttribute(QStringLiteral("Nome"), e.nome);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return f.flush() && f.error() == QFileDevice::NoError;
}

Leitura le(const QString &caminho, Empresa &e)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return Leitura::Invalida;
    QXmlStreamReader r(&f);
    int dentroDeData = 0;
    bool linha = false;
    while (!r.atEnd()) {
        r.readNext();
        // The file is written without a DTD; one would only bring entities to expand.
        if (r.isDTD())
            return Leitura::Invalida;
        if (r.isStartElement()) {
            if (r.name() == u"data" && r.namespaceUri() == NsRs) {
                ++dentroDeData;
            } else if (dentroDeData > 0 && !linha && r.name() == u"row" && r.namespaceUri() == NsZ) {
                linha = true;
                e = {};
                for (const QXmlStreamAttribute &a : r.attributes()) {
                    if (a.name().compare(u"codigo", Qt::CaseInsensitive) == 0)
                        e.codigo = a.value().toString();
                    else if (a.name().compare(u"nome", Qt::CaseInsensitive) == 0)
                        e.nome = a.value().toString();
                }
            }
        } else if (r.isEndElement() && r.name() == u"data" && r.namespaceUri() == NsRs) {
            --dentroDeData;
        }
    }
    if (r.hasError())
        return Leitura::Invalida;
    return linha ? Leitura::Lida : Leitura::SemLinhas;
}

} // namespace InfoEmpresaXML
