#pragma once
// Deciphers a database password kept enciphered (cipher 0 with the program's fixed pass
// phrase, in the cipher library's hexadecimal text form). Behind an interface so that tests
// can put a fake in its place.

#include <QString>

class Decifrador {
public:
    virtual ~Decifrador() = default;
    // The plain text of `textoHex`; throws RuntimeError when it cannot be deciphered.
    virtual QString desencripta(const QString &textoHex) const;

    static const Decifrador &actual();
    // Installs `d` (not owned); nullptr restores the cipher library's. Returns the one replaced.
    static const Decifrador *instalar(const Decifrador *d);
};
