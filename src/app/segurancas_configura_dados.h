#pragma once
// The backup schedule `SegurancasConfigura`: its first row says to whom, at which moment, on
// which days and from which hour the program proposes a table-level copy. The settings screen
// writes it; the main window reads it at entry and exit and asks `devida`.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct SegurancasConfigura {
    int Entrada_Saida = 0;   // 0 entry, 1 exit, -1 both
    QString Utilizadores;    // "login;" per entry
    int Dia_Semana = 0;      // 0 daily, 1 on the ticked weekdays
    QString Hora;            // "HH:mm", or "" for any time
    std::array<int, 7> dias{}; // Segunda ... Domingo
    QString versao;          // not a setting: the row's version as read (its xmin)

    // The entries of `Utilizadores` (split at ";", blanks dropped).
    QStringList utilizadores() const;
};

namespace SegurancasConfiguraDados {

// The first row (by NumRegisto), or nothing when the table is empty.
std::optional<SegurancasConfigura> ler(const QSqlDatabase &db);
// Updates the first row, or inserts one when there is none, in one transaction. With
// `versaoLida` (the version of what the screen showed, "" when it found no row) a row changed or
// added since is left as it is and RegistoAlterado raised (RegistoApagado when the row read is
// gone). Returns the row's version as saved.
QString gravar(const QSqlDatabase &db, const SegurancasConfigura &c,
               const std::optional<QString> &versaoLida = std::nullopt);

// Whether the proposal is due for `login` at `momento` (0 entry, 1 exit) at `agora`: a whole entry
// of the users equal to the login without regard to case, the moment -1 or equal, the weekday's
// box ticked on weekly schedules, and "HH:mm" of now not before `Hora`.
bool devida(const std::optional<SegurancasConfigura> &c, const QString &login, int momento, const QDateTime &agora);

} // namespace SegurancasConfiguraDados
