/*
 * Appends conditions that each start with " and", so the statement must already hold a Where
 * clause with a condition in it. Column names go into the SQL text itself and must come from the
 * program; only the values are bound.
 */
#include "reports/condicoes_listagem.h"

namespace CondicoesListagem {

namespace {

bool emBranco(const QString &s)
{
    return s.trimmed().isEmpty();
}

} // namespace

void codigo(FragmentoSql &sql, const QString &coluna, const QString &codigo)
{
    if (!emBranco(codigo))
        sql += FragmentoSql(QStringLiteral(" and %1=?").arg(coluna), {codigo});
}

void datas(FragmentoSql &sql, const QString &coluna, const QString &inicial, const QString &final)
{
    if (!emBranco(inicial))
        sql += FragmentoSql(QStringLiteral(" and %1>=?").arg(coluna), {inicial});
    if (!emBranco(final))
        sql += FragmentoSql(QStringLiteral(" and %1<=?").arg(coluna), {final});
}

void opcao(FragmentoSql &sql, const QString &coluna, const QString &chave)
{
    // The key is trimmed before conversion, so " 1 " binds the number 1.
    if (!emBranco(chave))
        sql += FragmentoSql(QStringLiteral(" and %1=?").arg(coluna), {chave.trimmed().toInt()});
}

QString ordemSemCaixa(const QString &coluna)
{
    return QStringLiteral("lower(%1::text)").arg(coluna);
}

} // namespace CondicoesListagem
