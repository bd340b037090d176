// Rows, cells and ticks of the lists built from a column specification.
#include "lists/mervo_listas.h"

#include "lists/apoio_listas.h"
#include "lists/clistviewmanager.h"
#include "lists/grid_view.h"
#include "util/ediv.h"
#include "util/janela_principal.h"
#include "util/numeros.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>

#include <cmath>

namespace {

// The first column from the left whose tag equals the field, both upper-cased; -1 when none.
int colunaDoCampo(const GridModel *m, const QString &campo)
{
    // Hidden sort columns carry a prefixed tag, so they answer only to a name such as
    // "DATA_emissao", not to the plain field name.
    const QString procurado = campo.toUpper();
    for (int c = 0; c < m->colunas(); ++c)
        if (m->coluna(c).etiqueta.toUpper() == procurado)
            return c;
    return -1;
}

void campoNaoEncontrado(const QString &campo)
{
    Prompter::actual().messageBox(QStringLiteral("Campo não encontrado na Grelha -> ") + campo,
                                  IconeCaixa::Exclamacao);
}

[[noreturn]] void semLinha()
{
    throw RuntimeError(ErroNumero::ObjectoNaoDefinido, QStringLiteral("Object variable or With block variable not set"));
}

[[noreturn]] void foraDaLista()
{
    throw RuntimeError(35600, QStringLiteral("Index out of bounds"));
}

// The 0-based row of a 1-based number (0 or less: the selected one when `zeroSeleccionada`).
int linhaPedida(const GridView *lista, qint32 numero)
{
    // Number 3 gives index 2, and 0 with row 5 selected gives index 4. With nothing selected, or
    // with a number past the end, the call does not return but throws.
    const int r = numero <= 0 ? lista->linhaActual() : numero;
    if (r == 0)
        semLinha();
    if (r > lista->linhas())
        foraDaLista();
    return r - 1;
}

// Handlers run inside this call and may change the list, so row numbers and counts taken before it
// may no longer hold afterwards.
void deixaCorrerEventos()
{
    QCoreApplication::processEvents();
}

// The tick pop-up of the lists when no main window offers its own: the same three entries.
void menuInverteProprio(GridView *lista, bool comRato)
{
    QMenu menu(lista);
    QAction *inverte = menu.addAction(QStringLiteral("Inverte Seleção"));
    QAction *liga = menu.addAction(QStringLiteral("Ligar Todos"));
    QAction *desliga = menu.addAction(QStringLiteral("Desligar Todos"));
    const QPoint ponto = comRato ? QCursor::pos()
                                 : lista->mapToGlobal(QPoint(EDiv::ConvertTwipsToPixels(lista, 800),
                                                             EDiv::ConvertTwipsToPixels(lista, 1400)));
    // Blocks until the menu closes. Dismissing it returns null, which matches no entry, so the
    // flags stay false.
    QAction *escolhida = menu.exec(ponto);
    if (escolhida == inverte)
        LVW_InverteSeleccao = true;
    else if (escolhida == liga)
        LVW_LigaTodos = true;
    else if (escolhida == desliga)
        LVW_DesligaTodos = true;
}

// The list's top left corner plus its form's, in twips, plus 800 across and 1400 down.
QPoint pontoDoMenu(GridView *lista)
{
    QWidget *forma = EDiv::GetControlParentForm(lista);
    if (!forma)
        forma = lista->window();
    const QPoint naForma = lista->mapTo(forma, QPoint(0, 0));
    // A top-level form's position is its place on the screen, not an offset within a parent, so it
    // counts as zero; an embedded form adds its own offset.
    const QPoint formaPos = forma->isWindow() ? QPoint(0, 0) : forma->pos();
    const QPoint px = naForma + formaPos;
    return QPoint(static_cast<int>(EDiv::ConvertPixelToTwips(lista, px.x())) + 800,
                  static_cast<int>(EDiv::ConvertPixelToTwips(lista, px.y())) + 1400);
}

// These flags are shared with the main window's menu, so they are cleared both before a choice is
// asked for and after it has been carried out.
void limpaBandeiras()
{
    LVW_InverteSeleccao = false;
    LVW_LigaTodos = false;
    LVW_DesligaTodos = false;
}

// The filter of ticked values: " And (F=? or F=?) " with X + V + X bound.
void juntaAoFiltro(FragmentoSql &filtro, const QString &campoSql, const QString &aspa, const QString &valor)
{
    // The first value opens the parenthesis and the later ones join with "or", so the text must
    // start out blank. The field name goes into the SQL as it stands, while the value is bound.
    filtro.texto += EDiv::TrimBrancos(filtro.texto).isEmpty() ? QStringLiteral(" And (") : QStringLiteral(" or ");
    filtro.texto += campoSql + QStringLiteral("=?");
    // The extra text becomes part of the bound value on both sides. Values must be added in the
    // order of their question marks.
    filtro.valores << QVariant(aspa + valor + aspa);
}

void fechaFiltro(FragmentoSql &filtro)
{
    // With nothing ticked the fragment stays empty instead of closing a parenthesis never opened,
    // and so adds no condition to the query.
    if (!EDiv::TrimBrancos(filtro.texto).isEmpty())
        filtro.texto += QStringLiteral(") ");
}

QString textoDe(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Moeda>())
        return v.value<Moeda>().textoSimples();
    return v.toString();
}

} // namespace

qint32 MervoListas::lvw_AddLinha(GridView *lvwLisTTview)
{
    if (!lvwLisTTview)
        return 0;
    GridModel *m = lvwLisTTview->modelo();
    LinhaGrelha nova;
    // One empty cell per column, so the row is complete before values are put into it.
    nova.celulas.resize(m->colunas());
    const int r = m->acrescentaLinha(std::move(nova));
    lvwLisTTview->seleccionaLinha(r + 1);
    deixaCorrerEventos();
    // Returns the 1-based number that the other row methods expect; 0 is kept for a null list.
    return r + 1;
}

void MervoListas::lvw_PutValue(GridView *lvwLisTTview, qint32 lngLinha, const QString &strCampo,
                               const QString &strValor)
{
    // A list without rows is left in silence, before the field is looked up, so a wrong field name
    // goes unreported there.
    if (!lvwLisTTview || lvwLisTTview->linhas() == 0)
        return;
    GridModel *m = lvwLisTTview->modelo();
    const int c = colunaDoCampo(m, strCampo);
    if (c < 0) {
        campoNaoEncontrado(strCampo);
        return;
    }
    // A row number of 0 or less writes to the selected row and raises an error if there is none.
    m->setCelula(linhaPedida(lvwLisTTview, lngLinha), c, strValor);
}

// Gives a 0-based column without showing a message; -1 stands for an unknown field as well as for
// a null list.
int MervoListas::ColunaDoCampo(const GridView *lvwLisTTview, const QString &strCampo)
{
    return lvwLisTTview ? colunaDoCampo(lvwLisTTview->modelo(), strCampo) : -1;
}

QString MervoListas::lvw_GetValue(GridView *lvwLisTTview, qint32 lngLinha, const QString &strCampo)
{
    if (!lvwLisTTview || lvwLisTTview->linhas() == 0)
        return QString();
    const GridModel *m = lvwLisTTview->modelo();
    const int c = colunaDoCampo(m, strCampo);
    if (c < 0) {
        campoNaoEncontrado(strCampo);
        return QString();
    }
    // Reading takes 0 as the selected row but refuses negative numbers, which the shared row
    // lookup would also take as the selection.
    if (lngLinha < 0)
        foraDaLista();
    return m->celula(linhaPedida(lvwLisTTview, lngLinha), c);
}

qint32 MervoListas::lvw_SelectLinha(GridView *lvwLisTTview, qint32 &lngIndex)
{
    if (!lvwLisTTview || lvwLisTTview->linhas() == 0)
        return 0;
    // The caller's variable is updated to the selected row here, even if the call then returns 0
    // because nothing is selected.
    if (lngIndex <= 0)
        lngIndex = lvwLisTTview->linhaActual();
    if (lngIndex < 1 || lngIndex > lvwLisTTview->linhas())
        return 0;
    lvwLisTTview->seleccionaLinha(lngIndex);
    deixaCorrerEventos();
    return lngIndex;
}

void MervoListas::LVW_Lista_Cor_Registo(GridView *LVWlistass, qint32 Cores, const QString &strRegSelect, bool blnBold)
{
    if (!LVWlistass)
        return;
    int n = 0;
    try {
        // The row number comes as text, is read as an amount and rounded to the nearest whole,
        // halves going to the even number under the default rounding: 2.5 gives row 2. Text that
        // cannot be read as an amount ends the call quietly.
        n = static_cast<int>(std::nearbyint(static_cast<double>(TextoParaMoeda(strRegSelect).bruto()) / Moeda::Escala));
    } catch (const RuntimeError &) {
        return;
    }
    if (n < 1 || n > LVWlistass->linhas())
        return;
    LVWlistass->seleccionaLinha(n);
    deixaCorrerEventos();
    GridModel *m = LVWlistass->modelo();
    const QColor cor = ApoioListas::corWindows(Cores);
    for (int c = 0; c < m->colunas(); ++c) {
        m->setCor(n - 1, c, cor);
        m->setNegrito(n - 1, c, blnBold);
    }
}

qint32 MervoListas::Conta_LVW_Registos_Checked(GridView *lvwListaParaContar)
{
    if (!lvwListaParaContar)
        semLinha();
    const GridModel *m = lvwListaParaContar->modelo();
    qint32 n = 0;
    for (int r = 0; r < m->linhas(); ++r)
        n += m->marcada(r) ? 1 : 0;
    return n;
}

bool MervoListas::LVW_LISTA_Inverte_Check(GridView *LVWlistass, bool blnCom_Rato)
{
    limpaBandeiras();
    if (!LVWlistass)
        return false;
    // No point means that the menu opens at the mouse. The loop below reads the flags straight
    // after this, so the menu must have set them by the time the call returns.
    if (JanelaPrincipal *janela = JanelaPrincipal::actual())
        janela->mostraMenuInverte(blnCom_Rato ? std::nullopt : std::optional<QPoint>(pontoDoMenu(LVWlistass)));
    else
        menuInverteProprio(LVWlistass, blnCom_Rato);

    GridModel *m = LVWlistass->modelo();
    for (int r = 0; r < m->linhas(); ++r) {
        if (LVW_InverteSeleccao)
            m->setMarcada(r, !m->marcada(r));
        if (LVW_LigaTodos)
            m->setMarcada(r, true);
        if (LVW_DesligaTodos)
            m->setMarcada(r, false);
    }
    // Taken before the flags are cleared; false tells the caller that the menu was dismissed.
    const bool escolheu = LVW_InverteSeleccao || LVW_LigaTodos || LVW_DesligaTodos;
    limpaBandeiras();
    return escolheu;
}

FragmentoSql MervoListas::lvw_Gerar_SQL_str(GridView *lvwListta, const QString &strCampoLVW,
                                            const QString &strCampoSQL, const QString &strAspaAdicional,
                                            bool blnParaCabListagem)
{
    if (!lvwListta)
        semLinha();
    FragmentoSql resultado;
    const GridModel *m = lvwListta->modelo();
    for (int r = 1; r <= m->linhas(); ++r) {
        if (!m->marcada(r - 1))
            continue;
        // An unknown field shows its message once for each ticked row and contributes an empty
        // value.
        const QString valor = lvw_GetValue(lvwListta, r, strCampoLVW);
        // For a listing header the values are joined as plain text, "Norte/Sul" for two ticked
        // rows, and nothing is bound.
        if (blnParaCabListagem) {
            if (EDiv::TrimBrancos(resultado.texto).isEmpty())
                resultado.texto = valor;
            else
                resultado.texto += u'/' + valor;
        } else {
            juntaAoFiltro(resultado, strCampoSQL, strAspaAdicional, valor);
        }
    }
    if (!blnParaCabListagem)
        fechaFiltro(resultado);
    return resultado;
}

FragmentoSql MervoListas::GerarSQLfromClsLvw(CListViewManager *clslvwListView, const QString &strCampo,
                                             const QString &clslvwField, const QString &strAspaAdicional)
{
    if (!clslvwListView || !clslvwListView->ListView())
        semLinha();
    FragmentoSql filtro;
    const GridModel *m = clslvwListView->ListView()->modelo();
    for (int r = 1; r <= m->linhas(); ++r) {
        if (!m->marcada(r - 1))
            continue;
        // Builds the same kind of filter as the method above, but takes typed values from the list
        // manager, with amounts written out by their own conversion.
        juntaAoFiltro(filtro, strCampo, strAspaAdicional,
                      textoDe(clslvwListView->GetColumnValue(clslvwField, r, false)));
    }
    fechaFiltro(filtro);
    return filtro;
}

void MervoListas::LVW_AcumularColuna(GridView *lvwListita, int intColunaAcumuladora)
{
    if (!lvwListita)
        semLinha();
    GridModel *m = lvwListita->modelo();
    // The index is 0-based, and the first column cannot be the one that is summed.
    if (intColunaAcumuladora < 1 || intColunaAcumuladora >= m->colunas())
        foraDaLista();
    Ponteiro::Ocupado ocupado;
    // Position, mode and direction of the present sort are kept, because the passes below replace
    // them.
    const bool estavaOrdenada = m->ordenada();
    const int celulaAntes = estavaOrdenada ? m->celulaOrdem() : 0;
    const ModoOrdem modoAntes = estavaOrdenada ? m->modoOrdem() : ModoOrdem::Texto;
    const Qt::SortOrder sentido = m->sentidoOrdem();
    deixaCorrerEventos();

    // Two rows count as equal when every cell but the summed one matches, zero-width columns
    // included.
    auto iguais = [m, intColunaAcumuladora](int a, int b) {
        for (int c = 0; c < m->colunas(); ++c)
            if (c != intColunaAcumuladora && m->celula(a, c) != m->celula(b, c))
                return false;
        return true;
    };
    // Only neighbouring rows are compared, so the list is sorted by each column in turn to bring
    // equal rows together.
    for (int c = 0; c < m->colunas(); ++c) {
        m->ordena(c, ModoOrdem::Texto, sentido);
        lvwListita->viewport()->update();
        deixaCorrerEventos();
        if (m->linhas() == 1)
            continue;
        int i = 0;
        while (i + 1 < m->linhas()) {
            if (!iguais(i, i + 1)) {
                ++i;
                continue;
            }
            // The sum goes into the upper row and the lower one is removed: amounts 10, 5 and 2 of
            // three equal rows become 15 and 2, then 17.
            const Moeda soma = TextoParaMoeda(m->celula(i, intColunaAcumuladora))
                               + TextoParaMoeda(m->celula(i + 1, intColunaAcumuladora));
            m->setCelula(i, intColunaAcumuladora, EDiv::TrimBrancos(EDiv::FDNum(soma, DecimaisMoeda)));
            m->removeLinha(i + 1);
            // Starts again from the top after each merge, so the pass ends only when no two
            // neighbours are equal.
            i = 0;
        }
    }
    // Restores the earlier sort. A list that was not sorted ends up ordered by the text of its
    // first column.
    m->ordena(celulaAntes, modoAntes, sentido);
    lvwListita->viewport()->update();
    deixaCorrerEventos();
}
