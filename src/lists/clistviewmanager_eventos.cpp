// Grid manager: binding, properties, the list's events, header sorting and the selected row.
#include "lists/clistviewmanager.h"

#include "lists/grid_view.h"
#include "util/ediv.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace {
// Also the marker by which setListView sees that a tool tip already has the sentence.
const QString FraseReinicio = QStringLiteral("Para reinicializar o tamanho das colunas, utilize Ctrl+Shift+R");
} // namespace

CListViewManager::CListViewManager(QObject *parent) : QObject(parent) {}

CListViewManager::~CListViewManager()
{
    // Skipped when Liberta already ran, or when the list was destroyed first: the QPointer is then
    // null and there is no layout left to read.
    if (!m_libertado && m_lista)
        Liberta();
}

void CListViewManager::setWithListViewEvents(bool valor)
{
    m_comEventos = valor;
    // Records that the owner chose a value, so that eventosLigados does not turn events on over an
    // explicit false.
    m_comEventosDado = true;
}

void CListViewManager::setMultiSelect(bool valor)
{
    // Kept even without a list; setListView applies it when one is bound.
    m_multiSelect = valor;
    m_multiSelectDado = true;
    if (m_lista)
        m_lista->setMultiSeleccao(valor);
}

void CListViewManager::setListView(GridView *lista)
{
    // Without this, a list bound earlier would go on driving this manager, and binding the same
    // list twice would handle each event twice. A null list therefore just unbinds.
    for (const QMetaObject::Connection &c : std::as_const(m_ligacoes))
        disconnect(c);
    m_ligacoes.clear();
    m_lista = lista;
    m_libertado = false;
    if (!lista)
        return;
    m_ligacoes << connect(lista, &GridView::cabecalhoClicado, this, &CListViewManager::cabecalhoClicado)
               << connect(lista, &GridView::linhaClicada, this, &CListViewManager::linhaClicada)
               << connect(lista, &GridView::marcacaoClicada, this, &CListViewManager::marcacaoClicada)
               << connect(lista, &GridView::teclaPremida, this, &CListViewManager::teclaPremida)
               << connect(lista, &GridView::teclaLargada, this, &CListViewManager::teclaLargada)
               << connect(lista, &GridView::focoRecebido, this, &CListViewManager::focoRecebido);

    lista->setColunasMoveis(true);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    // An earlier choice is applied again; otherwise the setter makes the list single-selection and
    // marks that as chosen.
    if (m_multiSelectDado)
        lista->setMultiSeleccao(m_multiSelect);
    else
        setMultiSelect(false);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (!m_parentForm)
        m_parentForm = EDiv::GetControlParentForm(lista);
    // Read after the parent form is known, because the layout is remembered per form.
    leLayout();
    if (!lista->toolTip().contains(FraseReinicio))
        lista->setToolTip(EDiv::TrimBrancos(lista->toolTip()) + u' ' + FraseReinicio);
    // One entry per column: "KNome:1500:1;KValor:900:2;" splits into two entries and an empty last
    // one.
    m_entradasLayout = m_layout.split(u';');
}

void CListViewManager::Liberta()
{
    // Saved first, while the list and the column records still exist; the lines below clear both.
    if (m_lista)
        guardaLayout();
    for (const QMetaObject::Connection &c : std::as_const(m_ligacoes))
        disconnect(c);
    m_ligacoes.clear();
    m_lista = nullptr;
    m_colunas.clear();
    m_ordens.clear();
    m_fieldNames.clear();
    m_firstSql = FragmentoSql();
    m_lastSql = FragmentoSql();
    m_idField.clear();
    m_cancel = false;
    m_comEventos = false;
    m_comEventosDado = false;
    // A new manager starts with sorting allowed, but a released one does not: if it is bound
    // again, header clicks sort only after setAllowSorting(true).
    m_allowSorting = false;
    m_multiSelect = false;
    m_multiSelectDado = false;
    m_lastItemClicked = QPersistentModelIndex();
    m_parentForm = nullptr;
    m_layout.clear();
    m_entradasLayout.clear();
    m_libertado = true;
}

// --- The list's events ---

bool CListViewManager::eventosLigados()
{
    // The first event turns event handling on, unless the owner has already set it either way.
    if (!m_comEventosDado)
        setWithListViewEvents(true);
    return m_comEventos;
}

void CListViewManager::cabecalhoClicado(int coluna)
{
    if (eventosLigados() && m_allowSorting)
        lvwColumnClick(coluna, true, 0);
}

void CListViewManager::linhaClicada(int linha)
{
    if (eventosLigados())
        lvwItemClick(indiceLinha(linha), false);
}

void CListViewManager::marcacaoClicada(int linha)
{
    if (eventosLigados())
        lvwItemClick(indiceLinha(linha), true);
}

void CListViewManager::teclaPremida(QKeyEvent *e)
{
    // Called for its side effect only: the layout reset below works even with events off, while
    // Ctrl+T checks m_comEventos.
    eventosLigados();
    if (!m_lista)
        return;
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (e->key() == Qt::Key_Control)
        m_ctrlPremido = true;
    // The Ctrl press must have been seen by this list. Any key release clears the flag, so Ctrl
    // has to be pressed again before another reset.
    if (e->key() == Qt::Key_R && mods == (Qt::ControlModifier | Qt::ShiftModifier) && m_ctrlPremido) {
        repoeLayout();
        m_lista->viewport()->update();
    }
    if (m_comEventos && e->key() == Qt::Key_T && mods == Qt::ControlModifier && m_multiSelect
        && m_lista->linhas() > 0) {
        for (int r = 1; r <= m_lista->linhas(); ++r)
            m_lista->setLinhaSeleccionada(r, true);
    }
}

void CListViewManager::teclaLargada(QKeyEvent *e)
{
    // A held key sends repeated releases; skipping them raises KeyDelete once, when Delete is
    // really let go.
    if (e->isAutoRepeat())
        return;
    eventosLigados();
    m_ctrlPremido = false;
    if (m_comEventos && e->key() == Qt::Key_Delete)
        Q_EMIT KeyDelete();
}

void CListViewManager::focoRecebido()
{
    if (m_lista && m_lista->linhas() > 0 && m_lista->linhaActual() > 0)
        m_lista->setLinhaSeleccionada(m_lista->linhaActual(), true);
}

// --- Sorting ---

void CListViewManager::lvwColumnClick(int coluna, bool SetOrder, qint32 SortOrder)
{
    // Clears the mark of the previously sorted column, so at most one header carries one; this
    // happens even if the list is empty and nothing is sorted.
    SetColumnHeaderCaptions();
    if (!m_lista || m_lista->linhas() == 0 || coluna < 0 || coluna >= m_lista->colunas())
        return;
    GridModel *m = m_lista->modelo();
    int celula = coluna;
    ModoOrdem modo = ModoOrdem::Texto;
    // A grid column beyond the manager's records can still be sorted, as plain text and without a
    // mark.
    const bool definida = coluna < static_cast<int>(m_colunas.size());
    if (definida) {
        switch (m_colunas[coluna].ColumnType) {
        case 1:
            celula = celulaOrdem(coluna);
            modo = ModoOrdem::ValorPonto;
            break;
        case 3:
        case 5:
        case 6:
            celula = celulaOrdem(coluna);
            modo = ModoOrdem::Exacto;
            break;
        default: // texts, and option lists by the caption shown
            break;
        }
    }
    // The direction is shared by all columns and starts at 0, so the first toggle gives 1,
    // descending, and the next one ascending, even on another column.
    m_sentidoOrdem = SetOrder ? 1 - m_sentidoOrdem : SortOrder;
    const bool ascendente = m_sentidoOrdem == 0;
    m->ordena(celula, modo, ascendente ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (definida)
        m->setTextoColuna(coluna,
                          m_colunas[coluna].ColumnCaption + (ascendente ? QStringLiteral(" (Asc.)") : QStringLiteral(" (Des.)")));
    // Sorting moves the current row, so the list is scrolled to keep it in view.
    if (m_lista->currentIndex().isValid())
        m_lista->scrollTo(m_lista->currentIndex());
}

// --- Selection and clicks ---

void CListViewManager::lvwItemClick(const QPersistentModelIndex &lvwItem, bool FromItemCheck)
{
    if (!lvwItem.isValid() || !m_lista)
        return;
    // Raised before the state changes, so a slot still sees the former row in LastItemClicked.
    // Clicking the same row again raises nothing, but its bold and selection are renewed.
    if (lvwItem != m_lastItemClicked)
        Q_EMIT ListItemClick(m_lastItemClicked, lvwItem);
    SetItemBold(m_lastItemClicked, false);
    // Ticking a row does not by itself drop the former selection, so that row is deselected here.
    // Index rows count from 0, the list's from 1.
    if (FromItemCheck && m_lastItemClicked.isValid())
        m_lista->setLinhaSeleccionada(m_lastItemClicked.row() + 1, false);
    SetItemBold(lvwItem, true);
    m_lastItemClicked = lvwItem;
    m_lista->seleccionaLinha(lvwItem.row() + 1, false);
}

void CListViewManager::SetSelectedItem(qint32 ItemIndex)
{
    if (!m_lista)
        return;
    if (m_lista->linhas() == 0) {
        m_lastItemClicked = QPersistentModelIndex();
        return;
    }
    const bool multi = m_multiSelect;
    // Switched to single selection so that choosing the row replaces whatever was selected; the
    // mode is restored at the end.
    if (multi)
        m_lista->setMultiSeleccao(false);
    // Must come before m_lastItemClicked is replaced below, or the former row would stay bold.
    SetItemBold(m_lastItemClicked, false);
    // With 10 rows, 15 selects row 10, while 0 or a negative number keeps the current row.
    if (ItemIndex > m_lista->linhas())
        m_lista->seleccionaLinha(m_lista->linhas(), false);
    else if (ItemIndex >= 1)
        m_lista->seleccionaLinha(ItemIndex, false);
    const QPersistentModelIndex actual = indiceLinha(m_lista->linhaActual());
    if (actual.isValid()) {
        m_lista->scrollTo(actual);
        m_lastItemClicked = actual;
        SetItemBold(actual, true);
        // Here the new row is already bold and stored when slots run, unlike in lvwItemClick, and
        // they run while the list is still in single selection.
        Q_EMIT ListItemClick(QPersistentModelIndex(), actual);
    }
    if (multi)
        m_lista->setMultiSeleccao(true);
}
