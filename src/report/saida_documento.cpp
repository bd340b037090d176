#include "report/saida_documento.h"

#include "report/catalogo_impressoras.h"
#include "report/documento_relatorio.h"
#include "report/formas_texto.h"
#include "report/pintor_pagina.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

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

namespace {

// Pages [de, ate) to one PDF, texts shaped through `formas`.
bool pintaPdf(const ReportDocument &doc, QPdfWriter &pdf, std::size_t de, std::size_t ate, FormasTexto &formas)
{
    pdf.setResolution(1440);
    pdf.setTitle(doc.nomeDocumento());
    pdf.setCreator(QStringLiteral("Zelvani"));
    const auto &paginas = doc.paginas();
    if (de < ate)
        pdf.setPageLayout(layoutDe(paginas[de]));
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    for (std::size_t i = de; i < ate; ++i) {
        if (i > de) {
            pdf.setPageLayout(layoutDe(paginas[i]));
            pdf.newPage();
        }
        pintaPagina(painter, paginas[i], formas);
    }
    return painter.end();
}

} // namespace

bool juntaPdf(const std::vector<QByteArray> &partes, const QString &caminho)
{
    if (partes.empty())
        return false;
    try {
        std::vector<std::unique_ptr<QPDF>> lidas;
        for (std::size_t k = 0; k < partes.size(); ++k) {
            auto q = std::make_unique<QPDF>();
            q->processMemoryFile("parte", partes[k].constData(), std::size_t(partes[k].size()));
            lidas.push_back(std::move(q));
        }
        QPDFPageDocumentHelper destino(*lidas.front());
        for (std::size_t k = 1; k < lidas.size(); ++k)
            for (QPDFPageObjectHelper &pagina : QPDFPageDocumentHelper(*lidas[k]).getAllPages())
                destino.addPage(pagina, false);
        const QByteArray nome = QFile::encodeName(caminho);
        QPDFWriter escritor(*lidas.front(), nome.constData());
        escritor.setStreamDataMode(qpdf_s_preserve);
        escritor.write();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

std::size_t partesPdf(std::size_t paginas, int fios)
{
    if (paginas < PaginasPdfDeUmaVez || fios < 2)
        return 1;
    return std::min<std::size_t>(std::size_t(fios), paginas / (PaginasPdfDeUmaVez / 2));
}

bool escrevePdf(const ReportDocument &doc, const QString &caminho)
{
    return escrevePdf(doc, caminho, partesPdf(doc.paginas().size(), QThread::idealThreadCount()));
}

bool escrevePdf(const ReportDocument &doc, const QString &caminho, std::size_t partes)
{
    const std::size_t n = doc.paginas().size();
    partes = std::clamp<std::size_t>(partes, 1, std::max<std::size_t>(n, 1));
    if (partes == 1) {
        QPdfWriter pdf(caminho);
        return pintaPdf(doc, pdf, 0, n, FormasTexto::partilhadas());
    }
    // Long documents: page ranges painted side by side, each into a PDF of its own in memory,
    // then joined. Painting reads the pages only, and text may be drawn outside the GUI thread.
    std::vector<QByteArray> dados(partes);
    std::vector<char> ok(partes, 0);
    {
        std::vector<std::thread> fios;
        fios.reserve(partes);
        for (std::size_t k = 0; k < partes; ++k) {
            fios.emplace_back([&, k] {
                QBuffer b(&dados[k]);
                b.open(QIODevice::WriteOnly);
                QPdfWriter pdf(&b);
                FormasTexto formas;
                ok[k] = pintaPdf(doc, pdf, n * k / partes, n * (k + 1) / partes, formas);
            });
        }
        for (std::thread &f : fios)
            f.join();
    }
    if (std::find(ok.begin(), ok.end(), 0) != ok.end())
        return false;
    return juntaPdf(dados, caminho);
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
