#pragma once
// Twips (1440 to the inch, the unit every screen and dialog is laid out in) and the pixels of
// a widget's screen, on either axis, with one rounding: to the nearest whole number, halves to
// even.

#include <QRect>
#include <Qt>

class QWidget;

namespace Twips {

inline constexpr int PorPolegada = 1440;

// Logical dots per inch of `w` on that axis; the primary screen's when `w` is null, 96
// without a screen.
int dpi(const QWidget *w, Qt::Orientation o);

int paraPixels(const QWidget *w, int twips, Qt::Orientation o);
int dePixels(const QWidget *w, int pixels, Qt::Orientation o);
// A rectangle in twips (left, top, width, height), each measure on its own axis.
QRect paraPixels(const QWidget *w, const QRect &twips);

} // namespace Twips
