/*
 * Pulls one part of a zipped workbook through a byte buffer and turns it into start tags, end tags
 * and, on request, text. seguinte() finds the next '<' and hands over to the tag readers, which
 * check nesting against the stack of open names; texto() carries on from the same m_pos. enche()
 * alone reads from the archive, charges the shared budget and converts UTF-16, so the parsing code
 * sees UTF-8 only. It may also move or reallocate the buffer: positions are kept as offsets from
 * m_pos across it, and names and attribute views do not outlive it.
 */
#include "movements/leitor_folha_xml.h"

#include "movements/leitor_folha.h"
#include "util/runtime_error.h"

#include <algorithm>
#include <cstring>

namespace {

// A workbook part larger than this is refused unread.
constexpr quint64 TamanhoMaximoParte = quint64(256) << 20;
// No tag of a workbook comes near this; a longer one is a trap for memory.
constexpr std::size_t MarcaMaxima = std::size_t(1) << 20;
// Counts elements open at once, so it also bounds m_pilha, which keeps one name per level.
constexpr std::size_t ProfundidadeMaxima = 256;

[[noreturn]] void danificado(const QString &detalhe) { throw LeitorFolha::Danificado(detalhe); }

bool branco(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool fimDeNome(char c)
{
    return branco(c) || c == '/' || c == '>' || c == '=';
}

// Cuts at the last colon: `x:row` gives `row`, and a name without a colon comes back whole. The
// result points into the caller's bytes.
std::string_view semPrefixo(std::string_view n)
{
    const std::size_t d = n.rfind(':');
    return d == std::string_view::npos ? n : n.substr(d + 1);
}

// Picks the length by range and puts six bits in each trailing byte: U+20AC gives E2 82 AC. Both
// sources, entidade() and the surrogate pairing in enche(), stop at U+10FFFF, so four bytes are
// enough.
void acrescentaUtf8(std::string &s, char32_t c)
{
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
}

// Text as XML reads it: CR LF and a CR alone become LF.
void acrescentaLinhas(std::string &destino, const char *p, std::size_t n)
{
    const char *const fim = p + n;
    while (p < fim) {
        const auto *cr = static_cast<const char *>(std::memchr(p, '\r', std::size_t(fim - p)));
        if (!cr) {
            destino.append(p, std::size_t(fim - p));
            return;
        }
        // A CR that is the last byte given becomes LF at once. A caller that may still receive the
        // LF after it must hold that CR back, or CR LF split over two calls would give two line
        // ends.
        destino.append(p, std::size_t(cr - p));
        destino += '\n';
        p = cr + 1;
        if (p < fim && *p == '\n')
            ++p;
    }
}

// The character an entity reference (between & and ;) stands for; 0 when it is none.
char32_t entidade(std::string_view e)
{
    if (e == "lt")
        return U'<';
    if (e == "gt")
        return U'>';
    if (e == "amp")
        return U'&';
    if (e == "quot")
        return U'"';
    if (e == "apos")
        return U'\'';
    if (e.size() < 2 || e[0] != '#')
        return 0;
    // Only a lower-case x marks hexadecimal, as XML has it: `#x41` and `#65` both give 'A', while
    // `#X41` fails at its first character.
    const bool hex = e[1] == 'x';
    std::string_view d = e.substr(hex ? 2 : 1);
    if (d.empty())
        return 0;
    char32_t v = 0;
    for (char c : d) {
        int n;
        if (c >= '0' && c <= '9')
            n = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            n = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            n = c - 'A' + 10;
        else
            return 0;
        v = v * (hex ? 16 : 10) + char32_t(n);
        // Checked after each digit, so v is at most 0x10FFFF before the next multiplication and a
        // long run of digits cannot wrap round to a valid character.
        if (v > 0x10FFFF)
            return 0;
    }
    // Zero doubles as the "none" answer, so `&#0;` is refused like an unknown name. Surrogates are
    // not characters by themselves and have no UTF-8 form.
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    return v;
}

} // namespace

// The results are sentence fragments, as ParteXml sets them in parentheses inside its own
// messages. A code without a case here keeps its number in the text.
QString CausaZip(int codigoZip)
{
    switch (codigoZip) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF: return QStringLiteral("o arquivo zip do livro está cortado ou inconsistente");
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB: return QStringLiteral("o conteúdo comprimido está estragado");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("usa uma compressão que não é possível ler");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("tem partes cifradas");
    case ZIP_ER_MEMORY: return QStringLiteral("não há memória para o ler");
    default: return QStringLiteral("erro %1 do arquivo zip").arg(codigoZip);
    }
}

// Called after the bytes have been inflated, so the total can pass the limit by one read before
// the failure is raised. Reaching the limit exactly is still accepted.
void OrcamentoLeitura::consome(quint64 n)
{
    m_usado += n;
    if (m_usado > m_limite)
        throw RuntimeError(ErroNumero::ArgumentoInvalido,
                           LeitorFolha::erroInvalida(m_ficheiro, QStringLiteral("o conteúdo descomprimido passa de %1 MB, "
                                                                                "desproporcionado ao tamanho do ficheiro.")
                                                                     .arg(m_limite >> 20)));
}

// An empty name or one the archive lacks leaves m_ficheiro null and is no error; a part that is
// there but too large or unreadable throws. The first block is loaded here because the encoding
// must be settled before any tag is looked for. `orcamento` is held by reference and must outlive
// this object.
ParteXml::ParteXml(zip_t *z, const QString &nome, OrcamentoLeitura &orcamento, std::size_t bloco)
    : m_parte(nome)
    , m_orcamento(orcamento)
    , m_bloco(std::max<std::size_t>(bloco, 16)) // a quarter of it always holds a UTF-16 unit
{
    if (nome.isEmpty())
        return;
    const QByteArray n = nome.toUtf8();
    const zip_int64_t indice = zip_name_locate(z, n.constData(), 0);
    if (indice < 0)
        return;
    // The size the archive declares allows an early refusal before anything is inflated. It is
    // only a declaration and may be absent, so enche() also counts the bytes that really come out.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(indice), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
        && st.size > TamanhoMaximoParte)
        danificado(QStringLiteral("a parte %1 é demasiado grande.").arg(nome));
    m_ficheiro.reset(zip_fopen_index(z, zip_uint64_t(indice), 0));
    if (!m_ficheiro)
        danificado(QStringLiteral("não foi possível ler a parte %1 (%2).")
                       .arg(nome, CausaZip(zip_error_code_zip(zip_get_error(z)))));
    m_buf.resize(m_bloco);
    enche();
    detectaCodificacao();
}

void ParteXml::invalido(const QString &motivo) const
{
    danificado(QStringLiteral("a parte %1 não é XML válido (%2).").arg(m_parte, motivo));
}

// A part in UTF-16 (told by its byte-order mark) is turned into UTF-8 as it is read.
void ParteXml::detectaCodificacao()
{
    const auto b = [this](std::size_t i) { return static_cast<unsigned char>(m_buf[m_pos + i]); };
    if (disponivel() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
        m_pos += 3;
        return;
    }
    if (disponivel() < 2)
        return;
    if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF)) {
        m_utf16 = b(0) == 0xFF ? 1 : 2;
        // The first block was read as if it were UTF-8. Its bytes after the mark go to the raw
        // store, the buffer is emptied, and enche() fills it again with the converted text.
        m_restoUtf16.assign(m_buf.data() + m_pos + 2, disponivel() - 2);
        m_pos = m_fim = 0;
        m_acabou = false;
        enche();
    }
}

// Reads more of the part after what is unread, keeping that at the front of the buffer.
// False at the end of the part.
bool ParteXml::enche()
{
    if (m_acabou || !m_ficheiro)
        return false;
    // Moving the unread bytes to the front changes every address but not their distance from
    // m_pos. Callers therefore save a distance before the call and add it to the new m_pos
    // afterwards.
    if (m_pos > 0) {
        std::memmove(m_buf.data(), m_buf.data() + m_pos, disponivel());
        m_fim -= m_pos;
        m_pos = 0;
    }
    // After the move, room is short only when unread bytes nearly fill the buffer, as while a long
    // tag is gathered. With the default 256 KiB block the buffer doubles to 512, 1024 and 2048
    // KiB; the last is past the 1280 KiB bound, so it is not doubled again.
    if (m_buf.size() - m_fim < m_bloco / 4) {
        if (m_buf.size() >= MarcaMaxima + m_bloco)
            throw RuntimeError(ErroNumero::ArgumentoInvalido,
                               LeitorFolha::erroInvalida(m_orcamento.ficheiro(),
                                                         QStringLiteral("a parte %1 tem uma marca com mais de 1 MB.")
                                                             .arg(m_parte)));
        m_buf.resize(m_buf.size() * 2);
    }
    for (;;) {
        char *destino = m_buf.data() + m_fim;
        const std::size_t espaco = m_buf.size() - m_fim;
        zip_int64_t k = 0;
        if (!m_zipAcabou) {
            // Raw bytes take half the room because conversion can lengthen them: 100 bytes free
            // means 50 read, 25 units, at most 75 bytes of UTF-8.
            if (m_utf16)
                m_cru.resize(espaco / 2);
            k = zip_fread(m_ficheiro.get(), m_utf16 ? m_cru.data() : destino, m_utf16 ? m_cru.size() : espaco);
            if (k < 0)
                danificado(QStringLiteral("não foi possível ler a parte %1 (%2).")
                               .arg(m_parte, CausaZip(zip_error_code_zip(zip_file_get_error(m_ficheiro.get())))));
            m_lidos += quint64(k);
            if (m_lidos > TamanhoMaximoParte)
                danificado(QStringLiteral("a parte %1 é demasiado grande.").arg(m_parte));
            m_orcamento.consome(quint64(k));
            // A read of zero bytes is the end of the part. It is remembered apart from m_acabou
            // because converted or leftover UTF-16 may still have to be dealt with after the last
            // read.
            m_zipAcabou = k == 0;
        }
        if (!m_utf16) {
            if (k == 0) {
                m_acabou = true;
                return false;
            }
            m_fim += std::size_t(k);
            return true;
        }
        // Code units to UTF-8: at most 3 bytes for each 2 read, which the room above allows for.
        m_restoUtf16.append(m_cru.data(), std::size_t(k));
        std::string utf8;
        std::size_t i = 0;
        const auto unidade = [&](std::size_t j) {
            const auto a = static_cast<unsigned char>(m_restoUtf16[j]);
            const auto b = static_cast<unsigned char>(m_restoUtf16[j + 1]);
            return char32_t(m_utf16 == 1 ? (a | (b << 8)) : ((a << 8) | b));
        };
        // Works on whole units only; an odd last byte stays in m_restoUtf16 and is joined by the
        // next read.
        while (i + 2 <= m_restoUtf16.size()) {
            char32_t u = unidade(i);
            if (u >= 0xD800 && u <= 0xDBFF) {
                // The second half of the pair has not arrived. Leaving the loop without advancing
                // i keeps the first half for the next read; at the end of the part there is none
                // to wait for.
                if (i + 4 > m_restoUtf16.size()) {
                    if (m_zipAcabou)
                        invalido(QStringLiteral("UTF-16 inválido"));
                    break;
                }
                const char32_t v = unidade(i + 2);
                if (v < 0xDC00 || v > 0xDFFF)
                    invalido(QStringLiteral("UTF-16 inválido"));
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // U+1F600. The extra step of i here and the one below pass over all four bytes.
                u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                i += 2;
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                invalido(QStringLiteral("UTF-16 inválido"));
            }
            acrescentaUtf8(utf8, u);
            i += 2;
        }
        m_restoUtf16.erase(0, i);
        // The read held no complete character. Callers take true to mean that there are new bytes,
        // so it reads again instead of returning with nothing added.
        if (utf8.empty()) {
            if (m_zipAcabou) {
                m_acabou = true;
                return false;
            }
            continue;
        }
        // The half-room rule covers only the bytes just read. The first call after the byte-order
        // mark also converts the whole block saved by detectaCodificacao(), which can need more
        // space than is free.
        if (utf8.size() > espaco) {
            m_buf.resize(m_fim + utf8.size());
            destino = m_buf.data() + m_fim;
        }
        std::memcpy(destino, utf8.data(), utf8.size());
        m_fim += utf8.size();
        return true;
    }
}

// At least `n` unread bytes in the buffer; false when the part ends first.
bool ParteXml::garante(std::size_t n)
{
    // One read may bring fewer bytes than asked for, hence the loop. Any pointer into the buffer
    // taken before this call must be taken again after it.
    while (disponivel() < n)
        if (!enche())
            return false;
    return true;
}

// Passes over everything up to and including `fecho`, holding none of it.
void ParteXml::saltaAte(std::string_view fecho)
{
    for (;;) {
        const char *inicio = m_buf.data() + m_pos;
        const void *p = memmem(inicio, disponivel(), fecho.data(), fecho.size());
        if (p) {
            m_pos += std::size_t(static_cast<const char *>(p) - inicio) + fecho.size();
            return;
        }
        // Keep what could be the start of `fecho`.
        if (disponivel() >= fecho.size())
            m_pos = m_fim - (fecho.size() - 1);
        // At most fecho.size() - 1 bytes are unread here. For `-->` that is two, so `--` at the
        // end of one read still meets the `>` that opens the next, and a long comment does not
        // make the buffer grow.
        if (!enche())
            invalido(QStringLiteral("fim inesperado"));
    }
}

ParteXml::Token ParteXml::seguinte()
{
    if (!m_ficheiro)
        return Token::FimDocumento;
    // Second half of an empty-element tag: no bytes are read, and m_nome still holds the name its
    // start tag set.
    if (m_fimPendente) {
        m_fimPendente = false;
        return Token::Fim;
    }
    for (;;) {
        // Tags mostly follow one another: look for the next one only when they do not.
        const void *lt = m_pos < m_fim && m_buf[m_pos] == '<' ? m_buf.data() + m_pos
                                                               : std::memchr(m_buf.data() + m_pos, '<', disponivel());
        if (!lt) {
            // No tag in what is loaded, so all of it is dropped before reading on. The part may
            // end here only if a root was seen and every element is closed; an empty part fails
            // too.
            m_pos = m_fim;
            if (!enche()) {
                if (m_profundidade > 0 || !m_raizVista)
                    invalido(QStringLiteral("fim inesperado"));
                return Token::FimDocumento;
            }
            continue;
        }
        m_pos = std::size_t(static_cast<const char *>(lt) - m_buf.data());
        // The byte after '<' decides the kind of tag, and it may lie in the next read.
        if (disponivel() < 2 && !garante(2))
            invalido(QStringLiteral("fim inesperado"));
        const char c = m_buf[m_pos + 1];
        if (c == '/') {
            leMarcaFim();
            return Token::Fim;
        }
        if (c == '?' || c == '!') {
            leEspecial();
            continue;
        }
        leMarcaInicio();
        return Token::Inicio;
    }
}

// Comments, processing instructions and CDATA sections between tags; a DTD is refused.
void ParteXml::leEspecial()
{
    if (m_buf[m_pos + 1] == '?') {
        m_pos += 2;
        saltaAte("?>");
        return;
    }
    // The result is ignored on purpose of the short cases: a comment such as `<!---->` has only
    // seven bytes and may end the part, so the view below takes what there is.
    garante(9);
    const std::string_view v(m_buf.data() + m_pos, std::min<std::size_t>(disponivel(), 9));
    if (v.substr(0, 4) == "<!--") {
        m_pos += 4;
        saltaAte("-->");
    } else if (v == "<![CDATA[") {
        // Passed over as a block, so that a '<' inside the section is not taken for a tag.
        m_pos += 9;
        saltaAte("]]>");
    } else if (v.substr(0, 9) == "<!DOCTYPE") {
        // No workbook part declares a DTD; one here can only be an entity trick.
        danificado(QStringLiteral("a parte %1 contém uma declaração DTD.").arg(m_parte));
    } else {
        invalido(QStringLiteral("marca desconhecida"));
    }
}

void ParteXml::leMarcaInicio()
{
    // Depth is back at zero once the root has closed, or straight away when the root was an empty
    // element.
    if (m_raizVista && m_profundidade == 0)
        invalido(QStringLiteral("mais de um elemento de topo"));
    // The whole tag in the buffer: up to a '>' outside quotes.
    std::size_t i = m_pos + 1;
    // Holds the quote that is open, 0 outside a value. Without it the '>' in `a="x>y"` would end
    // the tag early; the other kind of quote inside a value is plain text.
    char aspa = 0;
    for (;;) {
        if (i == m_fim) {
            const std::size_t lido = i - m_pos;
            if (!enche())
                invalido(QStringLiteral("fim inesperado"));
            i = m_pos + lido;
            continue;
        }
        const char c = m_buf[i];
        if (aspa) {
            if (c == aspa)
                aspa = 0;
        } else if (c == '"' || c == '\'') {
            aspa = c;
        } else if (c == '>') {
            break;
        } else if (c == '<') {
            invalido(QStringLiteral("'<' dentro de uma marca"));
        }
        ++i;
    }
    // Nothing from here to the end of the method refills the buffer, so these pointers and the
    // views stored in m_nome and m_atributos stay good until a later call does.
    const char *b = m_buf.data();
    std::size_t fimMarca = i; // the '>'
    // A '/' that ends a quoted value is followed by its quote, so only the slash of an
    // empty-element tag can stand right before the '>'.
    const bool vazio = fimMarca > m_pos + 1 && b[fimMarca - 1] == '/';
    const std::size_t fimConteudo = vazio ? fimMarca - 1 : fimMarca;
    std::size_t j = m_pos + 1;
    while (j < fimConteudo && !fimDeNome(b[j]))
        ++j;
    if (j == m_pos + 1)
        invalido(QStringLiteral("marca sem nome"));
    const std::string_view qnome(b + m_pos + 1, j - m_pos - 1);
    m_nome = semPrefixo(qnome);
    m_atributos.clear();
    for (;;) {
        while (j < fimConteudo && branco(b[j]))
            ++j;
        if (j >= fimConteudo)
            break;
        const std::size_t n0 = j;
        while (j < fimConteudo && !fimDeNome(b[j]))
            ++j;
        const std::string_view an(b + n0, j - n0);
        while (j < fimConteudo && branco(b[j]))
            ++j;
        // Refuses a name without a value, and a stray '/' or '=' where a name should begin, which
        // gives an empty name.
        if (an.empty() || j >= fimConteudo || b[j] != '=')
            invalido(QStringLiteral("atributo mal formado"));
        ++j;
        while (j < fimConteudo && branco(b[j]))
            ++j;
        if (j >= fimConteudo || (b[j] != '"' && b[j] != '\''))
            invalido(QStringLiteral("atributo mal formado"));
        const char q = b[j++];
        const char *fecho = static_cast<const char *>(std::memchr(b + j, q, fimConteudo - j));
        if (!fecho)
            invalido(QStringLiteral("atributo mal formado"));
        const std::size_t v1 = std::size_t(fecho - b);
        m_atributos.push_back(Atributo{an, std::string_view(b + j, v1 - j)});
        j = v1 + 1;
        // Attributes must be set apart by blanks: `a="1"b="2"` is refused.
        if (j < fimConteudo && !branco(b[j]))
            invalido(QStringLiteral("atributo mal formado"));
    }
    m_pos = fimMarca + 1;
    m_raizVista = true;
    m_inicioLido = true;
    if (vazio) {
        // The element is never pushed, so seguinte() delivers its end without touching the stack,
        // and it does not count towards the nesting limit.
        m_fimPendente = true;
        return;
    }
    if (m_profundidade == ProfundidadeMaxima)
        invalido(QStringLiteral("elementos encaixados a mais"));
    // Entries above m_profundidade are kept when elements close, and their strings are reused. The
    // name is copied, prefix included, because the view dies with the next refill and the end tag
    // must match it in full.
    if (m_pilha.size() == m_profundidade)
        m_pilha.emplace_back();
    m_pilha[m_profundidade++].assign(qnome);
}

void ParteXml::leMarcaFim()
{
    std::size_t i = m_pos + 2;
    for (;;) {
        const void *gt = std::memchr(m_buf.data() + i, '>', m_fim - i);
        if (gt) {
            i = std::size_t(static_cast<const char *>(gt) - m_buf.data());
            break;
        }
        // Everything up to m_fim has been searched, so after the refill the search resumes at the
        // first new byte.
        const std::size_t lido = m_fim - m_pos;
        if (!enche())
            invalido(QStringLiteral("fim inesperado"));
        i = m_pos + lido;
    }
    std::string_view qnome(m_buf.data() + m_pos + 2, i - m_pos - 2);
    // XML allows blanks after the name, as in `</row >`.
    while (!qnome.empty() && branco(qnome.back()))
        qnome.remove_suffix(1);
    if (m_profundidade == 0 || m_pilha[m_profundidade - 1] != qnome)
        invalido(QStringLiteral("marca de fim </%1> inesperada").arg(QString::fromUtf8(qnome.data(), qsizetype(qnome.size()))));
    --m_profundidade;
    m_nome = semPrefixo(qnome);
    m_pos = i + 1;
    m_inicioLido = false;
}

// Compares the name as written, so asking for `id` does not find `r:id`. An attribute with an
// empty value and a missing one give the same empty result.
std::string_view ParteXml::atributo(std::string_view local)
{
    for (const Atributo &a : m_atributos)
        if (a.nome == local)
            return valor(a);
    return {};
}

// Takes the first match under whichever prefix the document chose, without resolving it to a
// namespace. `xmlns:r` is skipped, or a search for `r` would return the declaration.
std::string_view ParteXml::atributoPrefixado(std::string_view local)
{
    for (const Atributo &a : m_atributos) {
        const std::size_t d = a.nome.find(':');
        if (d != a.nome.npos && a.nome.substr(0, d) != "xmlns" && semPrefixo(a.nome) == local)
            return valor(a);
    }
    return {};
}

// Without an '&' the result points straight into the buffer and nothing is copied. Otherwise it is
// built in m_valorDescodificado, which the next decoded value overwrites, so two such values
// cannot be held together.
std::string_view ParteXml::valor(const Atributo &a)
{
    const std::string_view v = a.cru;
    if (v.find('&') == v.npos)
        return v;
    m_valorDescodificado.clear();
    std::size_t i = 0;
    while (i < v.size()) {
        const std::size_t e = v.find('&', i);
        if (e == v.npos) {
            m_valorDescodificado.append(v.substr(i));
            break;
        }
        m_valorDescodificado.append(v.substr(i, e - i));
        const std::size_t pv = v.find(';', e);
        const char32_t c = pv == v.npos ? 0 : entidade(v.substr(e + 1, pv - e - 1));
        if (!c)
            invalido(QStringLiteral("entidade desconhecida"));
        acrescentaUtf8(m_valorDescodificado, c);
        i = pv + 1;
    }
    return m_valorDescodificado;
}

// Appends buffer bytes [m_pos, ate) as text, line ends as XML reads them (CR LF and a CR alone
// become LF); an entity or a CR cut by the end of what was read so far (`cortado`) is left
// unread. False once `destino` is longer than `maximo`.
bool ParteXml::acrescentaTexto(std::string &destino, std::size_t ate, bool cortado, std::size_t maximo)
{
    const char *b = m_buf.data();
    // More data may start with the LF of a CR LF pair, so a final CR waits to be converted with
    // it.
    if (cortado && ate > m_pos && b[ate - 1] == '\r')
        --ate;
    while (m_pos < ate) {
        const void *amp = std::memchr(b + m_pos, '&', ate - m_pos);
        const std::size_t corte = amp ? std::size_t(static_cast<const char *>(amp) - b) : ate;
        acrescentaLinhas(destino, b + m_pos, corte - m_pos);
        m_pos = corte;
        if (destino.size() > maximo)
            return false;
        if (!amp)
            break;
        // The whole reference, from '&' to ';', must fit in 16 bytes; `&#1114111;` takes 10. The
        // bound stops a bare '&' from being matched with a distant semicolon.
        const void *pv = std::memchr(b + corte, ';', std::min<std::size_t>(ate - corte, 16));
        if (!pv) {
            // Waiting makes sense only if the data was cut and fewer than 16 bytes are in hand.
            // When a '<' follows, or the window is full, no ';' can still turn up.
            if (!cortado || ate - corte >= 16)
                invalido(QStringLiteral("entidade desconhecida"));
            return true; // the rest of it is still to come
        }
        const std::size_t fimEntidade = std::size_t(static_cast<const char *>(pv) - b);
        const char32_t c = entidade(std::string_view(b + corte + 1, fimEntidade - corte - 1));
        if (!c)
            invalido(QStringLiteral("entidade desconhecida"));
        acrescentaUtf8(destino, c);
        m_pos = fimEntidade + 1;
        if (destino.size() > maximo)
            return false;
    }
    return true;
}

bool ParteXml::texto(std::string &destino, std::size_t maximo)
{
    // An empty element has no text, so `destino` is left as it was; reading on would take the text
    // that follows the element.
    if (!m_inicioLido || m_fimPendente)
        return true;
    for (;;) {
        const void *lt = std::memchr(m_buf.data() + m_pos, '<', disponivel());
        const std::size_t ate = lt ? std::size_t(static_cast<const char *>(lt) - m_buf.data()) : m_fim;
        // The limit is compared with the full length of `destino`, including what the caller had
        // in it. It is tested after a run is appended, so on false `destino` is already longer
        // than `maximo`.
        if (!acrescentaTexto(destino, ate, !lt, maximo))
            return false;
        if (m_pos < ate || !lt) {
            // Data ran out (or an entity was cut): read on.
            if (!enche())
                return true;
            continue;
        }
        // Nine bytes tell a CDATA opening from the rest. Near the end of the part fewer may
        // remain, as with a closing `</a>`, and two are enough to go on.
        if (!garante(9) && disponivel() < 2)
            return true;
        const std::string_view v(m_buf.data() + m_pos, std::min<std::size_t>(disponivel(), 9));
        if (v.substr(0, 4) == "<!--") {
            m_pos += 4;
            saltaAte("-->");
        } else if (v.substr(0, 2) == "<?") {
            m_pos += 2;
            saltaAte("?>");
        } else if (v == "<![CDATA[") {
            m_pos += 9;
            for (;;) {
                const char *inicio = m_buf.data() + m_pos;
                const void *p = memmem(inicio, disponivel(), "]]>", 3);
                // Without the end in sight, what could be its start (and a CR) waits for more.
                std::size_t n = p ? std::size_t(static_cast<const char *>(p) - inicio)
                                  : (disponivel() >= 2 ? disponivel() - 2 : 0);
                // With `\r` just before the two bytes held back, the first of those may be its LF,
                // so the CR waits too.
                if (!p && n > 0 && inicio[n - 1] == '\r')
                    --n;
                acrescentaLinhas(destino, inicio, n);
                m_pos += n;
                if (destino.size() > maximo)
                    return false;
                if (p) {
                    m_pos += 3;
                    break;
                }
                if (!enche())
                    invalido(QStringLiteral("fim inesperado"));
            }
        } else {
            // m_pos stays on the '<', where seguinte() will pick the tag up.
            return true; // a tag: the text ends here
        }
    }
}
