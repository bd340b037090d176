#pragma once
// The e-mail address picker. Its window lives above the utilities, so the window's owner
// installs it at start; until then nothing is picked.

#include <QString>

class SeletorContactos {
public:
    virtual ~SeletorContactos() = default;

    // The chosen addresses joined by ", ", or "" when nothing is chosen. With `tabelaCliFor`
    // the addresses come from the passengers and agencies, otherwise from the address book.
    virtual QString escolherContactos(bool tabelaCliFor) = 0;

    // The installed picker, or nullptr when none is.
    static SeletorContactos *actual();
    // Installs `s` (not owned) and returns the one it replaces; nullptr removes it.
    static SeletorContactos *instalar(SeletorContactos *s);
};
