#pragma once
// The plain text of a value read from the database, as the one-value reads, the next code
// and the change text show and compare it:
//   - text columns as stored;
//   - numbers exact (read as the server's decimal text, QSql::HighPrecision), with the
//     regional decimal separator only when the fraction is not zero, trailing zeros dropped,
//     no thousands separator, "-" when negative: numeric(19,4) 100.5000 -> "100,5" under a
//     decimal comma, 100.0000 -> "100", smallint 1 -> "1";
//   - timestamps: the regional short date, a blank and the regional time with seconds (the
//     time left out at midnight); dates: the short date; times: the regional time;
//   - binary: "\x" and the bytes in hexadecimal, so that any change shows;
//   - Null (and an absent field) -> "".

#include <QSqlField>
#include <QString>
#include <QStringView>
#include <QVariant>

// The plain text of one field of a row (QSqlQuery::record() at a row, or QSqlRecord::field).
QString textoSimples(const QSqlField &campo);

// The plain text of a value whose column type is `tipo` (the field's metaType: numeric
// columns report Double and hold the exact text under QSql::HighPrecision).
QString textoSimples(const QVariant &valor, QMetaType tipo);

// The server's exact decimal text ("-100.5000") in the plain regional form ("-100,5").
QString textoNumeroSimples(QStringView exacto);
