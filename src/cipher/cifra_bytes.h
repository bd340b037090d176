#pragma once
// The byte-array ciphers (the framed block ciphers and RC4): their string and file members
// are built the same way on top of `EncryptByte` and `DecryptByte`.

#include "cipher/cifra_texto.h"
#include "cipher/texto_cifra.h"

#include <filesystem>

namespace cifra {

class CifraBytes : public CifraTexto {
public:
    // Replace the array by its cipher text / by its plain text. A non-empty `key` becomes the
    // pass phrase first; an empty one keeps the pass phrase in force.
    virtual void EncryptByte(Bytes &ByteArray, const std::u16string &key) = 0;
    virtual void DecryptByte(Bytes &ByteArray, const std::u16string &key) = 0;

    std::u16string EncryptString(const std::u16string &Text, const std::u16string &key, bool OutputInHex) override;
    std::u16string DecryptString(std::u16string &Text, const std::u16string &key, bool IsTextInHex) override;

    // True when done. False, with `OutFile` as it was: a missing or empty `InFile`, an existing
    // `OutFile` without `Overwrite`, a failing cipher step or a failing read or write.
    bool EncryptFile(const std::filesystem::path &InFile, const std::filesystem::path &OutFile, bool Overwrite,
                     const std::u16string &key);
    bool DecryptFile(const std::filesystem::path &InFile, const std::filesystem::path &OutFile, bool Overwrite,
                     const std::u16string &key);

    const char *nome() const { return m_nome; }

protected:
    // `vazioDaVazio`: `DecryptString` of an empty text gives "" at once, before anything else.
    CifraBytes(const char *nome, bool vazioDaVazio) : m_nome(nome), m_vazioDaVazio(vazioDaVazio) {}

private:
    bool operarFicheiro(const std::filesystem::path &InFile, const std::filesystem::path &OutFile, bool Overwrite,
                        const std::u16string &key, bool cifrar);

    const char *m_nome;
    bool m_vazioDaVazio;
};

} // namespace cifra
