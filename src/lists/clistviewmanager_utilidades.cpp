// Grid manager: counting, finding, ticking, filters and lists from ticked rows, copies, clones,
// sorting by field, row colour and the grid's XML form.
#include "lists/clistviewmanager.h"

#include "lists/apoio_listas.h"
#include "lists/celulas_tipadas.h"
#include "lists/grid_view.h"
#include "util/cls_msxml.h"
#include "util/ediv.h"
#include "util/numeros.h"
#include "util/padrao_like.h"
#include "util/prompter.h"
#include "util/runtime_error.h"

#include <QDomDocument>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Rows can be ticked without any box on screen, as Load ticks each row it adds. The count is
// therefore 0 unless the grid shows boxes.
qint32 CListViewManager::GetCheckedCount() const
{
    if (!m_lista || m_lista->linhas() == 0 || !m_lista->caixas())
        return 0;
    const GridModel *m = m_lista->modelo();
    qint32 n = 0;
    for (int r = 0; r < m->linhas(); ++r)
        n += m->marcada(r) ? 1 : 0;
    return n;
}

// Counts the selection, which is independent of the ticks counted by GetCheckedCount.
qint32 CListViewManager::GetSelectedCount() const
{
    if (!m_lista || m_lista->linhas() == 0)
        return 0;
    return m_lista->contaSeleccionadas();
}

// Returns the first matching row counted from 1, or -1. The search includes InicialIndex itself,
// so to continue after a hit at row 4 the caller passes 5; anything below 1 starts at the first
// row. Case matters, and with blnPartial the value may stand anywhere in the text.
qint32 CListViewManager::FindItem(const QString &FieldName, const QVariant &Value, qint32 InicialIndex,
                                  bool blnPartial) const
{
    if (!m_lista || m_lista->linhas() == 0)
        return -1;
    // Both sides pass through the same conversion, so an amount or a number is compared in one
    // text form whatever type the caller gave.
    const QString procurado = CelulasTipadas::textoDe(Value);
    for (int r = std::max(InicialIndex, 1); r <= m_lista->linhas(); ++r) {
        const QString valor = CelulasTipadas::textoDe(GetColumnValue(FieldName, r, false));
        if (blnPartial ? valor.contains(procurado) : valor == procurado)
            return r;
    }
    return -1;
}

// Searches every model column for the text, ignoring case and outer blanks, and selects the first
// row that has it. As the search starts below the current row, calling it again with the same text
// moves on to the next hit.
void CListViewManager::FindAnywhere(const QString &Value)
{
    if (Value.isEmpty() || !m_lista || m_lista->linhas() == 0)
        return;
    const QString padrao = u'*' + EDiv::TrimBrancos(Value).toLower() + u'*';
    const GridModel *m = m_lista->modelo();
    int inicio = m_lista->linhaActual() + 1;
    // Each turn searches from `inicio` to the end. The loop ends with a hit, with any answer other
    // than 1, or when the grid is gone; a full turn without a hit asks again.
    for (;;) {
        for (int r = inicio; r <= m->linhas(); ++r) {
            for (int c = 0; c < m->colunas(); ++c) {
                if (CoincidePadrao(EDiv::TrimBrancos(m->celula(r - 1, c)).toLower(), padrao)) {
                    SetSelectedItem(r);
                    return;
                }
            }
        }
        const int resposta = Prompter::actual().alertYesNo(
            QStringLiteral("Fim de pesquisa"), QStringLiteral("Fim de pesquisa"),
            QStringLiteral("Pretende voltar ao início?"), 1, QStringLiteral("&Sim"), QStringLiteral("&Não"), 2);
        // The grid is tested again because it may be released while the question is open.
        if (resposta != 1 || !m_lista)
            return;
        SetSelectedItem(1);
        // The second turn includes row 1, which the search below the current row would have left
        // out.
        inicio = 1;
    }
}

void CListViewManager::Check_OnOff(bool Value)
{
    if (!m_lista)
        return;
    GridModel *m = m_lista->modelo();
    for (int r = 0; r < m->linhas(); ++r)
        m->setMarcada(r, Value);
}

// Each tick is turned separately, so doing it twice restores the original state.
void CListViewManager::InverteCheck()
{
    if (!m_lista)
        return;
    GridModel *m = m_lista->modelo();
    for (int r = 0; r < m->linhas(); ++r)
        m->setMarcada(r, !m->marcada(r));
}

// Builds a condition from the ticked rows. Two ticked rows with A and B in field Cod give " and
// (Cod=? or Cod=?) " with the values A and B. Names, operator and sign become SQL text as given;
// only the row values are bound.
FragmentoSql CListViewManager::SQLFromListView(const QString &FieldName, const QString &SQLFieldName,
                                               const QString &Operator, QString &SinalIgual) const
{
    const QString juncao = EDiv::TrimBrancos(Operator).isEmpty() ? QStringLiteral(" or ")
                                                                 : u' ' + Operator + u' ';
    // SinalIgual is a reference, so a caller that passed a blank sign gets "=" back.
    if (EDiv::TrimBrancos(SinalIgual).isEmpty())
        SinalIgual = QStringLiteral("=");
    // The row values are still read by FieldName; SQLFieldName serves when the query calls the
    // field something else, for instance with a table prefix.
    const QString campoSql = SQLFieldName.isEmpty() ? FieldName : SQLFieldName;
    // Amount fields are compared as numbers; every other field as text.
    bool soValores = true;
    // One matching column that is not of type 1 is enough to choose text. A name that matches no
    // column leaves the flag true, and its values are bound as amounts.
    for (const ColumnDefinition &col : m_colunas)
        if (col.FieldName.compare(FieldName, Qt::CaseInsensitive) == 0 && col.ColumnType != 1)
            soValores = false;

    FragmentoSql filtro;
    if (!m_lista)
        return filtro;
    const GridModel *m = m_lista->modelo();
    for (int r = 1; r <= m->linhas(); ++r) {
        if (!m->marcada(r - 1))
            continue;
        if (!filtro.texto.isEmpty())
            filtro.texto += juncao;
        // Each pass adds one placeholder and one value, which keeps their number and order equal,
        // as positional binding requires.
        filtro.texto += campoSql + SinalIgual + u'?';
        const QVariant valor = GetColumnValue(FieldName, r, false);
        // The amount goes as text with a decimal point, whatever form the grid shows.
        if (soValores)
            filtro.valores << QVariant(CelulasTipadas::moedaDe(valor).textoPonto());
        else
            filtro.valores << QVariant(CelulasTipadas::textoDe(valor));
    }
    // The leading "and" lets the caller append the result to an existing condition. With no row
    // ticked the fragment stays empty and adds no restriction.
    if (!EDiv::TrimBrancos(filtro.texto).isEmpty())
        filtro.texto = QStringLiteral(" and (") + filtro.texto + QStringLiteral(") ");
    return filtro;
}

// The counterpart of CheckBox_BuildLista: ticks the rows whose value, followed by the separator,
// occurs in the list. Earlier ticks are dropped first, so the result depends on the list alone.
void CListViewManager::CheckBox_SetFromLista(const QString &Lista, const QString &Separador, const QString &FieldName)
{
    Check_OnOff(false);
    if (!m_lista)
        return;
    GridModel *m = m_lista->modelo();
    for (int r = 1; r <= m->linhas(); ++r) {
        // The separator is part of what is sought, so the last entry of the list needs one too:
        // "A;B;" ticks the row with B, "A;B" does not.
        const QString procurado = CelulasTipadas::textoDe(GetColumnValue(FieldName, r, true)) + Separador;
        if (Lista.contains(procurado))
            m->setMarcada(r - 1, true);
    }
}

// Every value is followed by the separator, the last included, as CheckBox_SetFromLista expects.
// Ticked rows A and B with ";" give "A;B;".
QString CListViewManager::CheckBox_BuildLista(const QString &FieldName, const QString &Separador) const
{
    QString lista;
    if (!m_lista)
        return lista;
    const GridModel *m = m_lista->modelo();
    for (int r = 1; r <= m->linhas(); ++r)
        if (m->marcada(r - 1))
            lista += CelulasTipadas::textoDe(GetColumnValue(FieldName, r, false)) + Separador;
    return lista;
}

// Appends after the rows the destination already has. Only the cells are copied: labels and ticks
// are not, so the copies carry no identity. Cells go by position, so both grids need the same
// column layout.
void CListViewManager::CopyAllItemsTo(CListViewManager *clsDestListview, bool /*blnOverwrite*/) const
{
    if (!m_lista || !clsDestListview || !clsDestListview->ListView())
        return;
    const GridModel *origem = m_lista->modelo();
    GridModel *destino = clsDestListview->ListView()->modelo();
    for (int r = 0; r < origem->linhas(); ++r) {
        LinhaGrelha nova;
        nova.celulas = origem->linha(r).celulas;
        destino->acrescentaLinha(std::move(nova));
    }
}

// Inserts the copy before ToPosition, or appends it when ToPosition is 0, negative or past the
// last row. Both ways carry the label, but only an appended copy takes over the source row's tick.
void CListViewManager::CopyItem(qint32 ItemIndex, GridView *DestinListView, qint32 ToPosition) const
{
    if (!m_lista || !DestinListView || ItemIndex < 1 || ItemIndex > m_lista->linhas())
        return;
    // A reference into the source model, so its contents are copied into `nova` before the
    // destination changes; both grids may be the same one.
    const LinhaGrelha &fonte = m_lista->modelo()->linha(ItemIndex - 1);
    GridModel *destino = DestinListView->modelo();
    if (ToPosition != 0 && ToPosition >= 1 && destino->linhas() >= ToPosition) {
        // The rows from ToPosition move down one place; ticks stay where they were.
        QList<bool> marcas;
        for (int r = 0; r < destino->linhas(); ++r)
            marcas << destino->marcada(r);
        LinhaGrelha nova;
        nova.celulas = fonte.celulas;
        nova.etiqueta = fonte.etiqueta;
        destino->insereLinha(ToPosition - 1, std::move(nova));
        // Ticks are put back by position. With on, off, on and an insertion at 2, the result is
        // on, off, on, off: the new row gets the second tick state and the last row, which has no
        // saved state, gets off.
        for (int r = 0; r < destino->linhas(); ++r)
            destino->setMarcada(r, r < marcas.size() && marcas.at(r));
        return;
    }
    LinhaGrelha nova;
    nova.celulas = fonte.celulas;
    nova.etiqueta = fonte.etiqueta;
    nova.marcada = fonte.marcada;
    destino->acrescentaLinha(std::move(nova));
}

// Builds a new manager on another grid with this one's settings and columns, and optionally its
// rows. Whatever manager the caller's pointer held is destroyed.
void CListViewManager::CloneMe(std::unique_ptr<CListViewManager> &classListViewManager, GridView *DestinListView,
                               bool CopyItems) const
{
    // Done before the grid is tested, so without a destination the caller still gets a manager,
    // bound to nothing.
    classListViewManager = std::make_unique<CListViewManager>();
    if (!DestinListView)
        return;
    GridModel *destino = DestinListView->modelo();
    destino->desligaOrdenacao();
    destino->limpaLinhas();
    // The destination is emptied before it is bound, so the columns appended below are its only
    // ones.
    destino->limpaColunas();
    CListViewManager &novo = *classListViewManager;
    novo.setListView(DestinListView);
    novo.setAllowSorting(m_allowSorting);
    novo.setFirstSQL(m_firstSql);
    novo.setIdField(m_idField);
    novo.setMultiSelect(m_multiSelect);
    novo.setParentForm(m_parentForm);
    // If the choice was never made here, the clone is given true rather than this manager's unset
    // value.
    novo.setWithListViewEvents(m_comEventosDado ? m_comEventos : true);
    // The order of the columns must be kept, because the rows below are copied cell by cell.
    // value() gives an empty name where an index has no field name, instead of failing.
    for (std::size_t k = 0; k < m_colunas.size(); ++k) {
        const ColumnDefinition &col = m_colunas[k];
        novo.AppendColumns(col.ColumnCaption, col.ColumnWidth, col.ColumnAlign, col.ColumnType, col.DecimalPlaces,
                           col.DefValuesList, m_fieldNames.value(static_cast<int>(k)));
    }
    if (!CopyItems || !m_lista || m_lista->linhas() == 0)
        return;
    const GridModel *origem = m_lista->modelo();
    for (int r = 0; r < origem->linhas(); ++r) {
        LinhaGrelha nova;
        // As in CopyAllItemsTo, the clone's rows have neither label nor tick from the source.
        nova.celulas = origem->linha(r).celulas;
        destino->acrescentaLinha(std::move(nova));
    }
    // Without a last clicked row nothing is selected.
    if (m_lastItemClicked.isValid())
        novo.SetSelectedItem(m_lastItemClicked.row() + 1);
}

// Sorts by the first column whose field name matches, ignoring case and outer blanks; an unknown
// name does nothing. The work is left to lvwColumnClick, which takes the column's index counted
// from 0.
void CListViewManager::OrderByField(const QString &FieldName, qint32 Order)
{
    const QString procurado = EDiv::TrimBrancos(FieldName).toLower();
    for (int k = 0; k < m_fieldNames.size(); ++k) {
        if (EDiv::TrimBrancos(m_fieldNames.at(k)).toLower() == procurado) {
            lvwColumnClick(k, false, Order);
            return;
        }
    }
}

// ItemIndex is corrected for the caller: 0 or a number past the end becomes the current row, and a
// negative one becomes 1. In a grid of 10 rows with row 4 current, 14 comes back as 4.
void CListViewManager::ChangeItemColor(qint32 Cor, qint32 &ItemIndex)
{
    if (!m_lista || m_lista->linhas() == 0)
        return;
    if (ItemIndex == 0 || ItemIndex > m_lista->linhas())
        ItemIndex = m_lista->linhaActual();
    else if (ItemIndex < 0)
        ItemIndex = 1;
    // Without a current row the substitution above gives no usable number, and nothing is
    // coloured.
    if (ItemIndex < 1)
        return;
    GridModel *m = m_lista->modelo();
    const QColor cor = ApoioListas::corWindows(Cor);
    for (int c = 0; c < m->colunas(); ++c)
        m->setCor(ItemIndex - 1, c, cor);
    m_lista->viewport()->update();
}

// --- XML ---

QString CListViewManager::ListViewToXML(bool WithColDefs) const
{
    // Written directly: the attributes must keep their order, which the document object of
    // the XML wrapper does not keep. Texts follow the wrapper's rule for characters XML cannot
    // carry.
    QString texto;
    // No document start is written, so the text begins at the root element, without an XML
    // declaration.
    QXmlStreamWriter xml(&texto);
    xml.writeStartElement(QStringLiteral("clistviewmanager"));
    if (WithColDefs) {
        xml.writeStartElement(QStringLiteral("coldefs"));
        for (const ColumnDefinition &col : m_colunas) {
            xml.writeStartElement(QStringLiteral("col"));
            xml.writeAttribute(QStringLiteral("colcaption"), clsMSXML::textoAceite(col.ColumnCaption));
            xml.writeAttribute(QStringLiteral("coltype"), QString::number(col.ColumnType));
            xml.writeAttribute(QStringLiteral("collistvaluescambios"), clsMSXML::textoAceite(col.DefValuesList));
            xml.writeAttribute(QStringLiteral("colnumdec"), QString::number(col.DecimalPlaces));
            xml.writeAttribute(QStringLiteral("colwidth"), QString::number(col.ColumnWidth));
            xml.writeAttribute(QStringLiteral("colalignment"), QString::number(col.ColumnAlign));
            xml.writeAttribute(QStringLiteral("fieldname"), clsMSXML::textoAceite(col.FieldName));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeStartElement(QStringLiteral("items"));
    // Without a grid the item list is written empty, but the column definitions can still be
    // given.
    const int linhas = m_lista ? m_lista->linhas() : 0;
    for (int r = 1; r <= linhas; ++r) {
        xml.writeStartElement(QStringLiteral("item"));
        for (const QString &campo : m_fieldNames) {
            // The field name becomes an attribute name, and one that XML does not allow would make
            // the whole text unreadable. Such a column is left out of the items.
            if (!clsMSXML::nomeValido(campo))
                continue;
            const QVariant valor = GetColumnValue(campo, r, false);
            // Amounts are written with a decimal point, the form TextoPontoParaMoeda reads back in
            // XMLToListview.
            const QString t = valor.metaType() == QMetaType::fromType<Moeda>() ? valor.value<Moeda>().textoPonto()
                                                                              : CelulasTipadas::textoDe(valor);
            xml.writeAttribute(campo, clsMSXML::textoAceite(t));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    return texto;
}

namespace {

// A list's XML never declares a DTD; one can only be there to swell the text through its entities.
bool semDtd(const QString &xml)
{
    // A DTD can only stand before the root element, so reading stops at the first element and
    // never walks the rows. Malformed text ends the loop as well and gives true; setContent is
    // left to reject it.
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::DTD)
            return false;
        if (t == QXmlStreamReader::StartElement)
            return true;
    }
    return true;
}

} // namespace

// Replaces the grid's rows, and its columns if asked, from text in the form ListViewToXML writes.
// Labels are not part of that form, so the rows come back without identity, and AddNewItem leaves
// them ticked.
void CListViewManager::XMLToListview(const QString &strxml, bool WithColDefs)
{
    if (!m_lista)
        return;
    GridModel *m = m_lista->modelo();
    m->desligaOrdenacao();
    m->limpaLinhas();
    QDomDocument doc;
    // The order matters: text with a DTD never reaches the parser, so its entities are not
    // expanded.
    const bool lido = semDtd(strxml) && static_cast<bool>(doc.setContent(strxml));
    // Old columns are dropped even if the text cannot be read. Without this option the present
    // columns stay and decide which attributes are read.
    if (WithColDefs) {
        m_colunas.clear();
        m_ordens.clear();
        m_fieldNames.clear();
        m->limpaColunas();
        if (lido) {
            const QDomNodeList cols = doc.elementsByTagName(QStringLiteral("col"));
            for (int i = 0; i < cols.size(); ++i) {
                const QDomElement col = cols.at(i).toElement();
                // Attributes are text; the cast drops any decimals, so "12.7" would give 12.
                auto numero = [&col](const char *nome) {
                    return static_cast<qint32>(ApoioListas::numeroInicial(col.attribute(QLatin1String(nome))));
                };
                // Columns are appended in document order, which also rebuilds the field names the
                // item loop goes through.
                AppendColumns(col.attribute(QStringLiteral("colcaption")), numero("colwidth"), numero("colalignment"),
                              numero("coltype"), static_cast<qint16>(numero("colnumdec")),
                              col.attribute(QStringLiteral("collistvaluescambios")),
                              col.attribute(QStringLiteral("fieldname")));
            }
        }
    }
    if (!lido)
        return;
    const QDomNodeList itens = doc.elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < itens.size(); ++i) {
        const QDomElement item = itens.at(i).toElement();
        // Appends a row and returns its number counted from 1, which SetColumnValue and
        // RemoveItemIndex take as it is.
        const qint32 r = AddNewItem(0);
        bool algum = false;
        for (int k = 0; k < m_fieldNames.size(); ++k) {
            const QString &campo = m_fieldNames.at(k);
            // An absent attribute leaves the cell as AddNewItem made it, which differs from an
            // attribute present but empty.
            if (!item.hasAttribute(campo))
                continue;
            algum = true;
            const QString texto = item.attribute(campo);
            // The value is handed over as an amount and not as text, so that the column receives
            // the type it works with.
            if (k < static_cast<int>(m_colunas.size()) && m_colunas[k].ColumnType == 1) {
                Moeda valor;
                try {
                    valor = TextoPontoParaMoeda(texto);
                } catch (const RuntimeError &) {
                    valor = Moeda(); // an unreadable number reads 0
                }
                SetColumnValue(campo, QVariant::fromValue(valor), r);
            } else {
                SetColumnValue(campo, texto, r);
            }
        }
        // An item with none of the known fields would leave a blank row, so the row just added is
        // taken out again.
        if (!algum)
            RemoveItemIndex(r);
    }
}
