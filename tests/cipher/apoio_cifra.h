#pragma once
// Small helpers shared by the cipher tests: hexadecimal literals, texts made of given bytes,
// the whole Windows-1252 page as a text, and catching the library's error.

#include "cipher/cipher_error.h"
#include "cipher/texto_cifra.h"

#include <QString>
#include <QtTest>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace apoio {

inline cifra::Bytes hex(const char *digitos)
{
    cifra::Bytes b;
    for (const char *p = digitos; p[0] && p[1]; p += 2)
        b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    return b;
}

inline QString emHex(const std::uint8_t *p, std::size_t n)
{
    return QString::fromStdU16String(cifra::EncodeHex(p, n));
}

inline QString emHex(const cifra::Bytes &b)
{
    return emHex(b.data(), b.size());
}

inline QString q(const std::u16string &s)
{
    return QString::fromStdU16String(s);
}

// The text whose Windows-1252 bytes these are (a pass phrase of given key bytes).
inline std::u16string texto(const cifra::Bytes &b)
{
    return cifra::deAnsi(b);
}

// Every Windows-1252 character once, NUL included.
inline std::u16string todaAPagina()
{
    cifra::Bytes b(256);
    for (int i = 0; i < 256; ++i)
        b[i] = static_cast<std::uint8_t>(i);
    return cifra::deAnsi(b);
}

inline cifra::Bytes aleatorios(std::mt19937 &g, std::size_t n)
{
    cifra::Bytes b(n);
    for (auto &x : b)
        x = static_cast<std::uint8_t>(g());
    return b;
}

struct Erro {
    std::int32_t numero = 0; // 0: nothing raised
    QString mensagem;
};

inline Erro erroDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const CipherError &e) {
        return {e.number(), QString::fromUtf8(e.what())};
    }
    return {};
}

// Header values 0..2147483647 in a fixed order.
inline std::function<std::uint32_t()> cabecalhoFixo(std::uint32_t primeiro, std::uint32_t segundo)
{
    return [primeiro, segundo, vez = 0]() mutable { return (vez++ % 2 == 0) ? primeiro : segundo; };
}

} // namespace apoio
