/*
 * Two statements-only helpers for the document tables, which run on the connection the caller
 * passes and find the rows by the key chaveDocumentos() builds.
 */
#include "tables/passageiros_dados.h"

#include "util/consulta.h"

namespace PassageirosDados {

QString chaveDocumentos(const QString &codigo) { return QStringLiteral("Passageiro_") + codigo; }

void marcaDocumentosGravados(const QSqlDatabase &db, const QString &codigo)
{
    // Rows already at 'S' are not matched, so a second call changes nothing.
    Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movdocumentos SET gravado = 'S' "
                                                      "WHERE idprocesso = ? AND gravado = 'N'"),
                                       {chaveDocumentos(codigo)}));
}

void eliminaDocumentos(const QSqlDatabase &db, const QString &codigo)
{
    // Both tables carry the same idprocesso, so one key serves the two deletes.
    const QString chave = chaveDocumentos(codigo);
    Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM movdocumentos WHERE idprocesso = ?"), {chave}));
    Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM movdocumentosbin WHERE idprocesso = ?"), {chave}));
}

} // namespace PassageirosDados
