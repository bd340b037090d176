// GridView: columns as wide as their captions and their numbers, in the program's font.
#include "lists/grid_view.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

namespace {

// A number, an amount, a percentage, a date or a time as the lists write them: digits with
// separators and signs, nothing else. Its shape is written into `f`: digits stand for one another
// in width (the program's fonts have even figures), so the shape says whether a text of that
// form was measured already. One pass per cell, the usual characters decided without a call: a
// list of 100,000 rows passes every cell through here as it loads.
bool formaDeNumero(QStringView texto, QString &f)
{
    f.resize(texto.size());
    QChar *d = f.data();
    bool digito = false;
    for (const QChar ch : texto) {
        const char16_t u = ch.unicode();
        if (u >= u'0' && u <= u'9') {
            digito = true;
            *d++ = QChar(u'0');
            continue;
        }
        switch (u) {
        case u' ':
        case u'.':
        case u',':
        case u'-':
        case u'+':
        case u'/':
        case u':':
        case u'%':
        case u'\u00A0':
        case u'\u202F':
            *d++ = ch;
            continue;
        default:
            break;
        }
        if (u < 0x80 || !ch.isDigit())
            return false;
        digito = true;
        *d++ = QChar(u'0');
    }
    return digito;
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
        // Rows after one another mostly share their shape: the one before is set aside before
        // the set is asked (swapped, so that neither buffer is copied).
        QString anterior;
        for (int r = primeira; r <= ultima; ++r) {
            const QString &texto = m_modelo->linha(r).celula(c);
            if (texto.isEmpty() || !formaDeNumero(texto, f) || f == anterior)
                continue;
            anterior.swap(f);
            if (n.formas.contains(anterior))
                continue;
            n.formas.insert(anterior);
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
