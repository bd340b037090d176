#pragma once
// The one error type of the cipher library: the classic run-time error number and its
// message, so that the caller can report them as the rest of the program does.

#include <cstdint>
#include <stdexcept>
#include <string>

class CipherError : public std::runtime_error {
public:
    CipherError(std::int32_t number, const std::string &message)
        : std::runtime_error(message), m_number(number) {}

    std::int32_t number() const noexcept { return m_number; }

private:
    std::int32_t m_number;
};

namespace cifra {

// The first number reserved for a component's own errors (hexadecimal 80040000).
inline constexpr std::int32_t kErroTamanho = -2147221504;
inline constexpr std::int32_t kErroArgumento = 5;
inline constexpr std::int32_t kErroIndice = 9;
inline constexpr std::int32_t kErroDivisaoPorZero = 11;
inline constexpr std::int32_t kErroTipos = 13;

// "Incorrect size descriptor in <cipher> decryption".
[[noreturn]] void lancarErroTamanho(const char *nomeCifra);
// Subscript out of range.
[[noreturn]] void lancarErroIndice();
// Division by zero: an empty pass phrase where its length divides.
[[noreturn]] void lancarErroDivisao();
// Type mismatch: a character that is not a hexadecimal digit.
[[noreturn]] void lancarErroTipos();
// A character that Windows-1252 cannot hold, in a text or pass phrase of that cipher.
[[noreturn]] void lancarErroForaDoCodigo(const char *nomeCifra);

} // namespace cifra
