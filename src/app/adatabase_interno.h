#pragma once
// Small pieces shared by the ADataBase sources.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>

namespace ADataBase::interno {

// The server's text of an error (the driver's when the server gave none).
QString textoErro(const QSqlError &e);

// Runs the statement that the server builds with format() from bound values (names quoted with
// %I, literals with %L), so that no name or value is ever spliced in by hand. `formato` is the
// argument list of format(), the format text included, values cast to text so that the server
// can type them: "'GRANT x TO %I', CAST(? AS text)".
bool executaFormatado(const QSqlDatabase &db, const QString &formato, const QVariantList &valores, QSqlError &erro);

} // namespace ADataBase::interno
