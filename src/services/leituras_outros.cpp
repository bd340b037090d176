/*
 * Helps reads along: falls back to the general connection, runs a query or throws, takes text out
 * of its rows, and refuses malformed table or column names.
 */
#include "services/leituras_outros.h"

#include "services/texto_valor.h"
#include "util/erros_numeros.h"
#include "util/transaccao.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>

namespace LeiturasOutros {

void acertaLigacao(Ligacao &conn)
{
    if (!conn.aberta())
        conn = Ligacao::geral();
}

QSqlQuery le(const QSqlDatabase &db, const FragmentoSql &sql)
{
    QSqlQuery q(db);
    // Must be set before the statement runs; the caller can then walk the rows only once, onwards.
    q.setForwardOnly(true);
    if (!executaIsolado(q, db, sql))
        throw RuntimeError(ErroBaseDados(q.lastError()));
    return q;
}

QString codigo(const QString &valor)
{
    qsizetype fim = valor.size();
    // Only trailing blanks go: "  A1  " gives "  A1", and all blanks give an empty text.
    while (fim > 0 && valor[fim - 1] == u' ')
        --fim;
    return valor.left(fim);
}

QString texto(const QSqlRecord &linha, const QString &campo)
{
    const int i = linha.indexOf(campo);
    // A column absent from the row gives a null string, not an error.
    return i < 0 ? QString() : textoSimples(linha.field(i));
}

void verificaIdentificador(const QString &nome)
{
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // PostgreSQL cuts identifiers past 63 bytes, so a longer name could reach another table.
    if (!valido.match(nome).hasMatch() || nome.toUtf8().size() > 63)
        throw RuntimeError(ErroNumero::ArgumentoInvalido,
                           QStringLiteral("Nome de tabela ou coluna inválido: \"%1\".").arg(nome));
}

} // namespace LeiturasOutros
