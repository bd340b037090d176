#pragma once
// The login's presence taken again on the shared connection just reopened after a loss. The
// program's own old session may still hold it (the server drops a silent session only after a
// while): a session of the same login from this very workstation is ended and the presence
// retaken; another workstation keeps it.

#include <QString>

namespace PresencaRecuperacao {

enum class Resultado {
    Tomada,      // held by this connection now
    SemResposta, // its statements failed: wait for the server again
    NoutroPosto, // another workstation holds it
};

// `login` as the presence knows it, `posto` this workstation's name.
Resultado retoma(const QString &login, const QString &posto);

// This workstation's name as the presence records it.
QString postoActual();

} // namespace PresencaRecuperacao
