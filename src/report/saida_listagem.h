#pragma once
// Where a listing's print run sends its document. The defaults are the program's own: the
// output chooser, a preview window of the surface's, the progress window's cancel button and Show.

#include <QString>

#include <functional>

class cPrinter;
class ReportDocument;

struct SaidaListagem {
    // 0 cancel, 1 screen, 2 printer; the printer's name is written back.
    std::function<qint16(const QString &formulario, QString &impressora)> escolhe;
    ReportDocument *documento = nullptr;
    // False when the user cancelled.
    std::function<bool(cPrinter &)> continua;
    std::function<void(cPrinter &)> mostra;
};
