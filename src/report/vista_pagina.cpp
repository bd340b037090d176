/*
 * Lays out and paints the pages of a report document inside a scroll area. The document's signals
 * lead to actualiza, which works out the scroll ranges from escala, grelha and tamanhoPagina and
 * asks for a repaint; paintEvent then places each sheet with papel. Zoom mode, page on view and
 * page sizes are read from the document at every call, not kept here, so painting, scrolling and
 * rectanguloNoEcra agree as long as they share these helpers.
 */
#include "report/vista_pagina.h"

#include "report/documento_relatorio.h"
#include "report/pintor_pagina.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr int Borda = 12; // pixels around and between pages
}

PageView::PageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("VP"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

// The old connections go first, so a document that was replaced no longer moves or repaints this
// view. Null is accepted and leaves only the background.
void PageView::setDocumento(ReportDocument *doc)
{
    for (const auto &c : m_ligacoes)
        disconnect(c);
    m_ligacoes.clear();
    m_doc = doc;
    if (doc) {
        auto refaz = [this] { actualiza(); };
        m_ligacoes << connect(doc, &ReportDocument::paginaEmVistaMudou, this, refaz)
                   << connect(doc, &ReportDocument::numeroPaginasMudou, this, &PageView::novaPagina)
                   << connect(doc, &ReportDocument::documentoMudou, this, refaz)
                   << connect(doc, &ReportDocument::zoomMudou, this, refaz)
                   << connect(doc, &ReportDocument::areaPedida, this, &PageView::mostraArea);
    }
    actualiza();
}

// In twips. Every sheet of a grid is given the size of the page on view; the document's own
// measures serve while there is no such page.
QSizeF PageView::tamanhoPagina() const
{
    if (m_doc && m_doc->paginaEmVista() >= 1 && m_doc->paginaEmVista() <= m_doc->numeroPaginas())
        return m_doc->pagina(m_doc->paginaEmVista()).tamanho;
    if (m_doc)
        return QSizeF(m_doc->larguraPagina(), m_doc->alturaPagina());
    return QSizeF(11906, 16838);
}

QSize PageView::grelha() const
{
    const int modo = m_doc ? m_doc->modoZoom() : 3;
    if (modo == 2)
        return QSize(2, 1);
    if (modo == 1)
        return QSize(3, 2);
    return QSize(1, 1);
}

int PageView::paginasVisiveis() const
{
    const QSize g = grelha();
    return g.width() * g.height();
}

double PageView::escala() const
{
    // A twip is 1/1440 of an inch, so at 96 dpi a page 12240 twips wide takes 816 pixels.
    const double dpi = logicalDpiX() / 1440.0;
    if (!m_doc)
        return dpi;
    const int modo = m_doc->modoZoom();
    if (modo == 0)
        return m_doc->factorZoom() * dpi;
    if (modo < 1 || modo > 3)
        return dpi; // actual size, as the zoom list shows it
    const QSize g = grelha();
    const QSizeF p = tamanhoPagina();
    // The borders are fixed pixels and come off before dividing. Two pages side by side have three
    // of them, 36 pixels: a viewport of 1036 and pages 10000 twips wide give 1000 / 20000 = 0.05.
    const double w = (viewport()->width() - Borda * (g.width() + 1)) / (p.width() * g.width());
    const double h = (viewport()->height() - Borda * (g.height() + 1)) / (p.height() * g.height());
    // The smaller ratio lets the whole grid fit both ways; the floor keeps the scale positive when
    // the window is smaller than the borders.
    return std::max(0.01, std::min(w, h));
}

void PageView::actualiza()
{
    const double s = escala();
    const QSize g = grelha();
    const QSizeF p = tamanhoPagina() * s;
    const int largura = int(std::ceil(p.width() * g.width())) + Borda * (g.width() + 1);
    const int altura = int(std::ceil(p.height() * g.height())) + Borda * (g.height() + 1);
    // A grid that fits gets a range of 0, which also puts the scroll position back to 0.
    horizontalScrollBar()->setRange(0, std::max(0, largura - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, altura - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    viewport()->update();
}

// A document still being drawn grows page by page: only a page in view is worth a repaint.
void PageView::novaPagina()
{
    // With page 1 alone on view the second page still refreshes, as 1 + 1 < 2 is false, and the
    // third returns here.
    if (m_doc && m_doc->numeroPaginas() > 1 && m_doc->paginaEmVista() >= 1
        && m_doc->paginaEmVista() + paginasVisiveis() < m_doc->numeroPaginas())
        return;
    actualiza();
}

void PageView::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    actualiza();
}

QRectF PageView::papel(int k, double s) const
{
    const QSize g = grelha();
    const QSizeF p = tamanhoPagina() * s;
    const int total = int(std::ceil(p.width() * g.width())) + Borda * (g.width() + 1);
    // Narrower than the window: centred.
    const double x0 = std::max(0, (viewport()->width() - total) / 2) - horizontalScrollBar()->value();
    const double y0 = -verticalScrollBar()->value();
    // Sheets run row by row: in the 3 x 2 grid k = 4 is the second column of the second row.
    const int col = k % g.width();
    const int lin = k / g.width();
    return QRectF(x0 + Borda + col * (p.width() + Borda), y0 + Borda + lin * (p.height() + Borda), p.width(),
                  p.height());
}

QRect PageView::rectanguloNoEcra(int pagina, const QRectF &area) const
{
    if (!m_doc || m_doc->paginaEmVista() < 1)
        return {};
    const int k = pagina - m_doc->paginaEmVista();
    if (k < 0 || k >= paginasVisiveis() || pagina > m_doc->numeroPaginas())
        return {};
    const double s = escala();
    // papel already takes off the scroll position, so the result follows the page as it scrolls.
    const QRectF r = QRectF(area.topLeft() * s, area.size() * s).translated(papel(k, s).topLeft());
    return QRect(viewport()->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    if (!m_doc || m_doc->numeroPaginas() == 0 || m_doc->paginaEmVista() < 1)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double s = escala();
    for (int k = 0; k < paginasVisiveis(); ++k) {
        const int numero = m_doc->paginaEmVista() + k;
        // Near the end of the document the grid can have more places than pages left.
        if (numero > m_doc->numeroPaginas())
            break;
        const QRectF papel = this->papel(k, s);
        painter.fillRect(papel.translated(3, 3), Qt::black);
        painter.fillRect(papel, Qt::white);
        // The clip, shift and scale belong to this sheet alone; without the restore the next one
        // would be placed by them.
        painter.save();
        painter.setClipRect(papel);
        painter.translate(papel.topLeft());
        painter.scale(s, s);
        relatorio::pintaPagina(painter, m_doc->pagina(numero));
        painter.restore();
    }
}

void PageView::wheelEvent(QWheelEvent *e)
{
    if (!m_doc || !(e->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    // The scale on screen as a zoom factor, so zooming starts from what is seen even in a fitted
    // mode: 0.05 at 96 dpi is 0.75, and one step up gives 0.9375.
    const double agora = escala() / (logicalDpiX() / 1440.0);
    const double factor = e->angleDelta().y() > 0 ? agora * 1.25 : agora / 1.25;
    // Set before mode 0 is chosen, because escala reads the factor in that mode and would
    // otherwise start from the old one.
    m_doc->setFactorZoom(std::clamp(factor, 0.1, 8.0));
    m_doc->setModoZoom(0);
    e->accept();
}

void PageView::mostraArea(const QRectF &area)
{
    if (!m_doc)
        return;
    const double s = escala();
    // Measured from the first sheet shown. Centring can be left out: it shifts the sheets only
    // when the grid is narrower than the viewport, and then there is nothing to scroll sideways.
    const QRectF r(area.left() * s + Borda, area.top() * s + Borda, area.width() * s, area.height() * s);
    // Scrolls no more than needed: at position 0 with 600 pixels visible, an area from 700 to 900
    // moves the bar to 300.
    auto ajusta = [](QScrollBar *b, double inicio, double fim, int visivel) {
        if (inicio < b->value())
            b->setValue(int(inicio));
        else if (fim > b->value() + visivel)
            b->setValue(int(fim) - visivel);
    };
    ajusta(horizontalScrollBar(), r.left(), r.right(), viewport()->width());
    ajusta(verticalScrollBar(), r.top(), r.bottom(), viewport()->height());
    // What is asked to be seen may just have been drawn over (a find's frame), even when
    // nothing had to scroll.
    viewport()->update();
}
