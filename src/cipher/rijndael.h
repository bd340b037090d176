#pragma once
// `clsCrypRijndael`: cipher number 4, Rijndael with 256-bit blocks and keys in ECB over the
// text's UTF-16 code units behind a 4-byte length. Unframed and deterministic; nothing carries
// over between calls.

#include "cipher/cifra_texto.h"
#include "cipher/texto_cifra.h"

#include <filesystem>

namespace cifra {

// The cipher buffer of these data bytes under a pass phrase's UTF-16 bytes (first 32 count).
Bytes cifrarRijndael(const Bytes &dados, const Bytes &chave);
// Its data bytes; a length that is not a whole number of blocks, or a stored length that is
// not an even count from 2 to T - 4, raises the size-check error.
Bytes decifrarRijndael(const Bytes &cifrado, const Bytes &chave);

} // namespace cifra

class clsCrypRijndael final : public cifra::CifraTexto {
public:
    // An empty text raises error 9.
    std::u16string EncryptString(const std::u16string &Text, const std::u16string &key, bool OutputInHex) override;
    // Reads the cipher text strictly as hexadecimal (without `IsTextInHex` the caller's `Text`
    // is first replaced by its `TextoHex`): fewer than 2 or an odd number of digits raise error
    // 9, a character that is not a digit error 13.
    std::u16string DecryptString(std::u16string &Text, const std::u16string &key, bool IsTextInHex) override;

    // File bytes are taken as Windows-1252 characters and their UTF-16 units enciphered.
    bool EncryptFile(const std::filesystem::path &InFile, const std::filesystem::path &OutFile, bool Overwrite,
                     const std::u16string &key);
    bool DecryptFile(const std::filesystem::path &InFile, const std::filesystem::path &OutFile, bool Overwrite,
                     const std::u16string &key);

private:
    bool operarFicheiro(const std::filesystem::path &InFile, const std::filesystem::path &OutFile, bool Overwrite,
                        const std::u16string &key, bool cifrar);
};
