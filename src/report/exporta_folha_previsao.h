#pragma once
// The preview's two spreadsheet exports: with the file chosen by the user, and without the
// pages' headers and footers to a file of the converter's own.

#include <QString>

#include <functional>
#include <memory>

class ExportaFolha;
class QWidget;

namespace ExportaFolhaPrevisao {

// Makes the converter of each export; nullptr stands for a converter that cannot be made.
using Fabrica = std::function<std::unique_ptr<ExportaFolha>()>;
// Installs `f` (tests) and returns the one replaced; an empty one restores the converter.
Fabrica instalarFabrica(Fabrica f);

// `janela` is the preview (its caption is the title of the messages); `ficheiroItens` the
// listing's item log; `titulo` the document's title.
void ExportExcel(QWidget *janela, const QString &ficheiroItens, const QString &titulo);
void ExportExcelClean(QWidget *janela, const QString &ficheiroItens, const QString &titulo);

} // namespace ExportaFolhaPrevisao
