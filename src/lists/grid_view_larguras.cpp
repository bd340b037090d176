// GridView: columns as wide as their captions and their numbers, in the program's font.
#include "lists/grid_view.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

namespace {

// A number, an amount, a percentage, a date or a time as the lists write them: digits with
// separators and signs, nothing else.
bool lidoComoNumero(QStringView texto)
{
    bool digito = false;
    for (const QChar ch : texto) {
        if (ch.isDigit())
            digito = true;
        else if (!QStringView(u" .,-+/:%\u00A0\u202F").contains(ch))
            return false;
    }
    return digito;
}

// Digits stand for one another in width (the program's fonts have even figures): the shape
// says whether a text of that form was measured already. Written into `f`, whose buffer serves
// again for the next text unless a set kept it.
void forma(QStringView texto, QString &f)
{
    f.resize(texto.size());
    QChar *d = f.data();
    for (const QChar ch : texto)
        *d++ = ch.isDigit() ? QChar(u'0') : ch;
}

} // namespace

void GridView::sincronizaNecessidades()
{
    m_necessidades.resize(std::size_t(std::max(colunas(), 0)));
}

void GridView::medeLegenda(int coluna)
{
    Necessidade &n = m_necessidades[std::size_t(coluna)];
    if (n.legenda.isEmpty()) {
        n.legendaPx = 0;
        return;
    }
    // As the header sizes a section for its text (bold, as it shows a highlighted section).
    QStyleOptionHeader opcao;
    opcao.initFrom(header());
    opcao.state = QStyle::State_None;
    QFont negrito = header()->font();
    negrito.setBold(true);
    opcao.fontMetrics = QFontMetrics(negrito);
    opcao.text = n.legenda;
    opcao.section = coluna;
    n.legendaPx = header()->style()->sizeFromContents(QStyle::CT_HeaderSection, &opcao, QSize(), header()).width();
}

void GridView::medeLinhas(int primeira, int ultima, int colunaInicial, int colunaFinal)
{
    sincronizaNecessidades();
    const int nColunas = colunas();
    if (colunaFinal < 0 || colunaFinal >= nColunas)
        colunaFinal = nColunas - 1;
    colunaInicial = std::max(colunaInicial, 0);
    ultima = std::min(ultima, linhas() - 1);
    if (primeira < 0 || primeira > ultima || colunaInicial > colunaFinal)
        return;
    // The selected row is shown bold by some lists: numbers are measured bold, so that being
    // selected never cuts them.
    QStyleOptionViewItem opcao;
    initViewItemOption(&opcao);
    opcao.font.setBold(true);
    opcao.fontMetrics = QFontMetrics(opcao.font);
    QString f;
    for (int c = colunaInicial; c <= colunaFinal; ++c) {
        Necessidade &n = m_necessidades[std::size_t(c)];
        const int antes = n.px();
        for (int r = primeira; r <= ultima; ++r) {
            const QString &texto = m_modelo->linha(r).celula(c);
            if (texto.isEmpty() || !lidoComoNumero(texto))
                continue;
            forma(texto, f);
            if (n.formas.contains(f))
                continue;
            n.formas.insert(f);
            const QModelIndex i = m_modelo->index(r, c);
            n.celulasPx = std::max(n.celulasPx, itemDelegateForIndex(i)->sizeHint(opcao, i).width());
        }
        if (n.px() > antes && !header()->isSectionHidden(c) && header()->sectionSize(c) < n.px())
            header()->resizeSection(c, n.px());
    }
}

void GridView::remedeTudo()
{
    sincronizaNecessidades();
    for (int c = 0; c < colunas(); ++c) {
        Necessidade &n = m_necessidades[std::size_t(c)];
        n.formas.clear();
        n.celulasPx = 0;
        const int antes = n.legendaPx;
        medeLegenda(c);
        if (n.legendaPx > antes && !header()->isSectionHidden(c) && header()->sectionSize(c) < n.px())
            header()->resizeSection(c, n.px());
    }
    if (linhas() > 0)
        medeLinhas(0, linhas() - 1);
}
