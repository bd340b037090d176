#pragma once
// The finished document to a PDF file or a printer.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class QPdfWriter;
class QWidget;
class ReportDocument;

namespace relatorio {

// QPdfWriter at 1440 dpi (painter units are twips), page sizes from the pages, margins 0,
// title = the document name; texts stay text with the fonts embedded. False when the file
// cannot be written; std::bad_alloc when memory runs out.
bool escrevePdf(const ReportDocument &doc, const QString &caminho);
// The same in `partes` page ranges painted side by side and joined into the one file; 1 paints
// it in a single pass.
bool escrevePdf(const ReportDocument &doc, const QString &caminho, std::size_t partes);

// PDFs given whole in memory joined, in order, into the file `caminho`: the first one's
// catalogue and information (title, creator) with the others' pages appended, page contents
// copied as they stand. False when a part cannot be read or the file cannot be written.
bool juntaPdf(const std::vector<QByteArray> &partes, const QString &caminho);

// Paints part `parte` of a document into `pdf`, on worker thread `fio` (0 to fios-1); false
// when it cannot.
using PintaParte = std::function<bool(std::size_t parte, std::size_t fio, QPdfWriter &pdf)>;
// Parts 0 to partes-1 painted on up to `fios` threads, each into a PDF of its own in memory, and
// joined in order into the file `caminho` as juntaPdf does, each part as soon as it and the ones
// before it are painted. False when a part cannot be painted or joined. An exception thrown by
// `pinta` (or memory running out while joining) stops the rest and is raised here, once every
// thread has ended.
bool pintaEmPartes(std::size_t partes, int fios, const PintaParte &pinta, const QString &caminho);

// Below this many pages a PDF is painted in one pass: joining parts would cost more than it saves.
inline constexpr std::size_t PaginasPdfDeUmaVez = 400;
// The parts a document of `paginas` pages is painted in on `fios` threads.
std::size_t partesPdf(std::size_t paginas, int fios);

// Prints every page on `impressora` (the default printer when blank), full-page; with
// `dialogo` the print dialog comes first (false when the user cancels it). False when the
// printer cannot be used.
bool imprime(const ReportDocument &doc, const QString &impressora, bool dialogo = false, QWidget *pai = nullptr);

} // namespace relatorio
