// Grid manager: typed columns, their sort values, and cells written and read by field name.
#include "lists/clistviewmanager.h"

#include "lists/celulas_tipadas.h"
#include "lists/grid_view.h"
#include "util/ediv.h"
#include "util/numeros.h"
#include "util/prompter.h"

#include <QHeaderView>

namespace {

// Development-run diagnostics: never shown in a normal run.
void diagnostico(const QString &texto, IconeCaixa icone)
{
    if (EDiv::ISDesign())
        Prompter::actual().messageBox(texto, icone);
}

// Field names count as equal when they differ only in case or in surrounding blanks.
bool mesmoCampo(const QString &a, const QString &b)
{
    return EDiv::TrimBrancos(a).compare(EDiv::TrimBrancos(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// The first match wins. The result also indexes m_colunas, because AppendColumns adds to both
// lists together.
int CListViewManager::indiceCampo(const QString &campo) const
{
    for (int k = 0; k < m_fieldNames.size(); ++k)
        if (mesmoCampo(m_fieldNames.at(k), campo))
            return k;
    return -1;
}

// Finds the sort record by its source column; its place in m_ordens decides which cell after the
// visible ones holds the sort text.
int CListViewManager::registoOrdem(int coluna) const
{
    for (std::size_t j = 0; j < m_ordens.size(); ++j)
        if (m_ordens[j].SourceColumn == coluna)
            return static_cast<int>(j);
    return -1;
}

bool CListViewManager::temOrdem(int coluna) const { return registoOrdem(coluna) >= 0; }

// The cell a column's sort and value read: its sort cell (after the columns) or its own.
int CListViewManager::celulaOrdem(int coluna) const
{
    const int j = registoOrdem(coluna);
    // With 5 columns, the second sort record (j = 1) uses cell 6. The result depends on the number
    // of columns, so it changes when one is appended.
    return j >= 0 ? static_cast<int>(m_colunas.size()) + j : coluna;
}

void CListViewManager::recalculaEtiquetas()
{
    if (!m_lista)
        return;
    GridModel *m = m_lista->modelo();
    // Bounded by both counts, since the grid and the column records need not be the same length.
    for (int c = 0; c < m->colunas() && c < static_cast<int>(m_colunas.size()); ++c)
        m->setEtiquetaColuna(c, QString::number(celulaOrdem(c)));
}

void CListViewManager::SetColumnHeaderCaptions()
{
    if (!m_lista)
        return;
    GridModel *m = m_lista->modelo();
    for (int c = 0; c < m->colunas() && c < static_cast<int>(m_colunas.size()); ++c)
        m->setTextoColuna(c, m_colunas[c].ColumnCaption);
}

void CListViewManager::AppendColumns(const QString &ColumnCaption, qint32 ColumnWidth, qint32 ColumnAlign,
                                     qint32 ColumnType, qint16 DecimalPlaces, const QString &DefValuesList,
                                     const QString &FieldName)
{
    // Runs before the checks, so a sort mark on a header is removed even when the call adds no
    // column.
    SetColumnHeaderCaptions();
    if (!m_lista)
        return;
    GridModel *m = m_lista->modelo();
    const QString chave = QStringLiteral("K") + FieldName;
    if (m->colunaPorChave(chave) >= 0) {
        // The header cannot be added: reported, and nothing of the column is kept, so that
        // the later columns keep matching their headers.
        Prompter::actual().alertError(QStringLiteral("CListViewManager"), QStringLiteral("AppendColumns"), 0, 35602,
                                      QStringLiteral("Key is not unique in collection"));
        return;
    }
    // Taken before the record is stored, so it equals the index the column will have in m_colunas
    // and links the sort record to it.
    const int numero = static_cast<int>(m_colunas.size());
    ColumnDefinition col;
    col.ColumnCaption = ColumnCaption;
    col.ColumnNumber = static_cast<qint16>(numero);
    col.ColumnType = ColumnType;
    col.DecimalPlaces = DecimalPlaces;
    col.SourceColumn = static_cast<qint16>(numero);
    col.DefValuesList = DefValuesList;
    col.InUse = true;
    col.ColumnWidth = ColumnWidth;
    col.FieldName = FieldName;
    col.ColumnAlign = ColumnAlign;
    // Text columns sort on their own cell and need no extra record. The copy is made before
    // HeaderIndex is set, so that field stays 0 in the sort record.
    if (ColumnType != 0 && ColumnType != 2) {
        ColumnDefinition ordem = col;
        // With two columns already in the grid, a new one captioned "Valor" gives
        // "Ostrel_ORD_3_Valor".
        ordem.ColumnCaption = QStringLiteral("Ostrel_ORD_%1_%2").arg(m->colunas() + 1).arg(ColumnCaption);
        ordem.ColumnNumber = static_cast<qint16>(m_ordens.size());
        ordem.IsSortColumn = true;
        ordem.ColumnWidth = 0;
        m_ordens.push_back(ordem);
    }
    // Any alignment other than 1 or 2 is treated as left.
    const int alinhamento = ColumnAlign == 1 || ColumnAlign == 2 ? ColumnAlign : 0;
    const int c = m_lista->acrescentaColuna(ColunaGrelha{ColumnCaption, alinhamento, chave, QString()}, ColumnWidth);
    col.HeaderIndex = static_cast<qint16>(c + 1);
    m_colunas.push_back(col);
    m_fieldNames << FieldName;
    aplicaLayout();
    // The new column moved the sort cells along by one (the first goes from cell 2 to cell 3 when
    // a third column arrives), so the labels of earlier columns have to be rewritten too.
    recalculaEtiquetas();
}

void CListViewManager::SetColumnValue(const QString &FieldName, const QVariant &Value, qint32 ItemIndex)
{
    if (!m_lista || m_lista->linhas() == 0)
        return;
    if (ItemIndex < 0)
        ItemIndex = 0;
    // 0 passes this test and stands for the selected row, which linhaPedida resolves.
    if (ItemIndex > m_lista->linhas()) {
        diagnostico(QStringLiteral("O Item Indicado Não Existe na Colecção!"), IconeCaixa::Exclamacao);
        return;
    }
    const int r = linhaPedida(ItemIndex);
    GridModel *m = m_lista->modelo();
    // The identity field is tested first: a column with the same name is not written, and the
    // value is kept as given, without conversion by type.
    if (mesmoCampo(FieldName, m_idField)) {
        m->setEtiquetaLinha(r, Value);
        return;
    }
    const int k = indiceCampo(FieldName);
    if (k < 0) {
        diagnostico(QStringLiteral("O Campo Referido não Foi encontrado!"), IconeCaixa::Exclamacao);
        return;
    }
    const ColumnDefinition &col = m_colunas[k];
    // Converted before anything is written, so an exception from a malformed option list leaves
    // the row as it was.
    const CelulaTipada celula = CelulasTipadas::escreve(col.ColumnType, Value, col.DecimalPlaces, col.DefValuesList);
    if (!celula.escrita)
        return;
    m->setCelula(r, k, celula.mostrada);
    // The sort cell has to follow the shown one: header sorting of amounts, dates and times reads
    // it, and so does GetColumnValue for dates, times and option keys.
    if (temOrdem(k))
        m->setCelula(r, celulaOrdem(k), celula.ordem);
}

QVariant CListViewManager::GetColumnValue(const QString &FieldName, qint32 ItemIndex, bool TextValue) const
{
    if (!m_lista || m_lista->linhas() == 0)
        return QVariant();
    if (ItemIndex < 0)
        ItemIndex = 0;
    if (ItemIndex > m_lista->linhas()) {
        diagnostico(QStringLiteral("O Item Indicado Não Existe na Colecção!"), IconeCaixa::Exclamacao);
        return QVariant();
    }
    // The current row is numbered from 1 and 0 means none, so without a selection r is -1 and the
    // result is an invalid QVariant; SetColumnValue throws in that case.
    const int r = ItemIndex == 0 ? m_lista->linhaActual() - 1 : ItemIndex - 1;
    if (r < 0)
        return QVariant();
    const GridModel *m = m_lista->modelo();
    if (mesmoCampo(FieldName, m_idField))
        return m->etiquetaLinha(r);
    const int k = indiceCampo(FieldName);
    if (k < 0) {
        if (EDiv::ISDesign())
            Prompter::actual().alertInfo(QStringLiteral("Atenção"),
                                         QStringLiteral("O Campo Especificado (") + FieldName
                                             + QStringLiteral(") não foi encontrado!"),
                                         2);
        return QVariant();
    }
    if (TextValue)
        return m->celula(r, k);
    // Amounts are read back from the shown text, not from the sort cell, so they carry the
    // decimals the column shows.
    if (m_colunas[k].ColumnType == 1) {
        try {
            return QVariant::fromValue(TextoParaMoeda(m->celula(r, k)));
        } catch (const RuntimeError &) {
            return QVariant();
        }
    }
    // Dates, times and option lists return their sort cell, that is the stored text or key; text
    // columns have none and return their own cell.
    return m->celula(r, celulaOrdem(k));
}

void CListViewManager::SetColumnOrder(const QString &FieldName, qint16 NewPos)
{
    const int k = indiceCampo(FieldName);
    if (k < 0 || !m_lista) {
        diagnostico(QStringLiteral("O Campo Especificado Não Foi Encontrado!"), IconeCaixa::Critico);
        return;
    }
    // Other values (0, or below -1) leave the column where it is, but the selected row is still
    // made bold and the list repainted. ColumnNumber counts from 0 and positions from 1, so the
    // third column goes back to 2 + 1 = 3.
    if (NewPos > 0)
        m_lista->setPosicaoColuna(k, NewPos);
    else if (NewPos == -1)
        m_lista->setPosicaoColuna(k, m_colunas[k].ColumnNumber + 1);
    SetItemBold(indiceLinha(m_lista->linhaActual()), true);
    m_lista->viewport()->update();
}

void CListViewManager::SetColumnVisible(const QString &FieldName, bool Value)
{
    // k doubles as the stop condition: the loop ends at the first name found.
    int k = -1;
    for (int i = 0; i < m_fieldNames.size() && k < 0; ++i)
        if (m_fieldNames.at(i).compare(FieldName, Qt::CaseInsensitive) == 0)
            k = i;
    if (k < 0 || !m_lista) {
        diagnostico(QStringLiteral("O Campo Especificado nã Foi Encontrado!"), IconeCaixa::Critico);
        return;
    }
    // Showing a column again restores the width it was defined with, not one the user dragged it
    // to.
    m_lista->setLarguraTwips(k, Value ? m_colunas[k].ColumnWidth : 0);
    m_lista->viewport()->update();
}

void CListViewManager::SetColumnVisible_Multiple(const QString &FieldNameStartWith, bool Value)
{
    if (!m_lista)
        return;
    // Each column whose name starts with the prefix is changed; an empty prefix matches them all.
    for (int k = 0; k < m_fieldNames.size(); ++k)
        if (m_fieldNames.at(k).startsWith(FieldNameStartWith, Qt::CaseInsensitive))
            m_lista->setLarguraTwips(k, Value ? m_colunas[k].ColumnWidth : 0);
    m_lista->viewport()->update();
}
