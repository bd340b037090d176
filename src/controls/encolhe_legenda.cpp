/*
 * Fits a caption to its widget, measuring again after each reduction of the font.
 */
#include "controls/encolhe_legenda.h"

#include <QFont>
#include <QWidget>

void encolheLegenda(QWidget *w, const std::function<int()> &largura)
{
    QFont f = w->font();
    while (largura() > w->width() && f.pointSizeF() > 6) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        w->setFont(f);
    }
}
