/*
 * Reads a user's sender address and signature lines in one query, with the login bound as a
 * parameter.
 */
#include "report/envio_email_dados.h"

#include "util/consulta.h"

#include <QSqlRecord>

std::optional<EnvioEmailDados::Utilizador> EnvioEmailDados::lerUtilizador(const QSqlDatabase &db, const QString &login)
{
    const std::optional<QSqlRecord> r = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT email_conta, email_linha1, email_linha2, email_linha3, email_linha4, "
                                        "email_linha5, email_linha6, email_linha7, email_linha8, email_linha9, "
                                        "email_linha10, email_linha11, email_linha12 "
                                        "FROM tabutilizadores WHERE utilizador = ?"),
                         {login}));
    if (!r)
        return std::nullopt;
    Utilizador u;
    u.emailConta = r->value(0).toString();
    // Column 0 is the account, so email_linha1 (column 1) goes to linhas[0] and email_linha12 to
    // linhas[11]. Null leaves the entry unset, unlike a stored empty text.
    for (int i = 0; i < 12; ++i)
        if (!r->isNull(i + 1))
            u.linhas[size_t(i)] = r->value(i + 1).toString();
    return u;
}
