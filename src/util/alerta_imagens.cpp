/*
 * Draws the pictures of message boxes and their buttons with QPainter at the side asked for, and
 * picks a button's picture from its caption. A caption is normalised and tried against the word
 * lists in order; the first list that matches gives a key, which imagemBotao turns into a pixmap.
 * The message icons go by index instead and share the same small drawing helpers. Coordinates are
 * fractions of the side, so a picture keeps its proportions at different sizes. An unknown index
 * or key gives a null pixmap, an unmatched caption an empty key.
 */
#include "util/alerta_imagens.h"

#include "util/ediv.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace AlertaImagens {

namespace {

// Case counts here, so the caller lowers the text first. "aab" against "*ab": the star first takes
// nothing, "a" matches, then "b" meets "a"; the star takes one character more and "ab" matches
// from there.
bool coincide(QStringView texto, QStringView padrao)
{
    // Iterative glob with "*" as the only wildcard; backtracks to the last star.
    qsizetype t = 0, p = 0, estrela = -1, marca = 0;
    while (t < texto.size()) {
        // Tested before plain equality, so a star in the pattern is a wildcard even where the text
        // holds a star too.
        if (p < padrao.size() && padrao[p] == u'*') {
            estrela = p++;
            marca = t;
        } else if (p < padrao.size() && padrao[p] == texto[t]) {
            ++p;
            ++t;
        } else if (estrela >= 0) {
            // Mismatch after a star: the star swallows one more character and the rest of the
            // pattern starts over. Going back to the last star is enough, as an earlier one could
            // gain nothing by taking more.
            p = estrela + 1;
            t = ++marca;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, which is how "ok" satisfies "ok*".
    while (p < padrao.size() && padrao[p] == u'*')
        ++p;
    return p == padrao.size();
}

QPixmap tela(int lado)
{
    QPixmap pm(lado, lado);
    // A new QPixmap has undefined contents; without the fill, the parts not painted would show
    // garbage.
    pm.fill(Qt::transparent);
    return pm;
}

void disco(QPainter &p, const QRectF &r, const QColor &claro, const QColor &escuro)
{
    // The light spot sits up and left of the centre by a fifth of the width. For a width of 100
    // the far rim is about 78 from it and the radius is 75, so the dark colour is reached just
    // inside the lower right edge.
    QRadialGradient g(r.center() - QPointF(r.width() * 0.2, r.height() * 0.2), r.width() * 0.75);
    g.setColorAt(0, claro);
    g.setColorAt(1, escuro);
    p.setPen(QPen(escuro.darker(130), r.width() / 40.0));
    p.setBrush(g);
    p.drawEllipse(r);
}

void cruz(QPainter &p, const QRectF &r, const QColor &cor, qreal espessura)
{
    p.setPen(QPen(cor, espessura, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void letra(QPainter &p, const QRectF &r, const QString &texto, const QColor &cor, qreal tamanho)
{
    QFont f(QStringLiteral("Sans"));
    // setPixelSize takes only sizes above zero. Pixels rather than points keep the letter in
    // proportion to the picture whatever the screen's resolution.
    f.setPixelSize(qMax(1, qRound(tamanho)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(cor);
    p.drawText(r, Qt::AlignCenter, texto);
}

// A sheet of paper with a folded corner and a few lines.
void folha(QPainter &p, const QRectF &r)
{
    // The outline cuts the corner diagonally, and the grey triangle painted afterwards lies on the
    // inner side of that cut, as the turned-down paper.
    const qreal dobra = r.width() * 0.3;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - dobra, r.top());
    path.lineTo(r.right(), r.top() + dobra);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 100), qMax(1.0, r.width() / 14)));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.setBrush(QColor(210, 210, 220));
    QPainterPath canto;
    canto.moveTo(r.right() - dobra, r.top());
    canto.lineTo(r.right() - dobra, r.top() + dobra);
    canto.lineTo(r.right(), r.top() + dobra);
    canto.closeSubpath();
    p.drawPath(canto);
    p.setPen(QPen(QColor(140, 150, 170), qMax(1.0, r.width() / 16)));
    for (int i = 0; i < 3; ++i) {
        const qreal y = r.top() + r.height() * (0.45 + 0.16 * i);
        p.drawLine(QPointF(r.left() + r.width() * 0.2, y), QPointF(r.right() - r.width() * 0.2, y));
    }
}

// A small round badge in the lower right corner.
QRectF canto(int lado, qreal fraccao = 0.5)
{
    // Half a pixel is kept free at the right and bottom: side 32 at 0.5 gives a badge 16 wide,
    // from 15.5 to 31.5.
    const qreal d = lado * fraccao;
    return QRectF(lado - d - 0.5, lado - d - 0.5, d, d);
}

} // namespace

QPixmap icone(int indice, int lado)
{
    // The range matches the cases of the switch below; a new icon needs both changed.
    if (indice < 0 || indice > 4)
        return QPixmap();
    QPixmap pm = tela(lado);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(lado * 0.06, lado * 0.06, lado * 0.88, lado * 0.88);
    switch (indice) {
    case 0: // information
        disco(p, r, QColor(110, 170, 245), QColor(20, 90, 190));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(lado * 0.44, lado * 0.2, lado * 0.12, lado * 0.12));
        p.drawRoundedRect(QRectF(lado * 0.445, lado * 0.38, lado * 0.11, lado * 0.4), lado * 0.03, lado * 0.03);
        break;
    case 1: // question
        disco(p, r, QColor(110, 170, 245), QColor(20, 90, 190));
        letra(p, r, QStringLiteral("?"), Qt::white, lado * 0.62);
        break;
    case 2: { // warning
        QPainterPath tri;
        tri.moveTo(lado * 0.5, lado * 0.07);
        tri.lineTo(lado * 0.95, lado * 0.9);
        tri.lineTo(lado * 0.05, lado * 0.9);
        tri.closeSubpath();
        QLinearGradient g(0, 0, 0, lado);
        g.setColorAt(0, QColor(255, 232, 110));
        g.setColorAt(1, QColor(240, 180, 20));
        p.setPen(QPen(QColor(150, 105, 0), lado / 28.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(g);
        p.drawPath(tri);
        // The box runs from 0.28 to 0.88 of the height, below the middle, so that the mark stands
        // in the wide part of the triangle.
        letra(p, QRectF(0, lado * 0.28, lado, lado * 0.6), QStringLiteral("!"), QColor(40, 30, 0), lado * 0.5);
        break;
    }
    case 3: // error
        disco(p, r, QColor(245, 100, 90), QColor(185, 20, 20));
        cruz(p, QRectF(lado * 0.32, lado * 0.32, lado * 0.36, lado * 0.36), Qt::white, lado * 0.1);
        break;
    case 4: { // deletion: an open folder of documents with a red cross
        const QColor pasta(235, 190, 80);
        p.setPen(QPen(QColor(150, 110, 30), lado / 40.0));
        p.setBrush(pasta.darker(110));
        p.drawRoundedRect(QRectF(lado * 0.06, lado * 0.22, lado * 0.8, lado * 0.62), lado * 0.04, lado * 0.04);
        // Painting order makes the depth: the back of the folder, the two sheets, then the front
        // flap, which starts at 0.45 of the height and hides their lower ends. The badge goes
        // last, over them all.
        folha(p, QRectF(lado * 0.2, lado * 0.1, lado * 0.42, lado * 0.55));
        folha(p, QRectF(lado * 0.36, lado * 0.16, lado * 0.42, lado * 0.55));
        QPainterPath aba;
        aba.moveTo(lado * 0.06, lado * 0.84);
        aba.lineTo(lado * 0.16, lado * 0.45);
        aba.lineTo(lado * 0.96, lado * 0.45);
        aba.lineTo(lado * 0.86, lado * 0.84);
        aba.closeSubpath();
        p.setPen(QPen(QColor(150, 110, 30), lado / 40.0));
        p.setBrush(pasta);
        p.drawPath(aba);
        const QRectF badge = canto(lado, 0.46);
        disco(p, badge, QColor(245, 100, 90), QColor(185, 20, 20));
        // Three tenths off each side leave the cross the middle 40% of the badge.
        cruz(p, badge.adjusted(badge.width() * 0.3, badge.height() * 0.3, -badge.width() * 0.3,
                               -badge.height() * 0.3),
             Qt::white, lado * 0.06);
        break;
    }
    }
    return pm;
}

QPixmap imagemBotao(const QString &chave, int lado)
{
    // A key needs its place here as well as a branch below: one missing here gives a null pixmap,
    // one missing there, with the list alone, the bare page. "doc" relies on the latter.
    static const QStringList chaves{QStringLiteral("ok"),          QStringLiteral("novaenc"),
                                    QStringLiteral("processaenc"), QStringLiteral("cancel"),
                                    QStringLiteral("doc"),         QStringLiteral("variosdocs"),
                                    QStringLiteral("docinternal"), QStringLiteral("docexternal"),
                                    QStringLiteral("doc_aberto"),  QStringLiteral("doc_elimina"),
                                    QStringLiteral("doc_fecha"),   QStringLiteral("lt")};
    if (!chaves.contains(chave))
        return QPixmap();
    QPixmap pm = tela(lado);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal l = lado;
    const QRectF pagina(l * 0.16, l * 0.06, l * 0.6, l * 0.8);
    const QRectF badge = canto(lado, 0.5);
    const QColor verde(30, 150, 50), vermelho(200, 30, 30), azul(30, 100, 200);

    if (chave == QLatin1String("ok")) {
        QPainterPath v;
        v.moveTo(l * 0.15, l * 0.55);
        v.lineTo(l * 0.4, l * 0.8);
        v.lineTo(l * 0.87, l * 0.22);
        p.setPen(QPen(verde, l * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(v);
    } else if (chave == QLatin1String("cancel")) {
        cruz(p, QRectF(l * 0.2, l * 0.2, l * 0.6, l * 0.6), vermelho, l * 0.14);
    } else if (chave == QLatin1String("lt")) {
        QPainterPath t;
        t.moveTo(l * 0.25, l * 0.5);
        t.lineTo(l * 0.75, l * 0.2);
        t.lineTo(l * 0.75, l * 0.8);
        t.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(azul);
        p.drawPath(t);
    } else if (chave == QLatin1String("variosdocs")) {
        folha(p, QRectF(l * 0.08, l * 0.04, l * 0.56, l * 0.72));
        folha(p, QRectF(l * 0.3, l * 0.2, l * 0.56, l * 0.72));
    } else {
        folha(p, pagina);
        // The room for the mark over the page: 18% off each side leaves 64% of the badge, so 32
        // pixels of a 50-pixel badge at side 100.
        const QRectF dentro = badge.adjusted(badge.width() * 0.18, badge.height() * 0.18, -badge.width() * 0.18,
                                             -badge.height() * 0.18);
        if (chave == QLatin1String("doc_elimina")) {
            cruz(p, dentro, vermelho, l * 0.12);
        } else if (chave == QLatin1String("novaenc")) {
            p.setPen(QPen(verde, l * 0.13, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(dentro.center().x(), dentro.top()), QPointF(dentro.center().x(), dentro.bottom()));
            p.drawLine(QPointF(dentro.left(), dentro.center().y()), QPointF(dentro.right(), dentro.center().y()));
        } else if (chave == QLatin1String("doc_fecha")) {
            p.setPen(QPen(QColor(70, 70, 80), l * 0.07));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock; 0
            // to 180 is the upper half, the bow of the padlock.
            p.drawArc(QRectF(dentro.left() + dentro.width() * 0.2, dentro.top() - dentro.height() * 0.1,
                             dentro.width() * 0.6, dentro.height() * 0.7),
                      0, 180 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 150, 20));
            p.drawRect(QRectF(dentro.left(), dentro.center().y(), dentro.width(), dentro.height() * 0.5));
        } else if (chave == QLatin1String("doc_aberto")) {
            p.setPen(Qt::NoPen);
            p.setBrush(verde);
            p.drawEllipse(dentro);
        } else if (chave == QLatin1String("docinternal") || chave == QLatin1String("docexternal")) {
            const bool entra = chave == QLatin1String("docinternal");
            QPainterPath seta;
            const qreal cy = dentro.center().y();
            // One outline serves both directions. Only tip and tail swap ends: the internal date
            // points left, the external one right, and the head always takes the half next to the
            // tip.
            const qreal ponta = entra ? dentro.left() : dentro.right();
            const qreal base = entra ? dentro.right() : dentro.left();
            const qreal meio = (ponta + base) / 2;
            seta.moveTo(ponta, cy);
            seta.lineTo(meio, dentro.top());
            seta.lineTo(meio, cy - dentro.height() * 0.18);
            seta.lineTo(base, cy - dentro.height() * 0.18);
            seta.lineTo(base, cy + dentro.height() * 0.18);
            seta.lineTo(meio, cy + dentro.height() * 0.18);
            seta.lineTo(meio, dentro.bottom());
            seta.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(entra ? azul : verde);
            p.drawPath(seta);
        } else if (chave == QLatin1String("processaenc")) {
            p.setPen(QPen(QColor(220, 120, 0), l * 0.09, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // From 30 degrees through 280 to 310, which leaves an opening of 80 degrees on the
            // right.
            p.drawArc(dentro, 30 * 16, 280 * 16);
        }
    }
    return pm;
}

// Built on the first call and kept for the life of the program, so the reference returned stays
// valid.
const QList<ListaPalavras> &listasPalavras()
{
    static const QList<ListaPalavras> listas = [] {
        // Patterns are in lower case and without "&", as chaveParaCaption prepares the caption; a
        // capital here would never match. One ending in a star accepts whatever follows, one
        // without must equal the whole caption: "fechar documento" does not match "fechar
        // documentos". Order decides where two lists could match. Each key must be one that
        // imagemBotao knows.
        const QList<std::pair<QString, QString>> textos{
            {QStringLiteral("ok*;continuar*;sim*;seleccionar*;selecionar*;"), QStringLiteral("ok")},
            {QStringLiteral("cancelar*;não*;"), QStringLiteral("cancel")},
            {QStringLiteral("reg. seleccionado*;registo seleccionado*;selecionado;"), QStringLiteral("doc")},
            {QStringLiteral("todos os registos*;"), QStringLiteral("variosdocs")},
            {QStringLiteral("data interna*;"), QStringLiteral("docinternal")},
            {QStringLiteral("data do fornecedor*;"), QStringLiteral("docexternal")},
            {QStringLiteral("documento em aberto*;"), QStringLiteral("doc_aberto")},
            {QStringLiteral("anular*;eliminar*;voltar*;"), QStringLiteral("doc_elimina")},
            {QStringLiteral("fechar documento;"), QStringLiteral("doc_fecha")},
            {QStringLiteral("nova encomenda;manutenção encomendas"), QStringLiteral("novaenc")},
            {QStringLiteral("processar encomenda;"), QStringLiteral("processaenc")},
        };
        QList<ListaPalavras> r;
        for (const auto &[texto, chave] : textos)
            r << ListaPalavras{texto.split(u';'), chave};
        return r;
    }();
    return listas;
}

bool CoincideLista(const QString &texto, const QStringList &padroes)
{
    // The closing semicolon of most lists leaves an empty pattern after the split. Unskipped, it
    // would match an empty caption, which would then get the picture of the first list, "ok".
    for (const QString &padrao : padroes)
        if (!padrao.isEmpty() && coincide(texto, padrao))
            return true;
    return false;
}

QString chaveParaCaption(const QString &caption)
{
    // The "&" that marks a shortcut letter would break the match: "&Sim" becomes "sim", fits
    // "sim*" and gives "ok".
    const QString texto = EDiv::TrimBrancos(caption).remove(u'&').toLower();
    for (const ListaPalavras &lista : listasPalavras())
        if (CoincideLista(texto, lista.padroes))
            return lista.chave;
    // No list matched; imagemBotao answers this empty key with a null pixmap, so the two calls can
    // be chained without a test between them.
    return QString();
}

} // namespace AlertaImagens
