#pragma once
// `clsCrypTwofish`: cipher number 8, the framed buffer over Twofish with 16-byte blocks; the
// pass phrase's length chooses the key size.

#include "cipher/cifra_em_blocos.h"
#include "cipher/twofish_nucleo.h"

class clsCrypTwofish final : public cifra::CifraEmBlocos {
public:
    clsCrypTwofish();

    // Re-keys on every assignment. The Windows-1252 bytes, first cut or padded with zero bytes
    // to `MinKeyLength` div 8 when shorter than `MinKeyLength` bits: 25 bytes and more give a
    // 256-bit key (the first 32), 17-24 a 192-bit, 9-16 a 128-bit key, all zero-padded; 8 and
    // fewer give the 64-bit form of this system (zero-padded to 8 bytes).
    void Key(std::int32_t MinKeyLength, const std::u16string &New_Value);
    void Key(const std::u16string &New_Value) override { Key(0, New_Value); }

    const cifra::TwofishNucleo &nucleo() const { return m_nucleo; }

private:
    void cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const override;
    void decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const override;
    // No key yet: error 9.
    void verificarChave() const override;

    cifra::TwofishNucleo m_nucleo;
    bool m_chaveada = false;
};
