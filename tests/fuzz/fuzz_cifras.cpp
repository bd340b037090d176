// The stored-text ciphers. Any text enciphered under any pass phrase deciphers to itself with
// each of the nine ciphers (Serpent's with its zero padding after it); any text offered as a cipher text deciphers or raises CipherError,
// never worse. The password scramble undoes itself on every password it accepts, and the hex
// form of any bytes reads back strictly as those bytes.
//
// Input: byte 0 the cipher (mod 9) and whether the texts are Windows-1252 bytes or raw UTF-16;
// byte 1 where the pass phrase ends; the rest the pass phrase, then the text.
#include "apoio_fuzz.h"
#include "cipher/cipher_error.h"
#include "cipher/encripta.h"
#include "cipher/texto_cifra.h"
#include "util/ediv.h"

#include <algorithm>
#include <cstring>

namespace {

std::u16string texto(const std::uint8_t *dados, std::size_t n, bool ansi)
{
    if (ansi)
        return cifra::deAnsi(dados, n);
    std::u16string r(n / 2, u'\0');
    std::memcpy(r.data(), dados, (n / 2) * 2);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    if (tamanho < 2)
        return 0;
    const int tipo = dados[0] % 9;
    const bool ansi = (dados[0] / 9) % 2 == 0;
    const std::size_t corte = std::min<std::size_t>(dados[1], tamanho - 2);
    const std::u16string senha = texto(dados + 2, corte, ansi);
    const std::u16string claro = texto(dados + 2 + corte, tamanho - 2 - corte, ansi);

    static clsEncripta encripta;
    if (!senha.empty()) {
        std::u16string cifrado;
        bool cifrou = false;
        try {
            cifrado = encripta.Encripta(tipo, senha, claro);
            cifrou = true;
        } catch (const CipherError &) {
            fuzz::exige(!ansi); // only a character outside the code page is refused
        }
        if (cifrou && !cifrado.empty()) {
            try {
                const std::u16string decifrado = encripta.Desencripta(tipo, senha, cifrado);
                if (tipo == 5) {
                    // Serpent gives its zero padding back, less than a block of it.
                    fuzz::exige(decifrado.size() >= claro.size() && decifrado.size() - claro.size() < 16 &&
                                decifrado.compare(0, claro.size(), claro) == 0 &&
                                decifrado.find_first_not_of(u'\0', claro.size()) == std::u16string::npos);
                } else {
                    fuzz::exige(decifrado == claro);
                }
            } catch (const CipherError &) {
                fuzz::exige(false);
            }
        }
        try {
            (void)encripta.Desencripta(tipo, senha, claro);
        } catch (const CipherError &) {
        }
    }

    const cifra::Bytes bytes(dados + 2, dados + tamanho);
    fuzz::exige(cifra::lerHexEstrito(cifra::EncodeHex(bytes)) == bytes);
    fuzz::exige(cifra::DecodeHex(cifra::EncodeHex(bytes)) == bytes);
    try {
        (void)cifra::lerHexEstrito(claro);
    } catch (const CipherError &) {
    }
    (void)cifra::DecodeHex(claro);

    const QString frase = QString::fromStdU16String(claro);
    const QString mexida = EDiv::Encrypt(frase);
    fuzz::exige(mexida.size() == frase.size());
    if (EDiv::CaracterRecusadoEncrypt(frase).isEmpty())
        fuzz::exige(EDiv::Decrypt(mexida) == frase);
    return 0;
}
