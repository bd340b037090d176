#pragma once
// `clsCrypSkipjack`: cipher number 6, the framed buffer over Skipjack reading a 128-byte key
// buffer made of the pass phrase repeated.

#include "cipher/cifra_em_blocos.h"
#include "cipher/skipjack_nucleo.h"

class clsCrypSkipjack final : public cifra::CifraEmBlocos {
public:
    clsCrypSkipjack();

    // An empty pass phrase or the one in force changes nothing (and is not recorded).
    void Key(const std::u16string &New_Value) override;

    const cifra::SkipjackNucleo &nucleo() const { return m_nucleo; }

private:
    void cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const override;
    void decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const override;

    cifra::SkipjackNucleo m_nucleo;
    std::u16string m_emVigor;
};
