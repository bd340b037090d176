#pragma once
// The card listings' reads: the cards that pass the screens' filters, by loading date (the
// journal) or by cost centre with the centre's designation (cards per centre), and the centre
// groups of the latter with their subtotals.

#include "util/fragmento_sql.h"
#include "util/moeda.h"
#include "util/quantia_larga.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>
#include <vector>

namespace DiarioCartoes {

struct Filtros {
    // Free text; blank means every card. Compared without its trailing blanks.
    QString codigoEncomenda;
    // "", "0" or "1".
    QString facturado, concluido;
    // Stored form (yyyy-MM-dd); blank means no bound.
    QString carregaInicial, carregaFinal, entregaInicial, entregaFinal;
};

// A Null column stays empty and is left out of the page and the sums.
struct Linha {
    std::optional<QString> dataCarregamento, dataEntrega;
    QString cartao, motivo, entregarA;
    std::optional<qint16> facturado, pagamento, concluido;
    std::optional<QuantiaLarga> valor; // read wide: a stored value past a Moeda is still listed
    QString centroCusto;
    // Read only by centre; empty when the centre is not in the table.
    QString centroDesignacao;
};

// By loading date, delivery date and card number.
FragmentoSql consulta(const Filtros &f);
// The column the tick list's condition tests for consultaPorCentro: the master table's code,
// equal to the card's through the join, so the condition is tried on the few centres instead of
// on every card. A card of a centre not in the table is left out either way: it has no tick.
inline const QString ColunaCentros = QStringLiteral("TabCentroCustos.CentroCusto");

// By centre, delivery date and card number, restricted to `centros` (the tick list's condition
// on ColunaCentros).
FragmentoSql consultaPorCentro(const Filtros &f, const FragmentoSql &centros);
// Either statement's rows in one answer, made lines as they are wanted: the first page does not
// wait for the last line to be made.
class Leitura {
public:
    // Runs the statement; throws RuntimeError on failure.
    Leitura(const QSqlDatabase &db, const FragmentoSql &consulta);
    std::size_t total() const { return m_total; }
    // Line i (below total()), the lines before it made first.
    const Linha &linha(std::size_t i);
    // The lines made so far.
    const std::vector<Linha> &linhas() const { return m_linhas; }

private:
    QSqlQuery m_q;
    std::size_t m_total = 0;
    std::vector<Linha> m_linhas;
};

// Runs either statement.
std::vector<Linha> ler(const QSqlDatabase &db, const FragmentoSql &consulta);

// Summed wide: nothing only beyond even that range.
std::optional<QuantiaLarga> total(const std::vector<Linha> &linhas);

// The rows [primeira, fim) of one centre: a new one wherever the code changes, letter case
// included.
struct Grupo {
    QString centro, designacao;
    qsizetype primeira = 0, fim = 0;
    std::optional<QuantiaLarga> subtotal = QuantiaLarga();
};
std::vector<Grupo> grupos(const std::vector<Linha> &linhas);

} // namespace DiarioCartoes
