/*
 * Turns enciphered hexadecimal text into plain text through the cipher library, and holds the one
 * pointer through which the program reaches whatever does so. The pointer is not owned, so an
 * installed object must outlive its use.
 */
#include "services/decifrador.h"

#include "cipher/cipher_error.h"
#include "cipher/encripta.h"
#include "util/runtime_error.h"

namespace {
const Decifrador g_padrao;
const Decifrador *g_actual = &g_padrao;
} // namespace

QString Decifrador::desencripta(const QString &textoHex) const
{
    // Cipher 0 (Blowfish) under the program's fixed pass phrase; a new facade per call.
    try {
        clsEncripta facade;
        return QString::fromStdU16String(facade.Desencripta(0, u"VelaPortoSul", textoHex.toStdU16String()));
    } catch (const CipherError &e) {
        throw RuntimeError(e.number(), QString::fromUtf8(e.what()), QStringLiteral("clsEncripta"));
    }
}

const Decifrador &Decifrador::actual() { return *g_actual; }

const Decifrador *Decifrador::instalar(const Decifrador *d)
{
    // The default is reported as nullptr, so passing the result back to instalar() restores
    // whatever was in place.
    const Decifrador *antigo = g_actual == &g_padrao ? nullptr : g_actual;
    g_actual = d ? d : &g_padrao;
    return antigo;
}
