/*
 * Turns twips into pixels and back on one axis: dpi picks the density, the ratio is worked out in
 * double, and inteiro rounds and clamps it, so both directions share one rounding rule.
 */
#include "util/twips.h"

#include "util/arredonda.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

// Far-out measures stay at the ends of int instead of wrapping.
int inteiro(double v)
{
    constexpr double menor = std::numeric_limits<int>::min(), maior = std::numeric_limits<int>::max();
    // The clamp has to come before the cast: converting a double outside int's range is undefined.
    return static_cast<int>(std::clamp(ArredondaPar(v), menor, maior));
}

} // namespace

namespace Twips {

int dpi(const QWidget *w, Qt::Orientation o)
{
    if (w)
        return o == Qt::Horizontal ? w->logicalDpiX() : w->logicalDpiY();
    const QScreen *s = QGuiApplication::primaryScreen();
    if (!s)
        return 96;
    return qRound(o == Qt::Horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY());
}

int paraPixels(const QWidget *w, int twips, Qt::Orientation o)
{
    // At 96 dpi, 100 twips give 6.67, so 7 pixels; converting those back gives 105 twips, not 100.
    return inteiro(twips * static_cast<double>(dpi(w, o)) / PorPolegada);
}

int dePixels(const QWidget *w, int pixels, Qt::Orientation o)
{
    return inteiro(pixels * static_cast<double>(PorPolegada) / std::max(1, dpi(w, o)));
}

QRect paraPixels(const QWidget *w, const QRect &t)
{
    return {paraPixels(w, t.x(), Qt::Horizontal), paraPixels(w, t.y(), Qt::Vertical),
            paraPixels(w, t.width(), Qt::Horizontal), paraPixels(w, t.height(), Qt::Vertical)};
}

} // namespace Twips
