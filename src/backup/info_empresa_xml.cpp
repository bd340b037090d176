/*
 * Writes a company's code and name as a one-row XML rowset and reads them back. escreve puts out a
 * schema for the two columns, then the row with the values as attributes. le skips the schema and
 * takes the first row inside the data element, pulling tokens from a LeitorXmlLimitado set up for
 * this small format. The caller's Empresa changes only when a row was found and the whole document
 * was read without an error.
 */
#include "backup/info_empresa_xml.h"

#include "backup/leitor_xml_limitado.h"

#include <QFile>
#include <QXmlStreamWriter>

namespace InfoEmpresaXML {

namespace {

// These are both written by escreve and compared by le, which matches elements by namespace and
// not by prefix. Changing NsRs or NsZ would make le find no row in files written before.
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
    // The declared length is at least 1, so an empty name still gets a maxLength of 1, not 0.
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
    // Namespaces written before the root are declared on the next start element, here "xml". The
    // "rs" prefix must stay as it is, since "rs:rowbase" below is plain attribute text that the
    // writer does not adapt.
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
    // An empty element takes the attributes that follow and needs no end call, so the two ends
    // below close ElementType and Schema.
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
    // The writes above are not checked one by one: a failure such as a full disk shows up here,
    // once the buffered data has been flushed.
    return f.flush() && f.error() == QFileDevice::NoError;
}

Leitura le(const QString &caminho, Empresa &e, QString *motivo)
{
    LimitesXml limites;
    limites.colunas = 2;
    // The keys are in lower case because the reader looks names up lowercased. An attribute with
    // another name may still appear, within the 64 characters set below and the total of two per
    // row.
    limites.caracteres = {{QStringLiteral("codigo"), CaracteresCodigo}, {QStringLiteral("nome"), CaracteresNome}};
    limites.caracteresOutra = 64;
    LeitorXmlLimitado r(caminho, limites);
    int dentroDeData = 0;
    bool linha = false;
    Empresa lida;
    for (;;) {
        // The loop goes on to the end of the document after the row is found, so an error or a
        // passed limit further on still makes the file Invalida.
        const QXmlStreamReader::TokenType t = r.proximo();
        if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
            break;
        const QXmlStreamReader &x = r.xml();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"data" && x.namespaceUri() == NsRs) {
                ++dentroDeData;
            } else if (dentroDeData > 0 && !linha && x.name() == u"row" && x.namespaceUri() == NsZ) {
                linha = true;
                for (const QXmlStreamAttribute &a : x.attributes()) {
                    const bool codigo = a.name().compare(u"codigo", Qt::CaseInsensitive) == 0;
                    if (!codigo && a.name().compare(u"nome", Qt::CaseInsensitive) != 0)
                        continue;
                    const int maximo = codigo ? CaracteresCodigo : CaracteresNome;
                    // The reader's own limit is in bytes and looser: 128 characters allow 1600
                    // bytes there, so a code of 300 plain letters gets through it and is stopped
                    // here, by character count.
                    if (LeitorXmlLimitado::caracteres(a.value()) > maximo) {
                        r.recusa(QStringLiteral("O ficheiro %1 tem na coluna %2 um valor mais longo do que os %3 "
                                                "caracteres que a coluna aceita.")
                                     .arg(r.nome(), a.name().toString())
                                     .arg(maximo));
                        // This leaves only the attribute loop; the recorded refusal makes the next
                        // proximo return Invalid, which ends the outer one.
                        break;
                    }
                    (codigo ? lida.codigo : lida.nome) = a.value().toString();
                }
            }
        } else if (t == QXmlStreamReader::EndElement && x.name() == u"data" && x.namespaceUri() == NsRs) {
            --dentroDeData;
        }
    }
    if (!r.erro().isEmpty()) {
        // A plain XML syntax error gives Invalida too, but leaves motivo untouched.
        if (motivo && r.recusado())
            *motivo = r.erro();
        return Leitura::Invalida;
    }
    if (!linha)
        return Leitura::SemLinhas;
    e = lida;
    return Leitura::Lida;
}

} // namespace InfoEmpresaXML
