/*
 * Builds the text and file operations on the derived cipher's EncryptByte and DecryptByte, which
 * change a byte array in place. A file is read whole, transformed in memory and only then written.
 * The text members let exceptions reach the caller, while the file members turn a std::exception
 * from the cipher step into false.
 */
#include "cipher/cifra_bytes.h"

#include "cipher/ficheiros_cifra.h"

namespace cifra {

std::u16string CifraBytes::EncryptString(const std::u16string &Text, const std::u16string &key, bool OutputInHex)
{
    Bytes bytes = paraAnsi(Text, m_nome);
    EncryptByte(bytes, key);
    return OutputInHex ? EncodeHex(bytes) : deAnsi(bytes);
}

std::u16string CifraBytes::DecryptString(std::u16string &Text, const std::u16string &key, bool IsTextInHex)
{
    if (m_vazioDaVazio && Text.empty())
        return {};
    Bytes bytes;
    if (IsTextInHex) {
        bytes = lerHexEstrito(Text);
        // Text is replaced before DecryptByte runs, so the caller holds the decoded form even when
        // deciphering throws.
        Text = deAnsi(bytes);
    } else {
        bytes = paraAnsi(Text, m_nome);
    }
    DecryptByte(bytes, key);
    return deAnsi(bytes);
}

bool CifraBytes::EncryptFile(const std::filesystem::path &InFile, const std::filesystem::path &OutFile,
                             bool Overwrite, const std::u16string &key)
{
    return operarFicheiro(InFile, OutFile, Overwrite, key, true);
}

bool CifraBytes::DecryptFile(const std::filesystem::path &InFile, const std::filesystem::path &OutFile,
                             bool Overwrite, const std::u16string &key)
{
    return operarFicheiro(InFile, OutFile, Overwrite, key, false);
}

bool CifraBytes::operarFicheiro(const std::filesystem::path &InFile, const std::filesystem::path &OutFile,
                                bool Overwrite, const std::u16string &key, bool cifrar)
{
    if (!FileExist(InFile))
        return false;
    if (FileExist(OutFile) && !Overwrite)
        return false;
    Bytes conteudo;
    if (!lerFicheiro(InFile, conteudo) || conteudo.empty())
        return false;
    try {
        if (cifrar)
            EncryptByte(conteudo, key);
        else
            DecryptByte(conteudo, key);
    } catch (const std::exception &) {
        return false;
    }
    // OutFile is first touched here, after the cipher step has succeeded, so with Overwrite it may
    // be the same path as InFile.
    return gravarSubstituindo(OutFile, conteudo);
}

} // namespace cifra
