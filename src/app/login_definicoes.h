#pragma once
// The login window's choices kept per user in the program's settings (group "frmLogin"); never
// the password. Also the private server that the run command starts when none has been chosen.

#include <QString>

class QSettings;

namespace DefinicoesLogin {

inline const QString Grupo = QStringLiteral("frmLogin");
inline const QString ChaveTipo = QStringLiteral("SQL_TipoAutenticacao");
inline const QString ChaveServidor = QStringLiteral("SQL_Servidor");
inline const QString ChaveUtilizador = QStringLiteral("SQL_Utilizador");

struct Valores {
    QString tipo = QStringLiteral("SQL");
    QString servidor;
    QString utilizador;
};

// The saved values, with the defaults "SQL", "" and "".
Valores Ler(QSettings &settings);
// Writes the three keys (the login as given: "" under Windows authentication). False when the
// settings file could not be written.
bool Gravar(QSettings &settings, const Valores &valores);
// The user's message for a failed Gravar: the file and why it could not be written.
QString FalhaGravacao(const QSettings &settings);

// The server text of the private cluster described by a state file of the run command
// (ZPG_SOCKET and ZPG_PORT): "<socket folder>:<port>"; "" when the file cannot be read.
QString ServidorEmbutido(const QString &ficheiroEstado);
// When no server has been chosen yet (no "SQL_Servidor" key), offers the private server under
// Windows authentication (the type only when its key is absent too). When the saved server is
// that private server's socket folder at another port (the cluster was restarted), the port is
// brought up to date. True when something was written (settings.status() then says whether the
// file took it).
bool OfereceServidorEmbutido(QSettings &settings, const QString &ficheiroEstado);
// The user's message for an offer of `servidor` whose write failed.
QString FalhaOfertaEmbutido(const QSettings &settings, const QString &servidor);

} // namespace DefinicoesLogin
