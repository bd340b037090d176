#pragma once
// Whole files and the long columns that keep them. A value moves whole between disk and
// column: text columns as Windows-1252 bytes, one per character; bytea as it is. A file is
// written to a temporary name beside its target and renamed into place only when every byte
// is on disk, so a failed write never leaves a partial file behind.

#include "util/fragmento_sql.h"
#include "util/runtime_error.h"

#include <QByteArray>
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace CamposLongos {

enum class Tipo { Texto, Bytes, Outro };

// The kind of a column by the type the driver reports (text, varchar and citext are QString;
// bytea is QByteArray; anything else is neither).
Tipo tipo(QMetaType tipoDoCampo);

// The type of a column as the driver reports it, read without fetching any row. Throws
// RuntimeError (the database error) when the column cannot be read.
QMetaType tipoDaColuna(const QSqlDatabase &db, const QString &tabela, const QString &campo);

// The bytes a value of that kind takes on disk: text as Windows-1252 (characters outside it
// as "?"), bytes as they are; Null, empty and other kinds give nothing.
QByteArray paraDisco(const QVariant &valor, Tipo tipo);
// The value a file's bytes give a column of that kind: text decoded as Windows-1252, bytes as
// they are; an invalid QVariant for another kind.
QVariant deDisco(const QByteArray &bytes, Tipo tipo);

// Statements that carry long values go straight through libpq on the PostgreSQL connection:
// the driver's own binding writes a bytea value as hexadecimal text inside the statement,
// which costs seconds for a large document. The values bind, in order, to the `?` of the text
// outside quoted literals and names; bytea travels binary, anything else as text (a text
// holding NUL is refused: no column could keep it). Inside an open transaction the statement
// runs under a savepoint, so a failure leaves the caller's transaction usable. Errors throw
// RuntimeError with the database error's number and text.

// Runs a statement that returns no rows; the number of rows it touched.
qint64 executar(const QSqlDatabase &db, const FragmentoSql &sql);

// Sets `campo` of `tabela` to `valor` in the first row (by NumRegisto) that `where` selects (any
// row when blank). The row found by its number must also be one `where` names: a record number
// may have a twin elsewhere in the table.
FragmentoSql actualizaPrimeira(const QString &tabela, const QString &campo, const QVariant &valor,
                               const FragmentoSql &where);

struct Lido {
    QVariant valor; // QByteArray for bytea, QString for text columns, Null as such
    QMetaType tipo; // of the column: QByteArray, QString, or invalid for other kinds
};
// The first column of the first row of a select; nothing when there is no row.
std::optional<Lido> lerPrimeiro(const QSqlDatabase &db, const FragmentoSql &sql);

// Removes the file at `caminho`, read-only too. True when nothing is there afterwards.
bool removerFicheiro(const QString &caminho);

// Replaces the file at `caminho` with exactly `bytes`. On failure nothing is left at the path
// (the old file is gone too) and `erro`, when given, says why.
bool escreverFicheiro(const QString &caminho, const QByteArray &bytes, ErrorInfo *erro = nullptr);

// The whole file. Throws RuntimeError 53 (no such file), 75 (no access) or 76 (bad path)
// when it cannot be read to the end.
QByteArray lerFicheiro(const QString &caminho);

} // namespace CamposLongos
