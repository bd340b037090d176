/*
 * Shows a GridModel that it owns as a flat, row-selecting list and translates between the model's
 * rows, counted from 0, and the row numbers of its own methods and signals, counted from 1, with 0
 * for no current row. Model signals trigger measuring of captions and cells into m_necessidades,
 * whose entries set a lower bound on the column widths given in twips. Key, mouse and focus events
 * are passed on as signals around the base class handling. Ticks from mouse and keyboard both go
 * through the model's setData and come back as one signal.
 */
#include "lists/grid_view.h"

#include "util/ediv.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

GridView::GridView(QWidget *parent) : QTreeView(parent), m_modelo(new GridModel(this))
{
    // Set before the connections below: slots run in connection order, so the header already knows
    // of new columns when the measuring handlers run.
    setModel(m_modelo);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setTextElideMode(Qt::ElideRight);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(false);
    // Lets a column be narrower than the style's usual minimum.
    header()->setMinimumSectionSize(0);
    m_modelo->setFonte(font());

    connect(header(), &QHeaderView::sectionClicked, this, &GridView::cabecalhoClicado);
    // A click that toggled a box has already been reported as marcacaoClicada, so it is not
    // reported as a row click too.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (i.isValid() && !m_marcouNoClique)
            Q_EMIT linhaClicada(i.row() + 1);
    });
    connect(m_modelo, &GridModel::marcacaoAlterada, this, [this](int r) {
        m_marcouNoClique = true;
        Q_EMIT marcacaoClicada(r + 1);
    });

    // Widths follow what the columns hold.
    connect(m_modelo, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex &, int primeira, int ultima) {
        const std::size_t novas = std::size_t(ultima - primeira + 1);
        // The model already counts the new columns here, so the old entries plus the new ones must
        // equal that count: 3 entries and 1 insertion against 4 columns. Only then can entries be
        // inserted in place, keeping later columns' measurements with their columns.
        if (m_necessidades.size() + novas == std::size_t(colunas()) && std::size_t(primeira) <= m_necessidades.size())
            m_necessidades.insert(m_necessidades.begin() + primeira, novas, Necessidade{});
        sincronizaNecessidades();
        for (int c = primeira; c <= ultima; ++c) {
            m_necessidades[std::size_t(c)] = Necessidade{};
            m_necessidades[std::size_t(c)].legenda = m_modelo->coluna(c).texto;
            medeLegenda(c);
        }
        if (linhas() > 0)
            medeLinhas(0, linhas() - 1, primeira, ultima);
    });
    connect(m_modelo, &QAbstractItemModel::columnsRemoved, this, [this](const QModelIndex &, int primeira, int ultima) {
        // ultima is inclusive, while erase takes an end one past it.
        if (std::size_t(ultima) < m_necessidades.size())
            m_necessidades.erase(m_necessidades.begin() + primeira, m_necessidades.begin() + ultima + 1);
        sincronizaNecessidades();
    });
    connect(m_modelo, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int primeira, int ultima) { medeLinhas(primeira, ultima); });
    connect(m_modelo, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &de, const QModelIndex &ate, const QList<int> &papeis) {
                // An empty role list means anything may have changed. Tick and colour-box updates
                // that name only CheckStateRole do not affect text width and are not measured.
                if (papeis.isEmpty() || papeis.contains(Qt::DisplayRole) || papeis.contains(Qt::FontRole))
                    medeLinhas(de.row(), ate.row(), de.column(), ate.column());
            });
}

// --- Columns ---

int GridView::acrescentaColuna(const ColunaGrelha &coluna, int larguraTwips)
{
    const int c = m_modelo->acrescentaColuna(coluna);
    // By now columnsInserted has been handled, so the header section and its measured need exist.
    setLarguraTwips(c, larguraTwips);
    return c;
}

int GridView::larguraTwips(int coluna) const
{
    // Hidden columns read as 0, matching setLarguraTwips, which hides a column given 0.
    if (coluna < 0 || coluna >= colunas() || header()->isSectionHidden(coluna))
        return 0;
    return static_cast<int>(EDiv::ConvertPixelToTwips(this, header()->sectionSize(coluna)));
}

void GridView::setLarguraTwips(int coluna, int twips)
{
    if (coluna < 0 || coluna >= colunas())
        return;
    const int px = twips > 0 ? EDiv::ConvertTwipsToPixels(this, twips) : 0;
    // A positive width that converts to no pixels hides the column as well.
    if (px <= 0) {
        header()->hideSection(coluna);
        return;
    }
    header()->showSection(coluna);
    sincronizaNecessidades();
    // The measured need wins over a smaller request, so larguraTwips may return more than was set.
    header()->resizeSection(coluna, std::max(px, m_necessidades[std::size_t(coluna)].px()));
}

int GridView::posicaoColuna(int coluna) const
{
    if (coluna < 0 || coluna >= colunas())
        return 0;
    // coluna is the model's index and does not change when the user drags columns; the position is
    // the place on screen, from 1.
    return header()->visualIndex(coluna) + 1;
}

void GridView::setPosicaoColuna(int coluna, int posicao)
{
    if (coluna < 0 || coluna >= colunas() || posicao < 1 || posicao > colunas())
        return;
    header()->moveSection(header()->visualIndex(coluna), posicao - 1);
}

void GridView::setColunasMoveis(bool moveis) { header()->setSectionsMovable(moveis); }

bool GridView::colunasMoveis() const { return header()->sectionsMovable(); }

// --- Rows ---

int GridView::linhaActual() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void GridView::seleccionaLinha(int n, bool mostrar)
{
    if (n < 1 || n > linhas())
        return;
    const QModelIndex i = m_modelo->index(n - 1, 0);
    // In multiple selection the row is added to those already selected; otherwise it replaces
    // them.
    const auto modo = multiSeleccao() ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selectionModel()->setCurrentIndex(i, modo | QItemSelectionModel::Rows);
    if (mostrar)
        scrollTo(i);
}

void GridView::limpaSeleccao()
{
    // Clears the current index too, so linhaActual() then gives 0.
    selectionModel()->clear();
}

bool GridView::linhaSeleccionada(int n) const
{
    if (n < 1 || n > linhas())
        return false;
    return selectionModel()->isRowSelected(n - 1, QModelIndex());
}

void GridView::setLinhaSeleccionada(int n, bool seleccionada)
{
    if (n < 1 || n > linhas() || colunas() == 0)
        return;
    const QModelIndex i = m_modelo->index(n - 1, 0);
    // Changes the selection only; the current row stays where it was, unlike in seleccionaLinha.
    selectionModel()->select(i, (seleccionada ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                    | QItemSelectionModel::Rows);
}

int GridView::contaSeleccionadas() const
{
    return static_cast<int>(selectionModel()->selectedRows().size());
}

void GridView::mostraLinha(int n)
{
    if (n >= 1 && n <= linhas())
        scrollTo(m_modelo->index(n - 1, 0));
}

void GridView::setMultiSeleccao(bool multi)
{
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// --- Events ---

void GridView::keyPressEvent(QKeyEvent *event)
{
    Q_EMIT teclaPremida(event);
    // The tick lives in the first cell, but the current cell is the one last clicked: Space
    // ticks the row wherever it is.
    const bool espaco = event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
    // Space from the keypad counts as plain Space; with Ctrl, Shift or Alt the key goes on to the
    // base class.
    if (espaco && caixas() && linhaActual() > 0 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Holding the key down ticks once; the repeats are still accepted, so they do not reach
        // the base class.
        if (!event->isAutoRepeat()) {
            const int r = linhaActual() - 1;
            // setData rather than setMarcada, because only setData raises marcacaoAlterada.
            m_modelo->setData(m_modelo->index(r, 0), m_modelo->marcada(r) ? Qt::Unchecked : Qt::Checked,
                              Qt::CheckStateRole);
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void GridView::keyReleaseEvent(QKeyEvent *event)
{
    Q_EMIT teclaLargada(event);
    QTreeView::keyReleaseEvent(event);
}

void GridView::focusInEvent(QFocusEvent *event)
{
    QTreeView::focusInEvent(event);
    Q_EMIT focoRecebido();
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    // A tick made with Space also sets the flag, with no mouse release to clear it; left set, it
    // would swallow the next row click.
    m_marcouNoClique = false;
    const Qt::MouseButton botao = event->button();
    // The base handler toggles the box first and emits clicked afterwards, so the flag is already
    // set when the clicked handler tests it.
    QTreeView::mouseReleaseEvent(event);
    m_marcouNoClique = false;
    Q_EMIT ratoLargado(botao);
}

void GridView::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The bold font is derived from the view's font, so it is renewed before the columns are
        // measured again.
        m_modelo->setFonte(font());
        remedeTudo();
    }
}
