#pragma once
// The finished document to a PDF file or a printer.

#include <QString>

class QWidget;
class ReportDocument;

namespace relatorio {

// QPdfWriter at 1440 dpi (painter units are twips), page sizes from the pages, margins 0,
// title = the document name; texts stay text with the fonts embedded. False when the file
// cannot be written.
bool escrevePdf(const ReportDocument &doc, const QString &caminho);

// Prints every page on `impressora` (the default printer when blank), full-page; with
// `dialogo` the print dialog comes first (false when the user cancels it). False when the
// printer cannot be used.
bool imprime(const ReportDocument &doc, const QString &impressora, bool dialogo = false, QWidget *pai = nullptr);

} // namespace relatorio
