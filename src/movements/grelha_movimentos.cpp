/*
 * Fills a grid by column tag instead of position: callers name fields, and each call translates
 * them into the model's current indexes. A load runs limpa, acrescenta and termina in that order,
 * since rows are meant to arrive unsorted and termina sorts again. The sort column, mode and
 * direction stay in the model between the calls; nothing is kept here.
 */
#include "movements/grelha_movimentos.h"

#include "lists/grid_view.h"

#include <QCoreApplication>

#include <vector>

namespace GrelhaMovimentos {

namespace {

// The column tagged `campo` (upper-cased comparison, the first from the left), or -1.
int coluna(const GridModel *m, const QString &campo)
{
    const QString procurado = campo.toUpper();
    for (int c = 0; c < m->colunas(); ++c)
        if (m->coluna(c).etiqueta.toUpper() == procurado)
            return c;
    return -1;
}

} // namespace

void limpa(GridView *grelha)
{
    GridModel *m = grelha->modelo();
    m->desligaOrdenacao();
    m->limpaLinhas();
}

void acrescenta(GridView *grelha, const QStringList &campos, const QList<QStringList> &linhas)
{
    GridModel *m = grelha->modelo();
    QList<int> colunas;
    for (const QString &campo : campos)
        colunas << coluna(m, campo);
    std::vector<LinhaGrelha> lote;
    lote.reserve(static_cast<size_t>(linhas.size()));
    for (const QStringList &valores : linhas) {
        LinhaGrelha l;
        // Sized to all the model's columns, so columns not named in `campos` stay empty.
        l.celulas.resize(m->colunas());
        // An unknown tag (-1) or a value beyond the shorter list is skipped: with columns {0, -1},
        // only the first value is stored.
        for (qsizetype i = 0; i < colunas.size() && i < valores.size(); ++i)
            if (colunas.at(i) >= 0)
                l.celulas[colunas.at(i)] = valores.at(i);
        lote.push_back(std::move(l));
    }
    m->acrescentaLinhas(std::move(lote));
}

void termina(GridView *grelha, int lembrada, const std::function<void()> &mostra)
{
    GridModel *m = grelha->modelo();
    const int celula = m->celulaOrdem() == 0 ? 1 : m->celulaOrdem();
    const auto ordena = [&] { m->ordena(celula, m->modoOrdem(), m->sentidoOrdem()); };
    if (lembrada < 0) {
        ordena();
        grelha->seleccionaLinha(grelha->linhas());
        QCoreApplication::processEvents();
        mostra();
    } else {
        // Selected before sorting, because `lembrada` is a position in load order; selection
        // counts from 1, so 4 selects row 5.
        grelha->seleccionaLinha(lembrada + 1);
        QCoreApplication::processEvents();
        mostra();
        ordena();
    }
    if (grelha->linhas() > 0)
        grelha->mostraLinha(grelha->linhaActual());
}

void removeLinha(GridView *grelha, const QString &campo, const QString &valor)
{
    GridModel *m = grelha->modelo();
    const int c = coluna(m, campo);
    if (c < 0)
        return;
    for (int r = 0; r < m->linhas(); ++r)
        if (m->celula(r, c) == valor) {
            m->removeLinha(r);
            return;
        }
}

} // namespace GrelhaMovimentos
