#pragma once
// The documents attached to a passenger (key "Passageiro_" + code), kept in step with its row
// inside the save's and the delete's transaction.

#include <QSqlDatabase>
#include <QString>

namespace PassageirosDados {

QString chaveDocumentos(const QString &codigo);
// The documents attached since the last save count as saved.
void marcaDocumentosGravados(const QSqlDatabase &db, const QString &codigo);
// Every document of the passenger, saved or not.
void eliminaDocumentos(const QSqlDatabase &db, const QString &codigo);

} // namespace PassageirosDados
