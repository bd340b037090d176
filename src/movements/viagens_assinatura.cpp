/*
 * Reads a user's signature lines from tabutilizadores and joins them into one text, so that a
 * failed read gives an empty signature and not an error.
 */
#include "movements/viagens_assinatura.h"

#include "util/consulta.h"
#include "util/ediv.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QVariant>

namespace Viagens {

QStringList LinhasAssinaturaEmail(const QSqlDatabase &db, const QString &utilizador)
{
    QStringList colunas;
    for (int i = 1; i <= 12; ++i)
        colunas << QStringLiteral("email_linha%1").arg(i);
    // Isolated: a failed read inside a caller's transaction must not spoil it.
    QSqlQuery q(db);
    // Should several rows carry the same user, the one with the lowest numregisto supplies the
    // lines.
    const FragmentoSql sql(QStringLiteral("SELECT ") + colunas.join(QStringLiteral(", "))
                               + QStringLiteral(" FROM tabutilizadores WHERE utilizador = ? ORDER BY numregisto LIMIT 1"),
                           {EDiv::RTrimBrancos(utilizador)});
    QStringList linhas;
    if (!executaIsolado(q, db, sql) || !Consulta::proxima(q))
        return linhas;
    for (int i = 0; i < colunas.size(); ++i) {
        const QString linha = q.value(i).toString();
        if (!EDiv::TrimBrancos(linha).isEmpty())
            linhas << linha;
    }
    return linhas;
}

QString AssinaturaEmail(const QSqlDatabase &db, const QString &utilizador, const QString &separador)
{
    QString r;
    // The separator also follows the last line: lines A and B with ";" give "A;B;".
    for (const QString &linha : LinhasAssinaturaEmail(db, utilizador))
        r += linha + separador;
    return r;
}

QString AssinaturaEmail(const QString &separador)
{
    // The false keeps Qt from opening a closed connection here; the read then just fails and the
    // signature is empty.
    return AssinaturaEmail(QSqlDatabase::database(LigacaoGeral, false), EstadoLogin::actual().UtilizadorActual,
                           separador);
}

} // namespace Viagens
