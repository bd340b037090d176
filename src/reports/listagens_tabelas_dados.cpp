#include "reports/listagens_tabelas_dados.h"

#include "util/consulta.h"

#include <QSqlRecord>

namespace ListagensTabelas {

FragmentoSql consulta(const ListagemTabelaDescricao &d, const QString &ordem, const QString &regiao)
{
    FragmentoSql sql(QStringLiteral("SELECT * FROM %1 WHERE numregisto > 0").arg(d.tabela));
    if (d.comRegiao && regiao.trimmed() != Todas)
        sql += FragmentoSql(QStringLiteral(" AND lower(regiao) = lower(?)"), {regiao});
    // Only the descriptor's own keys reach the text.
    QStringList colunas = d.ordemValida(ordem).split(u',');
    for (QString &c : colunas)
        c += QStringLiteral(" NULLS FIRST");
    sql += QStringLiteral(" ORDER BY ") + colunas.join(QStringLiteral(", "));
    return sql;
}

LeitorListagem::LeitorListagem(const QSqlDatabase &db, const ListagemTabelaDescricao &d, const FragmentoSql &sql)
    : m_q(Consulta::executa(db, sql))
{
    for (const ColunaListagemTabela &c : d.colunas)
        m_campos << c.campo;
}

bool LeitorListagem::proxima()
{
    if (!Consulta::proxima(m_q))
        return false;
    if (m_indices.isEmpty()) {
        const QSqlRecord r = m_q.record();
        for (const QString &campo : m_campos)
            m_indices << r.indexOf(campo.toLower());
    }
    return true;
}

QVariant LeitorListagem::valor(qsizetype i) const
{
    const int indice = m_indices.value(i, -1);
    return indice < 0 ? QVariant() : m_q.value(indice);
}

void LeitorListagem::fecha() { m_q.finish(); }

} // namespace ListagensTabelas
