#pragma once
// `clsCrypRC4`: cipher number 3, RC4 keyed by the pass phrase's bytes, unframed: the cipher
// text is as long as the text. Every call starts again from the scheduled state, so the same
// text always gives the same cipher text and deciphering is the same operation.

#include "cipher/cifra_bytes.h"

#include <array>

namespace cifra {

// The standard key scheduling over these key bytes (n > 0).
std::array<std::uint8_t, 256> programarRc4(const std::uint8_t *chave, std::size_t n);

} // namespace cifra

class clsCrypRC4 final : public cifra::CifraBytes {
public:
    clsCrypRC4();

    // The pass phrase in force again changes nothing; an empty one over another raises error 11
    // and changes nothing.
    void Key(const std::u16string &New_Value);

    void EncryptByte(cifra::Bytes &ByteArray, const std::u16string &key) override;
    void DecryptByte(cifra::Bytes &ByteArray, const std::u16string &key) override { EncryptByte(ByteArray, key); }

    const std::array<std::uint8_t, 256> &estado() const { return m_estado; }

private:
    std::array<std::uint8_t, 256> m_estado{}; // all zero until keyed: keystream of zeros
    std::u16string m_emVigor;
};
