#pragma once
// CListViewManager: the grid manager a screen creates for one list. It binds a GridView,
// defines typed columns (text, amount, date, option list, time), fills rows from SQL or one by
// one, sorts on header clicks with the marks " (Asc.)"/" (Des.)", keeps the selected row bold,
// remembers the user's column widths and order per user, form and list, and offers finding,
// ticking, filters, copies and an XML form of the grid.
//
// Rows are numbered from 1 in display order; 0 (or a negative number, taken as 0) is the
// selected row. Fields are matched trimmed and without regard to case. A row's identity value
// (the field `IdField`) is held beside the row, never in a cell. Types 1, 3, 4, 5 and 6 keep a
// sort value beside the row: amounts sort by value, dates and times by their stored text,
// option lists by the caption shown, texts in Portuguese order.
//
// Signals are delivered synchronously: a slot of RecordCount or ActualRecord may set Cancel.
// The owning screen calls Liberta() from its close handler, while the list still exists, so
// that the layout is saved; the destructor does it when it was not done.

#include "services/ligacao.h"
#include "util/fragmento_sql.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class GridView;
class QKeyEvent;
class QSqlQuery;
struct LinhaGrelha;

class CListViewManager : public QObject {
    Q_OBJECT
public:
    explicit CListViewManager(QObject *parent = nullptr);
    ~CListViewManager() override;

    // --- Binding and properties (clistviewmanager_eventos.cpp) ---
    // Binds the list: no grid lines, headers the user may drag, whole-row selection, the
    // multi-selection given (else single), the parent form found, the saved layout read, the
    // reset sentence added to the tool tip once.
    void setListView(GridView *lista);
    GridView *ListView() const { return m_lista; }
    void setParentForm(QWidget *forma) { m_parentForm = forma; }
    QWidget *ParentForm() const { return m_parentForm; }
    // The row last marked as clicked (column 0), invalid when none.
    QPersistentModelIndex LastItemClicked() const { return m_lastItemClicked; }
    bool Cancel() const { return m_cancel; }
    void setCancel(bool cancel) { m_cancel = cancel; }
    QString IdField() const { return m_idField; }
    void setIdField(const QString &campo) { m_idField = campo; }
    FragmentoSql FirstSQL() const { return m_firstSql; }
    void setFirstSQL(const FragmentoSql &sql) { m_firstSql = sql; }
    FragmentoSql LastSQL() const { return m_lastSql; }
    bool WithListViewEvents() const { return m_comEventos; }
    void setWithListViewEvents(bool valor);
    bool AllowSorting() const { return m_allowSorting; }
    void setAllowSorting(bool valor) { m_allowSorting = valor; }
    bool MultiSelect() const { return m_multiSelect; }
    void setMultiSelect(bool valor);
    bool SetBoldOnSelected() const { return m_boldOnSelected; }
    void setSetBoldOnSelected(bool valor) { m_boldOnSelected = valor; }
    QString SaveColsKeyAdic() const { return m_saveColsKeyAdic; }
    void setSaveColsKeyAdic(const QString &chave) { m_saveColsKeyAdic = chave; }

    // Sorts on the 0-based column: toggling the manager's direction (SetOrder) or with
    // SortOrder (0 ascending, else descending); marks the header.
    void lvwColumnClick(int coluna, bool SetOrder, qint32 SortOrder);
    // Every header back to its defined caption.
    void SetColumnHeaderCaptions();
    // Marks a clicked or ticked row (ListItemClick when it differs from the last one).
    void lvwItemClick(const QPersistentModelIndex &lvwItem, bool FromItemCheck);
    // Selects row ItemIndex (beyond the last: the last; below 1: the current one stays) and
    // raises ListItemClick with no previous row.
    void SetSelectedItem(qint32 ItemIndex);
    // Saves the layout, lets go of the list and clears the manager's state.
    void Liberta();

    // --- Columns and cell values (clistviewmanager_colunas.cpp) ---
    // Types: 0 and 2 text, 1 amount (DecimalPlaces shown), 3 date, 4 option list
    // (DefValuesList), 5 time, 6 time with seconds. Width in twips (0 hidden); alignment 0 left,
    // 1 right, 2 centre. A field name already used is reported ("CListViewManager",
    // "AppendColumns") and adds nothing.
    void AppendColumns(const QString &ColumnCaption, qint32 ColumnWidth, qint32 ColumnAlign, qint32 ColumnType,
                       qint16 DecimalPlaces, const QString &DefValuesList, const QString &FieldName);
    // Writes a cell by type (Null: "" or 0). No rows, a row beyond the last or an unknown field:
    // nothing. No selected row for 0 throws.
    void SetColumnValue(const QString &FieldName, const QVariant &Value, qint32 ItemIndex = 0);
    // The shown text (TextValue), or the value: an amount as Moeda, a date, time or key as its
    // stored text, other columns the shown text; the identity value for IdField. Empty
    // (invalid QVariant) for no rows, a row beyond the last or an unknown field. Never fails.
    QVariant GetColumnValue(const QString &FieldName, qint32 ItemIndex = 0, bool TextValue = false) const;
    // NewPos above 0: the column's display position; -1: its defined one.
    void SetColumnOrder(const QString &FieldName, qint16 NewPos);
    void SetColumnVisible(const QString &FieldName, bool Value);
    void SetColumnVisible_Multiple(const QString &FieldNameStartWith, bool Value);

    // --- Loading and changing rows (clistviewmanager_linhas.cpp) ---
    // Clears and fills the list from the statement (blank: LastSQL, else FirstSQL), every row
    // ticked, in the statement's order: RecordCount once, ActualRecord after each row, Cancel
    // tested after each row. With blnKeepPosition the row at the former position is selected.
    // A failure shows the error number and text; the rows loaded so far stay.
    void Load(const Ligacao &connConnection, const FragmentoSql &strSqlStatement, bool blnKeepPosition);
    // Appends the statement's first row, selects and marks it. Failures reach the caller.
    void AddItem(const Ligacao &connActiva, const FragmentoSql &strSQL);
    // Rewrites the selected row from the statement's first row (its tick kept).
    void UpdateSelectedItem(const Ligacao &connActiva, const FragmentoSql &strSQL);
    // 0 or less appends an empty row (selected, ticked, bold); a positive index inserts one
    // there. The new row's number.
    qint32 AddNewItem(qint32 ItemIndex = 0);
    void RemoveItemIndex(qint32 ItemIndex);
    // Removes the rows whose identity value reads as MarkChar.
    void RemoveMarkedItems(const QString &MarkChar);
    // Removes the first row whose identity value is the whole number IdNumber.
    void RemoveItemID(qint64 IdNumber);

    // --- Finding, copying, cloning, ticks and XML (clistviewmanager_utilidades.cpp) ---
    qint32 GetCheckedCount() const;
    qint32 GetSelectedCount() const;
    // The first row from InicialIndex whose value of the field equals Value (blnPartial:
    // contains it, case-sensitive); -1 when none.
    qint32 FindItem(const QString &FieldName, const QVariant &Value, qint32 InicialIndex, bool blnPartial) const;
    // Selects the next row with a shown cell matching "*value*" (case ignored, wildcards kept);
    // at the end asks whether to start again.
    void FindAnywhere(const QString &Value);
    void Check_OnOff(bool Value);
    void InverteCheck();
    // " and (F=? or F=?) " over the ticked rows, the values to bind (amounts as numbers);
    // a blank sign is written back as "=". Empty when nothing is ticked.
    FragmentoSql SQLFromListView(const QString &FieldName, const QString &SQLFieldName, const QString &Operator,
                                 QString &SinalIgual) const;
    void CheckBox_SetFromLista(const QString &Lista, const QString &Separador, const QString &FieldName);
    QString CheckBox_BuildLista(const QString &FieldName, const QString &Separador) const;
    // Appends every row's cells to the other manager's list (always appended).
    void CopyAllItemsTo(CListViewManager *clsDestListview, bool blnOverwrite) const;
    void CopyItem(qint32 ItemIndex, GridView *DestinListView, qint32 ToPosition) const;
    // A new manager on the destination list with this one's settings and columns.
    void CloneMe(std::unique_ptr<CListViewManager> &classListViewManager, GridView *DestinListView,
                 bool CopyItems) const;
    void OrderByField(const QString &FieldName, qint32 Order);
    // A Windows colour (0x00BBGGRR) for the row; the index used is written back.
    void ChangeItemColor(qint32 Cor, qint32 &ItemIndex);
    QString ListViewToXML(bool WithColDefs) const;
    void XMLToListview(const QString &strxml, bool WithColDefs);

    // The layout text of the list's keyed columns: "K<field>:<width>:<position>;" each.
    QString LayoutColunas() const;

Q_SIGNALS:
    void RecordCount(qint32 &lngNumRegs);
    void ActualRecord(qint32 &lngRecordNumber);
    void KeyDelete();
    void ListItemClick(const QPersistentModelIndex &PreviousItem, const QPersistentModelIndex &Item);

private:
    struct ColumnDefinition {
        QString ColumnCaption;
        qint16 ColumnNumber = 0;
        qint32 ColumnType = 0;
        qint16 DecimalPlaces = 0;
        qint16 SourceColumn = 0;
        QString DefValuesList;
        bool IsSortColumn = false;
        bool InUse = false;
        qint32 ColumnWidth = 0;
        QString FieldName;
        qint32 ColumnAlign = 0;
        qint16 HeaderIndex = 0;
    };
    struct CamposCarga;

    // Columns
    int indiceCampo(const QString &campo) const;
    int celulaOrdem(int coluna) const;
    void recalculaEtiquetas();
    void aplicaLayout();
    void repoeLayout();
    bool temOrdem(int coluna) const;
    int registoOrdem(int coluna) const;

    // Rows
    int linhaPedida(qint32 ItemIndex) const;
    QPersistentModelIndex indiceLinha(int linha) const;
    CamposCarga camposCarga(const QSqlQuery &q) const;
    void preencheLinha(LinhaGrelha &linha, const QSqlQuery &q, CamposCarga &campos, bool marcar);
    void SetItemBold(const QPersistentModelIndex &linha, bool ligado);
    void seleccionaEMarca(int linha);

    // Events
    bool eventosLigados();
    void cabecalhoClicado(int coluna);
    void linhaClicada(int linha);
    void marcacaoClicada(int linha);
    void teclaPremida(QKeyEvent *e);
    void teclaLargada(QKeyEvent *e);
    void focoRecebido();

    // Layout in the user's settings
    bool servidorAcessivel() const;
    bool chaveLayout(QString &nomeForm, QString &chave) const;
    void leLayout();
    void guardaLayout();

    QPointer<GridView> m_lista;
    QList<QMetaObject::Connection> m_ligacoes;
    std::vector<ColumnDefinition> m_colunas; // column records, in append order
    std::vector<ColumnDefinition> m_ordens;  // sort records, in the order of their columns
    QStringList m_fieldNames;
    QPointer<QWidget> m_parentForm;
    FragmentoSql m_firstSql;
    FragmentoSql m_lastSql;
    QString m_idField;
    bool m_cancel = false;
    QPersistentModelIndex m_lastItemClicked;
    bool m_comEventos = false;
    bool m_comEventosDado = false;
    bool m_allowSorting = true;
    bool m_multiSelect = false;
    bool m_multiSelectDado = false;
    bool m_boldOnSelected = true;
    QString m_saveColsKeyAdic;
    QString m_layout;
    QStringList m_entradasLayout;
    bool m_ctrlPremido = false;
    int m_sentidoOrdem = 0;
    bool m_libertado = false;
};
