#pragma once
// `clsCrypTEA`: cipher number 7, the framed buffer over TEA keyed by the first 16 bytes of
// the pass phrase.

#include "cipher/cifra_em_blocos.h"
#include "cipher/tea_nucleo.h"

class clsCrypTEA final : public cifra::CifraEmBlocos {
public:
    clsCrypTEA();

    // Re-keys on every assignment: the first 16 Windows-1252 bytes, zero bytes after a shorter
    // pass phrase (an empty one: the zero key).
    void Key(const std::u16string &New_Value) override;

    const cifra::TeaNucleo &nucleo() const { return m_nucleo; }

private:
    void cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const override;
    void decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const override;

    cifra::TeaNucleo m_nucleo;
};
