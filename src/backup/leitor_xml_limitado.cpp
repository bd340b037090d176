/*
 * Reads an XML file token by token while holding its names, texts, values, attribute counts and
 * nesting to limits. proximo asks the stream reader for a token; when that runs out of input,
 * alimenta reads a block, decodes it, has examina scan its bytes and only then passes the text on.
 * The scan's state is kept in members, so a tag or value may be split between blocks. The first
 * refusal is stored in m_recusa, and from then on proximo returns Invalid and no more of the file
 * is read.
 */
#include "backup/leitor_xml_limitado.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// What the rowset format never needs more of, whatever the table.
constexpr qsizetype Bloco = 64 << 10;
constexpr qsizetype NomeMaximo = 256;      // bytes of an element's or attribute's name
constexpr qsizetype AtributosOutros = 32;  // on an element that is not a row
constexpr qint64 ValorOutro = 4096;        // bytes of a value that is not a column's
constexpr qint64 TextoMaximo = 64 << 10;   // a run of text, a comment, CDATA or an instruction
// A character takes at most this many bytes in the file ("&#1114111;").
constexpr qint64 BytesPorCaracter = 12;

bool espaco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

LeitorXmlLimitado::LeitorXmlLimitado(const QString &caminho, LimitesXml limites)
    : m_ficheiro(caminho), m_limites(std::move(limites)), m_nome(QFileInfo(caminho).fileName())
{
    // A file that cannot be opened counts as a refusal, so the caller learns of it from the first
    // proximo and from erro.
    if (!m_ficheiro.open(QIODevice::ReadOnly))
        m_recusa = QStringLiteral("%1: %2").arg(caminho, m_ficheiro.errorString());
}

QString LeitorXmlLimitado::erro() const
{
    // The refusal goes first because it cuts off the input: the stream reader would then at best
    // complain of a document that ends too early.
    if (!m_recusa.isEmpty())
        return m_recusa;
    if (m_xml.hasError())
        return QStringLiteral("%1: %2").arg(m_ficheiro.fileName(), m_xml.errorString());
    return QString();
}

void LeitorXmlLimitado::recusa(const QString &texto)
{
    // Later refusals are dropped, so the message names the first thing found.
    if (m_recusa.isEmpty())
        m_recusa = texto;
}

qint64 LeitorXmlLimitado::caracteres(QStringView v)
{
    // A character outside the basic plane takes two UTF-16 units, and leaving out the low one
    // counts it once: U+1F600 has size 2 and counts as 1.
    return v.size() - std::count_if(v.begin(), v.end(), [](QChar c) { return c.isLowSurrogate(); });
}

QXmlStreamReader::TokenType LeitorXmlLimitado::proximo()
{
    for (;;) {
        if (!m_recusa.isEmpty())
            return QXmlStreamReader::Invalid;
        const QXmlStreamReader::TokenType t = m_xml.readNext();
        // The declaration is judged before an element is handed out, so nothing from a file with
        // the wrong encoding reaches the caller.
        if (t == QXmlStreamReader::StartDocument && !declaracaoAceite())
            return QXmlStreamReader::Invalid;
        // A premature end is the one error the stream reader recovers from once more data is
        // added, so it leads to another block. Other errors go back to the caller as Invalid.
        if (t != QXmlStreamReader::Invalid || m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return t;
        // This covers both a refusal and the end of the file. In a truncated file the
        // premature-end error stays set, and erro reports it.
        if (!alimenta())
            return QXmlStreamReader::Invalid;
    }
}

// The reader reports the declared encoding without using it: one that is not the file's own
// says the file was meant to be read otherwise than the limits read it.
bool LeitorXmlLimitado::declaracaoAceite()
{
    const QString declarada = m_xml.documentEncoding().toString();
    if (declarada.isEmpty())
        return true;
    // Names are compared without case, hyphens, underscores or byte order: "utf-16le" and "UTF-16"
    // both become "UTF16", whereas "ISO-8859-1" becomes "ISO88591" and does not match "UTF8".
    const auto familia = [](QStringView nome) {
        QString f = nome.toString().toUpper();
        f.remove(u'-').remove(u'_');
        return f.startsWith(u"UTF16") ? QStringLiteral("UTF16") : f.startsWith(u"UTF32") ? QStringLiteral("UTF32") : f;
    };
    const QString propria = QString::fromLatin1(QStringConverter::nameForEncoding(m_codificacao));
    if (familia(declarada) == familia(propria))
        return true;
    // The declared name comes from the file, so the messages quote at most 40 characters of it.
    if (m_codificacao == QStringConverter::Utf8)
        recusa(QStringLiteral("O ficheiro %1 declara a codificação %2; uma cópia de tabelas só se lê em UTF-8.")
                   .arg(m_nome, declarada.left(40)));
    else
        recusa(QStringLiteral("O ficheiro %1 declara a codificação %2, mas está escrito em %3.")
                   .arg(m_nome, declarada.left(40), propria));
    return false;
}

bool LeitorXmlLimitado::alimenta()
{
    if (!m_recusa.isEmpty())
        return false;
    const QByteArray bloco = m_ficheiro.read(Bloco);
    if (bloco.isEmpty())
        return false;
    // The encoding is settled on the first block and kept for the whole file, since the decoder
    // carries state from one block to the next.
    if (m_inicio) {
        m_inicio = false;
        // Only a byte-order mark or the zeros around a first "<" make it UTF-16 or UTF-32.
        m_codificacao = QStringConverter::encodingForData(bloco, u'<').value_or(QStringConverter::Utf8);
        m_descodificador = QStringDecoder(m_codificacao);
    }
    // A character cut by the end of a block is held by the decoder and completed by the next one,
    // so the cut is not an error.
    const QString texto = m_descodificador(bloco);
    if (m_descodificador.hasError()) {
        recusa(QStringLiteral("O ficheiro %1 não é texto %2 válido; uma cópia de tabelas só se lê em UTF-8.")
                   .arg(m_nome, QString::fromLatin1(QStringConverter::nameForEncoding(m_codificacao))));
        return false;
    }
    // Markup is looked for byte by byte in UTF-8: valid UTF-8 is its own text's bytes.
    if (m_codificacao == QStringConverter::Utf8) {
        if (!examina(bloco.constData(), bloco.size()))
            return false;
    } else {
        // Other encodings are converted first because examina compares single bytes. In UTF-8 the
        // bytes of "<", quotes and the like do not occur inside a longer character.
        const QByteArray utf8 = texto.toUtf8();
        if (!examina(utf8.constData(), utf8.size()))
            return false;
    }
    // Given text, the stream reader keeps to it whatever the declaration names.
    m_xml.addData(texto);
    return true;
}

bool LeitorXmlLimitado::corrida(qint64 limite, const QString &texto)
{
    // The counter is shared by texts, end tags and values, so it is set to 0 whenever a new run
    // begins. Exactly limite bytes pass and the next one is refused.
    if (++m_corrida <= limite)
        return true;
    recusa(texto);
    return false;
}

void LeitorXmlLimitado::abreElemento()
{
    // The depth goes up before the test: with a limit of 8 the eighth level passes and the ninth
    // is refused. The caller has to look at m_recusa afterwards, as nothing is returned.
    if (++m_profundidade > m_limites.profundidade) {
        recusa(QStringLiteral("O ficheiro %1 tem elementos encaixados em mais de %2 níveis, o que uma cópia de tabelas "
                              "nunca tem.")
                   .arg(m_nome)
                   .arg(m_limites.profundidade));
        return;
    }
    // Without a colon the index is -1 and mid(0) keeps the whole name, so "z:row" and "row" both
    // count as rows. The namespace is not looked at here.
    const qsizetype doisPontos = m_marca.lastIndexOf(':');
    m_linha = m_marca.mid(doisPontos + 1) == "row";
    m_atributos = 0;
    m_vazia = false;
}

void LeitorXmlLimitado::abreValor()
{
    // Called at the opening quote, while m_marca still holds the attribute's name. It fixes the
    // limit for the value before its first byte is counted.
    m_atributo = QString::fromUtf8(m_marca);
    m_corrida = 0;
    ++m_atributos;
    if (m_linha) {
        if (m_atributos > m_limites.colunas) {
            recusa(QStringLiteral("O ficheiro %1 tem uma linha com mais valores do que as %2 colunas da tabela.")
                       .arg(m_nome)
                       .arg(m_limites.colunas));
            return;
        }
        // The name is lowercased for the lookup, so the keys in m_limites.caracteres have to be in
        // lower case. An unlisted column gets caracteresOutra.
        const qint64 n = m_limites.caracteres.value(m_atributo.toLower(), m_limites.caracteresOutra);
        // The limit counts bytes as written, where a character may be a numeric reference. A
        // column of 128 characters gets 128 * 12 + 64 = 1600 bytes. The cap at 2^40 keeps the
        // product within 64 bits for very large column sizes.
        m_limiteValor = std::min<qint64>(n, qint64(1) << 40) * BytesPorCaracter + 64;
    } else {
        if (m_atributos > AtributosOutros) {
            recusa(QStringLiteral("O ficheiro %1 tem um elemento com mais de %2 atributos, o que uma cópia de tabelas "
                                  "nunca tem.")
                       .arg(m_nome)
                       .arg(AtributosOutros));
            return;
        }
        m_limiteValor = ValorOutro;
    }
}

bool LeitorXmlLimitado::examina(const char *dados, qsizetype n)
{
    const QString nomeLongo = QStringLiteral("O ficheiro %1 tem um nome de elemento ou atributo com mais de %2 caracteres.")
                                  .arg(m_nome)
                                  .arg(NomeMaximo);
    const auto textoLongo = [this] {
        return QStringLiteral("O ficheiro %1 tem um texto com mais de %2 caracteres fora dos valores das linhas, o que "
                              "uma cópia de tabelas nunca tem.")
            .arg(m_nome)
            .arg(TextoMaximo);
    };
    // A state that only notices its end steps i back, so that the next state sees the same byte.
    // At the first byte of a block that makes i -1 for a moment, so the index must stay signed.
    for (qsizetype i = 0; i < n; ++i) {
        const char c = dados[i];
        switch (m_estado) {
        case Estado::Texto:
            if (c == '<') {
                m_estado = Estado::Abre;
            } else if (!corrida(TextoMaximo, textoLongo())) {
                return false;
            }
            break;
        case Estado::Abre:
            m_corrida = 0;
            m_fecho.clear();
            // The byte after "<" already belongs to an element's name, so it starts m_marca. For
            // "!" it is dropped again, because Marcacao compares only what follows it.
            m_marca = QByteArray(1, c);
            m_estado = c == '?' ? Estado::Instrucao
                       : c == '!' ? Estado::Marcacao
                       : c == '/' ? Estado::Fim
                                  : Estado::NomeElemento;
            if (c == '!')
                m_marca.clear();
            break;
        case Estado::Marcacao: {
            // After "<!" only a comment or CDATA may come: anything else is a DTD's, read no further.
            m_marca += c;
            // The collected bytes must be the beginning of one of the two openings: "-" waits for
            // more, while "-x" is refused. "<!DOCTYPE" is stopped at its "D".
            const bool comentario = QByteArrayView("--").startsWith(m_marca);
            const bool cdata = QByteArrayView("[CDATA[").startsWith(m_marca);
            if (!comentario && !cdata) {
                recusa(QStringLiteral("O ficheiro %1 contém uma declaração DTD, que uma cópia de tabelas nunca traz.")
                           .arg(m_nome));
                return false;
            }
            if (m_marca == "--")
                m_estado = Estado::Comentario;
            else if (m_marca == "[CDATA[")
                m_estado = Estado::CData;
            break;
        }
        case Estado::Comentario:
        case Estado::CData:
        case Estado::Instrucao: {
            // The last three bytes are enough to recognise each ending. m_fecho starts empty, so
            // the dashes that open a comment are not taken for its end: "<!-->" leaves it open.
            m_fecho = (m_fecho + c).right(3);
            const bool fim = m_estado == Estado::Comentario ? m_fecho == "-->"
                             : m_estado == Estado::CData    ? m_fecho == "]]>"
                                                            : m_fecho.endsWith("?>");
            if (fim) {
                m_estado = Estado::Texto;
                m_corrida = 0;
            } else if (!corrida(TextoMaximo, textoLongo())) {
                return false;
            }
            break;
        }
        case Estado::Fim:
            if (c == '>') {
                // An end tag with no start would take the depth below zero and loosen the nesting
                // limit for what follows; the stream reader reports the mismatch.
                m_profundidade = qMax(0, m_profundidade - 1);
                m_estado = Estado::Texto;
                m_corrida = 0;
            } else if (!corrida(NomeMaximo, nomeLongo)) {
                return false;
            }
            break;
        case Estado::NomeElemento:
            // The name is complete only at this byte, which is when depth and row status can be
            // set.
            if (espaco(c) || c == '/' || c == '>') {
                abreElemento();
                if (!m_recusa.isEmpty())
                    return false;
                m_estado = Estado::Etiqueta;
                --i; // the tag goes on from this byte
            } else if (m_marca += c; m_marca.size() > NomeMaximo) {
                recusa(nomeLongo);
                return false;
            }
            break;
        case Estado::Etiqueta:
            if (c == '>') {
                // "<a/>" raised the depth at its name and gives the level back here, as no end tag
                // will do it.
                if (m_vazia)
                    m_profundidade = qMax(0, m_profundidade - 1);
                m_vazia = false;
                m_estado = Estado::Texto;
                m_corrida = 0;
            } else if (c == '/') {
                m_vazia = true;
            } else if (c == '"' || c == '\'') {
                // A value with no name: the stream reader says what is wrong.
                m_marca.clear();
                abreValor();
                if (!m_recusa.isEmpty())
                    return false;
                m_aspas = c;
                m_estado = Estado::Valor;
            } else if (!espaco(c)) {
                // A slash marks an empty element only if ">" follows with at most blanks between,
                // so the start of another name clears the mark.
                m_vazia = false;
                m_marca = QByteArray(1, c);
                m_estado = Estado::NomeAtributo;
            }
            break;
        case Estado::NomeAtributo:
            if (c == '=' || espaco(c)) {
                m_estado = Estado::AntesValor;
            } else if (c == '>' || c == '/' || c == '"' || c == '\'') {
                m_estado = Estado::AntesValor;
                // The byte goes on through AntesValor: a quote opens a value there, while in "<a
                // b>" the ">" is passed back once more and closes the tag in Etiqueta.
                --i;
            } else if (m_marca += c; m_marca.size() > NomeMaximo) {
                recusa(nomeLongo);
                return false;
            }
            break;
        case Estado::AntesValor:
            if (c == '"' || c == '\'') {
                abreValor();
                if (!m_recusa.isEmpty())
                    return false;
                m_aspas = c;
                m_estado = Estado::Valor;
            } else if (c != '=' && !espaco(c)) {
                // The name had no value. It is not counted as an attribute, and the byte is read
                // again as part of the tag.
                m_estado = Estado::Etiqueta;
                --i;
            }
            break;
        case Estado::Valor:
            // Only the kind of quote that opened the value closes it. An apostrophe inside double
            // quotes, or a "<" or ">", is counted as content and changes no state.
            if (c == m_aspas) {
                m_estado = Estado::Etiqueta;
            } else if (++m_corrida > m_limiteValor) {
                if (m_linha) {
                    // The message gives the column's limit in characters, not the larger byte
                    // limit that was passed, so it is looked up again.
                    const qint64 n = m_limites.caracteres.value(m_atributo.toLower(), m_limites.caracteresOutra);
                    recusa(QStringLiteral("O ficheiro %1 tem na coluna %2 um valor mais longo do que os %3 caracteres "
                                          "que a coluna aceita.")
                               .arg(m_nome, m_atributo)
                               .arg(n));
                } else {
                    recusa(QStringLiteral("O ficheiro %1 tem um atributo %2 com mais de %3 caracteres, o que uma cópia "
                                          "de tabelas nunca tem.")
                               .arg(m_nome, m_atributo)
                               .arg(ValorOutro));
                }
                return false;
            }
            break;
        }
    }
    // The block may end in any state; the next call carries on from there with the same counters.
    return true;
}
