#pragma once
// The master-table listings' read: every row above NumRegisto 0 of one table, in a chosen order,
// streamed one row at a time so that a table's size bounds only the pages, never the memory.
// The rows stream on a connection of the read's own: the program's connection takes other
// statements meanwhile (the output chooser's list layout, a preview's settings), and any of them
// there would cut a read streaming on it.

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
    // Runs the statement on a connection of its own in the state of `programa`, or, when the
    // server takes no other connection, on `programa` with the rows taken whole; throws
    // RuntimeError when it fails.
    LeitorListagem(const QSqlDatabase &programa, const ListagemTabelaDescricao &d, const FragmentoSql &sql);
    ~LeitorListagem();
    LeitorListagem(const LeitorListagem &) = delete;
    LeitorListagem &operator=(const LeitorListagem &) = delete;

    // Moves to the next row: false at the end; throws RuntimeError when the read fails.
    bool proxima();
    // The value of the descriptor's i-th column in the current row (null when NULL or unknown).
    QVariant valor(qsizetype i) const;
    // Frees the result (rows left unread are dropped) and closes the read's own connection.
    void fecha();

private:
    QString m_ligacao; // the read's own connection's name; empty when it reads on the program's
    QSqlQuery m_q;
    QStringList m_campos;
    QList<int> m_indices;
};

} // namespace ListagensTabelas
