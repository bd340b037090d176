/*
 * Writes and reads a table as an XML rowset: a schema that names the columns, then one empty row
 * element per record with its values as attributes. Escritor's constructor writes the whole schema
 * and leaves the data element open, linha adds rows to it, and fecha must come last to close and
 * flush. Leitor's constructor stops at the start of the data, and linha goes on from there with
 * the same m_xml. Its lists m_colunas, m_tipos and m_caracteres are parallel, filled from the
 * schema and read by index for each row.
 */
#include "backup/ficheiro_tabela_xml.h"

#include "transferencia/falha_escrita.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QFileInfo>

#include <cerrno>

namespace FicheiroTabelaXml {

namespace {

using FicheiroTabelaDat::Genero;

// Leitor matches elements by these URIs and not by prefix, so Escritor and Leitor must share the
// same strings.
const QString NsS = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString NsDt = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString NsRs = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString NsZ = QStringLiteral("#RowsetSchema");

[[noreturn]] void falha(const QString &texto)
{
    throw RuntimeError(ErroNumero::ConteudoNaoSuportadoCom, texto, QStringLiteral("FicheiroTabelaXml"));
}

[[noreturn]] void falhaEscrita(const QString &caminho)
{
    // Copied first, before another call can overwrite errno. Callers set errno to 0 ahead of the
    // operation, so an older error is not reported as the cause.
    const int erro = errno;
    throw FalhaEscrita(caminho, erro, QStringLiteral("FicheiroTabelaXml"));
}

// Leitor::linha converts only "bin.hex" and "dateTime"; values of the other types come back as
// plain strings.
QString tipoXml(Genero g)
{
    switch (g) {
    case Genero::Smallint:
        return QStringLiteral("i2");
    case Genero::Dinheiro:
    case Genero::Numerico:
        return QStringLiteral("number");
    case Genero::DataHora:
        return QStringLiteral("dateTime");
    case Genero::Imagem:
        return QStringLiteral("bin.hex");
    default:
        return QStringLiteral("string");
    }
}

// The first character XML 1.0 cannot carry, even as a reference: controls other than TAB, LF
// and CR, and U+FFFE/U+FFFF. -1 when there is none.
int caracterSemXml(const QString &v)
{
    // Walks UTF-16 units and lets surrogates through, so characters beyond U+FFFF are accepted. A
    // vertical tab returns 11, the code the error message then shows.
    for (const QChar c : v) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            return u;
    }
    return -1;
}

} // namespace

Escritor::Escritor(const QString &caminho, const QList<Coluna> &colunas) : m_ficheiro(caminho), m_colunas(colunas)
{
    errno = 0;
    if (!m_ficheiro.open(QIODevice::WriteOnly | QIODevice::Truncate))
        falhaEscrita(caminho);
    m_xml.setDevice(&m_ficheiro);
    // Declared before the first element, so all four land on the root with these prefixes. The
    // "rs:rowbase" value further down is plain text and depends on the prefix being exactly rs.
    m_xml.writeNamespace(NsS, QStringLiteral("s"));
    m_xml.writeNamespace(NsDt, QStringLiteral("dt"));
    m_xml.writeNamespace(NsRs, QStringLiteral("rs"));
    m_xml.writeNamespace(NsZ, QStringLiteral("z"));
    m_xml.writeStartElement(QStringLiteral("xml"));
    m_xml.writeStartElement(NsS, QStringLiteral("Schema"));
    m_xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    m_xml.writeStartElement(NsS, QStringLiteral("ElementType"));
    m_xml.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    m_xml.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    int n = 0;
    for (const Coluna &c : colunas) {
        m_xml.writeStartElement(NsS, QStringLiteral("AttributeType"));
        m_xml.writeAttribute(QStringLiteral("name"), c.nome);
        // Positions count from 1, in the order of colunas.
        m_xml.writeAttribute(NsRs, QStringLiteral("number"), QString::number(++n));
        m_xml.writeStartElement(NsS, QStringLiteral("datatype"));
        m_xml.writeAttribute(NsDt, QStringLiteral("type"), tipoXml(c.genero));
        if (c.genero == Genero::Varchar)
            m_xml.writeAttribute(NsDt, QStringLiteral("maxLength"), QString::number(c.tamanho));
        m_xml.writeAttribute(NsRs, QStringLiteral("maybenull"), QStringLiteral("true"));
        m_xml.writeEndElement();
        m_xml.writeEndElement();
    }
    m_xml.writeEmptyElement(NsS, QStringLiteral("extends"));
    m_xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    // These two calls close ElementType and Schema; the extends element was written empty and
    // needs none. The root stays open.
    m_xml.writeEndElement();
    m_xml.writeEndElement();
    // Stays open for the rows; fecha closes it.
    m_xml.writeStartElement(NsRs, QStringLiteral("data"));
}

void Escritor::linha(const QList<QByteArray> &valores, const QList<bool> &nulos)
{
    m_xml.writeEmptyElement(NsZ, QStringLiteral("row"));
    for (qsizetype i = 0; i < m_colunas.size(); ++i) {
        // A null leaves its attribute out, while an empty text is written as an empty attribute.
        // Leitor::linha tells the two apart by hasAttribute.
        if (nulos[i])
            continue;
        // Binary data goes out as two hex digits per byte, which is why limitesXml doubles the
        // limit for image columns.
        const QString v = m_colunas[i].genero == Genero::Imagem ? QString::fromLatin1(valores[i].toHex())
                                                                : QString::fromUtf8(valores[i]);
        // Tested before the attribute is written. The row element has already been started by
        // then, so a throw here leaves the document incomplete.
        if (const int c = caracterSemXml(v); c >= 0)
            falha(QStringLiteral("%1: o valor da coluna %2 tem um carácter de controlo (código %3) que um ficheiro XML "
                                 "não pode guardar.")
                      .arg(m_ficheiro.fileName(), m_colunas[i].nome)
                      .arg(c));
        m_xml.writeAttribute(m_colunas[i].nome, v);
    }
}

void Escritor::fecha()
{
    // Closes the data element, then the root.
    m_xml.writeEndElement();
    m_xml.writeEndElement();
    m_xml.writeEndDocument();
    errno = 0;
    if (m_xml.hasError() || !m_ficheiro.flush())
        falhaEscrita(m_ficheiro.fileName()); // the cause, from errno or the disk
    m_ficheiro.close();
}

Leitor::Leitor(const QString &caminho, const LimitesXml &limites) : m_xml(caminho, limites)
{
    // The schema, up to the data.
    for (;;) {
        const QXmlStreamReader::TokenType t = m_xml.proximo();
        if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
            break;
        if (t != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamReader &x = m_xml.xml();
        if (x.namespaceUri() == NsS && x.name() == u"AttributeType") {
            // Compared before adding, so the lists never grow past limites.colunas: with a limit
            // of 5, the sixth declaration throws.
            if (m_colunas.size() == limites.colunas)
                falha(QStringLiteral("O ficheiro %1 declara mais colunas do que as %2 da tabela.")
                          .arg(m_xml.nome())
                          .arg(limites.colunas));
            m_colunas << x.attributes().value(QStringLiteral("name")).toString();
            // A column counts as string until a datatype element inside it says otherwise.
            m_tipos << QStringLiteral("string");
            // The limit is found by the lower-case name; a column unknown to limites gets
            // caracteresOutra.
            m_caracteres << limites.caracteres.value(m_colunas.last().toLower(), limites.caracteresOutra);
        } else if (x.namespaceUri() == NsS && x.name() == u"datatype" && !m_tipos.isEmpty()) {
            // Belongs to the AttributeType read last, hence last() below; the isEmpty test covers
            // a datatype that comes before any column.
            const auto tipo = x.attributes().value(NsDt, QStringLiteral("type"));
            if (!tipo.isEmpty())
                m_tipos.last() = tipo.toString();
        } else if (x.namespaceUri() == NsRs && x.name() == u"data") {
            return;
        }
    }
    // Reached when no data element was found. A reading error throws; a document that simply ended
    // keeps the columns read so far.
    if (!m_xml.erro().isEmpty())
        recusado();
}

void Leitor::recusado() const { falha(m_xml.erro()); }

bool Leitor::linha(QList<QVariant> &valores)
{
    for (;;) {
        const QXmlStreamReader::TokenType t = m_xml.proximo();
        if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
            break;
        const QXmlStreamReader &x = m_xml.xml();
        if (t == QXmlStreamReader::StartElement && x.namespaceUri() == NsZ && x.name() == u"row") {
            // Starts with every value invalid, so a column whose attribute is missing stays null.
            valores = QList<QVariant>(m_colunas.size());
            const QXmlStreamAttributes a = x.attributes();
            for (qsizetype i = 0; i < m_colunas.size(); ++i) {
                if (!a.hasAttribute(m_colunas[i]))
                    continue;
                const QStringView v = a.value(m_colunas[i]);
                // size() counts UTF-16 units, and a character beyond U+FFFF takes two of them, so
                // the count by characters is made only for values that look too long.
                if (v.size() > m_caracteres[i] && LeitorXmlLimitado::caracteres(v) > m_caracteres[i])
                    falha(QStringLiteral("O ficheiro %1 tem na coluna %2 um valor mais longo do que os %3 caracteres que "
                                         "a coluna aceita.")
                              .arg(m_xml.nome(), m_colunas[i])
                              .arg(m_caracteres[i]));
                if (m_tipos[i] == u"bin.hex")
                    valores[i] = QByteArray::fromHex(v.toLatin1());
                else if (m_tipos[i] == u"dateTime")
                    valores[i] = v.toString().replace(u'T', u' ');
                else
                    valores[i] = v.toString();
            }
            return true;
        }
    }
    // A document that ended without error returns false, meaning no more rows; one that broke off
    // throws, so a damaged file is not taken for a shorter table.
    if (!m_xml.erro().isEmpty())
        recusado();
    return false;
}

} // namespace FicheiroTabelaXml
