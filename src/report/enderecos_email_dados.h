#pragma once
// The addresses of the passengers and travel agencies that have one, for the address picker.

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace EnderecosEmailDados {

struct Endereco {
    QString entidade;
    QString email;
};

// Refreshes the shared view of the addresses (a login that may not replace it leaves it as
// it is) and reads the distinct designation and address pairs in designation, then address
// order. Rows read before a failure are kept; `erro` tells the failure ("" when none). A lock
// not granted within the connection's bound is raised, for the caller to name who holds it.
QList<Endereco> ler(const QSqlDatabase &db, QString &erro);

} // namespace EnderecosEmailDados
