#pragma once
// A company's structure as the last release left it (support/estrutura_anterior.sql): its new
// trip's save, the stamp of that release and no digest.

#include <QSqlDatabase>
#include <QString>

namespace apoio {

// Applies it to the company database `db` (a superuser's connection to it), as the owner role.
// False, with the server's words in `erro`, when a statement failed.
bool estruturaAnterior(const QSqlDatabase &db, QString *erro);

} // namespace apoio
