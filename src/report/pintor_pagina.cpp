/*
 * Paints a page by visiting its items in order with one Pintor, which turns the page's colours,
 * pens and brushes into Qt's. Pintor remembers the font, its ascent and the text colour it last
 * gave the painter, so runs of similar texts skip those calls. An operation that sets the pen for
 * something else must therefore clear corValida, or the next text would come out in the wrong
 * colour. Plain texts are drawn from glyphs kept in FormasTexto; justified, underlined and
 * struck-out ones go through drawText.
 */
#include "report/pintor_pagina.h"

#include "report/formas_texto.h"
#include "report/medidor_texto.h"

#include <QFontMetricsF>
#include <QPainter>

namespace relatorio {

QColor corQt(CorWin cor)
{
    // Red is the lowest byte, the reverse of Qt's own RGB order: 0x0000FF becomes QColor(255, 0,
    // 0).
    return QColor(int(cor & 0xFF), int((cor >> 8) & 0xFF), int((cor >> 16) & 0xFF));
}

namespace {

// A line thinner than one device pixel is drawn one pixel wide, as PDF viewers do, so the
// preview shows the hairlines that print.
QPen penQt(const Caneta &c, double escala)
{
    QPen pen(corQt(c.cor));
    // A 10-twip line at 0.05 pixels per twip is half a pixel, so it becomes cosmetic: the
    // painter's scale does not touch such a pen and its width 1 means one pixel, not one twip.
    const bool fina = c.largura <= 0 || c.largura * escala < 1;
    pen.setWidthF(fina ? 1 : c.largura);
    pen.setCosmetic(fina);
    switch (c.estilo) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    case 5: pen.setStyle(Qt::NoPen); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    return pen;
}

QBrush brushQt(const Pincel &p)
{
    Qt::BrushStyle estilo = Qt::SolidPattern;
    switch (p.estilo) {
    case 1: estilo = Qt::NoBrush; break;
    case 2: estilo = Qt::HorPattern; break;
    case 3: estilo = Qt::VerPattern; break;
    case 4: estilo = Qt::FDiagPattern; break;
    case 5: estilo = Qt::BDiagPattern; break;
    case 6: estilo = Qt::CrossPattern; break;
    case 7: estilo = Qt::DiagCrossPattern; break;
    default: break;
    }
    return QBrush(corQt(p.cor), estilo);
}

// Style 6 (solid inside): the outline stays within the shape.
QRectF dentro(const QRectF &r, const Caneta &c)
{
    if (c.estilo != 6 || c.largura <= 0)
        return r;
    // Half of the pen falls outside the outline it follows: a width of 20 moves each side in by
    // 10.
    const double m = c.largura / 2;
    return r.adjusted(m, m, -m, -m);
}

// The remembered state is mutable because std::visit is given a const Pintor whose operators still
// update it.
struct Pintor {
    QPainter &p;
    FormasTexto &formas;
    // Consecutive texts mostly share one font: set it once.
    mutable Fonte fonte;
    mutable bool fonteValida = false;
    mutable double ascendente = 0;
    mutable CorWin cor = 0;
    mutable bool corValida = false;
    double escala = 1; // device pixels per twip

    void operator()(const ItemTexto &t) const
    {
        if (t.preenche) {
            p.setPen(Qt::NoPen);
            corValida = false;
            p.setBrush(brushQt(t.pincel));
            p.drawRect(t.caixa);
            p.setBrush(Qt::NoBrush);
        }
        if (!fonteValida || fonte != t.fonte) {
            fonte = t.fonte;
            fonteValida = true;
            const QFont f = fonteQt(t.fonte);
            p.setFont(f);
            // Belongs to the font just set and must change with it, as it places the baseline of
            // the lines below.
            ascendente = QFontMetricsF(f).ascent();
        }
        if (!corValida || cor != t.cor) {
            cor = t.cor;
            corValida = true;
            p.setPen(corQt(t.cor));
        }
        // Glyph runs drawn through a scaled painter put their underlines and strike-outs
        // astray: decorated text is drawn afresh.
        const bool simples = !t.fonte.sublinhado && !t.fonte.riscado;
        for (const LinhaTexto &l : t.linhas) {
            if (l.justificada)
                p.drawText(l.rect, Qt::AlignJustify | Qt::AlignTop | Qt::TextSingleLine, l.texto);
            else if (const std::optional<FormasTexto::Forma> f =
                         simples ? formas.forma(t.fonte, l.texto) : std::nullopt) {
                // The kept glyphs stand where drawText would put them: baseline at the ascent.
                const QPointF origem(l.rect.left(), l.rect.top() + ascendente - f->ascendente);
                for (const QGlyphRun &corrida : f->corridas)
                    p.drawGlyphRun(origem, corrida);
            } else
                p.drawText(QPointF(l.rect.left(), l.rect.top() + ascendente), l.texto);
        }
    }
    void operator()(const ItemLinha &l) const
    {
        p.setPen(penQt(l.caneta, escala));
        corValida = false;
        p.drawLine(l.inicio, l.fim);
    }
    void operator()(const ItemRectangulo &r) const
    {
        p.setPen(penQt(r.caneta, escala));
        corValida = false;
        p.setBrush(brushQt(r.pincel));
        p.drawRect(dentro(r.rect, r.caneta));
    }
    void operator()(const ItemElipse &e) const
    {
        p.setPen(penQt(e.caneta, escala));
        corValida = false;
        p.setBrush(brushQt(e.pincel));
        p.drawEllipse(dentro(e.rect, e.caneta));
    }
    void operator()(const ItemImagem &i) const { p.drawImage(i.rect, i.imagem); }
};

} // namespace

void pintaPagina(QPainter &painter, const PaginaRelatorio &pagina)
{
    pintaPagina(painter, pagina, FormasTexto::partilhadas());
}

void pintaPagina(QPainter &painter, const PaginaRelatorio &pagina, FormasTexto &formas)
{
    // save() and restore() give the caller back its own font, pen and brush.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // Values follow the order of the fields. Both flags start false, so the first text sets font
    // and colour whatever the painter had; the last value is the horizontal scale to device
    // pixels.
    const Pintor pintor{painter, formas, {}, false, 0, 0, false, painter.deviceTransform().m11()};
    for (const ItemPagina &item : pagina.itens)
        std::visit(pintor, item);
    painter.restore();
}

} // namespace relatorio
