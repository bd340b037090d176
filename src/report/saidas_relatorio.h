#pragma once
// The output roads that the export and mail code fills in: the preview's PDF and spreadsheet
// buttons and the surface's e-mail road. Until something is installed the preview's three
// export buttons stay disabled and the e-mail road sends nothing.

#include <QString>

#include <functional>

class QWidget;
class ReportDocument;
class cPrinter;

struct SaidasRelatorio {
    // The PDF export window over the preview's document (`janela` is the preview).
    std::function<void(QWidget *janela, ReportDocument &documento)> ShowExport;
    // The spreadsheet export of the listing whose item log is `ficheiroItens`; `titulo` is
    // the preview's caption.
    std::function<void(QWidget *janela, const QString &ficheiroItens, const QString &titulo)> ExportExcel;
    // The same without page headers and footers.
    std::function<void(QWidget *janela, const QString &ficheiroItens, const QString &titulo)> ExportExcelClean;
    // Mails the surface's finished document as a PDF named after `nomeBase` (which the
    // routine may rewrite) to `destino`.
    std::function<void(cPrinter &superficie, const QString &destino, QString &nomeBase)> EnviaListagemEmail;

    static const SaidasRelatorio &actuais();
    // Installs the roads (the program at start, tests with spies); returns the ones replaced.
    static SaidasRelatorio instalar(SaidasRelatorio saidas);
};
