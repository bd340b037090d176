#pragma once
// The change text: which columns of one record a save changed, and how, one line per column:
// "[" + column + "] " + old + " -> " + new, lines joined by CR LF, in the table's column order.
// A snapshot before the save and a comparison after it, read on the caller's connection (so the
// caller's own uncommitted save is seen); one snapshot at a time for the whole program.

#include "services/ligacao.h"
#include "util/fragmento_sql.h"

#include <QList>
#include <QString>

struct ValorColuna {
    QString nome;   // the catalogue's spelling ("NumRegisto"); the driver's for unknown columns
    QString texto;  // plain text of the value ("" for Null or no row)
    bool operator==(const ValorColuna &) const = default;
};

// The columns of the first row (by NumRegisto) of `tabela` that `condicao` selects: names in the
// result's order, texts as the plain text of each value. No row: the names with empty texts.
// A table the catalogue does not know, or any failure: no columns. In a savepoint when the
// connection has a transaction open.
QList<ValorColuna> LeValoresColunas(const Ligacao &conn, const QString &tabela, const FragmentoSql &condicao);

// The change text between two reads of the same record (exact comparison of the texts).
QString TextoAlteracoes(const QList<ValorColuna> &antes, const QList<ValorColuna> &depois);

// The snapshot before a save; `condicao` begins with " and " and selects the record by its key.
void GuardaValoresAnteriores(const QString &tabela, const FragmentoSql &condicao,
                             const Ligacao &conn = Ligacao::geral());
// The change text from the last snapshot to the record as it is now ("" when nothing changed).
QString ComparaValoresAlterados(const QString &tabela, const FragmentoSql &condicao,
                                const Ligacao &conn = Ligacao::geral());
