// The movement types of the other products, listed in a caller's list.
#include "lists/mervo_listas.h"

#include "lists/grid_view.h"
#include "lists/tipos_movimento_dados.h"

// Replaces the list's rows with the movement types read, two fixed cells first and then one cell
// for each flag that is true.
void MervoListas::Carregar_TiposMovimento_lvw(GridView *lvwListinha, const FragmentoSql &strSQL_AND,
                                              bool blnCarregaModulo, bool blnCarregaAfecta_Cli,
                                              bool blnCarregaAfecta_For, bool blnCarregaAfecta_STK, bool blnItemCheck,
                                              bool blnCarregaAfecta_CAIXA, bool blnCarregaAfecta_Banco,
                                              FragmentoSql &strOrder)
{
    // strOrder is the caller's own object, so the default order put in here is still there after
    // the call.
    if (strOrder.emBranco())
        strOrder = FragmentoSql(QStringLiteral(" Order by Modulo,Descricao"));
    GridModel *modelo = lvwListinha->modelo();
    modelo->limpaLinhas();
    TiposMovimentoDados::le(strSQL_AND, strOrder, [&](const TipoMovimento &t) {
        LinhaGrelha linha;
        linha.celulas = {t.codigo, t.descricao};
        linha.marcada = blnItemCheck;
        // The array order fixes the cell order, and the caller's columns must match it: with only
        // blnCarregaAfecta_Cli and blnCarregaAfecta_Banco true, a row holds codigo, descricao,
        // afectaCli, afectaBan. The strings are references into t, valid only during this
        // callback.
        const std::pair<bool, const QString &> pedidos[] = {
            {blnCarregaModulo, t.modulo},         {blnCarregaAfecta_Cli, t.afectaCli},
            {blnCarregaAfecta_For, t.afectaFor},  {blnCarregaAfecta_STK, t.afectaStk},
            {blnCarregaAfecta_CAIXA, t.afectaCaixa}, {blnCarregaAfecta_Banco, t.afectaBan}};
        for (const auto &[pedido, valor] : pedidos)
            if (pedido)
                linha.celulas << valor;
        modelo->acrescentaLinha(std::move(linha));
    });
}
