// EDiv's row mover: it works on the program's list view, so it lives with the lists.
#include "lists/mervo_listas.h"

#include "lists/grid_view.h"
#include "util/runtime_error.h"

// Swaps the contents of row Item (counted from 1) with the row the direction names: cell texts
// first, then the row tags, then the check marks when the list has check boxes. The rows
// themselves stay in place.
void MervoListas::MoveListViewItem(GridView *lvwListView, int Item, qint32 UpDown)
{
    if (!lvwListView)
        throw RuntimeError(ErroNumero::ObjectoNaoDefinido, QStringLiteral("Object variable or With block variable not set"));
    GridModel *m = lvwListView->modelo();
    const int total = m->linhas();
    // A move past either end is ignored, not refused: in a list of 5, Item 5 with UpDown 1 returns
    // here, while Item 7 goes on to raise 35600. An empty list returns for any UpDown value.
    if (total == 0 || (UpDown == 2 && Item == 1) || (UpDown == 1 && Item == total))
        return;
    // Only down (1) and up (2) name a neighbour.
    if (UpDown != 1 && UpDown != 2)
        throw RuntimeError(ErroNumero::IndiceForaDoAlcance, QStringLiteral("Subscript out of range"));
    const int outro = UpDown == 2 ? Item - 1 : Item + 1;
    if (Item < 1 || Item > total || outro < 1 || outro > total)
        throw RuntimeError(35600, QStringLiteral("Index out of bounds"));
    const int a = Item - 1, b = outro - 1;
    const int seleccionada = lvwListView->linhaActual();
    const int n = seleccionada > 0 ? m->celulasLinha(seleccionada - 1) : std::max(m->celulasLinha(a), m->celulasLinha(b));
    for (int c = 0; c < n; ++c) {
        const QString t = m->celula(a, c);
        m->setCelula(a, c, m->celula(b, c));
        m->setCelula(b, c, t);
    }
    const QVariant etiqueta = m->etiquetaLinha(a);
    m->setEtiquetaLinha(a, m->etiquetaLinha(b));
    m->setEtiquetaLinha(b, etiqueta);
    if (m->caixas()) {
        const bool marcada = m->marcada(a);
        m->setMarcada(a, m->marcada(b));
        m->setMarcada(b, marcada);
    }
    // The selection follows the moved contents, so repeated calls with the new position keep
    // carrying the same entry.
    lvwListView->seleccionaLinha(outro);
}
