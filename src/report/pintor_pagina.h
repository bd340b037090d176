#pragma once
// Paints report pages with a QPainter whose units are twips (the caller scales it). The
// preview, the printer and the PDF writer all go through here.

#include "report/pagina_relatorio.h"

#include <QColor>

class QPainter;

namespace relatorio {

QColor corQt(CorWin cor);

// Paints the page's items in order; the paper itself is not painted.
void pintaPagina(QPainter &painter, const PaginaRelatorio &pagina);
// The same with shapes kept in `formas`: a thread other than the user interface's paints with
// shapes of its own, since shaped glyphs belong to the thread whose fonts made them.
class FormasTexto;
void pintaPagina(QPainter &painter, const PaginaRelatorio &pagina, FormasTexto &formas);

} // namespace relatorio
