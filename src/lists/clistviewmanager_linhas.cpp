// Grid manager: loading rows from SQL, adding, rewriting and removing rows, the bold mark.
#include "lists/clistviewmanager.h"

#include "lists/carga_sql.h"
#include "lists/celulas_tipadas.h"
#include "lists/grid_view.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/texto_valor.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/ligacao_perdida.h"
#include "util/prompter.h"
#include "util/runtime_error.h"

#include <QHash>
#include <QHeaderView>
#include <QSqlQuery>

#include <optional>
#include <unordered_map>

namespace {

// The text shown for each stored text met in one load, per column of a date, option list or
// time: repeated values are converted once and share one copy of their texts. Short texts of
// plain characters (dates, times, keys) are found by their characters packed into two words,
// so that a lookup never reads the strings held, which a long load has pushed out of the cache.
class TextosConvertidos {
public:
    // Both texts are kept because preencheLinha needs both: the shown one fills the visible cell,
    // the stored one the sort cell. Copies of a QString share its buffer, so a date repeated over
    // thousands of rows costs one text.
    struct Par {
        QString guardado;
        QString mostrado;
    };

    // The pair of `guardado`; `converte` gives its shown text the first time it is met.
    template <typename Converte>
    const Par &procura(const QString &guardado, Converte &&converte)
    {
        // The two maps share one limit and are emptied together before the lookup, which bounds
        // the memory of a load with many distinct values. Emptying destroys the pairs, so a
        // reference returned by an earlier call must not be held across calls. A text met again
        // afterwards is simply converted again.
        if (m_curtos.size() + static_cast<std::size_t>(m_outros.size()) >= Limite) {
            m_curtos.clear();
            m_outros.clear();
        }
        // A given text packs or fails to pack the same way each time, so it can only ever be in
        // one of the two maps.
        if (const std::optional<Chave> chave = empacota(guardado)) {
            auto i = m_curtos.find(*chave);
            // The conversion runs on a miss alone. Its result is stored with the text it came
            // from, so later rows skip it.
            if (i == m_curtos.end())
                i = m_curtos.emplace(*chave, Par{guardado, converte()}).first;
            return i->second;
        }
        auto i = m_outros.find(guardado);
        if (i == m_outros.end())
            i = m_outros.insert(guardado, Par{guardado, converte()});
        // An insertion into a QHash may move its entries, so this reference holds only until the
        // next call. preencheLinha copies both texts at once.
        return i.value();
    }

private:
    // Counted per column, since each column of a load has its own instance.
    static constexpr std::size_t Limite = 100000;

    // Packing loses nothing, so two equal keys mean two equal texts and the comparison needs no
    // look at the strings themselves.
    struct Chave {
        quint64 a = 0, b = 0;
        bool operator==(const Chave &) const = default;
    };
    // Multiplying by odd constants spreads the bits of each word, and the final shift folds high
    // bits into the low ones. The hash only chooses the bucket; operator== decides, so a collision
    // costs time and not correctness.
    struct HashChave {
        std::size_t operator()(const Chave &c) const noexcept
        {
            quint64 h = c.a * 0x9E3779B97F4A7C15ULL;
            h ^= (c.b + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };

    // Up to 15 characters below 128, one byte each, and the length.
    static std::optional<Chave> empacota(QStringView t)
    {
        // Sixteen bytes are available and the top byte of b is taken by the length, which leaves
        // 15 for characters.
        if (t.size() > 15)
            return std::nullopt;
        Chave c;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const char16_t ch = t[i].unicode();
            if (ch >= 128)
                return std::nullopt;
            // Characters 0 to 7 go into a and 8 to 14 into b, lowest byte first. For "12:30", '1'
            // takes bits 0-7 of a, '0' takes bits 32-39, and b holds nothing but the length 5 in
            // its top byte.
            quint64 &palavra = i < 8 ? c.a : c.b;
            palavra |= quint64(ch) << (8 * (i % 8));
        }
        // Without the length, a text ending in null characters would give the same key as the
        // shorter text without them.
        c.b |= quint64(t.size()) << 56;
        return c;
    }

    // References to elements of an unordered_map survive a rehash, but not the clear() made at the
    // limit.
    std::unordered_map<Chave, Par, HashChave> m_curtos;
    QHash<QString, Par> m_outros;
};

} // namespace

// What one query needs to fill rows: where each field stands in the result, the conversion caches
// and the scratch values of the current row. camposCarga builds it once per query, and Load reuses
// it for every row so that the caches pay off. The vectors are indexed like m_colunas.
struct CListViewManager::CamposCarga {
    std::vector<CargaSql::Campo> colunas; // one per column record
    CargaSql::Campo id;
    // One cache per column, because the same stored text is shown differently depending on the
    // column's type and its list of options.
    std::vector<TextosConvertidos> mostrados;
    // This row's stored text and amount per column, for its sort values.
    std::vector<QString> guardados;
    // Overwritten by each row, so it says nothing about earlier rows.
    std::vector<Moeda> valores;
};

namespace {

// Raised both when no grid is bound and when no valid row can be found. As it never returns,
// callers go on without a further test.
[[noreturn]] void semLinhaSeleccionada()
{
    throw RuntimeError(ErroNumero::ObjectoNaoDefinido, QStringLiteral("Object variable or With block variable not set"));
}

} // namespace

// Turns a row number counted from 1 into the model's index counted from 0; zero or a negative
// number asks for the current row. With 5 rows, 3 gives 2 and 6 raises the error. The grid is not
// tested here, so the caller must have done it.
int CListViewManager::linhaPedida(qint32 ItemIndex) const
{
    const int r = ItemIndex <= 0 ? m_lista->linhaActual() : ItemIndex;
    if (r < 1 || r > m_lista->linhas())
        semLinhaSeleccionada();
    return r - 1;
}

// The index is persistent so that m_lastItemClicked can go on naming the same row while others
// come and go. A number outside 1 to the row count gives an invalid index, which SetItemBold
// ignores.
QPersistentModelIndex CListViewManager::indiceLinha(int linha) const
{
    if (!m_lista || linha < 1 || linha > m_lista->linhas())
        return QPersistentModelIndex();
    return QPersistentModelIndex(m_lista->modelo()->index(linha - 1, 0));
}

// --- The row filler ---

CListViewManager::CamposCarga CListViewManager::camposCarga(const QSqlQuery &q) const
{
    // Field names are looked up here once, so filling a row works with positions instead of
    // searching names for every cell.
    CamposCarga campos;
    campos.colunas.reserve(m_colunas.size());
    // Entry k must belong to m_colunas[k], so m_fieldNames has to keep the same order and length
    // as the column records.
    for (const QString &nome : m_fieldNames)
        campos.colunas.push_back(CargaSql::campo(q, nome));
    const QString id = m_idField.isEmpty() ? QStringLiteral("NumRegisto") : m_idField;
    campos.id = CargaSql::campo(q, id);
    campos.mostrados.resize(m_colunas.size());
    campos.guardados.resize(m_colunas.size());
    campos.valores.resize(m_colunas.size());
    return campos;
}

// Fills one row from the query's current record. Shown cells come first, then the hidden values
// used for sorting, which are taken from what the first loop left in campos. With `marcar` false
// the row's tick is left alone, as UpdateSelectedItem needs.
void CListViewManager::preencheLinha(LinhaGrelha &linha, const QSqlQuery &q, CamposCarga &campos, bool marcar)
{
    if (m_idField.isEmpty())
        m_idField = QStringLiteral("NumRegisto");
    const int n = static_cast<int>(m_colunas.size());
    // With 4 columns and 2 sort records the row has 6 cells, and the sort values sit at indexes 4
    // and 5.
    linha.celulas = QList<QString>(n + static_cast<int>(m_ordens.size()));
    // A result without the identity field leaves the label as it was, so an updated row keeps its
    // old identity.
    if (campos.id.existe())
        linha.etiqueta = q.value(campos.id.posicao);
    EDiv &ediv = EDiv::partilhado();
    // A field the result lacks, or a value that cannot be shown, leaves its cell empty.
    for (int k = 0; k < n; ++k) {
        const CargaSql::Campo &campo = campos.colunas[k];
        // The scratch values are shared between rows. Without this reset, a missing field would
        // pass the previous row's value on to this row's sort cell.
        campos.guardados[k].clear();
        campos.valores[k] = Moeda();
        if (!campo.existe())
            continue;
        const ColumnDefinition &col = m_colunas[k];
        switch (col.ColumnType) {
        case 0:
        case 2:
            // The identity field shown as a column is read once.
            linha.celulas[k] = campo.posicao == campos.id.posicao ? textoSimples(linha.etiqueta, campo.tipo)
                                                                  : CargaSql::texto(q, campo);
            break;
        case 1:
            // The amount itself is kept because the shown text depends on DecimalPlaces, while the
            // sort cell is made from the value.
            campos.valores[k] = CargaSql::valor(q, campo);
            linha.celulas[k] = CelulasTipadas::mostraValor(campos.valores[k], col.DecimalPlaces);
            break;
        case 3:
        case 4:
        case 5:
        case 6: {
            const QString guardado =
                col.ColumnType == 4 ? CargaSql::texto(q, campo) : CargaSql::textoGuardado(q, campo);
            const TextosConvertidos::Par &par = campos.mostrados[k].procura(guardado, [&] {
                try {
                    if (col.ColumnType == 3)
                        return ediv.GData(guardado);
                    if (col.ColumnType == 4)
                        return EDiv::eselChave(guardado, col.DefValuesList);
                    return ediv.GHora(guardado, col.ColumnType == 6, true);
                } catch (const RuntimeError &) {
                    // The empty text is cached like any other result, so a bad value repeated over
                    // many rows fails once. Its stored text still reaches the sort cell.
                    return QString();
                }
            });
            // Copied straight away, since `par` points into the cache and the next lookup may
            // empty it.
            linha.celulas[k] = par.mostrado;
            campos.guardados[k] = par.guardado;
            break;
        }
        default:
            break;
        }
    }
    // SourceColumn is the index of the shown column that a sort record belongs to. Amounts get
    // their own sortable text; other types sort by the stored text, not by the shown one.
    for (std::size_t j = 0; j < m_ordens.size(); ++j) {
        const ColumnDefinition &ordem = m_ordens[j];
        QString &celula = linha.celulas[n + static_cast<int>(j)];
        if (ordem.ColumnType == 1)
            celula = CelulasTipadas::ordemValor(campos.valores[ordem.SourceColumn]);
        else
            celula = campos.guardados[ordem.SourceColumn];
    }
    if (marcar)
        linha.marcada = true;
}

// --- Load ---

void CListViewManager::Load(const Ligacao &connConnection, const FragmentoSql &strSqlStatement, bool blnKeepPosition)
{
    if (!m_lista)
        return;
    GridModel *m = m_lista->modelo();
    // Read before the rows are cleared, because afterwards there is no current row to remember.
    int posicao = 1;
    if (m->linhas() > 0)
        posicao = std::max(m_lista->linhaActual(), 1); // no selected row: as if the first
    m->limpaLinhas();
    // With sorting off, the rows stay in the order the query gives them.
    m->desligaOrdenacao();

    FragmentoSql sql(EDiv::TrimBrancos(strSqlStatement.texto), strSqlStatement.valores);
    // A statement that is not blank becomes the last one, and also the first if none was set yet.
    // A blank one repeats the last, or the first when nothing has been loaded. So Load(A), Load(B)
    // and Load(blank) runs A, B and B again.
    if (!sql.emBranco()) {
        if (m_firstSql.emBranco())
            m_firstSql = sql;
        m_lastSql = sql;
    } else {
        sql = m_lastSql.emBranco() ? m_firstSql : m_lastSql;
    }
    if (sql.emBranco())
        return;

    try {
        // Not streamed: the row count is wanted before the first row.
        QSqlQuery q(connConnection.bd());
        Consulta::executa(q, sql);
        if (!q.isSelect())
            return;
        // Qt gives -1 when the driver cannot tell the size, and then no total is announced.
        if (qint32 total = q.size(); total >= 0)
            Q_EMIT RecordCount(total);
        CamposCarga campos = camposCarga(q);
        CargaSql::Lotes lotes(m_lista);
        qint32 contagem = 0;
        while (Consulta::proxima(q)) {
            LinhaGrelha linha;
            preencheLinha(linha, q, campos, true);
            lotes.acrescenta(std::move(linha));
            // Tested after the row is added and before it is counted: a cancel seen at the fifth
            // row leaves five rows, the last announced being 4. Leaving by break lets descarrega
            // run for a cancelled load too.
            if (m_cancel)
                break;
            ++contagem;
            Q_EMIT ActualRecord(contagem);
        }
        lotes.descarrega();
    } catch (const RuntimeError &e) {
        // A lost connection's own message says the load must be repeated.
        if (perdaEntregueAoVigia())
            return;
        // A bound its connection sets on lock waits ran out: who holds a table whole.
        if (EsperaExcedida::causa(e))
            Bloqueios::pelos(connConnection.bd(), Bloqueios::algumaTabelaBloqueada(),
                                  QStringLiteral("A lista esperou demasiado e não foi lida: uma tabela está bloqueada"))
                .avisa();
        else
            Prompter::actual().messageBox(QString::number(e.number()) + QStringLiteral(" - ") + e.info().description,
                                          IconeCaixa::Critico);
        return;
    }
    // Slots of the signals emitted during the load may have released the grid.
    if (!m_lista)
        return;
    if (blnKeepPosition && m_lista->linhas() > 0) {
        m_lista->limpaSeleccao();
        // The position is a row number, not an identity: row 12 remembered with 8 rows loaded
        // selects row 8.
        m_lista->seleccionaLinha(std::min(posicao, m_lista->linhas()));
    }
    if (m_lista->linhas() == 0) {
        m_lastItemClicked = QPersistentModelIndex();
    } else {
        const QPersistentModelIndex actual = indiceLinha(m_lista->linhaActual());
        SetItemBold(actual, true);
        m_lastItemClicked = actual;
    }
    SetColumnHeaderCaptions();
    // Cleared so that a cancel ends this load and not the next one.
    m_cancel = false;
}

// Appends the first record of the query and selects it. Unlike Load, it catches nothing, so a
// failing query reaches the caller as an error.
void CListViewManager::AddItem(const Ligacao &connActiva, const FragmentoSql &strSQL)
{
    if (!m_lista)
        semLinhaSeleccionada();
    // Kept because ListItemClick reports the row left as well as the row reached, and
    // m_lastItemClicked is about to change.
    const QPersistentModelIndex anterior = m_lastItemClicked;
    SetItemBold(m_lastItemClicked, false);
    QSqlQuery q = Consulta::executa(connActiva.bd(), strSQL);
    GridModel *m = m_lista->modelo();
    if (Consulta::proxima(q)) {
        LinhaGrelha linha;
        CamposCarga campos = camposCarga(q);
        preencheLinha(linha, q, campos, true);
        const int r = m->acrescentaLinha(std::move(linha));
        m_lastItemClicked = indiceLinha(r + 1);
    }
    if (m->linhas() == 0) {
        m_lastItemClicked = QPersistentModelIndex();
    } else if (m_lastItemClicked.isValid()) {
        // Also reached when the query gave no record: the old row is then selected again and gets
        // back the bold taken off above.
        seleccionaEMarca(m_lastItemClicked.row() + 1);
    }
    Q_EMIT ListItemClick(anterior, indiceLinha(m_lista->linhaActual()));
}

// Rewrites the current row from the query's first record. If there is no record the row stays as
// it is, and a missing current row is an error only when there is a record to put there.
void CListViewManager::UpdateSelectedItem(const Ligacao &connActiva, const FragmentoSql &strSQL)
{
    if (!m_lista)
        semLinhaSeleccionada();
    QSqlQuery q = Consulta::executa(connActiva.bd(), strSQL);
    GridModel *m = m_lista->modelo();
    if (Consulta::proxima(q)) {
        const int r = linhaPedida(0);
        // Starting from a copy of the row keeps whatever the query does not supply, such as the
        // label.
        LinhaGrelha linha = m->linha(r);
        const bool marcada = linha.marcada;
        CamposCarga campos = camposCarga(q);
        preencheLinha(linha, q, campos, false);
        linha.marcada = marcada;
        m->substituiLinha(r, std::move(linha));
    }
    if (m->colunas() > 0 && m_lista->linhaActual() > 0) {
        const QPersistentModelIndex actual = indiceLinha(m_lista->linhaActual());
        SetItemBold(actual, true);
        m_lastItemClicked = actual;
    } else {
        m_lastItemClicked = QPersistentModelIndex();
    }
}

// Selects the row with multi-selection off for the moment, shows it and marks it bold.
void CListViewManager::seleccionaEMarca(int linha)
{
    const bool multi = m_lista->multiSeleccao();
    if (multi)
        m_lista->setMultiSeleccao(false);
    m_lista->seleccionaLinha(linha);
    const QPersistentModelIndex i = indiceLinha(linha);
    // Only this row's bold is touched. AddItem and RemoveMarkedItems take it off the old row
    // themselves before calling.
    SetItemBold(i, true);
    m_lastItemClicked = i;
    if (multi)
        m_lista->setMultiSeleccao(true);
}

// Zero or less appends; a positive number inserts before that row. The result is the new row's
// number counted from 1: with 5 rows, 0 returns 6, while 3 returns 3 and moves the old third row
// to 4.
qint32 CListViewManager::AddNewItem(qint32 ItemIndex)
{
    if (!m_lista)
        semLinhaSeleccionada();
    GridModel *m = m_lista->modelo();
    const bool multi = m_lista->multiSeleccao();
    if (multi)
        m_lista->setMultiSeleccao(false);
    m->desligaOrdenacao();

    LinhaGrelha nova;
    // Room for the sort values is included, as in preencheLinha, so that cell indexes mean the
    // same in every row.
    nova.celulas = QList<QString>(static_cast<int>(m_colunas.size() + m_ordens.size()));
    nova.marcada = true;
    // Empty cells under right or centred headers hold a blank.
    for (int c = 1; c < m->colunas() && c < nova.celulas.size(); ++c)
        if (m->coluna(c).alinhamento != 0)
            nova.celulas[c] = QStringLiteral(" ");

    qint32 resultado = 0;
    if (ItemIndex <= 0) {
        const int r = m->acrescentaLinha(std::move(nova));
        m_lista->seleccionaLinha(r + 1, false);
        // The old row must lose its bold before m_lastItemClicked is overwritten, as nothing else
        // here remembers it.
        SetItemBold(m_lastItemClicked, false);
        m_lastItemClicked = indiceLinha(r + 1);
        SetItemBold(m_lastItemClicked, true);
        m_lista->mostraLinha(r + 1);
        resultado = r + 1;
    } else {
        SetSelectedItem(ItemIndex);
        // The position is read back from the grid, so the insertion follows the row really
        // selected.
        const int p = m_lista->linhaActual();
        if (p < 1)
            semLinhaSeleccionada();
        m->insereLinha(p - 1, std::move(nova));
        // The row that stood at p is now at p + 1, and gives up the bold to the new one.
        SetItemBold(indiceLinha(p + 1), false);
        m_lista->seleccionaLinha(p);
        m_lastItemClicked = indiceLinha(p);
        SetItemBold(m_lastItemClicked, true);
        resultado = p;
    }
    if (multi)
        m_lista->setMultiSeleccao(true);
    return resultado;
}

// Zero means the current row. Numbers out of range are ignored, with a message in design mode
// only.
void CListViewManager::RemoveItemIndex(qint32 ItemIndex)
{
    if (!m_lista || m_lista->linhas() == 0)
        return;
    if (ItemIndex < 0 || ItemIndex > m_lista->linhas()) {
        if (EDiv::ISDesign())
            Prompter::actual().messageBox(QStringLiteral("O Ítem Seleccionado não Foi Encontrado!"), IconeCaixa::Critico);
        return;
    }
    const int r = linhaPedida(ItemIndex) + 1;
    m_lista->modelo()->removeLinha(r - 1);
    // The row that moved up takes the selection: removing row 3 of 5 selects the new row 3, and
    // removing row 5 selects row 4.
    if (m_lista->linhas() > 0)
        seleccionaEMarca(std::min(r, m_lista->linhas()));
    else
        m_lastItemClicked = QPersistentModelIndex();
}

// Removes the rows whose label, read as text, equals MarkChar; the tick boxes play no part.
void CListViewManager::RemoveMarkedItems(const QString &MarkChar)
{
    if (!m_lista || m_lista->linhas() == 0)
        return;
    GridModel *m = m_lista->modelo();
    const int posicao = std::max(m_lista->linhaActual(), 1);
    const QPersistentModelIndex antes = indiceLinha(posicao);
    SetItemBold(antes, false);
    m_lista->setLinhaSeleccionada(posicao, false);
    // Going backwards, a removal shifts only rows already examined, so none is skipped.
    for (int r = m->linhas() - 1; r >= 0; --r) {
        const QVariant etiqueta = m->etiquetaLinha(r);
        if (etiqueta.isValid() && !etiqueta.isNull() && etiqueta.toString() == MarkChar)
            m->removeLinha(r);
    }
    if (m->linhas() == 0)
        m_lastItemClicked = QPersistentModelIndex();
    else
        seleccionaEMarca(std::min(posicao, m->linhas()));
}

// Removes the first row whose label reads as this number, then stops, so the forward loop never
// continues over shifted rows.
void CListViewManager::RemoveItemID(qint64 IdNumber)
{
    if (!m_lista || m_lista->linhas() == 0)
        return;
    GridModel *m = m_lista->modelo();
    for (int r = 0; r < m->linhas(); ++r) {
        bool ok = false;
        const qint64 id = m->etiquetaLinha(r).toLongLong(&ok);
        // `ok` keeps a label that is no number from passing as identity 0.
        if (!ok || id != IdNumber)
            continue;
        m->removeLinha(r);
        if (m->linhas() > 0)
            seleccionaEMarca(std::min(r + 1, m->linhas()));
        else
            m_lastItemClicked = QPersistentModelIndex();
        return;
    }
}

// --- Bold mark ---

void CListViewManager::SetItemBold(const QPersistentModelIndex &linha, bool ligado)
{
    if (!linha.isValid() || !m_boldOnSelected || !m_lista || m_lista->linhas() == 0)
        return;
    GridModel *m = m_lista->modelo();
    const int r = linha.row();
    // The header gives the column now shown first, which may not be column 0 once the user has
    // moved columns. -1 equals no column, so switching off clears the whole row. Writing every
    // column also removes bold left on one that used to be first.
    const int primeira = ligado ? m_lista->header()->logicalIndex(0) : -1;
    for (int c = 0; c < m->colunas(); ++c)
        m->setNegrito(r, c, c == primeira);
}
