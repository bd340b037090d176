#pragma once
// `clsCrypGost`: cipher number 2, the framed buffer over this system's GOST-shaped block
// function, keyed by the pass phrase repeated to 32 bytes.

#include "cipher/cifra_em_blocos.h"
#include "cipher/gost_nucleo.h"

class clsCrypGost final : public cifra::CifraEmBlocos {
public:
    clsCrypGost();

    // The pass phrase in force again changes nothing; an empty one over another raises error 11
    // and changes nothing.
    void Key(const std::u16string &New_Value) override;

    const cifra::GostNucleo &nucleo() const { return m_nucleo; }

private:
    void cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const override;
    void decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const override;

    cifra::GostNucleo m_nucleo;
    std::u16string m_emVigor;
};
