#pragma once
// Where a real click lands in a text box: tests of what a click does to the caret and the
// selection press the mouse at a point of the text, never at the box's start.

#include <QLineEdit>
#include <QPoint>

namespace apoio {

// A point of the box's text line where a click puts the caret at `posicao` (the middle of the
// text when -1; its start when empty): the middle of the span of such points.
inline QPoint pontoDoCursor(QLineEdit *caixa, int posicao = -1)
{
    if (posicao < 0)
        posicao = int(caixa->text().size() / 2);
    const int y = caixa->height() / 2;
    int primeiro = -1, ultimo = -1;
    for (int x = 0; x < caixa->width(); ++x) {
        if (caixa->cursorPositionAt(QPoint(x, y)) == posicao) {
            if (primeiro < 0)
                primeiro = x;
            ultimo = x;
        }
    }
    return QPoint((primeiro + ultimo) / 2, y);
}

} // namespace apoio
