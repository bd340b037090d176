// Copying rows and columns between lists, moving and paging the selection, saved widths.
#include "lists/mervo_listas.h"

#include "lists/apoio_listas.h"
#include "lists/grid_view.h"
#include "util/ediv.h"
#include "util/runtime_error.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

// The user's settings of the program (the application name is fixed: stored keys depend on it).
constexpr auto FormatoDefinicoes = QSettings::IniFormat;
// Serves as both organisation and application name in QSettings, so it decides which file the
// widths are read from and written to.
const QString NomePrograma = QStringLiteral("Zelvani");

// The list's object name and the 1-based column position, such as "lista_3". Renaming the list or
// changing the column order detaches the widths already stored.
QString chaveLargura(const GridView *lista, int posicao)
{
    return lista->objectName() + u'_' + QString::number(posicao);
}

// Exchanges every cell but the first of rows a and b (0-based).
void trocaCelulas(GridModel *m, int a, int b)
{
    // Runs to the longer of the two rows, so that the extra cells of one reach the other.
    const int n = std::max(m->celulasLinha(a), m->celulasLinha(b));
    for (int c = 1; c < n; ++c) {
        const QString t = m->celula(a, c);
        m->setCelula(a, c, m->celula(b, c));
        m->setCelula(b, c, t);
    }
}

} // namespace

void MervoListas::LVW_Copiar_para_Outro(GridView *lvwOriggem, GridView *lvwDesttino, bool blnPassaRegistos_da_Origem,
                                        bool blnPassaColunas_da_Origem, qint32 lngRegistoPassar)
{
    if (!lvwOriggem)
        return;
    if (!lvwDesttino)
        throw RuntimeError(ErroNumero::ObjectoNaoDefinido, QStringLiteral("Object variable or With block variable not set"));
    const GridModel *origem = lvwOriggem->modelo();
    GridModel *destino = lvwDesttino->modelo();
    // Both bounds are 1-based and inclusive. An empty source gives 1 to 0 and the copy loop does
    // not run; the end is fixed here, so rows added later do not extend it.
    int primeira = 1, ultima = origem->linhas();
    // 0 stands for the whole list. The number is checked only when rows are to be copied, since
    // copying columns makes no use of it.
    if (lngRegistoPassar != 0) {
        primeira = ultima = lngRegistoPassar;
        if (blnPassaRegistos_da_Origem && (lngRegistoPassar < 1 || lngRegistoPassar > origem->linhas()))
            throw RuntimeError(35600, QStringLiteral("Index out of bounds"));
    }
    if (blnPassaColunas_da_Origem) {
        // Columns go after those the destination already has, and without key or tag, so lookups
        // by field name and the date or amount sort do not apply to the copies.
        for (int c = 0; c < origem->colunas(); ++c) {
            const ColunaGrelha &col = origem->coluna(c);
            lvwDesttino->acrescentaColuna(ColunaGrelha{col.texto, col.alinhamento, QString(), QString()},
                                          lvwOriggem->larguraTwips(c));
        }
    }
    if (!blnPassaRegistos_da_Origem)
        return;
    for (int r = primeira - 1; r <= ultima - 1; ++r) {
        LinhaGrelha nova;
        nova.celulas << origem->celula(r, 0);
        // Ticks are carried over only if the destination shows check boxes.
        nova.marcada = lvwDesttino->caixas() && origem->marcada(r);
        const int novaLinha = destino->acrescentaLinha(std::move(nova));
        for (int c = 1; c < origem->colunas(); ++c) {
            // The destination needs at least as many columns as the source. The error comes after
            // the row was added, so that row stays with the cells copied so far.
            if (c >= destino->colunas())
                throw RuntimeError(35600, QStringLiteral("Index out of bounds"));
            destino->setCelula(novaLinha, c, origem->celula(r, c));
        }
    }
}

void MervoListas::LVW_PassaRegisto_Cima_Baixo(GridView *lvwOriggem, bool blnParaCima, bool blnParaBaixo)
{
    if (!lvwOriggem)
        return;
    GridModel *m = lvwOriggem->modelo();
    int r = lvwOriggem->linhaActual();
    if (r == 0)
        return;
    if (blnParaCima) {
        if (r == 1)
            return;
        // Row r is 1-based and the swap 0-based: for r = 3 it exchanges indexes 2 and 1, then
        // selects row 2. The first cell and the tick are not exchanged.
        trocaCelulas(m, r - 1, r - 2);
        lvwOriggem->seleccionaLinha(--r);
    }
    // Works from the r already lowered above, so with both flags set the row goes up and comes
    // back down.
    if (blnParaBaixo) {
        if (r == m->linhas())
            return;
        trocaCelulas(m, r - 1, r);
        lvwOriggem->seleccionaLinha(r + 1);
    }
}

void MervoListas::lvw_SaltaPagina(GridView *lvwListex, int intRegistosSalta, const QString &strSinal)
{
    if (!lvwListex)
        return;
    // Lets pending events run before the current row is read, so a selection change still in the
    // queue is counted.
    QCoreApplication::processEvents();
    lvwListex->setFocus();
    // A page of zero or fewer rows falls back to 8.
    const int pagina = intRegistosSalta > 0 ? intRegistosSalta : 8;
    const int r = lvwListex->linhaActual();
    if (r == 0)
        return;
    // The target is held within the list: with a page of 8 in 20 rows, "-" from row 5 goes to 1
    // and "+" from row 15 goes to 20. Any other sign leaves the selection alone.
    if (strSinal == u"-")
        lvwListex->seleccionaLinha(std::max(1, r - pagina));
    else if (strSinal == u"+")
        lvwListex->seleccionaLinha(std::min(lvwListex->linhas(), r + pagina));
}

void MervoListas::LVW_Lista_SaveSettings(GridView *LVWlistass, const QString &strNomeForm)
{
    if (!LVWlistass || strNomeForm.isEmpty())
        return;
    QSettings s(FormatoDefinicoes, QSettings::UserScope, NomePrograma, NomePrograma);
    s.beginGroup(strNomeForm);
    // Widths are stored in twips, as text, in the group named after the form; the reading method
    // must use the same group and key.
    for (int c = 0; c < LVWlistass->colunas(); ++c)
        s.setValue(chaveLargura(LVWlistass, c + 1), QString::number(LVWlistass->larguraTwips(c)));
}

void MervoListas::LVW_Lista_GetSettings(GridView *LVWlistass, const QString &strNomeForm)
{
    if (!LVWlistass || strNomeForm.isEmpty())
        return;
    QSettings s(FormatoDefinicoes, QSettings::UserScope, NomePrograma, NomePrograma);
    s.beginGroup(strNomeForm);
    for (int c = 0; c < LVWlistass->colunas(); ++c) {
        const QString texto = s.value(chaveLargura(LVWlistass, c + 1)).toString();
        // A column with no stored width keeps the one it has.
        if (!texto.isEmpty())
            LVWlistass->setLarguraTwips(c, static_cast<int>(ApoioListas::numeroInicial(texto)));
    }
}
