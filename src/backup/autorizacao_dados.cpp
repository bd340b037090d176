/*
 * Looks a login up in the user table and returns the stored name, or nothing when the read gives
 * no value, Null or an empty text.
 */
#include "backup/autorizacao_dados.h"

#include "util/consulta.h"

namespace AutorizacaoDados {

std::optional<QString> utilizador(const QSqlDatabase &db, const QString &login)
{
    const QVariant v = Consulta::primeiroValor(
        db, FragmentoSql(QStringLiteral("SELECT utilizador FROM tabutilizadores WHERE utilizador = ?"), {login}));
    if (!v.isValid() || v.isNull() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

} // namespace AutorizacaoDados
