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
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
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

namespace {

// PDFs joined as they come, in order: the first one's catalogue and information (title,
// creator) with the others' pages appended, page contents copied as they stand. The parts'
// bytes are read in place: they must outlive the join. Throws std::exception when a part
// cannot be read or the file cannot be written.
class Juncao {
public:
    void acrescenta(const QByteArray &parte)
    {
        auto q = std::make_unique<QPDF>();
        q->processMemoryFile("parte", parte.constData(), std::size_t(parte.size()));
        if (!m_lidas.empty()) {
            QPDFPageDocumentHelper destino(*m_lidas.front());
            for (QPDFPageObjectHelper &pagina : QPDFPageDocumentHelper(*q).getAllPages())
                destino.addPage(pagina, false);
        }
        m_lidas.push_back(std::move(q));
    }

    void escreve(const QString &caminho)
    {
        const QByteArray nome = QFile::encodeName(caminho);
        QPDFWriter escritor(*m_lidas.front(), nome.constData());
        escritor.setStreamDataMode(qpdf_s_preserve);
        escritor.write();
    }

private:
    std::vector<std::unique_ptr<QPDF>> m_lidas;
};

} // namespace

bool juntaPdf(const std::vector<QByteArray> &partes, const QString &caminho)
{
    if (partes.empty())
        return false;
    try {
        Juncao juncao;
        for (const QByteArray &parte : partes)
            juncao.acrescenta(parte);
        juncao.escreve(caminho);
        return true;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        return false;
    }
}

bool pintaEmPartes(std::size_t partes, int fios, const PintaParte &pinta, const QString &caminho)
{
    if (partes == 0)
        return false;
    std::vector<QByteArray> dados(partes);
    enum Estado : char { APintar, Pintada, Falhou };
    std::vector<Estado> estados(partes, APintar);
    std::mutex mutex;
    std::condition_variable pronta;
    std::atomic<std::size_t> proxima{0};
    std::atomic<bool> desiste{false};
    // The first exception of any thread (memory above all): raised here once every thread is joined.
    std::exception_ptr falha;
    const auto guardaFalha = [&] {
        std::lock_guard<std::mutex> l(mutex);
        if (!falha)
            falha = std::current_exception();
    };
    const auto trabalha = [&](std::size_t fio) {
        for (std::size_t k = 0; !desiste.load() && (k = proxima++) < partes;) {
            bool ok = false;
            try {
                QBuffer b(&dados[k]);
                b.open(QIODevice::WriteOnly);
                QPdfWriter pdf(&b);
                ok = pinta(k, fio, pdf);
            } catch (...) {
                guardaFalha();
                desiste = true;
            }
            {
                std::lock_guard<std::mutex> l(mutex);
                estados[k] = ok ? Pintada : Falhou;
            }
            pronta.notify_all();
        }
    };
    std::vector<std::thread> trabalhadores;
    // When parts outnumber the threads this thread joins while the others paint: it keeps a
    // processor of its own.
    const std::size_t n =
        std::clamp<std::size_t>(std::size_t(std::max(partes > std::size_t(fios) ? fios - 1 : fios, 1)), 1, partes);
    try {
        trabalhadores.reserve(n);
        for (std::size_t fio = 0; fio < n; ++fio)
            trabalhadores.emplace_back(trabalha, fio);
    } catch (const std::system_error &) {
        // No more threads to be had: those made paint every part, or this one alone.
        if (trabalhadores.empty())
            trabalha(0);
    }
    // Each part joins the file as soon as it and the ones before it are painted.
    bool ok = true;
    try {
        Juncao juncao;
        for (std::size_t k = 0; k < partes && ok; ++k) {
            {
                std::unique_lock<std::mutex> l(mutex);
                pronta.wait(l, [&] { return estados[k] != APintar; });
                ok = estados[k] == Pintada;
            }
            if (ok)
                juncao.acrescenta(dados[k]);
        }
        if (ok)
            juncao.escreve(caminho);
    } catch (const std::bad_alloc &) {
        guardaFalha();
        ok = false;
    } catch (const std::exception &) {
        ok = false;
    }
    desiste = !ok;
    for (std::thread &t : trabalhadores)
        t.join();
    if (falha)
        std::rethrow_exception(falha);
    return ok;
}

std::size_t partesPdf(std::size_t paginas, int fios)
{
    if (paginas < PaginasPdfDeUmaVez || fios < 2)
        return 1;
    const std::size_t f = std::size_t(fios);
    // A long document in a few rounds of parts, one per thread each round: the parts painted
    // first are joined while the rest are painted, and no thread waits long on the last one.
    if (paginas > f * PaginasPdfDeUmaVez)
        return f * ((paginas + f * PaginasPdfDeUmaVez - 1) / (f * PaginasPdfDeUmaVez));
    return std::min<std::size_t>(f, paginas / (PaginasPdfDeUmaVez / 2));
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
    // then joined. Painting reads the pages only, and text may be drawn outside the GUI thread;
    // each thread keeps its own shaped texts.
    const int fios = std::max(1, QThread::idealThreadCount());
    std::vector<std::unique_ptr<FormasTexto>> formas;
    for (int k = 0; k < fios; ++k)
        formas.push_back(std::make_unique<FormasTexto>());
    return pintaEmPartes(
        partes, fios,
        [&](std::size_t k, std::size_t fio, QPdfWriter &pdf) {
            return pintaPdf(doc, pdf, n * k / partes, n * (k + 1) / partes, *formas[fio]);
        },
        caminho);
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
