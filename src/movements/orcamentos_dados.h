#pragma once
// The monthly budgets of the cost centres (MovCentroCustosOrc) as the budget screen reads and
// writes them. `Executado` is the budget trigger's alone: nothing here shows or writes it
// (a new row is inserted with 0, which the trigger replaces at once). Every write runs in one
// transaction on the connection given (the save and the copy under the budget's advisory lock),
// and raises RuntimeError after rolling everything back. A lock another session keeps past
// Bloqueios::limite() ends a write with EsperaExcedida, naming who holds it.

#include "util/moeda.h"
#include "util/quantia_larga.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// A row of the screen's grid.
struct OrcamentoGrelha {
    qint64 NumRegisto = 0;
    QString CentroCusto;
    QString CentroCustoDesignacao;
    QString Ano;
    QString Mes;
    // Read wide: a stored budget beyond a Moeda (numeric(19,4) allows one) is still listed.
    QuantiaLarga Orcamento;
};

// The record area: what is shown and what a save writes. A Null column reads as the empty
// value ("" or 0).
struct OrcamentoRegisto {
    QString CentroCusto;
    QString Ano;
    QString Mes;
    Moeda Orcamento;
    Moeda AlertPercentMensal;
    Moeda AlertPercentAnual;
    QString Observacoes;
};

namespace Orcamentos {

// The grid's rows under the search: `texto` matches any part of the code or of the
// designation (used as typed when it is not blank), `ano` and `mes` equal the year and month
// (when not blank). Only centres the master table holds; by centre, year and month.
QList<OrcamentoGrelha> CarregaGrelha(const QSqlDatabase &db, const QString &texto, const QString &ano,
                                     const QString &mes);

// The row of that number, centre, year and month, or nothing when it has gone. Rows are matched
// by their key as well as their number everywhere here: nothing keeps NumRegisto unique.
std::optional<OrcamentoRegisto> Le(const QSqlDatabase &db, qint64 numRegisto, const QString &centroCusto,
                                   const QString &ano, const QString &mes);

// The annual percentage of the centre's latest month of that year, or nothing (no row, a Null
// value or a failed read).
std::optional<Moeda> PropoePercentAnual(const QSqlDatabase &db, const QString &centroCusto, const QString &ano);

// Writes the row of the record's centre, year and month (updated when it exists, else
// inserted), gives every month of that centre and year its annual percentage and writes the
// activity-log entry with the change text. Returns "Adicionou" or "Alterou". With `mostrado`
// (the row of that key as the screen read it) a stored row whose budget, percentages or notes
// are no longer those is left as it is, and RegistoAlterado raised: another workstation saved
// it, or spread another annual percentage over its year. Executado is the trigger's: not
// compared.
QString Grava(const QSqlDatabase &db, const QString &opcao, const OrcamentoRegisto &registo,
              const std::optional<OrcamentoRegisto> &mostrado = std::nullopt);

// Deletes the row of that number, centre, year and month with its log entry (description
// `descricao`); false when it had gone.
bool Elimina(const QSqlDatabase &db, const QString &opcao, qint64 numRegisto, const QString &centroCusto,
             const QString &ano, const QString &mes, const QString &descricao);

// Copies each centre's latest row in or before `ano` into every month of `meses` ("01".."12")
// of `ano` that the centre has no row for. Returns the number of rows made. No log entry.
int CopiaRegistos(const QSqlDatabase &db, const QString &ano, const QStringList &meses);

// The log description of a row: "C.C.:" + code + " Ano:" + year + " Mês:" + month.
QString Descricao(const QString &centroCusto, const QString &ano, const QString &mes);

} // namespace Orcamentos
