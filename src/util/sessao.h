#pragma once
// What login and the main window set for the whole session, read by the services.

#include <QString>

// Name of the shared connection to the company database (QSqlDatabase connection name).
inline const QString LigacaoGeral = QStringLiteral("LigacaoGeral");

// Amounts are shown with this many decimals.
inline constexpr int DecimaisMoeda = 2;

struct EstadoLogin {
    QString UtilizadorActual;
    QString PasswordActual;
    QString ServidorActual;
    QString TipoAutenticacao;                              // "SQL" or "WIN"
    QString BaseDadosActual = QStringLiteral("Zelvani");
    QString NomeMaquina;
    // The login's role is a superuser of the server (read once at login): it counts as "SA".
    bool SuperUtilizador = false;

    // "SUPERVISOR" and "SA" in any case, and the current login when it is a superuser of the
    // server: never restricted by the access rights.
    bool semRestricoes(const QString &login) const;

    // Set by login and the main window; everything else only reads it.
    static EstadoLogin &actual();
};
