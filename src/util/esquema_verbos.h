#pragma once
// What the program's group may do to each table of the schema catalogue: exactly the verbs the
// program's own statements use on it, and no more. A login with UPDATE or DELETE on a table may
// also lock it whole, so a row every login shares (the version stamp, the numbering) changes only
// through a function of the owner and its table is read only. The schema pass grants from here.

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

enum class Verbo : unsigned {
    Select = 1,
    Insert = 2,
    Update = 4,
    Delete = 8,
};
Q_DECLARE_FLAGS(Verbos, Verbo)
Q_DECLARE_OPERATORS_FOR_FLAGS(Verbos)

struct VerbosTabela {
    QString tabela;        // canonical spelling, as in the catalogue
    Verbos verbos;
    QStringList colunasUpdate; // UPDATE of these columns only (canonical spellings); empty for none

    // "SELECT, INSERT": the table-wide verbs as GRANT writes them.
    QString sql() const;
    // The verbs the server lists in information_schema.role_table_grants, column-wide ones
    // left out, in that view's spelling and sorted.
    QStringList nomes() const;
    // A table restore empties and refills it: only a table the group may do both to.
    bool repostaPeloGrupo() const { return verbos.testFlag(Verbo::Insert) && verbos.testFlag(Verbo::Delete); }
};

namespace Esquema {

// One row for every table of the catalogue, in its order.
const QList<VerbosTabela> &verbos();
// The row of that table, compared without regard to case; nullptr when unknown.
const VerbosTabela *verbosDe(QStringView tabela);

} // namespace Esquema
