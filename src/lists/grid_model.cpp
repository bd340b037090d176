/*
 * Holds a flat table as two vectors, columns and rows, and serves it to Qt views through the
 * item-model interface. Structural changes sit between the begin and end calls Qt requires, and
 * edits to shown cells end in dataChanged, so attached views stay in step. A row may hold more
 * cells than there are columns; the extra ones have no model index but can still be sorted on. A
 * sort turns one cell per row into a comparable key, orders row numbers by those keys, then moves
 * the rows and remaps persistent indexes. Its cell, mode and direction are stored so that reordena
 * can repeat it.
 */
#include "lists/grid_model.h"

#include "util/numeros.h"
#include "util/runtime_error.h"

#include <QBrush>
#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <numeric>

GridModel::GridModel(QObject *parent) : QAbstractItemModel(parent)
{
    m_fonteNegrito.setBold(true);
}

// --- Columns ---

int GridModel::acrescentaColuna(const ColunaGrelha &coluna)
{
    const int n = colunas();
    // Must run before the push, while colunas() still gives the old count; both bounds are
    // inclusive.
    beginInsertColumns(QModelIndex(), n, n);
    m_colunas.push_back(coluna);
    for (LinhaGrelha &l : m_linhas) {
        // Only rows with cells beyond the columns need a shift: with 2 columns and 3 cells, the
        // sort value at index 2 moves to 3. Shorter rows already read as empty there, because
        // celula() returns an empty string past the end.
        if (l.celulas.size() > n)
            l.celulas.insert(n, QString());
    }
    endInsertColumns();
    return n;
}

void GridModel::removeColuna(int c)
{
    if (c < 0 || c >= colunas())
        return;
    beginRemoveColumns(QModelIndex(), c, c);
    m_colunas.erase(m_colunas.begin() + c);
    // Texts, colours and bold bits can each be shorter than the column count, so each is tested
    // against its own length. Whatever follows c moves one place left, headerless cells included.
    for (LinhaGrelha &l : m_linhas) {
        if (l.celulas.size() > c)
            l.celulas.removeAt(c);
        if (l.cores.size() > c)
            l.cores.removeAt(c);
        if (l.negrito.size() > c) {
            // QBitArray cannot remove a bit in the middle, so the others are copied: bits 1,0,1
            // without column 0 become 0,1.
            QBitArray b(l.negrito.size() - 1);
            for (qsizetype i = 0, j = 0; i < l.negrito.size(); ++i)
                if (i != c)
                    b.setBit(j++, l.negrito.testBit(i));
            l.negrito = b;
        }
    }
    endRemoveColumns();
}

void GridModel::limpaColunas()
{
    // With no columns the last index below would be -1, which is not a valid range for
    // beginRemoveColumns.
    if (m_colunas.empty())
        return;
    beginRemoveColumns(QModelIndex(), 0, colunas() - 1);
    m_colunas.clear();
    endRemoveColumns();
}

void GridModel::setTextoColuna(int c, const QString &texto)
{
    if (c < 0 || c >= colunas() || m_colunas[c].texto == texto)
        return;
    m_colunas[c].texto = texto;
    Q_EMIT headerDataChanged(Qt::Horizontal, c, c);
}

void GridModel::setEtiquetaColuna(int c, const QString &etiqueta)
{
    if (c >= 0 && c < colunas())
        m_colunas[c].etiqueta = etiqueta;
}

void GridModel::setChaveColuna(int c, const QString &chave)
{
    if (c >= 0 && c < colunas())
        m_colunas[c].chave = chave;
}

int GridModel::colunaPorChave(const QString &chave) const
{
    // Columns without a key store an empty one, so an empty search would otherwise find the first
    // of them.
    if (chave.isEmpty())
        return -1;
    for (int c = 0; c < colunas(); ++c)
        if (m_colunas[c].chave.compare(chave, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// --- Rows ---

int GridModel::acrescentaLinha(LinhaGrelha linha)
{
    const int n = linhas();
    beginInsertRows(QModelIndex(), n, n);
    m_linhas.push_back(std::move(linha));
    endInsertRows();
    return n;
}

void GridModel::acrescentaLinhas(std::vector<LinhaGrelha> &&lote)
{
    if (lote.empty())
        return;
    const int n = linhas();
    // The last row is inclusive: 5 rows added to 10 announce 10 to 14. An empty batch would give a
    // last row before the first, hence the return above.
    beginInsertRows(QModelIndex(), n, n + static_cast<int>(lote.size()) - 1);
    if (m_linhas.empty()) {
        m_linhas = std::move(lote);
    } else {
        // Geometric growth: a reserve to the exact size would move every row at each batch.
        if (m_linhas.capacity() < m_linhas.size() + lote.size())
            m_linhas.reserve(std::max(m_linhas.size() + lote.size(), m_linhas.capacity() * 2));
        std::move(lote.begin(), lote.end(), std::back_inserter(m_linhas));
    }
    // Moving from a vector's elements leaves them in place, emptied or not; the caller gets back
    // an empty batch either way.
    lote.clear();
    endInsertRows();
}

void GridModel::insereLinha(int r, LinhaGrelha linha)
{
    // Out-of-range positions are brought to the nearest end, so r = linhas() or more appends.
    r = std::clamp(r, 0, linhas());
    beginInsertRows(QModelIndex(), r, r);
    m_linhas.insert(m_linhas.begin() + r, std::move(linha));
    endInsertRows();
}

void GridModel::substituiLinha(int r, LinhaGrelha linha)
{
    // at() throws std::out_of_range for a bad row before anything changes or is signalled.
    m_linhas.at(r) = std::move(linha);
    if (colunas() > 0)
        Q_EMIT dataChanged(index(r, 0), index(r, colunas() - 1));
}

void GridModel::removeLinha(int r)
{
    if (r < 0 || r >= linhas())
        return;
    beginRemoveRows(QModelIndex(), r, r);
    m_linhas.erase(m_linhas.begin() + r);
    endRemoveRows();
}

void GridModel::limpaLinhas()
{
    if (m_linhas.empty())
        return;
    // A reset makes views drop their selection and current row along with the rows, with no
    // per-row removal work.
    beginResetModel();
    m_linhas.clear();
    m_linhas.shrink_to_fit();
    endResetModel();
}

// Callers have already checked r through at(). A cell without a header has no index to announce,
// so writing a sort value stays silent.
void GridModel::linhaMudou(int r, int c)
{
    if (c >= 0 && c < colunas())
        Q_EMIT dataChanged(index(r, c), index(r, c));
}

void GridModel::setCelula(int r, int c, const QString &texto)
{
    LinhaGrelha &l = m_linhas.at(r);
    if (c < 0)
        return;
    // Cells in between are created empty: writing cell 4 of a row with 2 cells leaves it with 5.
    if (l.celulas.size() <= c)
        l.celulas.resize(c + 1);
    l.celulas[c] = texto;
    linhaMudou(r, c);
}

void GridModel::cortaCelulas(int r, int n)
{
    LinhaGrelha &l = m_linhas.at(r);
    // No signal is sent: with n at least the column count, only headerless cells go.
    if (l.celulas.size() > n)
        l.celulas.resize(std::max(n, 0));
}

void GridModel::setEtiquetaLinha(int r, const QVariant &etiqueta)
{
    m_linhas.at(r).etiqueta = etiqueta;
}

void GridModel::setMarcada(int r, bool marcada)
{
    LinhaGrelha &l = m_linhas.at(r);
    if (l.marcada == marcada)
        return;
    l.marcada = marcada;
    // Ticks set by code announce a repaint only while boxes show, and do not raise
    // marcacaoAlterada; that signal comes from setData.
    if (m_caixas)
        Q_EMIT dataChanged(index(r, 0), index(r, 0), {Qt::CheckStateRole});
}

bool GridModel::negrito(int r, int c) const
{
    const LinhaGrelha &l = m_linhas.at(r);
    return c >= 0 && c < l.negrito.size() && l.negrito.testBit(c);
}

void GridModel::setNegrito(int r, int c, bool negrito)
{
    LinhaGrelha &l = m_linhas.at(r);
    // Clearing bold on a cell past the end of the bits stops here, since it already reads as not
    // bold, and the row keeps no needless array.
    if (c < 0 || this->negrito(r, c) == negrito)
        return;
    // Growing straight to the column count avoids a new resize for each further cell made bold.
    if (l.negrito.size() <= c)
        l.negrito.resize(std::max<qsizetype>(c + 1, colunas()));
    l.negrito.setBit(c, negrito);
    linhaMudou(r, c);
}

QColor GridModel::cor(int r, int c) const
{
    const LinhaGrelha &l = m_linhas.at(r);
    return c >= 0 && c < l.cores.size() ? l.cores.at(c) : QColor();
}

void GridModel::setCor(int r, int c, const QColor &cor)
{
    LinhaGrelha &l = m_linhas.at(r);
    if (c < 0)
        return;
    // The entries added in between are invalid colours, which data() treats as the default colour.
    if (l.cores.size() <= c)
        l.cores.resize(c + 1);
    l.cores[c] = cor;
    linhaMudou(r, c);
}

void GridModel::setCaixas(bool caixas)
{
    if (m_caixas == caixas)
        return;
    m_caixas = caixas;
    if (linhas() > 0 && colunas() > 0)
        Q_EMIT dataChanged(index(0, 0), index(linhas() - 1, 0), {Qt::CheckStateRole});
}

// --- Sorting ---

qint64 GridModel::valorOrdem(QStringView texto, ModoOrdem modo)
{
    qsizetype i = 0;
    // Filler can stand before the sign, as in "000-12.5"; skipping it lets the sign be read. Zeros
    // dropped from a plain number do not change its value.
    while (i < texto.size() && (texto[i] == u' ' || texto[i] == u'0'))
        ++i;
    texto = texto.sliced(i);
    if (modo == ModoOrdem::ValorRegional) {
        // Text that cannot be converted sorts as zero instead of aborting the whole sort.
        try {
            return TextoParaMoeda(texto).bruto();
        } catch (const RuntimeError &) {
            return 0;
        }
    }
    // "-1234.5000": the only shape the sort texts take.
    bool negativo = false;
    i = 0;
    if (i < texto.size() && texto[i] == u'-') {
        negativo = true;
        ++i;
    }
    qint64 v = 0;
    // Keeps v * 10 plus a digit within qint64. Beyond this limit the result saturates to the
    // largest or smallest value, so oversized amounts sort at the ends.
    constexpr qint64 limite = std::numeric_limits<qint64>::max() / 10 - 10;
    for (; i < texto.size() && texto[i].isDigit(); ++i) {
        if (v > limite)
            return negativo ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        v = v * 10 + (texto[i].unicode() - u'0');
    }
    int casas = 0;
    if (i < texto.size() && texto[i] == u'.') {
        // Amounts are integers in ten-thousandths; digits after the fourth decimal are dropped,
        // not rounded.
        for (++i; i < texto.size() && texto[i].isDigit() && casas < 4; ++i, ++casas) {
            if (v > limite)
                return negativo ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
            v = v * 10 + (texto[i].unicode() - u'0');
        }
    }
    // Pads to four decimals so all keys share a scale: "-1234.5" has v = 12345 after one decimal,
    // becomes 12345000 here and returns -12345000.
    for (; casas < 4; ++casas) {
        if (v > limite)
            return negativo ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        v *= 10;
    }
    return negativo ? -v : v;
}

namespace {

// Sorts row numbers, not rows. Descending swaps the operands instead of reversing the result, so
// rows with equal keys keep their current order in both directions.
template <typename Chave>
void ordenaPor(std::vector<int> &ordem, const std::vector<Chave> &chaves, bool ascendente)
{
    if (ascendente)
        std::stable_sort(ordem.begin(), ordem.end(), [&](int a, int b) { return chaves[a] < chaves[b]; });
    else
        std::stable_sort(ordem.begin(), ordem.end(), [&](int a, int b) { return chaves[b] < chaves[a]; });
}

} // namespace

void GridModel::ordena(int c, ModoOrdem modo, Qt::SortOrder ordem)
{
    // The request is recorded before the early return, so a list with fewer than two rows is still
    // sorted by reordena once it has filled.
    m_ordenada = true;
    m_celulaOrdem = c;
    m_modoOrdem = modo;
    m_sentido = ordem;
    const int n = linhas();
    if (n < 2 || c < 0)
        return;

    std::vector<int> permutacao(n);
    std::iota(permutacao.begin(), permutacao.end(), 0);
    const bool ascendente = ordem == Qt::AscendingOrder;
    switch (modo) {
    case ModoOrdem::Texto: {
        // Long lists repeat few texts (a state, a name): each distinct text is keyed once and
        // the rows sort on its place among them, equal keys sharing one.
        QHash<QString, int> indices;
        std::vector<QString> textos;
        std::vector<int> textoDaLinha;
        textoDaLinha.reserve(n);
        for (const LinhaGrelha &l : m_linhas) {
            const QString t = l.celula(c);
            // The lookup is case-sensitive, so "Porto" and "porto" are separate entries here; the
            // collation keys bring them together below.
            auto i = indices.constFind(t);
            if (i == indices.cend()) {
                i = indices.insert(t, static_cast<int>(textos.size()));
                textos.push_back(t);
            }
            textoDaLinha.push_back(*i);
        }
        QCollator colacao(QLocale(QLocale::Portuguese, QLocale::Portugal));
        colacao.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> chavesTextos;
        chavesTextos.reserve(textos.size());
        for (const QString &t : textos)
            chavesTextos.push_back(colacao.sortKey(t));
        std::vector<int> ordemTextos(textos.size());
        std::iota(ordemTextos.begin(), ordemTextos.end(), 0);
        std::sort(ordemTextos.begin(), ordemTextos.end(),
                  [&](int a, int b) { return chavesTextos[a].compare(chavesTextos[b]) < 0; });
        std::vector<int> lugar(textos.size());
        // The place rises only when the key differs from the previous one. For "Porto", "porto",
        // "Braga" the places are 1, 1, 0, so the first two tie and the stable sort keeps their row
        // order.
        for (std::size_t k = 0, l = 0; k < ordemTextos.size(); ++k) {
            if (k > 0 && chavesTextos[ordemTextos[k - 1]].compare(chavesTextos[ordemTextos[k]]) != 0)
                ++l;
            lugar[ordemTextos[k]] = static_cast<int>(l);
        }
        std::vector<int> chaves(n);
        for (int r = 0; r < n; ++r)
            chaves[r] = lugar[textoDaLinha[r]];
        ordenaPor(permutacao, chaves, ascendente);
        break;
    }
    case ModoOrdem::Exacto: {
        // The views point into the rows' own strings, so they are valid only until the rows are
        // moved; the sort finishes before that.
        std::vector<QStringView> chaves;
        chaves.reserve(n);
        static const QString vazio;
        for (const LinhaGrelha &l : m_linhas)
            chaves.push_back(c < l.celulas.size() ? QStringView(l.celulas.at(c)) : QStringView(vazio));
        ordenaPor(permutacao, chaves, ascendente);
        break;
    }
    case ModoOrdem::ValorRegional:
    case ModoOrdem::ValorPonto: {
        std::vector<qint64> chaves;
        chaves.reserve(n);
        for (const LinhaGrelha &l : m_linhas)
            chaves.push_back(c < l.celulas.size() ? valorOrdem(l.celulas.at(c), modo) : 0);
        ordenaPor(permutacao, chaves, ascendente);
        break;
    }
    }

    // Sent before any row moves, so that views and selection models can save their state as
    // persistent indexes, which are remapped below.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<LinhaGrelha> novas;
    novas.reserve(n);
    std::vector<int> destino(n);
    for (int i = 0; i < n; ++i) {
        // permutacao maps new row to old, destino the reverse: for 2,0,1 the old row 2 comes
        // first, and destino is 1,2,0.
        novas.push_back(std::move(m_linhas[permutacao[i]]));
        destino[permutacao[i]] = i;
    }
    m_linhas.swap(novas);
    // These indexes still carry the old row numbers, which destino translates. This keeps the
    // selection and current item on the same records rather than the same positions.
    const QModelIndexList antes = persistentIndexList();
    QModelIndexList depois;
    depois.reserve(antes.size());
    for (const QModelIndex &i : antes)
        depois << (i.isValid() ? index(destino[i.row()], i.column()) : QModelIndex());
    changePersistentIndexList(antes, depois);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridModel::reordena()
{
    if (m_ordenada)
        ordena(m_celulaOrdem, m_modoOrdem, m_sentido);
}

// --- QAbstractItemModel ---

QModelIndex GridModel::index(int row, int column, const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no children, and out-of-range positions give an invalid
    // index, which data() and flags() answer with nothing.
    if (parent.isValid() || row < 0 || row >= linhas() || column < 0 || column >= colunas())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex GridModel::parent(const QModelIndex &) const { return QModelIndex(); }

int GridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : linhas(); }

int GridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : colunas(); }

namespace {

Qt::Alignment alinhamentoQt(int alinhamento)
{
    switch (alinhamento) {
    case 1: return Qt::AlignRight | Qt::AlignVCenter;
    case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int r = index.row(), c = index.column();
    const LinhaGrelha &l = m_linhas.at(r);
    switch (role) {
    case Qt::DisplayRole:
        return l.celula(c);
    case Qt::TextAlignmentRole:
        // Converted to int, the form in which views read this role from a QVariant.
        return static_cast<int>(alinhamentoQt(m_colunas.at(c).alinhamento));
    case Qt::CheckStateRole:
        if (m_caixas && c == 0)
            return l.marcada ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::FontRole:
        if (negrito(r, c))
            return m_fonteNegrito;
        return QVariant();
    case Qt::ForegroundRole:
        if (const QColor cor = this->cor(r, c); cor.isValid())
            return QBrush(cor);
        return QVariant();
    case Qt::UserRole:
        return l.etiqueta;
    default:
        return QVariant();
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Ticking is the sole edit accepted here, and only in the first column while boxes show; texts
    // change through setCelula.
    if (!index.isValid() || role != Qt::CheckStateRole || !m_caixas || index.column() != 0)
        return false;
    const int r = index.row();
    m_linhas.at(r).marcada = value.toInt() == Qt::Checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    // Sent after the tick is stored, so a receiver asking marcada(r) sees the new state.
    Q_EMIT marcacaoAlterada(r);
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= colunas())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_colunas.at(section).texto;
    case Qt::TextAlignmentRole:
        return static_cast<int>(alinhamentoQt(m_colunas.at(section).alinhamento));
    default:
        return QVariant();
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Without this flag a click on the box would not reach setData.
    if (m_caixas && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
