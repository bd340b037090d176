/*
 * Turns the two ways a workbook stores text into UTF-8, appended to the caller's string. UTF-16
 * text is first gathered as units by acrescentaUnidades and then encoded by utf16ParaUtf8, which
 * joins surrogate pairs; 8-bit text goes through PaginaCodigo::converte, which keeps one iconv
 * descriptor open from call to call. Text that cannot be converted ends in a FalhaXls with
 * Codificacao, whose Onde tells an unusable code page from bad text.
 */
#include "xls/texto_biff.h"

#include "xls/falha_xls.h"

#include <iconv.h>

namespace xls {

namespace {

[[noreturn]] void codificacao(Onde o) { throw FalhaXls(ProtocoloLeitorXls::Codificacao, o); }

// The first byte takes the top bits and each later one six more: U+20AC lands in the third branch
// and gives E2 82 AC. Surrogates are not refused here, so the caller must sort them out first.
void utf8(char32_t c, std::string &d)
{
    if (c < 0x80) {
        d.push_back(char(c));
    } else if (c < 0x800) {
        d.push_back(char(0xC0 | (c >> 6)));
        d.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        d.push_back(char(0xE0 | (c >> 12)));
        d.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        d.push_back(char(0x80 | (c & 0x3F)));
    } else {
        d.push_back(char(0xF0 | (c >> 18)));
        d.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        d.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        d.push_back(char(0x80 | (c & 0x3F)));
    }
}

// The iconv names of the code pages a CODEPAGE record can give.
const char *nomePagina(std::uint16_t p)
{
    // A number outside this list gives null, which converte turns into a failure without asking
    // iconv.
    switch (p) {
    case 367: return "ASCII";
    case 437: return "CP437";
    case 720: return "CP720";
    case 737: return "CP737";
    case 775: return "CP775";
    case 850: return "CP850";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 858: return "CP858";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 864: return "CP864";
    case 865: return "CP865";
    case 866: return "CP866";
    case 869: return "CP869";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252:
    case 32769: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000:
    case 32768: return "MACINTOSH";
    default: return nullptr;
    }
}

} // namespace

void utf16ParaUtf8(std::u16string_view u, std::string &d)
{
    for (std::size_t i = 0; i < u.size(); ++i) {
        const char16_t c = u[i];
        // The length is tested before the next unit is read, so a high surrogate at the very end
        // falls to the next branch and fails.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            utf8(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[i + 1]) - 0xDC00), d);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            codificacao(Onde::Texto);
        } else {
            utf8(c, d);
        }
    }
}

// Reads 2 * n bytes when `largos`, else n, with no check of its own: the caller must have cut n to
// what the record holds.
void acrescentaUnidades(const char *bytes, std::size_t n, bool largos, std::u16string &unidades)
{
    // Unsigned, since a signed byte E9 would widen to FFE9 instead of 00E9.
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    for (std::size_t i = 0; i < n; ++i)
        unidades.push_back(largos ? char16_t(b[2 * i] | (b[2 * i + 1] << 8)) : char16_t(b[i]));
}

PaginaCodigo::~PaginaCodigo()
{
    if (m_conversor)
        iconv_close(static_cast<iconv_t>(m_conversor));
}

void PaginaCodigo::converte(std::string_view bytes, std::string &destino)
{
    // define only notes the page; the descriptor is opened at the first text and again when the
    // page has changed since.
    if (!m_conversor || m_aberta != m_pagina) {
        if (m_conversor)
            iconv_close(static_cast<iconv_t>(m_conversor));
        // Cleared before the throw below can happen, so that the destructor does not close the
        // same descriptor twice.
        m_conversor = nullptr;
        const char *nome = nomePagina(m_pagina);
        const iconv_t c = nome ? iconv_open("UTF-8", nome) : iconv_t(-1);
        if (c == iconv_t(-1))
            codificacao(Onde::PaginaCodigo);
        m_conversor = c;
        m_aberta = m_pagina;
    }
    const auto cv = static_cast<iconv_t>(m_conversor);
    // Puts the descriptor back in its initial state, so that nothing of an earlier text, even one
    // that failed, carries into this one.
    iconv(cv, nullptr, nullptr, nullptr, nullptr);
    char *entrada = const_cast<char *>(bytes.data());
    std::size_t faltam = bytes.size();
    const std::size_t antes = destino.size();
    // Four bytes, the longest UTF-8 sequence, for each input byte; iconv then writes straight into
    // the string, after what it already held.
    destino.resize(antes + 4 * bytes.size() + 4);
    char *saida = destino.data() + antes;
    std::size_t livre = destino.size() - antes;
    if (iconv(cv, &entrada, &faltam, &saida, &livre) == std::size_t(-1))
        codificacao(Onde::Texto);
    // `livre` is what iconv left unused: three ASCII bytes into an empty string reserve 16, leave
    // 13 and keep 3.
    destino.resize(destino.size() - livre);
}

} // namespace xls
