#pragma once
// What every cipher class offers the facade: a text in, its cipher text out, and back.

#include "cipher/progresso.h"

#include <string>

namespace cifra {

class CifraTexto {
public:
    virtual ~CifraTexto() = default;
    CifraTexto(const CifraTexto &) = delete;
    CifraTexto &operator=(const CifraTexto &) = delete;

    // The cipher text of `Text`, as `TextoHex` when `OutputInHex`, else one character per byte.
    virtual std::u16string EncryptString(const std::u16string &Text, const std::u16string &key, bool OutputInHex) = 0;
    // The plain text of a cipher text; with `IsTextInHex` the caller's `Text` receives the
    // decoded form (one character per cipher byte).
    virtual std::u16string DecryptString(std::u16string &Text, const std::u16string &key, bool IsTextInHex) = 0;

    // Raised while the byte operations work; nobody needs to subscribe.
    AvisoProgresso Progress;

protected:
    CifraTexto() = default;
};

} // namespace cifra
