#pragma once
// The backup log `LogSegurancas`: one row per copy, restore and scheduled proposal, written on
// a connection of its own so that no screen's transaction holds or loses an entry. A restore
// saves the log first and writes back, afterwards, what the restored data lacks of it.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include "util/fragmento_sql.h"

struct RegistoLogSegurancas {
    QVariant DataSys;    // "yyyy-MM-dd HH:mm:ss", or null
    QVariant Utilizador; // text or null
    QVariant Accao;      // 0 proposal, 1 copy, 2 restore, or null
    QVariant Posto;
    QVariant Destino;
    QVariant Sucesso;    // 1, 0, -1 (always for a proposal), or null

    friend bool operator==(const RegistoLogSegurancas &, const RegistoLogSegurancas &) = default;
};

namespace LogSegurancas {

// Inserts one row on `db`; `Sucesso` is -1 whenever `Accao` is 0. False on any failure, silently.
// Unless the session acts as the owner, the server writes the row's date and time, login and
// workstation itself (sql/registos.sql), whatever `r` says of them.
bool Grava_LogSegurancas(const QSqlDatabase &db, const RegistoLogSegurancas &r);

// A new entry (the server's clock, the session's login and workstation), then those of
// `guardados` that the table lacks (per distinct six-field value, only as many as are missing)
// as they were, when the login may act as the owner (the only one whose restore can take lines
// away), on a connection of its own with the login state. No connection: nothing written,
// nothing said.
void Regista_LogSegurancas(const QString &utilizador, int accao, const QString &destino, int sucesso,
                           const QList<RegistoLogSegurancas> &guardados = {});

// Replaces `guardados` with every row, oldest first (NULL dates first); without a connection
// the list stays as it was.
void Le_LogSegurancas(QList<RegistoLogSegurancas> &guardados);

// The rows of `db` as Le_LogSegurancas reads them.
QList<RegistoLogSegurancas> le(const QSqlDatabase &db);

// --- The viewer's search ---
struct Filtro {
    QString dataInicial; // DataAMD or ""
    QString dataFinal;
    QString accao;       // key, "" for all
    QString utilizador;  // as typed, "" for all
};
// The viewer's statement with its values bound; the date and time come back under "Data" and "Hora".
FragmentoSql pesquisa(const Filtro &f);

// What the viewer's grid shows for one row: the date in the regional short form, the time with
// seconds, the action and outcome by their labels, and the texts as stored.
struct LinhaVisor {
    QString Data, Hora, Accao, Utilizador, Posto, Destino, Sucesso;
    friend bool operator==(const LinhaVisor &, const LinhaVisor &) = default;
};
inline const QString ListaAccoes = QStringLiteral(":Todas;0:Aviso;1:Segurança;2:Reposição;");
inline const QString ListaSucesso = QStringLiteral("-1:;1:Bem Sucedido;0:Mal Sucedido;");
// The rows of the viewer's search, as its grid shows them (what a printout reads).
QList<LinhaVisor> linhasVisor(const QSqlDatabase &db, const Filtro &f);

} // namespace LogSegurancas
