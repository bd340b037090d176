#pragma once
// The common services' list members (the `Mervo` list-view helpers): lists built from a column
// specification (`EspecColunas`), sorted on header clicks, filled from SQL, read and written
// by row number and field name, ticked, filtered and copied. They work on a GridView and sit
// above the common services, so they form this facet of `Mervo` instead of members of the
// services' class; the screens call them under the same names (MervoListas::Cria_lvwLISTA...).
//
// Rows are numbered from 1 in display order; 0 (and, where said, a negative number) stands for
// the selected row. A column is found by its tag (the field name of its entry), compared upper-
// cased and untrimmed, the first from the left. Date and amount entries get a hidden sort column
// after the visible ones, "DATA_" or "VALOR_" + caption, tagged "DATA_"/"VALOR_" + field name.

#include "services/ligacao.h"
#include "util/fragmento_sql.h"

#include <QString>

class CListViewManager;
class GridView;

class MervoListas {
public:
    // The shared instance: it keeps the program's one sort-direction switch.
    static MervoListas &partilhado();

    // --- Set-up from a column specification (mervo_listas_colunas.cpp) ---
    // Removes every row and column and builds the columns of `EspecColunas`. A duplicate key,
    // more than 40 date and amount entries or a text longer than 32767 characters stop the
    // set-up with the run-time error report ("ListView", "Cria_lvwLista"); the columns added so
    // far remain.
    static void Cria_lvwLISTA(GridView *lvwLisTTview, const QString &strNome_Comp_Alinha_KEY_BARRAdireita);
    // Sorts by the 1-based clicked column (a date or amount column by its hidden sort column,
    // by date or by value), alternating the program's one direction (first click descending),
    // and marks the clicked header " (Des.)"/" (Asc.)". Errors are ignored.
    void OrdenaLista(GridView *lvwLisTTview, int intColumnHeader_Index_CLICK);
    // Fills rows from the statement by the columns' tags. Mode "" reloads, "A" rewrites the
    // selected row (not its first cell), "N" appends and selects each row, anything else
    // appends. An empty Connetti becomes `LigacaoGeral` (written back). Nothing for a blank
    // statement or while `LigacaoGeral` is not set up. A Null date or amount shows an empty
    // cell and sorts as no date / as 0. Failures stop the load with the run-time error report
    // ("CarregaLvw_Geral"); the rows loaded so far remain. A sorted list is sorted again.
    static void CarregaLVW_GERAL(GridView *lvwListaView, const FragmentoSql &strSQLGeral, const QString &strAcciones,
                                 bool blnCheckBox, Ligacao &Connetti);
    static void CarregaLVW_GERAL(GridView *lvwListaView, const FragmentoSql &strSQLGeral,
                                 const QString &strAcciones = QString(), bool blnCheckBox = false);
    // Recomputes the hidden sort cells of row lngRegisto_LVW (0: every row, with the main
    // window's progress bar) from the cells shown. Errors reach the caller.
    static void Carrega_Lista_CamposESPCIAL(GridView *lvwLisTTview, qint32 lngRegisto_LVW);
    // Brings an amount text to six decimals (written back and returned).
    static QString AcertaDecimais(QString &strValor);

    // --- Rows, cells and ticked rows (mervo_listas_linhas.cpp) ---
    // Appends an empty row, selects and shows it; its number, 0 on failure.
    static qint32 lvw_AddLinha(GridView *lvwLisTTview);
    // Writes a cell (0 or less: the selected row). Nothing on a list without rows; an unknown
    // field shows "Campo não encontrado na Grelha -> " + field. A row beyond the list, or no
    // selected row when one is asked for, throws RuntimeError.
    static void lvw_PutValue(GridView *lvwLisTTview, qint32 lngLinha, const QString &strCampo,
                             const QString &strValor);
    // Reads a cell (0: the selected row); "" on a list without rows or for an unknown field
    // (with the message). A negative row, a row beyond the list or no selected row throws.
    static QString lvw_GetValue(GridView *lvwLisTTview, qint32 lngLinha, const QString &strCampo);
    // The 0-based column whose tag is the field (compared upper-cased), -1 when none.
    static int ColunaDoCampo(const GridView *lvwLisTTview, const QString &strCampo);
    // Selects and shows row lngIndex (0 or less: the selected row, whose number is written
    // back); the row's number, 0 on an empty list.
    static qint32 lvw_SelectLinha(GridView *lvwLisTTview, qint32 &lngIndex);
    // Selects the row and gives every cell of it the colour (0x00BBGGRR) and the bold setting.
    static void LVW_Lista_Cor_Registo(GridView *LVWlistass, qint32 Cores, const QString &strRegSelect, bool blnBold);
    static qint32 Conta_LVW_Registos_Checked(GridView *lvwListaParaContar);
    // Pops up "Inverte Seleção", "Ligar Todos", "Desligar Todos" at the mouse or by the list,
    // applies the chosen entry to every row; True when an entry was chosen.
    static bool LVW_LISTA_Inverte_Check(GridView *LVWlistass, bool blnCom_Rato);
    // Filter from the ticked rows: " And (F=? or F=?) " with the values X + V + X to bind; or,
    // with blnParaCabListagem, the heading text (values joined by "/") in `texto`. Empty when
    // nothing is ticked. An unknown field throws.
    static FragmentoSql lvw_Gerar_SQL_str(GridView *lvwListta, const QString &strCampoLVW, const QString &strCampoSQL,
                                          const QString &strAspaAdicional, bool blnParaCabListagem);
    // The same filter over the ticked rows of a managed list.
    static FragmentoSql GerarSQLfromClsLvw(CListViewManager *clslvwListView, const QString &strCampo,
                                           const QString &clslvwField, const QString &strAspaAdicional);
    // Merges adjacent rows equal in every other column, adding their amounts in sub-item
    // intColunaAcumuladora (its 0-based column, at least 1).
    static void LVW_AcumularColuna(GridView *lvwListita, int intColunaAcumuladora);

    // --- Copying, moving, paging and saved widths (mervo_listas_copia.cpp) ---
    // Appends the source's columns (text, width, alignment) and/or rows (text, tick when the
    // destination shows boxes, cells) to the destination; lngRegistoPassar 0: every row.
    // Errors reach the caller; what was appended stays.
    static void LVW_Copiar_para_Outro(GridView *lvwOriggem, GridView *lvwDesttino, bool blnPassaRegistos_da_Origem,
                                      bool blnPassaColunas_da_Origem, qint32 lngRegistoPassar);
    // Exchanges the selected row's cells but the first with the row above / below and moves
    // the selection with them.
    static void LVW_PassaRegisto_Cima_Baixo(GridView *lvwOriggem, bool blnParaCima, bool blnParaBaixo);
    // EDiv's row mover: exchanges row Item (1-based) with the row below (UpDown 1) or above (2):
    // text, cells, tag and, when boxes are shown, tick; the selection follows. Nothing at either
    // end; another UpDown throws the index error.
    static void MoveListViewItem(GridView *lvwListView, int Item, qint32 UpDown);
    // Moves the selection intRegistosSalta rows (8 when not above 0) back ("-") or forward ("+").
    static void lvw_SaltaPagina(GridView *lvwListex, int intRegistosSalta, const QString &strSinal);
    // Column widths in twips in the user's settings: group strNomeForm, key "<list>_<n>".
    static void LVW_Lista_SaveSettings(GridView *LVWlistass, const QString &strNomeForm);
    static void LVW_Lista_GetSettings(GridView *LVWlistass, const QString &strNomeForm);

    // --- The other products' movement types (mervo_listas_tipos_movimento.cpp) ---
    // Replaces the list's rows by the types of TabTipoMov (Numregisto > 0, the caller's filter,
    // strOrder; a blank order becomes " Order by Modulo,Descricao", written back): the code,
    // the description, then only the values asked for, in the order module, clients, suppliers,
    // stock, cash, bank; every row ticked when asked. The columns are the caller's. A failing
    // read stops the fill, keeps the rows added and raises RuntimeError.
    static void Carregar_TiposMovimento_lvw(GridView *lvwListinha, const FragmentoSql &strSQL_AND, bool blnCarregaModulo,
                                            bool blnCarregaAfecta_Cli, bool blnCarregaAfecta_For,
                                            bool blnCarregaAfecta_STK, bool blnItemCheck, bool blnCarregaAfecta_CAIXA,
                                            bool blnCarregaAfecta_Banco, FragmentoSql &strOrder);

private:
    int m_sentidoOrdem = 0; // 1 descending, 0 ascending; every click flips it
};
