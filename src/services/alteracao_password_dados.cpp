/*
 * Reads a user's row and makes the two writes of a password change: the role on the server and the
 * scrambled copy in the table. Nothing here begins a transaction, so the caller must hold one
 * around both writes if they are to stand or fall together.
 */
#include "services/alteracao_password_dados.h"

#include "services/leituras_outros.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/ligacao_pq.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace AlteracaoPasswordDados {

std::optional<Utilizador> le(const QSqlDatabase &db, const QString &login)
{
    QSqlQuery q = Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT * FROM Utilizador WHERE Login = ?"),
                                                     {LeiturasOutros::codigo(login)}));
    if (!Consulta::proxima(q))
        return std::nullopt;
    return Utilizador{LeiturasOutros::texto(q.record(), QStringLiteral("Codigo")),
                      LeiturasOutros::texto(q.record(), QStringLiteral("Login"))};
}

void alteraPasswordServidor(const QSqlDatabase &db, const QString &role, const QString &password)
{
    const QString instrucao =
        Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT format('ALTER ROLE %I PASSWORD %L', "
                                                                "CAST(? AS text), CAST(? AS text))"),
                                                 {role, verificadorScram(db, role, password)}))
            .toString();
    // A role statement cannot be prepared: it runs as the plain text the server built.
    QSqlQuery q(db);
    if (!q.exec(instrucao))
        throw RuntimeError(ErroBaseDados(q.lastError()));
}

int gravaPassword(const QSqlDatabase &db, const QString &codigo, const QString &passwordGuardada)
{
    QSqlQuery q = Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE Utilizador SET AlteraPwd = 0, Password = ? "
                                                                    "WHERE Codigo = ?"),
                                                     {passwordGuardada, LeiturasOutros::codigo(codigo)}));
    // An UPDATE counts the rows it matched even when their values stay the same, so 0 means that
    // no row has this code.
    return q.numRowsAffected();
}

} // namespace AlteracaoPasswordDados
