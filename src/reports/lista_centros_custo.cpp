/*
 * Shows the cost centres as a tick list and turns the ticks into an SQL condition for a report.
 * CarregaCC fills the rows under the column names set in Colunas, and condicao reads the codes
 * back through the same CentroCusto name, so the names must agree in all three places.
 */
#include "reports/lista_centros_custo.h"

#include "lists/mervo_listas.h"
#include "reports/centros_custo_dados.h"
#include "services/pesquisa_tabelas.h"
#include "util/runtime_error.h"

#include <QKeyEvent>

namespace {
const QString Colunas =
    QStringLiteral(",330,,,NumRegisto/C.Custo,1200,,,CentroCusto/Centro de Custo,4800,,,CentroCustoDesignacao/");
}

ListaCentrosCusto::ListaCentrosCusto(QWidget *parent) : GridView(parent)
{
    setObjectName(QStringLiteral("lvwCCusto"));
    MervoListas::Cria_lvwLISTA(this, Colunas);
    setCaixas(true);
    // The signal's column number is raised by one for OrdenaLista: column 0 is passed as 1.
    connect(this, &GridView::cabecalhoClicado, this,
            [this](int coluna) { MervoListas::partilhado().OrdenaLista(this, coluna + 1); });
    connect(this, &GridView::teclaLargada, this, [this](QKeyEvent *e) {
        if (e->key() == Qt::Key_Menu)
            MervoListas::LVW_LISTA_Inverte_Check(this, false);
    });
    connect(this, &GridView::ratoLargado, this, [this](Qt::MouseButton b) {
        if (b == Qt::RightButton)
            MervoListas::LVW_LISTA_Inverte_Check(this, true);
    });
}

bool ListaCentrosCusto::CarregaCC(const QSqlDatabase &db, const QString &caption)
{
    // Clearing first keeps a second load from adding the centres again below the old ones.
    modelo()->limpaLinhas();
    try {
        for (const CentrosCusto::Centro &c : CentrosCusto::ler(db)) {
            const qint32 n = MervoListas::lvw_AddLinha(this);
            MervoListas::lvw_PutValue(this, n, QStringLiteral("CentroCusto"), c.codigo);
            MervoListas::lvw_PutValue(this, n, QStringLiteral("CentroCustoDesignacao"), c.designacao);
            // lvw_AddLinha's row number is one higher than the model's index, so row 1 is ticked
            // as index 0.
            modelo()->setMarcada(n - 1, true);
        }
    } catch (const RuntimeError &e) {
        // Rows added before the failure are dropped, so a partial list cannot pass for the full
        // set of centres.
        modelo()->limpaLinhas();
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, caption, QStringLiteral("CarregaCC"));
        return false;
    }
    limpaSeleccao();
    return true;
}

FragmentoSql ListaCentrosCusto::condicao(const QString &coluna) const
{
    FragmentoSql f = MervoListas::lvw_Gerar_SQL_str(const_cast<ListaCentrosCusto *>(this),
                                                    QStringLiteral("CentroCusto"), coluna, QString(), false);
    // A blank fragment would add no restriction, and a list with nothing ticked would then select
    // every centre; this comparison is returned instead.
    if (f.emBranco())
        return FragmentoSql(QStringLiteral(" and ") + coluna + QStringLiteral("='XXXXXXXXXX' "));
    return f;
}
