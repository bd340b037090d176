/*
 * Lets the user edit a trip's split in a temporary copy of the caller's grid and hands it back
 * only on confirmation. `Abrir` drives the whole run: `prepara` merges the stored centres with the
 * caller's rows, `mostra` waits for the answer, and `devolve` writes the result. The shares live
 * as text in the list's Peso column, with no second copy in the class. Whatever changes that
 * column must therefore call `SomaPerc` afterwards, because `cmdGravar_Click` judges the split by
 * the total label alone.
 */
#include "movements/frm_mov_viagens_centro_custos.h"

#include "controls/valor.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "movements/frm_mov_viagens_centro_custos_calculo.h"
#include "movements/viagens_ccustos_lista.h"
#include "services/leitura_limitada.h"
#include "util/ediv.h"
#include "util/numeros.h"
#include "util/prompter.h"
#include "util/sessao.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QStyle>

#include <algorithm>

namespace {

const QString Peso = QStringLiteral("Peso");

// Used for the list cells and for the total label alike; both are parsed back with
// `TextoParaMoeda`, so the format must stay readable to it.
QString percentagem(Moeda m)
{
    return EDiv::FDNum(m, DecimaisMoeda).trimmed();
}

// Rows count from 1; `lvwCCusto_ItemClick` passes 0 for the current row.
Moeda pesoDaLinha(GridView *g, qint32 linha)
{
    return TextoParaMoeda(MervoListas::lvw_GetValue(g, linha, Peso));
}

QList<ViagemCCustoLista> linhasDoEcra(GridView *g)
{
    QList<ViagemCCustoLista> r;
    // Without a caller's grid the overlay is empty, so `prepara` lists the centres with a share of
    // 0.
    if (!g)
        return r;
    for (qint32 n = 1; n <= g->linhas(); ++n) {
        ViagemCCustoLista c;
        // Blank or non-numeric text converts to 0, so a row without a record number carries 0.
        c.NumRegisto = MervoListas::lvw_GetValue(g, n, QStringLiteral("NumRegisto")).trimmed().toLongLong();
        c.CentroCusto = MervoListas::lvw_GetValue(g, n, QStringLiteral("CentroCusto"));
        c.CentroCustoDesignacao = MervoListas::lvw_GetValue(g, n, QStringLiteral("CentroCustoDesignacao"));
        c.Peso = pesoDaLinha(g, n);
        c.Valor = TextoParaMoeda(MervoListas::lvw_GetValue(g, n, QStringLiteral("Valor")));
        r << c;
    }
    return r;
}

} // namespace

// Slashes part the columns and commas their fields. The last field is the tag by which cells are
// read and written here, so renaming one means changing the code that uses it. Valor has width 0:
// it is not edited in this dialog, only carried along with its row.
const QString frmMovViagens_CentroCustos::EspecColunas = QStringLiteral(
    "Nº Registo,330,,,NumRegisto/C.Custo,1200,,,CentroCusto/Centro de Custo,3200,,,CentroCustoDesignacao/"
    "Perc.,1200,D,,Peso/Valor,0,D,,Valor/");

frmMovViagens_CentroCustos::frmMovViagens_CentroCustos(QWidget *parent)
    : frmMovViagensDialogo(parent, QStringLiteral("frmMovViagens_CentroCustos"),
                           QStringLiteral("Definição de Centro de Custos"), 6510, 8730)
{
    m_lvwCCusto = new GridView(this);
    m_lvwCCusto->setObjectName(QStringLiteral("lvwCCusto"));
    m_lvwCCusto->setCaixas(true);
    m_lvwCCusto->setGeometry(px(120), px(120), px(6180), px(6300));

    rotulo(QStringLiteral("Percentagem ---------->"), 120, 6570, 2200, 255)->setObjectName(QStringLiteral("Label1_3"));
    m_evalPercentagem = new Valor(this);
    m_evalPercentagem->setObjectName(QStringLiteral("evalPercentagem"));
    m_evalPercentagem->setGeometry(px(2400), px(6540), px(1400), px(315));
    m_cmdActualizar = botao(QStringLiteral("cmdActualizar"), QStringLiteral("&Actualizar"), 3900, 6510, 1455, 375, false);

    linha(120, 7020, 6180);
    m_cmdGravar = botao(QStringLiteral("cmdGravar"), QStringLiteral("&Gravar"), 120, 7140, 1455, 600, true);
    m_cmdFechar = botao(QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"), 1680, 7140, 1455, 600, true);
    m_lblPercTotal = rotulo(QStringLiteral("0.00 %"), 3300, 7230, 3000, 420);
    m_lblPercTotal->setObjectName(QStringLiteral("lblPercTotal"));
    m_lblPercTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = m_lblPercTotal->font();
    f.setBold(true);
    f.setPointSizeF(13.5);
    m_lblPercTotal->setFont(f);
    m_lblPercTotal->setToolTip(QStringLiteral("Total da Percentagem aplicada"));

    for (QWidget *w : std::initializer_list<QWidget *>{m_lvwCCusto, m_evalPercentagem, m_cmdActualizar, m_cmdGravar,
                                                       m_cmdFechar, m_lblPercTotal})
        w->setProperty("Tag", QStringLiteral("1"));

    // Only the user's ticks share again: ticks set while loading leave the stored shares.
    connect(m_lvwCCusto, &GridView::marcacaoClicada, this, &frmMovViagens_CentroCustos::CalculaPerc);
    connect(m_lvwCCusto, &GridView::linhaClicada, this, &frmMovViagens_CentroCustos::lvwCCusto_ItemClick);
    // The signal counts columns from 0 and `OrdenaLista` from 1.
    connect(m_lvwCCusto, &GridView::cabecalhoClicado, this,
            [this](int coluna) { MervoListas::partilhado().OrdenaLista(m_lvwCCusto, coluna + 1); });
    connect(m_cmdActualizar, &QPushButton::clicked, this, &frmMovViagens_CentroCustos::cmdActualizar_Click);
    connect(m_cmdGravar, &QPushButton::clicked, this, &frmMovViagens_CentroCustos::cmdGravar_Click);
    connect(m_cmdFechar, &QPushButton::clicked, this, &frmMovViagens_CentroCustos::cmdFechar_Click);

    carrega();
    m_evalPercentagem->setDecimais(2);
    m_evalPercentagem->setComprimento(0);
}

void frmMovViagens_CentroCustos::Abrir(const QString &strIDProcesso_, GridView *lvwMyLista)
{
    // The dialog lives only for this call, so its rows must be copied out before returning. Both
    // early exits leave the caller's grid as it was.
    frmMovViagens_CentroCustos f(lvwMyLista ? lvwMyLista->window() : nullptr);
    if (!AberturaLimitada::executa(QStringLiteral("A janela «") + f.windowTitle() + QStringLiteral("» não abriu"),
                                   [&] { f.prepara(strIDProcesso_, lvwMyLista); }))
        return;
    if (f.mostra())
        f.devolve(lvwMyLista);
}

void frmMovViagens_CentroCustos::prepara(const QString &strIDProcesso_, GridView *lvwMyLista)
{
    m_processo = strIDProcesso_;
    // The columns must exist before the rows are filled, since cells are found by column tag.
    MervoListas::Cria_lvwLISTA(m_lvwCCusto, EspecColunas);
    // The screen's rows are the trip's working split, saved or not: they win over the stored one.
    Viagens::PreencheCCustosViagem(
        m_lvwCCusto,
        SobrepoeCentrosDoEcra(Viagens::CarregaCCustosViagem(QSqlDatabase::database(LigacaoGeral, false), m_processo, true),
                              linhasDoEcra(lvwMyLista)));
    // Shows the current row's share in the percentage box from the start, without waiting for a
    // click.
    if (m_lvwCCusto->linhas() > 0)
        lvwCCusto_ItemClick();
    SomaPerc();
    cedeDesignacao();
}

// The list widens its columns to their captions and numbers: the designation gives the room back,
// so that the percentages end inside the list, its scroll bar counted.
void frmMovViagens_CentroCustos::cedeDesignacao()
{
    const int coluna = MervoListas::ColunaDoCampo(m_lvwCCusto, QStringLiteral("CentroCustoDesignacao"));
    if (coluna < 0)
        return;
    QHeaderView *h = m_lvwCCusto->header();
    const int barra = m_lvwCCusto->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_lvwCCusto);
    // With a list 640 wide, a frame of 1 and a scroll bar of 16, 622 remain; columns totalling 700
    // exceed that by 78, so a designation of 300 shrinks to 222. It never goes below a third of
    // its width, here 100, even if some excess then remains.
    const int excesso = h->length() - (m_lvwCCusto->width() - 2 * m_lvwCCusto->frameWidth() - barra);
    if (excesso > 0)
        h->resizeSection(coluna, std::max(h->sectionSize(coluna) - excesso, h->sectionSize(coluna) / 3));
}

void frmMovViagens_CentroCustos::devolve(GridView *lvwMyLista) const
{
    if (!lvwMyLista)
        return;
    // Emptying first drops centres whose share fell to 0; when no share is above 0 the grid stays
    // empty.
    lvwMyLista->modelo()->limpaLinhas();
    for (qint32 n = 1; n <= m_lvwCCusto->linhas(); ++n)
        if (pesoDaLinha(m_lvwCCusto, n) > Moeda())
            MervoListas::LVW_Copiar_para_Outro(m_lvwCCusto, lvwMyLista, true, false, n);
}

void frmMovViagens_CentroCustos::SomaPerc()
{
    Moeda soma;
    // Adds every row, ticked or not, because `cmdActualizar_Click` can give a share to an unticked
    // centre.
    for (qint32 n = 1; n <= m_lvwCCusto->linhas(); ++n)
        soma += pesoDaLinha(m_lvwCCusto, n);
    m_lblPercTotal->setText(percentagem(soma));
}

void frmMovViagens_CentroCustos::CalculaPerc()
{
    // Every share typed before goes: the ticked centres share 100 % afresh.
    QList<qint32> marcadas;
    // The ticked rows are collected before any share is written, as each part depends on how many
    // there are. The model counts rows from 0, the list from 1.
    for (qint32 n = 1; n <= m_lvwCCusto->linhas(); ++n) {
        MervoListas::lvw_PutValue(m_lvwCCusto, n, Peso, percentagem(Moeda()));
        if (m_lvwCCusto->modelo()->marcada(n - 1))
            marcadas << n;
    }
    // One part per ticked row, in list order, so the lowest ticked row takes the rounding
    // remainder. With nothing ticked the list is empty and the total stays at 0.
    const QList<Moeda> partes = PartesIguais(int(marcadas.size()), DecimaisMoeda);
    for (qsizetype i = 0; i < marcadas.size(); ++i)
        MervoListas::lvw_PutValue(m_lvwCCusto, marcadas.at(i), Peso, percentagem(partes.at(i)));
    SomaPerc();
}

void frmMovViagens_CentroCustos::cmdActualizar_Click()
{
    const Moeda cem = Moeda::deInteiro(100);
    // The figure is held between 0 and 100 and put back in the box, so the user sees what is
    // really stored: 120 becomes 100, -5 becomes 0.
    Moeda v = m_evalPercentagem->valor();
    if (v < Moeda())
        v = Moeda();
    else if (v > cem)
        v = cem;
    m_evalPercentagem->setValor(v);
    qint32 linha = 0;
    // Only the selected row changes; ticks and other shares stay. Raising one half of a 50/50
    // split to 60 gives 110, which `cmdGravar_Click` refuses until another row is lowered.
    if (MervoListas::lvw_SelectLinha(m_lvwCCusto, linha) > 0)
        MervoListas::lvw_PutValue(m_lvwCCusto, linha, Peso, percentagem(v));
    SomaPerc();
    m_lvwCCusto->setFocus(Qt::OtherFocusReason);
}

void frmMovViagens_CentroCustos::cmdGravar_Click()
{
    // The comparison is exact, so 99.99 is refused; this is why `PartesIguais` gives the remainder
    // to the last share.
    const Moeda total = TextoParaMoeda(m_lblPercTotal->text());
    if (total != Moeda() && total != Moeda::deInteiro(100)) {
        Prompter::actual().alertInfo(QStringLiteral("Controlo de Percentagem"),
                                     QStringLiteral("Não pode ser diferente de 0% ou 100%!"), 0, QStringLiteral("&Ok"));
        return;
    }
    confirma();
}

void frmMovViagens_CentroCustos::lvwCCusto_ItemClick()
{
    // With no current row the box keeps its figure.
    if (m_lvwCCusto->linhaActual() > 0)
        m_evalPercentagem->setValor(pesoDaLinha(m_lvwCCusto, 0));
}
