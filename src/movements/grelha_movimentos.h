#pragma once
// The grid load the card and budget screens share: rows appended in one batch while the grid
// is hidden and unsorted, then sorting switched on and one row selected and shown.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class GridView;

namespace GrelhaMovimentos {

// Empties the grid and switches its sorting off.
void limpa(GridView *grelha);

// Appends the rows, each a list of texts under the columns tagged `campos` (same order).
void acrescenta(GridView *grelha, const QStringList &campos, const QList<QStringList> &linhas);

// Ends a load: the hidden first column gives the sort to the second (the direction kept).
// Without a remembered row (0-based `lembrada` < 0) sorting goes on and the last row in sorted
// order is selected, then shown; with one, that row is selected and shown, then sorting goes on.
// `mostra` shows the selected row's record; pending events run before it.
void termina(GridView *grelha, int lembrada, const std::function<void()> &mostra);

// Removes the row whose cell under `campo` reads `valor`, if any.
void removeLinha(GridView *grelha, const QString &campo, const QString &valor);

} // namespace GrelhaMovimentos
