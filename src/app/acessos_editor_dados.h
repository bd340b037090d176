#pragma once
// The rights editor's work on the database, without windows: one login's rows of `Acessos`,
// the program's right that the creation offer grants, and the save of every node's state.

#include "app/acessos_arvore.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace AcessosEditor {

// The login's name in the users table; "" when it has none or it cannot be read.
QString nomeUtilizador(const QString &login);

// The login's rows in byte order of their keys (the database's collation would let two
// captions that differ by an accent interleave their buttons). RuntimeError when they cannot
// be read; a transaction the caller holds stays usable.
QList<LinhaAcesso> linhas(const QSqlDatabase &db, const QString &login);

// The version of the rows shown: a digest of their keys and values (never empty). A rights
// inventory that only marks the rows leaves it as it was.
QByteArray versao(const QList<LinhaAcesso> &linhas);

// Allows the program itself to the login; a row that cannot be written is left as it is.
void ligaAplicacao(const QSqlDatabase &db, const QString &login);

struct ValorAcesso {
    QString chave;
    bool marcado = false;
};

// Writes every state in one transaction: all of them, or nothing and RuntimeError.
// With `versaoLida` (versao() of the rows shown) the login's rows are taken first, and rows
// changed, added or removed since are left as they are: RegistoAlterado (RegistoApagado when
// the login has no rows left). `antesDeCada` runs before each row is written (the progress bar).
void grava(const QSqlDatabase &db, const QString &login, const QList<ValorAcesso> &valores,
           const QByteArray &versaoLida = {}, const std::function<void()> &antesDeCada = {});

} // namespace AcessosEditor
