#include "reports/listagens_tabelas_dados.h"

#include "services/sessao_paralela.h"
#include "util/consulta.h"
#include "util/runtime_error.h"

#include <QSqlRecord>

#include <utility>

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

LeitorListagem::LeitorListagem(const QSqlDatabase &programa, const ListagemTabelaDescricao &d, const FragmentoSql &sql)
{
    for (const ColunaListagemTabela &c : d.colunas)
        m_campos << c.campo;
    // A failure here is the program connection's, and the listing's to tell.
    const SessaoParalela sessao(programa);
    const QString nome = SessaoParalela::nomeNovo();
    QSqlDatabase propria;
    try {
        propria = sessao.abre(nome);
    } catch (const RuntimeError &) {
        // No other connection to be had (the server or the login at its limit): the rows come
        // whole, and nothing run on the program connection meanwhile can cut them.
        m_q = Consulta::executaInteira(programa, sql);
        return;
    }
    m_ligacao = nome;
    try {
        m_q = Consulta::executa(propria, sql);
    } catch (...) {
        fecha();
        throw;
    }
}

LeitorListagem::~LeitorListagem() { fecha(); }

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

void LeitorListagem::fecha()
{
    // The query lets go of its connection before that goes.
    m_q = QSqlQuery();
    if (!m_ligacao.isEmpty())
        SessaoParalela::fecha(std::exchange(m_ligacao, QString()));
}

} // namespace ListagensTabelas
