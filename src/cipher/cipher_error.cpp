/*
 * Throws CipherError with a fixed number for each kind of failure, so control never returns to the
 * caller. The size and code-page errors put the cipher's name into the message; the others have a
 * constant text.
 */
#include "cipher/cipher_error.h"

namespace cifra {

void lancarErroTamanho(const char *nomeCifra)
{
    throw CipherError(kErroTamanho, std::string("Incorrect size descriptor in ") + nomeCifra + " decryption");
}

void lancarErroIndice()
{
    throw CipherError(kErroIndice, "Subscript out of range");
}

void lancarErroDivisao()
{
    throw CipherError(kErroDivisaoPorZero, "Division by zero");
}

void lancarErroTipos()
{
    throw CipherError(kErroTipos, "Type mismatch");
}

void lancarErroForaDoCodigo(const char *nomeCifra)
{
    throw CipherError(kErroArgumento, std::string("Invalid procedure call or argument: ") + nomeCifra
                                          + " takes only characters of the Windows-1252 code page");
}

} // namespace cifra
