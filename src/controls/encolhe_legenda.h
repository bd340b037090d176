#pragma once
// The screens' places were drawn for a smaller font than the desktop's: a caption wider than
// its place gets a smaller font rather than losing its end.

#include <functional>

class QWidget;

// Takes half a point at a time off `w`'s font, down to 6 points, while `largura()` (the width
// the caption needs in the font `w` has at that moment) exceeds `w`'s width.
void encolheLegenda(QWidget *w, const std::function<int()> &largura);
