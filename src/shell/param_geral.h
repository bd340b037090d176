#pragma once
// The general-parameters row (`ParamGeral`): the company's address and contacts, the e-mail
// settings and the PDF-signing certificate. The program uses the row with the lowest
// numregisto wherever it reads or writes it.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>

namespace ParamGeral {

using Colunas = QList<QPair<QString, QVariant>>; // column name -> value, in writing order

// The row, or nothing when the table has none. A failed read throws RuntimeError.
std::optional<QSqlRecord> ler(const QSqlDatabase &db);

// Writes the columns to the row in one transaction (the row is added first when the table
// has none; two workstations never both add one). Nothing is written when any step fails:
// RuntimeError with the database's error.
void gravar(const QSqlDatabase &db, const Colunas &colunas);

// The certificate's stored name: the file name, every ".pfx" removed whatever its case, cut
// to 85 characters, then "_", the file's date as "yyyy_MM_dd" and ".pfx"
// ("Empresa.PFX" changed on 2011-03-15 -> "Empresa_2011_03_15.pfx").
QString nomeCertificado(const QString &caminho, const QDateTime &modificado);
// The file's date as stored: "yyyy_MM_dd" of its last change (local time).
QString dataCertificado(const QDateTime &modificado);

// The whole file; RuntimeError (53 or 75) when it cannot be read.
QByteArray lerCertificado(const QString &caminho);

} // namespace ParamGeral
