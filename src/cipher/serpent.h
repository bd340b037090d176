#pragma once
// `clsCrypSerpent`: cipher number 5, Serpent-256 in ECB over the text's bytes zero-padded to
// whole blocks; no header and no length, so deciphering gives the padding back as NULs. The
// pass phrase is applied at every call.

#include "cipher/cifra_texto.h"

class clsCrypSerpent final : public cifra::CifraTexto {
public:
    std::u16string EncryptString(const std::u16string &Text, const std::u16string &key, bool OutputInHex) override;
    // A cipher text that is not a whole number of 16-byte blocks raises the size-check error.
    std::u16string DecryptString(std::u16string &Text, const std::u16string &key, bool IsTextInHex) override;
};
