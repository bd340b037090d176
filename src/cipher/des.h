#pragma once
// `clsCrypDES`: cipher number 1, the framed buffer over the DES block function, keyed by the
// first eight bytes of the pass phrase.

#include "cipher/cifra_em_blocos.h"
#include "cipher/des_nucleo.h"

class clsCrypDES final : public cifra::CifraEmBlocos {
public:
    clsCrypDES();

    // Key = the first 8 Windows-1252 bytes, zero bytes after a shorter pass phrase; the pass
    // phrase in force again changes nothing.
    void Key(const std::u16string &New_Value) override;

    const cifra::DesNucleo &nucleo() const { return m_nucleo; }

private:
    void cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const override;
    void decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const override;

    cifra::DesNucleo m_nucleo;
    std::u16string m_emVigor;
};
