#pragma once
// A report page as a plain value: its size and the items drawn on it, in drawing order, all
// in twips from the paper's top-left corner. Every renderer paints the same list, and tests
// compare pages instead of pixels.

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace relatorio {

// Colours are Windows colour values 0x00BBGGRR (0xFFFFFF white, 255 pure red).
using CorWin = quint32;

struct Fonte {
    QString nome = QStringLiteral("Times New Roman"); // as asked for; the painter substitutes
    double tamanho = 8;                               // points
    bool negrito = false;
    bool italico = false;
    bool sublinhado = false;
    bool riscado = false;
    bool operator==(const Fonte &) const = default;
};

// Pen styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 solid inside.
// Width in twips; 0 = the thinnest line the device draws.
struct Caneta {
    CorWin cor = 0;
    int estilo = 0;
    double largura = 0;
    bool operator==(const Caneta &) const = default;
};

// Brush styles: 0 solid, 1 none, 2-7 hatches (horizontal, vertical, forward, backward,
// cross, diagonal cross).
struct Pincel {
    CorWin cor = 0xFFFFFF;
    int estilo = 0;
    bool operator==(const Pincel &) const = default;
};

// One drawn line of a text item: its text and the rectangle it stands in.
struct LinhaTexto {
    QString texto;
    QRectF rect;
    bool justificada = false; // stretched to rect's width
    bool operator==(const LinhaTexto &) const = default;
};

struct ItemTexto {
    QRectF caixa; // the box asked for (flowing text: the line's own rectangle)
    QList<LinhaTexto> linhas;
    Fonte fonte;
    CorWin cor = 0;
    int alinhamento = 0;
    bool preenche = false; // box painted with the brush first
    Pincel pincel;
    bool operator==(const ItemTexto &) const = default;
};

struct ItemLinha {
    QPointF inicio;
    QPointF fim;
    Caneta caneta;
    bool operator==(const ItemLinha &) const = default;
};

struct ItemRectangulo {
    QRectF rect;
    Caneta caneta;
    Pincel pincel;
    double canto1 = 0; // kept; drawn square
    double canto2 = 0;
    bool operator==(const ItemRectangulo &) const = default;
};

struct ItemElipse {
    QRectF rect;
    Caneta caneta;
    Pincel pincel;
    bool operator==(const ItemElipse &) const = default;
};

struct ItemImagem {
    QRectF rect;
    QImage imagem;
    bool operator==(const ItemImagem &) const = default;
};

using ItemPagina = std::variant<ItemTexto, ItemLinha, ItemRectangulo, ItemElipse, ItemImagem>;

struct PaginaRelatorio {
    QSizeF tamanho; // twips
    std::vector<ItemPagina> itens;
    bool operator==(const PaginaRelatorio &) const = default;
};

} // namespace relatorio
