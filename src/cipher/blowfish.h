#pragma once
// `clsCrypBlowfish`: cipher number 0, the framed buffer over this system's Blowfish.

#include "cipher/blowfish_nucleo.h"
#include "cipher/cifra_em_blocos.h"

class clsCrypBlowfish final : public cifra::CifraEmBlocos {
public:
    clsCrypBlowfish();

    // Schedules the pass phrase's Windows-1252 bytes (cyclic, 72 taken) from the initial
    // tables; the pass phrase in force again changes nothing, an empty one gives the initial
    // tables.
    void Key(const std::u16string &New_Value) override;

    const cifra::BlowfishNucleo &nucleo() const { return m_nucleo; }

private:
    void cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const override;
    void decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const override;

    cifra::BlowfishNucleo m_nucleo;
    std::u16string m_emVigor;
};
