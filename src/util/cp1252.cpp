/*
 * Converts text between UTF-16 and Windows-1252 through one table covering bytes 0x80 to 0x9F; the
 * other codes keep their value. Decoding indexes the table byte by byte, while encoding joins
 * surrogate pairs first and then searches the table for each character's position. No state is
 * kept between calls.
 */
#include "util/cp1252.h"

namespace cp1252 {
namespace {

// 0x80..0x9F; the rest of the page equals Latin-1.
constexpr char16_t kAlto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t paraUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kAlto[byte - 0x80];
    return static_cast<char16_t>(byte);
}

std::optional<unsigned char> deUnicode(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<unsigned char>(codePoint);
    // The position gives the byte: U+20AC at index 0 is 0x80. U+0085 is not in the table, so it
    // has no byte.
    for (int i = 0; i < 32; ++i)
        if (kAlto[i] == codePoint)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::string codificar(const std::u16string &texto, long *foraDoCodigo)
{
    std::string saida;
    saida.reserve(texto.size());
    if (foraDoCodigo)
        *foraDoCodigo = -1;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        char32_t cp = texto[i];
        // Saved before a pair advances i, so the index reported is that of its first half.
        std::size_t inicio = i;
        // A surrogate pair is one character, and never in the code page.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < texto.size()
            && texto[i + 1] >= 0xDC00 && texto[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (texto[++i] - 0xDC00);
        const auto byte = deUnicode(cp);
        if (!byte && foraDoCodigo && *foraDoCodigo < 0)
            *foraDoCodigo = static_cast<long>(inicio);
        // A surrogate pair gives one '?', so the result can be shorter than the input.
        saida.push_back(static_cast<char>(byte.value_or('?')));
    }
    return saida;
}

std::u16string descodificar(const std::string &bytes)
{
    std::u16string saida;
    saida.reserve(bytes.size());
    for (const char c : bytes)
        saida.push_back(paraUnicode(static_cast<unsigned char>(c)));
    return saida;
}

} // namespace cp1252
