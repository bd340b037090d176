#pragma once
// The cost-centre tick list of the reports: every centre ticked on opening, sorted by a title
// click, ticks inverted or set from the popup, and the filter the ticked centres make.

#include "lists/grid_view.h"
#include "util/fragmento_sql.h"

#include <QSqlDatabase>

class ListaCentrosCusto : public GridView {
    Q_OBJECT
public:
    explicit ListaCentrosCusto(QWidget *parent = nullptr);

    // Fills the list, every row ticked; a failure is reported under the screen's caption and
    // leaves the list empty. False on failure.
    bool CarregaCC(const QSqlDatabase &db, const QString &caption);
    // " And (col=? or col=?) " over the ticked codes in the list's order; with none ticked a
    // condition that matches nothing.
    FragmentoSql condicao(const QString &coluna) const;
};
