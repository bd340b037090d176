/*
 * Draws the program's icons with QPainter and keeps the tables that tie them to name patterns. A
 * key such as "door_16" is looked up in one of three functions, for buttons, forms or alerts,
 * which return a drawing function; that function then runs on a painter scaled to a common grid.
 * An unknown key gives an empty function, which ends as a null icon or pixmap. A key in a table
 * therefore needs a branch of the same spelling in the matching lookup. The store keeps no
 * finished picture: each request draws it again.
 */
#include "app/frm_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

using Desenho = std::function<void(QPainter &)>;

// Every picture is drawn on a 16 x 16 grid and scaled to the side asked for.
QPixmap desenha(int lado, const Desenho &d)
{
    QPixmap pm(lado, lado);
    // A new pixmap has undefined content, which would show wherever no shape is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Dividing by 16.0 keeps the fraction: side 24 gives a factor of 1.5, where integer division
    // would give 1. Pen widths are scaled too, so a width of 1 becomes 2 pixels at side 32.
    p.scale(lado / 16.0, lado / 16.0);
    d(p);
    return pm;
}

QPen caneta(const QColor &c, qreal largura = 1.0)
{
    QPen pen(c, largura);
    // Round caps reach half the pen width beyond the end points. A line of width 2.6 needs 1.3
    // units of room before the edge of the grid, or its ends are cut off.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

const QColor Verde(46, 139, 58);
const QColor Vermelho(200, 40, 40);
const QColor Azul(40, 90, 180);
const QColor AzulClaro(120, 170, 230);
const QColor Cinza(110, 110, 110);
const QColor Papel(250, 250, 245);
const QColor Madeira(150, 95, 45);
const QColor Amarelo(235, 190, 50);

void folha(QPainter &p, qreal x, qreal y, qreal w, qreal h)
{
    p.setPen(caneta(Cinza));
    p.setBrush(Papel);
    p.drawRect(QRectF(x, y, w, h));
    p.setPen(caneta(QColor(170, 170, 170), 0.8));
    // Text lines stop more than one unit above the lower edge. A sheet with y = 1 and h = 12 has
    // its limit at 12 and gets lines at 4, 6.5, 9 and 11.5. The pen and brush stay changed
    // afterwards, so callers set their own before drawing on.
    for (qreal l = y + 3; l < y + h - 1; l += 2.5)
        p.drawLine(QPointF(x + 2, l), QPointF(x + w - 2, l));
}

void roda(QPainter &p, QPointF c, qreal r, const QColor &cor)
{
    p.setPen(caneta(cor.darker(140)));
    p.setBrush(cor);
    QPainterPath dentes;
    for (int i = 0; i < 8; ++i) {
        // Each tooth is drawn upright in a frame moved to the centre and turned by its own angle.
        // Without save and restore the moves and turns would add up from tooth to tooth and
        // displace the disc too.
        p.save();
        p.translate(c);
        p.rotate(i * 45);
        // A tooth spans 0.75r to 1.25r from the centre, and the disc drawn later covers its inner
        // half. The wheel thus needs 1.25r of room: 5.625 units for r = 4.5.
        p.drawRect(QRectF(-r * 0.22, -r * 1.25, r * 0.44, r * 0.5));
        p.restore();
    }
    p.drawEllipse(c, r, r);
    // The hub is painted in the paper colour, not cut out, so whatever lies behind the wheel does
    // not show through it.
    p.setBrush(Papel);
    p.drawEllipse(c, r * 0.4, r * 0.4);
}

void lupa(QPainter &p, QPointF c, qreal r)
{
    p.setPen(caneta(Madeira, 2.2));
    // The handle starts about 0.99r from the centre, as 0.7r is taken in both directions. Drawing
    // it before the lens lets the lens cover that end.
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.8, r * 1.8));
    p.setPen(caneta(Cinza, 1.4));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(c, r, r);
}

void seta(QPainter &p, QPointF de, QPointF para, const QColor &cor, qreal largura = 2.0)
{
    p.setPen(caneta(cor, largura));
    p.drawLine(de, para);
    // The line is reversed so that its first point is the tip. setLength() and setAngle() keep the
    // first point fixed, so both barbs start there. The two points must differ, since a line
    // without length has no direction.
    const QLineF linha(para, de);
    QLineF a = linha;
    // Barbs have a fixed length of 4 units, whatever the length of the shaft; a very short arrow
    // is therefore nearly all head.
    a.setLength(4);
    a.setAngle(linha.angle() + 35);
    QLineF b = linha;
    b.setLength(4);
    b.setAngle(linha.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

void grelha(QPainter &p, QRectF r, int linhas, int colunas)
{
    p.setPen(caneta(Azul));
    p.setBrush(Papel);
    p.drawRect(r);
    p.setBrush(AzulClaro);
    // The header counts as one more band of equal height: 12 units with 4 rows give five bands of
    // 2.4.
    p.drawRect(QRectF(r.x(), r.y(), r.width(), r.height() / (linhas + 1)));
    // Runs up to and including linhas, because linhas + 1 bands have linhas borders between them.
    // Columns have no extra band, so their loop stops one earlier.
    for (int i = 1; i <= linhas; ++i) {
        const qreal y = r.y() + i * r.height() / (linhas + 1);
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    for (int j = 1; j < colunas; ++j) {
        const qreal x = r.x() + j * r.width() / colunas;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
}

void impressora(QPainter &p)
{
    // Painted from back to front: the body covers the lower edge of this sheet, and the printed
    // page then lies over the body.
    folha(p, 4, 1, 8, 6);
    p.setPen(caneta(Cinza));
    p.setBrush(QColor(190, 190, 190));
    p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1.5, 1.5);
    p.setBrush(Papel);
    p.drawRect(QRectF(4, 10, 8, 4.5));
    p.setBrush(Verde);
    p.drawEllipse(QPointF(12.5, 8), 0.8, 0.8);
}

void visto(QPainter &p, const QColor &cor)
{
    p.setPen(caneta(cor, 2.6));
    p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
}

void cruz(QPainter &p, const QColor &cor, qreal margem = 3)
{
    p.setPen(caneta(cor, 2.6));
    // The margin is the distance of the end points from the grid's edges: 3 gives a stroke from
    // (3, 3) to (13, 13), and a smaller margin a larger cross.
    p.drawLine(QPointF(margem, margem), QPointF(16 - margem, 16 - margem));
    p.drawLine(QPointF(16 - margem, margem), QPointF(margem, 16 - margem));
}

Desenho desenhoBotao(const QString &chave)
{
    // Keys are compared exactly, including case. The lambdas capture nothing, so the returned
    // function stays usable after the key is gone.
    if (chave == u"adicionar_16")
        return [](QPainter &p) {
            folha(p, 2, 1, 9, 12);
            p.setPen(caneta(Verde, 2.4));
            p.drawLine(QPointF(12, 8), QPointF(12, 15));
            p.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
        };
    if (chave == u"alterar_16")
        return [](QPainter &p) {
            folha(p, 1, 1, 9, 12);
            p.setPen(caneta(Madeira.darker(120)));
            p.setBrush(Amarelo);
            p.drawPolygon(QPolygonF({QPointF(13, 2), QPointF(15, 4), QPointF(7, 12), QPointF(4.5, 12.5),
                                     QPointF(5, 10)}));
        };
    if (chave == u"actualizar_16")
        return [](QPainter &p) {
            p.setPen(caneta(Verde, 2));
            p.setBrush(Qt::NoBrush);
            // drawArc() takes sixteenths of a degree, counter-clockwise from three o'clock. The
            // arcs cover 30 to 180 and 210 to 360 degrees, and the gaps of 30 degrees between them
            // make room for the arrow heads.
            p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 150 * 16);
            p.drawArc(QRectF(3, 3, 10, 10), 210 * 16, 150 * 16);
            seta(p, QPointF(12, 5), QPointF(13.5, 2.5), Verde, 1.6);
            seta(p, QPointF(4, 11), QPointF(2.5, 13.5), Verde, 1.6);
        };
    if (chave == u"eliminar_16")
        return [](QPainter &p) { cruz(p, Vermelho); };
    if (chave == u"door_16")
        return [](QPainter &p) {
            p.setPen(caneta(Cinza));
            p.setBrush(QColor(230, 230, 230));
            p.drawRect(QRectF(3, 1, 10, 14));
            p.setPen(caneta(Madeira.darker(130)));
            p.setBrush(Madeira);
            // The leaf shares the frame's left edge but ends at x = 10, while the frame goes on to
            // 13, so a strip of the opening stays visible.
            p.drawPolygon(QPolygonF({QPointF(3, 1), QPointF(10, 3), QPointF(10, 15.5), QPointF(3, 15)}));
            p.setBrush(Amarelo);
            p.drawEllipse(QPointF(8.5, 9), 0.9, 0.9);
        };
    if (chave == u"pesquisar_16")
        return [](QPainter &p) {
            folha(p, 1, 1, 9, 11);
            lupa(p, QPointF(9, 8.5), 3.2);
        };
    if (chave == u"procurar_16")
        return [](QPainter &p) { lupa(p, QPointF(6.5, 6.5), 4.5); };
    if (chave == u"msgok_16")
        return [](QPainter &p) { visto(p, Verde); };
    if (chave == u"msgcancelar_16")
        return [](QPainter &p) {
            p.setPen(caneta(Vermelho, 2.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(8, 8), 6, 6);
            // The ends lie 4.2 units from the centre in each direction, about 5.94 along the
            // diagonal, so the stroke meets the ring of radius 6.
            p.drawLine(QPointF(3.8, 12.2), QPointF(12.2, 3.8));
        };
    if (chave == u"floppy_disk_16")
        return [](QPainter &p) {
            p.setPen(caneta(Azul.darker(130)));
            p.setBrush(Azul);
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
            p.setBrush(Papel);
            p.drawRect(QRectF(4, 1.5, 8, 5));
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(QRectF(4, 9.5, 8, 5));
        };
    if (chave == u"table_preferences_16")
        return [](QPainter &p) {
            grelha(p, QRectF(1, 1, 12, 11), 3, 3);
            // Drawn last so that it lies over the grid's corner. Its teeth reach 2.75 units from
            // the centre, to 14.75, still inside the picture.
            roda(p, QPointF(12, 12), 2.2, Cinza);
        };
    if (chave == u"impressora_16")
        return impressora;
    if (chave == u"processamento_16")
        return [](QPainter &p) { roda(p, QPointF(8, 8), 4.5, Cinza); };
    if (chave == u"arrow_right_blue_16")
        return [](QPainter &p) { seta(p, QPointF(2, 8), QPointF(14, 8), Azul, 2.6); };
    if (chave == u"documents_gear_16")
        return [](QPainter &p) {
            folha(p, 4, 0.5, 9, 11);
            // The second sheet is filled, so it hides part of the first and the two read as a
            // stack.
            folha(p, 1, 3, 9, 11);
            roda(p, QPointF(12, 12), 2.5, Cinza);
        };
    if (chave == u"documents_exchange_16")
        return [](QPainter &p) {
            folha(p, 0.5, 0.5, 7, 9);
            folha(p, 8.5, 6.5, 7, 9);
            seta(p, QPointF(9, 3), QPointF(14, 3), Verde, 1.5);
            seta(p, QPointF(7, 13), QPointF(2, 13), Verde, 1.5);
        };
    if (chave == u"spy_16")
        return [](QPainter &p) {
            p.setPen(caneta(QColor(40, 40, 40)));
            p.setBrush(QColor(60, 60, 60));
            p.drawRect(QRectF(4, 2, 8, 4));
            p.drawRect(QRectF(1.5, 6, 13, 1.5));
            p.setBrush(QColor(240, 210, 180));
            p.drawEllipse(QRectF(4, 7.5, 8, 7));
            p.setBrush(QColor(20, 20, 20));
            p.drawRect(QRectF(4.5, 9.5, 3, 1.5));
            p.drawRect(QRectF(8.5, 9.5, 3, 1.5));
        };
    // Callers have to test the result before use, since calling an empty std::function throws
    // std::bad_function_call.
    return {};
}

Desenho desenhoForm(const QString &chave)
{
    if (chave == u"tabela")
        return [](QPainter &p) { grelha(p, QRectF(1, 2, 14, 12), 4, 3); };
    if (chave == u"frmAcessos")
        return [](QPainter &p) {
            p.setPen(caneta(Amarelo.darker(150), 1.2));
            p.setBrush(Amarelo);
            p.drawEllipse(QPointF(5, 8), 3.5, 3.5);
            p.drawRect(QRectF(8, 7, 7, 2));
            p.drawRect(QRectF(12, 9, 1.5, 2.5));
            p.setBrush(Papel);
            p.drawEllipse(QPointF(4.5, 8), 1.2, 1.2);
        };
    if (chave == u"datacal")
        return [](QPainter &p) {
            p.setPen(caneta(Cinza));
            p.setBrush(Papel);
            p.drawRect(QRectF(1.5, 2.5, 13, 12));
            p.setBrush(Vermelho);
            p.drawRect(QRectF(1.5, 2.5, 13, 3));
            // An outline of width 1 would add half a unit on each side of a cell and all but close
            // the gaps, which are 1.1 units across and 1 unit down.
            p.setPen(Qt::NoPen);
            p.setBrush(Cinza);
            for (int l = 0; l < 3; ++l)
                for (int c = 0; c < 4; ++c)
                    p.drawRect(QRectF(3 + c * 2.7, 7 + l * 2.4, 1.6, 1.4));
        };
    if (chave == u"movimentos")
        return [](QPainter &p) {
            // An aeroplane seen from above.
            p.setPen(caneta(Azul.darker(130), 0.8));
            p.setBrush(Azul);
            // The outline is symmetrical about x = 8: a point at 9.2 has its partner at 6.8, and
            // 15.5 at 0.5. A change on one side needs the same change on the other.
            p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(9.2, 2.5), QPointF(9.2, 6), QPointF(15.5, 9.5),
                                     QPointF(15.5, 11), QPointF(9.2, 9), QPointF(9, 13), QPointF(11, 14.5),
                                     QPointF(11, 15.5), QPointF(8, 14.8), QPointF(5, 15.5), QPointF(5, 14.5),
                                     QPointF(7, 13), QPointF(6.8, 9), QPointF(0.5, 11), QPointF(0.5, 9.5),
                                     QPointF(6.8, 6), QPointF(6.8, 2.5)}));
        };
    if (chave == u"frmconfigura")
        return [](QPainter &p) {
            roda(p, QPointF(6, 6), 3.6, Cinza);
            roda(p, QPointF(11.5, 11.5), 2.6, Azul);
        };
    return {};
}

Desenho desenhoAlert(const QString &chave)
{
    if (chave == u"ecra")
        return [](QPainter &p) {
            p.setPen(caneta(QColor(50, 50, 50)));
            p.setBrush(QColor(70, 70, 70));
            p.drawRoundedRect(QRectF(1, 2, 14, 10), 1, 1);
            p.setBrush(AzulClaro);
            p.drawRect(QRectF(2.5, 3.5, 11, 7));
            p.setBrush(QColor(70, 70, 70));
            p.drawRect(QRectF(6.5, 12, 3, 2));
            p.drawRect(QRectF(4, 14, 8, 1));
        };
    // The same drawing as the button "impressora_16", so a change to it shows in both places.
    if (chave == u"impressora")
        return impressora;
    if (chave == u"cancelar")
        return [](QPainter &p) { cruz(p, Vermelho, 2.5); };
    return {};
}

void desenhaPrograma(QPainter &p)
{
    // A blue disc with a white "Z".
    p.setPen(caneta(Azul.darker(150), 0.8));
    // The light centre sits up and to the left of the disc's middle at (8, 8), which makes the
    // disc look round. Beyond the radius of 10 the last colour continues.
    QRadialGradient g(QPointF(6, 5), 10);
    g.setColorAt(0, AzulClaro);
    g.setColorAt(1, Azul);
    p.setBrush(g);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(caneta(Qt::white, 2.2));
    p.drawPolyline(QPolygonF({QPointF(4.5, 4.5), QPointF(11.5, 4.5), QPointF(4.5, 11.5), QPointF(11.5, 11.5)}));
}

QIcon iconeDe(const Desenho &d)
{
    // The null icon is what lets Decora_Form leave the window's icon unchanged when a key has no
    // drawing.
    if (!d)
        return QIcon();
    QIcon icone;
    // Each size is drawn afresh, so small and large icons both have sharp edges; QIcon then
    // chooses among them by the size requested.
    for (const int lado : {16, 24, 32, 48, 64})
        icone.addPixmap(desenha(lado, d));
    return icone;
}

} // namespace

// Fills the lists only; no picture is drawn yet. In m_forms a later entry whose first pattern
// matches beats an earlier one, so a special case of "frmMov*" belongs after it. In m_icons the
// first match wins, so there a special case belongs before the general pattern.
frmIcons::frmIcons()
{
    // Positions 3-7 and 11-14 hold icons of screens that this program does not have.
    m_forms = {
        {1, QStringLiteral("tabela"), QStringLiteral("frmTab*")},
        {2, QStringLiteral("frmAcessos"), QStringLiteral("frmAcessos")},
        {8, QStringLiteral("datacal"), QStringLiteral("frmDataCal")},
        {9, QStringLiteral("movimentos"), QStringLiteral("frmMov*")},
        {10, QStringLiteral("frmconfigura"), QStringLiteral("frmParam*")},
    };
    // The order decides: "cmdFechar" is in "door_16" before "msgcancelar_16".
    m_icons = {
        {1, QStringLiteral("adicionar_16"), QStringLiteral("cmdAddDoc;cmdAdicionar*;")},
        {2, QStringLiteral("alterar_16"), QStringLiteral("cmdSeeDoc;cmdAlterar*;")},
        {3, QStringLiteral("actualizar_16"), QStringLiteral("cmdFicheiro;cmdRefresh;cmdRecarregar;")},
        {4, QStringLiteral("eliminar_16"), QStringLiteral("cmdEliminar;cmdDelDoc;cmdEliminar*;")},
        {5, QStringLiteral("door_16"), QStringLiteral("cmdFechar;")},
        {6, QStringLiteral("pesquisar_16"), QStringLiteral("cmdPesquisa*;")},
        {7, QStringLiteral("procurar_16"), QStringLiteral("cmdProcurar;")},
        {11, QStringLiteral("msgok_16"),
         QStringLiteral("cmdSelecionar;cmdAcessos;cmdContinuar;cmdOk;cmdAceitar;cmdSeleccionar;")},
        {12, QStringLiteral("msgcancelar_16"), QStringLiteral("cmdCancelar*;Cancelar;cmdFechar;")},
        {13, QStringLiteral("floppy_disk_16"), QStringLiteral("cmdGravar*;")},
        {14, QStringLiteral("table_preferences_16"), QStringLiteral("Selecionar;")},
        {15, QStringLiteral("impressora_16"), QStringLiteral("cmdImp*;")},
        {16, QStringLiteral("processamento_16"),
         QStringLiteral("cmdReduz;cmdExecutar*;cmdExportar;cmdProcessar;")},
        {37, QStringLiteral("arrow_right_blue_16"), QStringLiteral("cmdProcProx;")},
        {38, QStringLiteral("documents_gear_16"), QStringLiteral("cmdDesmultiplicar;cmdFicheiros;")},
        {51, QStringLiteral("documents_exchange_16"), QStringLiteral("cmdExportDoc;cmdCopiar*;")},
        {52, QStringLiteral("spy_16"), QStringLiteral("cmdLog*;cmdDefini*;")},
    };
    m_alert = {
        {1, QStringLiteral("ecra"), QString()},
        {2, QStringLiteral("impressora"), QString()},
        {3, QStringLiteral("cancelar"), QString()},
    };
}

frmIcons &frmIcons::partilhado()
{
    // Built at the first call and kept until the program ends, so references to the store stay
    // valid between calls.
    static frmIcons store;
    return store;
}

QIcon frmIcons::iconeForm(const QString &chave) const { return iconeDe(desenhoForm(chave)); }

QPixmap frmIcons::imagemBotao(const QString &chave) const
{
    const Desenho d = desenhoBotao(chave);
    // Button pictures exist at 16 pixels only, where the scale factor is 1, unlike window icons
    // with their five sizes.
    return d ? desenha(16, d) : QPixmap();
}

QPixmap frmIcons::imagemAlert(const QString &chave) const
{
    const Desenho d = desenhoAlert(chave);
    return d ? desenha(16, d) : QPixmap();
}

// Needs no key and so cannot come out empty, which makes it fit as the fallback for forms that
// match no pattern.
QIcon frmIcons::icone() const { return iconeDe(desenhaPrograma); }

QIcon IconeAplicacao() { return frmIcons::partilhado().icone(); }
