#pragma once
// The two guards of the master tables: whether a record's code is used by a movement (or a
// login by the activity log) before it is deleted, and whether a code typed for a new record
// (or a card number) is already in its table. Table names are matched without regard to case;
// a name outside the lists is never looked up.

#include "util/runtime_error.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringView>

namespace VerificacoesRegisto {

enum class Uso { Livre, EmUso, Falhou };
enum class Existencia { Livre, Existe, Falhou };

// Whether the code of record `numRegisto` of `tabela` is used where its table's map says
// (first match wins). Livre for a table outside the map (no query) and for a record that is
// gone when no movement holds an empty code. Falhou when a read fails; `erro` then says why.
Uso usoRegisto(const QSqlDatabase &db, QStringView tabela, qint64 numRegisto, ErrorInfo *erro = nullptr);

// Whether `tabela` holds `codigo` (compared as the database compares the column), among rows
// with NumRegisto above 0. Livre for a table outside the list (no query).
Existencia existeCodigo(const QSqlDatabase &db, QStringView tabela, const QString &codigo,
                        ErrorInfo *erro = nullptr);

// The title of the duplicate message of a table ("" outside the list).
QString tituloDuplicado(QStringView tabela);

} // namespace VerificacoesRegisto

// The guards as the screens call them, on `LigacaoGeral`, with their messages.
//
// EmUso: "Registo com Histórico." has been shown; the caller must not delete. Falhou: the
// failure has been reported as the step "Eliminar" of `captionForm`; the caller must not delete
// either (a record whose use cannot be read is kept).
VerificacoesRegisto::Uso Registo_ComHistorico(const QString &tabela, qint64 numRegisto, const QString &captionForm);

// True when the code is already there: its table's message has been shown. False when it is
// free, when the table is outside the list, and when the read fails (no message: the save's
// insert then meets the row, or the unique index, and refuses).
bool Codigo_JaExiste(const QString &tabela, const QString &codigo);
