#pragma once
// The master-table listings' read: every row above NumRegisto 0 of one table, in a chosen order,
// streamed one row at a time so that a table's size bounds only the pages, never the memory.

#include "reports/listagens_tabelas.h"
#include "util/fragmento_sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace ListagensTabelas {

// The listing's statement: the region (passengers only) unless it is "<TODAS>", compared
// without regard to case; the order's columns NULL first. An unknown order is the first one.
FragmentoSql consulta(const ListagemTabelaDescricao &d, const QString &ordem, const QString &regiao = Todas);

class LeitorListagem {
public:
    // Runs the statement; throws RuntimeError when it fails.
    LeitorListagem(const QSqlDatabase &db, const ListagemTabelaDescricao &d, const FragmentoSql &sql);

    // Moves to the next row: false at the end; throws RuntimeError when the read fails.
    bool proxima();
    // The value of the descriptor's i-th column in the current row (null when NULL or unknown).
    QVariant valor(qsizetype i) const;
    // Frees the result (rows left unread are dropped).
    void fecha();

private:
    QSqlQuery m_q;
    QStringList m_campos;
    QList<int> m_indices;
};

} // namespace ListagensTabelas
