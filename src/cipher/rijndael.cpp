/*
 * Enciphers text and files with 32-byte Rijndael blocks. The two free functions work on bytes: one
 * puts a length before the data and pads with zeros, the other checks that length and cuts the
 * data out again. The string methods convert between UTF-16 text and those bytes, and the file
 * methods pass file contents through the string methods. Each call builds its own key schedule, so
 * no order of calls is needed.
 */
#include "cipher/rijndael.h"

#include "cipher/cifra_em_blocos.h"
#include "cipher/cipher_error.h"
#include "cipher/ficheiros_cifra.h"
#include "cipher/rijndael_nucleo.h"

#include <algorithm>
#include <limits>

namespace cifra {
namespace {

constexpr const char *kNome = "Rijndael";
constexpr std::size_t kBloco = 32;

// Shorter keys are filled with zeros and bytes past the 32nd are ignored, so with UTF-16 keys the
// first 16 code units decide.
RijndaelNucleo nucleoDe(const Bytes &chave)
{
    std::uint8_t k[32] = {};
    std::copy_n(chave.begin(), std::min<std::size_t>(chave.size(), 32), k);
    return RijndaelNucleo(k, 8, 8);
}

} // namespace

Bytes cifrarRijndael(const Bytes &dados, const Bytes &chave)
{
    const std::size_t L = dados.size();
    // Keeps the length within a signed 32-bit value, even after the header and the rounding up to
    // a block are added.
    if (L > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 4 - kBloco)
        throw CipherError(6, "Overflow");
    // 28 data bytes plus the 4-byte length fill one block exactly; 30 bytes need two, so T is 64.
    const std::size_t T = (L + 4 + kBloco - 1) / kBloco * kBloco;
    Bytes buffer(T, 0);
    gravarLE32(static_cast<std::uint32_t>(L), buffer.data());
    std::copy(dados.begin(), dados.end(), buffer.begin() + 4);
    const RijndaelNucleo nucleo = nucleoDe(chave);
    for (std::size_t o = 0; o < T; o += kBloco)
        nucleo.cifrarBloco(buffer.data() + o, buffer.data() + o);
    return buffer;
}

Bytes decifrarRijndael(const Bytes &cifrado, const Bytes &chave)
{
    const std::size_t T = cifrado.size();
    if (T == 0 || T % kBloco != 0)
        lancarErroTamanho(kNome);
    Bytes buffer(T);
    const RijndaelNucleo nucleo = nucleoDe(chave);
    for (std::size_t o = 0; o < T; o += kBloco)
        nucleo.decifrarBloco(cifrado.data() + o, buffer.data() + o);
    // Read as signed, so a stored value with the top bit set becomes negative and fails the L < 1
    // test. A wrong key is noticed only through this length.
    const auto L = static_cast<std::int32_t>(lerLE32(buffer.data()));
    // Every valid buffer holds at least one UTF-16 unit, two bytes each.
    if (L < 1 || static_cast<std::size_t>(L) > T - 4 || L % 2 != 0)
        lancarErroTamanho(kNome);
    return Bytes(buffer.begin() + 4, buffer.begin() + 4 + L);
}

} // namespace cifra

std::u16string clsCrypRijndael::EncryptString(const std::u16string &Text, const std::u16string &key, bool OutputInHex)
{
    if (Text.empty())
        cifra::lancarErroIndice();
    const cifra::Bytes cifrado = cifra::cifrarRijndael(cifra::paraUtf16(Text), cifra::paraUtf16(key));
    return OutputInHex ? cifra::EncodeHex(cifrado) : cifra::deAnsi(cifrado);
}

std::u16string clsCrypRijndael::DecryptString(std::u16string &Text, const std::u16string &key, bool IsTextInHex)
{
    // Text belongs to the caller, who sees the hexadecimal form after the call.
    if (!IsTextInHex)
        Text = cifra::EncodeHex(cifra::paraAnsi(Text, cifra::kNome));
    if (Text.size() < 2)
        cifra::lancarErroIndice();
    const cifra::Bytes dados = cifra::decifrarRijndael(cifra::lerHexEstrito(Text), cifra::paraUtf16(key));
    return cifra::deUtf16(dados.data(), dados.size());
}

bool clsCrypRijndael::EncryptFile(const std::filesystem::path &InFile, const std::filesystem::path &OutFile,
                                  bool Overwrite, const std::u16string &key)
{
    return operarFicheiro(InFile, OutFile, Overwrite, key, true);
}

bool clsCrypRijndael::DecryptFile(const std::filesystem::path &InFile, const std::filesystem::path &OutFile,
                                  bool Overwrite, const std::u16string &key)
{
    return operarFicheiro(InFile, OutFile, Overwrite, key, false);
}

bool clsCrypRijndael::operarFicheiro(const std::filesystem::path &InFile, const std::filesystem::path &OutFile,
                                     bool Overwrite, const std::u16string &key, bool cifrar)
{
    if (!cifra::FileExist(InFile))
        return false;
    // Enciphering a file onto itself also needs Overwrite, because the target then exists.
    if (cifra::FileExist(OutFile) && !Overwrite)
        return false;
    cifra::Bytes conteudo;
    // An empty file is refused here; EncryptString would raise an error for it anyway.
    if (!cifra::lerFicheiro(InFile, conteudo) || conteudo.empty())
        return false;
    cifra::Bytes resultado;
    // Errors from the conversions or the cipher become False, and OutFile is still untouched
    // because writing comes last.
    try {
        std::u16string texto = cifra::deAnsi(conteudo);
        // DecryptString rewrites its Text argument, hence the local, non-const texto.
        const std::u16string saida = cifrar ? EncryptString(texto, key, false) : DecryptString(texto, key, false);
        resultado = cifra::paraAnsi(saida, cifra::kNome);
    } catch (const std::exception &) {
        return false;
    }
    return cifra::gravarSubstituindo(OutFile, resultado);
}
