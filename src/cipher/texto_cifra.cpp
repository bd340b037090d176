/*
 * Converts between text and the byte forms the ciphers use: Windows-1252, little-endian UTF-16 and
 * hexadecimal. Both hexadecimal readers share one digit lookup and differ in how they treat
 * malformed text: DecodeHex yields a byte for every pair regardless, while lerHexEstrito raises an
 * error.
 */
#include "cipher/texto_cifra.h"

#include "cipher/cipher_error.h"
#include "util/cp1252.h"

#include <algorithm>

namespace cifra {
namespace {

int valorHex(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

} // namespace

Bytes paraAnsi(const std::u16string &texto, const char *nomeCifra)
{
    Bytes saida(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char16_t c = texto[i];
        // In these ranges the Windows-1252 byte equals the Unicode value; the rest goes through
        // the table, as with U+20AC, which becomes 0x80.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            saida[i] = static_cast<std::uint8_t>(c);
            continue;
        }
        // Surrogate halves are never in the table, so a pair is refused as well.
        const auto byte = cp1252::deUnicode(c);
        if (!byte)
            lancarErroForaDoCodigo(nomeCifra);
        saida[i] = *byte;
    }
    return saida;
}

std::u16string deAnsi(const std::uint8_t *bytes, std::size_t n)
{
    std::u16string saida(n, u'\0');
    for (std::size_t i = 0; i < n; ++i)
        saida[i] = cp1252::paraUnicode(bytes[i]);
    return saida;
}

Bytes paraUtf16(const std::u16string &texto)
{
    Bytes saida(texto.size() * 2);
    for (std::size_t i = 0; i < texto.size(); ++i) {
        saida[2 * i] = static_cast<std::uint8_t>(texto[i] & 0xFF);
        saida[2 * i + 1] = static_cast<std::uint8_t>(texto[i] >> 8);
    }
    return saida;
}

std::u16string deUtf16(const std::uint8_t *bytes, std::size_t n)
{
    // The division drops an odd last byte, so the loop never reads past n.
    std::u16string saida(n / 2, u'\0');
    for (std::size_t i = 0; i < saida.size(); ++i)
        saida[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return saida;
}

std::u16string EncodeHex(const std::uint8_t *bytes, std::size_t n)
{
    static constexpr char16_t kDigitos[] = u"0123456789ABCDEF";
    std::u16string saida(2 * n, u'0');
    for (std::size_t i = 0; i < n; ++i) {
        saida[2 * i] = kDigitos[bytes[i] >> 4];
        saida[2 * i + 1] = kDigitos[bytes[i] & 0x0F];
    }
    return saida;
}

Bytes DecodeHex(const std::u16string &texto)
{
    Bytes saida;
    saida.reserve(texto.size() / 2 + 1);
    // Steps by two characters whatever they hold, so a blank uses up a place in its pair and
    // shifts nothing: "A BC" gives 0x0A, 0xBC.
    for (std::size_t i = 0; i < texto.size(); i += 2) {
        int valor = 0;
        const std::size_t fim = std::min(i + 2, texto.size());
        for (std::size_t j = i; j < fim; ++j) {
            if (texto[j] == u' ')
                continue;
            const int d = valorHex(texto[j]);
            // Leaves this pair only, keeping the digits read so far: "4G" gives 0x04 and "G4"
            // gives 0x00.
            if (d < 0)
                break;
            valor = valor * 16 + d;
        }
        saida.push_back(static_cast<std::uint8_t>(valor));
    }
    return saida;
}

Bytes lerHexEstrito(const std::u16string &texto)
{
    // The length is tested before any digit, so "XYZ" raises the odd-length error and not the one
    // for a bad character.
    if (texto.size() % 2 != 0)
        lancarErroIndice();
    Bytes saida(texto.size() / 2);
    for (std::size_t i = 0; i < saida.size(); ++i) {
        const int alto = valorHex(texto[2 * i]);
        const int baixo = valorHex(texto[2 * i + 1]);
        if (alto < 0 || baixo < 0)
            lancarErroTipos();
        saida[i] = static_cast<std::uint8_t>(alto * 16 + baixo);
    }
    return saida;
}

} // namespace cifra
