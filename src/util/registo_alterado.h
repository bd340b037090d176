#pragma once
// A save refused because another workstation changed the stored record after this screen read
// it: nothing was written, and the screen shows the stored record again. A save that went
// through would put back every value the screen read over what the other workstation wrote.

#include "util/runtime_error.h"

#include <QString>

class RegistoAlterado : public RuntimeError {
public:
    // The number the original's data layer gave a row changed since it was read (80040E38).
    static constexpr qint32 Numero = -2147217864;
    static const QString Titulo;
    static const QString Texto;

    RegistoAlterado();

    // Tells the user, through the prompter, that nothing was saved and why.
    void avisa() const;

protected:
    explicit RegistoAlterado(const QString &texto);
};

// A save refused because the stored record is gone (deleted on another workstation, or left out
// of a copy the tables were restored from) and cannot be written again under its number. Nothing
// was written; the screen shows the records as stored.
class RegistoApagado final : public RegistoAlterado {
public:
    static const QString Texto;

    RegistoApagado();
};
