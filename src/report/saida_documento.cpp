#include "report/saida_documento.h"

#include "report/catalogo_impressoras.h"
#include "report/documento_relatorio.h"
#include "report/pintor_pagina.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace relatorio {

namespace {

QPageLayout layoutDe(const PaginaRelatorio &p)
{
    const bool deitada = p.tamanho.width() > p.tamanho.height();
    const QSizeF retrato = deitada ? p.tamanho.transposed() : p.tamanho;
    const QPageSize tamanho(retrato / 20.0, QPageSize::Point, QString(), QPageSize::ExactMatch);
    return QPageLayout(tamanho, deitada ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point);
}

} // namespace

bool escrevePdf(const ReportDocument &doc, const QString &caminho)
{
    QPdfWriter pdf(caminho);
    pdf.setResolution(1440);
    pdf.setTitle(doc.nomeDocumento());
    pdf.setCreator(QStringLiteral("Zelvani"));
    const auto &paginas = doc.paginas();
    if (!paginas.empty())
        pdf.setPageLayout(layoutDe(paginas.front()));
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    for (size_t i = 0; i < paginas.size(); ++i) {
        if (i > 0) {
            pdf.setPageLayout(layoutDe(paginas[i]));
            pdf.newPage();
        }
        pintaPagina(painter, paginas[i]);
    }
    return painter.end();
}

bool imprime(const ReportDocument &doc, const QString &impressora, bool dialogo, QWidget *pai)
{
    const QString nome = impressora.trimmed().isEmpty() ? PrinterCatalog::actual().defaultName() : impressora;
    QPrinter printer(QPrinter::HighResolution);
    if (!nome.isEmpty())
        printer.setPrinterName(nome);
    printer.setFullPage(true);
    printer.setDocName(doc.nomeDocumento());
    const auto &paginas = doc.paginas();
    if (!paginas.empty())
        printer.setPageLayout(layoutDe(paginas.front()));
    if (dialogo) {
        QPrintDialog dlg(&printer, pai);
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dlg.exec() != QDialog::Accepted)
            return false;
    }
    if (!printer.isValid())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double escala = printer.resolution() / 1440.0;
    for (size_t i = 0; i < paginas.size(); ++i) {
        if (i > 0) {
            printer.setPageLayout(layoutDe(paginas[i]));
            printer.newPage();
        }
        painter.save();
        painter.scale(escala, escala);
        pintaPagina(painter, paginas[i]);
        painter.restore();
    }
    return painter.end();
}

} // namespace relatorio
