#pragma once
// Small readings shared by the list members.

#include <QColor>
#include <QStringView>

namespace ApoioListas {

// The number a text begins with, as the classic reading of widths and positions takes it:
// blanks skipped, an optional sign, digits, an optional "." and more digits; 0 when the text
// begins with no number ("1200" 1200, "12ab" 12, "" 0, "abc" 0).
double numeroInicial(QStringView texto);

// A Windows colour value (0x00BBGGRR: red in the low byte).
QColor corWindows(qint32 cor);

} // namespace ApoioListas
