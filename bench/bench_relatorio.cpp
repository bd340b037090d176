// The report engine on a 1,000-page listing of 50 lines a page (a code, a name, a date and an
// amount per line; a boxed header and a footer per page). Limits: laid out and written to PDF
// in at most 1.5 times the time of the same pages drawn directly on QPdfWriter, both on one
// thread, and again in the program's parallel parts beside the same parts drawn directly into
// files of their own on as many threads and joined by the qpdf command line, and beside one
// thread drawing them all directly; at most 5 s; each PDF
// checked with poppler's pdfinfo (page count) and pdftotext (a page's text); the preview shows its first page within
// 1 s and turns a page in at most 50 ms; the memory of a process that lays the 1,000 pages out
// at most 300 MB (counter "rss_MB", measured in a process of its own). Times are held to their
// limits on the mean. It runs on the offscreen platform unless another is set.

#include "report/cprinter.h"
#include "report/documento_relatorio.h"
#include "report/medidor_texto.h"
#include "report/rodape_listagem.h"
#include "report/saida_documento.h"
#include "report/vista_pagina.h"
#include "report/wvs_print.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QThread>

#include "limites.h"
#include "util/locale_numerico.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Paginas = 1000;
constexpr int LinhasPagina = 50;
constexpr double LimiteVsDirecto = 1.5;
constexpr double LimitePdfMs = 5000;
constexpr double LimitePrimeiraMs = 1000;
constexpr double LimiteViragemMs = 50;
constexpr double LimiteMemoriaMB = 300;
const char OpcaoMemoria[] = "--memoria-paginas";

QString codigo(int n)
{
    return QStringLiteral("%1").arg(n, 6, 10, QChar(u'0'));
}

// The listing through the report surface, as the report screens draw it.
void desenhaListagem(cPrinter &p)
{
    int linha = 0;
    for (int pag = 1; pag <= Paginas; ++pag) {
        p.PFont(QStringLiteral("Arial"), 10.0, true);
        p.l(QStringLiteral("Listagem de Viagens por Centro de Custo"), 10, 10);
        p.PFill(1, 0, 0xFFFFFF, 0, 0.1);
        p.pBox(14, 9, 181, 6);
        p.PFont(QStringLiteral("Times New Roman"), 8.0, false);
        p.l(QStringLiteral("Código"), 19, 10);
        p.l(QStringLiteral("Passageiro"), 19, 30);
        p.l(QStringLiteral("Data"), 19, 130);
        p.r(QStringLiteral("Montante"), 19, 190);
        double y = 26;
        for (int i = 0; i < LinhasPagina; ++i, ++linha, y += 4) {
            p.l(codigo(linha), y, 10);
            p.l(QStringLiteral("Passageiro número %1 da viagem").arg(linha), y, 30, 95.0);
            p.l(QStringLiteral("%1-03-2026").arg(1 + linha % 28, 2, 10, QChar(u'0')), y, 130);
            p.r(QStringLiteral("%1,%2").arg(linha * 7 % 100000).arg(linha % 100, 2, 10, QChar(u'0')), y, 190);
        }
        Imprime_RodapeListagem(p, 190, 10, QStringLiteral("12-12-2026 10:00:00"), QString());
        if (pag < Paginas)
            p.PNP();
    }
}

std::unique_ptr<ReportDocument> documentoListagem()
{
    auto doc = std::make_unique<ReportDocument>();
    cPrinter p;
    p.initPrint(doc.get(), QStringLiteral("Listagem"), 1, QStringLiteral("S"));
    desenhaListagem(p);
    doc->terminaDocumento();
    return doc;
}

// The same drawing calls made directly on QPdfWriter for pages [de, ate] (from 1): fonts, texts
// at their places, boxes, lines.
void pdfDirecto(QPdfWriter &pdf, int de, int ate)
{
    pdf.setResolution(1440);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter pt(&pdf);
    relatorio::Fonte titulo{QStringLiteral("Arial"), 10, true};
    relatorio::Fonte corpo{QStringLiteral("Times New Roman"), 8};
    relatorio::Fonte rodape{QStringLiteral("Times New Roman"), 7};
    const QFont fTitulo = relatorio::fonteQt(titulo);
    const QFont fCorpo = relatorio::fonteQt(corpo);
    const QFont fRodape = relatorio::fonteQt(rodape);
    auto mm = [](double v) { return v * 56.7 + 368.55; };
    int linha = (de - 1) * LinhasPagina;
    for (int pag = de; pag <= ate; ++pag) {
        if (pag > de)
            pdf.newPage();
        pt.setFont(fTitulo);
        pt.drawText(QPointF(mm(10), mm(10)), QStringLiteral("Listagem de Viagens por Centro de Custo"));
        pt.setPen(QPen(Qt::black, 5.67));
        pt.setBrush(Qt::NoBrush);
        pt.drawRect(QRectF(mm(9), mm(14), 181 * 56.7, 6 * 56.7));
        pt.setFont(fCorpo);
        const QFontMetricsF fm(fCorpo);
        pt.drawText(QPointF(mm(10), mm(19)), QStringLiteral("Código"));
        pt.drawText(QPointF(mm(30), mm(19)), QStringLiteral("Passageiro"));
        pt.drawText(QPointF(mm(130), mm(19)), QStringLiteral("Data"));
        pt.drawText(QPointF(mm(189) - fm.horizontalAdvance(QStringLiteral("Montante")), mm(19)),
                    QStringLiteral("Montante"));
        double y = 26;
        for (int i = 0; i < LinhasPagina; ++i, ++linha, y += 4) {
            pt.drawText(QPointF(mm(10), mm(y)), codigo(linha));
            pt.drawText(QPointF(mm(30), mm(y)), QStringLiteral("Passageiro número %1 da viagem").arg(linha));
            pt.drawText(QPointF(mm(130), mm(y)),
                        QStringLiteral("%1-03-2026").arg(1 + linha % 28, 2, 10, QChar(u'0')));
            const QString montante =
                QStringLiteral("%1,%2").arg(linha * 7 % 100000).arg(linha % 100, 2, 10, QChar(u'0'));
            pt.drawText(QPointF(mm(189) - fm.horizontalAdvance(montante), mm(y)), montante);
        }
        pt.setFont(fRodape);
        pt.drawLine(QPointF(mm(10), mm(276)), QPointF(mm(190), mm(276)));
        pt.drawText(QPointF(mm(10), mm(280)), QStringLiteral("      Zelvani (versão 0.1.0 / Ostrel, Ldª)"));
        pt.drawText(QPointF(mm(10), mm(283)), QStringLiteral("Data Emissão : 12-12-2026 10:00:00"));
        pt.setFont(fCorpo);
        pt.drawText(QPointF(mm(150), mm(285)), QStringLiteral("Página: %1 / %2").arg(pag).arg(Paginas));
    }
    pt.end();
}

// One thread drawing every page straight into `ficheiro`; seconds.
double pdfDirectoUmFio(const QString &ficheiro)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter pdf(ficheiro);
    pdfDirecto(pdf, 1, Paginas);
    return t.nsecsElapsed() / 1e9;
}

// What one would do by hand, none of the program's code: `partes` page ranges drawn straight into
// files of their own on as many threads as the machine has (at most one a part), then joined
// into `ficheiro` with the qpdf command line; seconds, -1 when the join fails.
double pdfDirectoJuntoPorQpdf(const QString &ficheiro, std::size_t partes)
{
    QElapsedTimer t;
    t.start();
    QStringList ficheiros;
    for (std::size_t k = 0; k < partes; ++k)
        ficheiros << ficheiro + QStringLiteral(".parte%1.pdf").arg(k);
    const std::size_t fios = std::min<std::size_t>(partes, std::max(1, QThread::idealThreadCount()));
    std::vector<std::thread> trabalho;
    for (std::size_t f = 0; f < fios; ++f)
        trabalho.emplace_back([&, f] {
            for (std::size_t k = f; k < partes; k += fios) {
                QPdfWriter pdf(ficheiros.at(qsizetype(k)));
                pdfDirecto(pdf, int(Paginas * k / partes) + 1, int(Paginas * (k + 1) / partes));
            }
        });
    for (std::thread &f : trabalho)
        f.join();
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
               QStringList{QStringLiteral("--empty"), QStringLiteral("--pages")} + ficheiros
                   + QStringList{QStringLiteral("--"), ficheiro});
    const bool ok = qpdf.waitForFinished(120000) && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
    const double s = t.nsecsElapsed() / 1e9;
    if (!ok)
        std::fprintf(stderr, "qpdf: %s\n", qpdf.readAllStandardError().constData());
    for (const QString &f : ficheiros)
        QFile::remove(f);
    return ok ? s : -1;
}

// The program's way: laid out through the report surface, then painted in `partes`; seconds.
double pdfRelatorio(const QString &ficheiro, std::size_t partes)
{
    QElapsedTimer t;
    t.start();
    ReportDocument doc;
    cPrinter p;
    p.initPrint(&doc, QStringLiteral("Listagem"), 1, QStringLiteral("S"));
    desenhaListagem(p);
    doc.terminaDocumento();
    const bool ok = relatorio::escrevePdf(doc, ficheiro, partes);
    const double s = t.nsecsElapsed() / 1e9;
    return ok ? s : -1;
}

QString correPoppler(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Checked as a reader gets it: `paginas` pages, and page `pagina` shows the title, the first
// and last line codes and the footer of that listing page.
bool pdfCerto(const QString &ficheiro, int paginas, int pagina)
{
    const QString info = correPoppler(QStringLiteral("pdfinfo"), {ficheiro});
    static const QRegularExpression contagem(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = contagem.match(info);
    if (!m.hasMatch() || m.captured(1).toInt() != paginas) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(ficheiro), qPrintable(info.isEmpty() ? QStringLiteral("pdfinfo failed") : info));
        return false;
    }
    const QString texto = correPoppler(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-f"), QString::number(pagina), QStringLiteral("-l"),
                                        QString::number(pagina), ficheiro, QStringLiteral("-")});
    const bool ok = texto.contains(QStringLiteral("Listagem de Viagens por Centro de Custo"))
                    && texto.contains(codigo((pagina - 1) * LinhasPagina))
                    && texto.contains(codigo(pagina * LinhasPagina - 1))
                    && texto.contains(QStringLiteral("Data Emissão : 12-12-2026 10:00:00"));
    if (!ok)
        std::fprintf(stderr, "%s, page %d reads:\n%s\n", qPrintable(ficheiro), pagina, qPrintable(texto.left(300)));
    return ok;
}

// Argument 1: the program on one thread beside one thread drawing directly; 0: the program in
// its parallel parts beside the same parts drawn directly into files joined by qpdf, and beside
// one thread drawing directly.
void BM_ListagemPdf(benchmark::State &state)
{
    QTemporaryDir pasta;
    const std::size_t partes =
        state.range(0) == 1 ? 1 : std::max<std::size_t>(1, relatorio::partesPdf(Paginas, QThread::idealThreadCount()));
    double directo = 0, umFio = 0, programa = 0;
    bool certos = true;
    Limites::programa().inicioMedida();
    for (auto _ : state) {
        state.PauseTiming();
        const double a = partes == 1 ? pdfDirectoUmFio(pasta.filePath(QStringLiteral("directo.pdf")))
                                     : pdfDirectoJuntoPorQpdf(pasta.filePath(QStringLiteral("directo.pdf")), partes);
        if (partes > 1)
            umFio += pdfDirectoUmFio(pasta.filePath(QStringLiteral("um_fio.pdf")));
        state.ResumeTiming();
        if (a < 0) {
            state.SkipWithError("the anchor's parts could not be joined");
            return;
        }
        directo += a;
        const double s = pdfRelatorio(pasta.filePath(QStringLiteral("relatorio.pdf")), partes);
        if (s < 0) {
            state.SkipWithError("the PDF could not be written");
            return;
        }
        programa += s;
        state.SetIterationTime(s);
    }
    // The last run's files as a reader opens them: each one file of the whole listing.
    certos = pdfCerto(pasta.filePath(QStringLiteral("relatorio.pdf")), Paginas, 617)
             && pdfCerto(pasta.filePath(QStringLiteral("directo.pdf")), Paginas, 617)
             && (partes == 1 || pdfCerto(pasta.filePath(QStringLiteral("um_fio.pdf")), Paginas, 617));
    if (!certos)
        state.SkipWithError("a PDF does not read as the listing");
    const double n = double(state.iterations());
    state.counters["partes"] = double(partes);
    state.counters["vs_directo"] = programa / directo;
    state.counters["directo_ms"] = directo / n * 1000;
    state.counters["carga"] = cargaMaquina();
    Limites &l = Limites::programa();
    if (!certos)
        l.verifica("PDF read back as the listing", 1, 0, "");
    const std::string medida = partes == 1 ? "listing to PDF, one thread" : "listing to PDF, parallel parts";
    l.comparaComAncora(medida.c_str(), programa / n * 1000,
                       partes == 1 ? "same pages on QPdfWriter, one thread"
                                   : "same parts on QPdfWriter, N threads, qpdf join",
                       directo / n * 1000, LimiteVsDirecto, "ms");
    if (partes > 1) {
        state.counters["um_fio_ms"] = umFio / n * 1000;
        l.comparaComAncora(medida.c_str(), programa / n * 1000, "same pages on QPdfWriter, one thread", umFio / n * 1000,
                           LimiteVsDirecto, "ms");
    }
    l.verifica(medida.c_str(), programa / n * 1000, LimitePdfMs, "ms");
}
BENCHMARK(BM_ListagemPdf)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PrimeiraPaginaNaPrevisao(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WVSPrint w(QStringLiteral("Listagem"));
        {
            cPrinter p;
            p.initPrint(&w.documento(), QStringLiteral("Listagem"), 1, QStringLiteral("S"));
            desenhaListagem(p);
            w.documento().terminaDocumento();
        }
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        w.documento().setPaginaEmVista(1);
        w.show();
        QCoreApplication::processEvents();
        w.VP()->viewport()->grab(); // the page painted, as the screen gets it
        const double s = t.nsecsElapsed() / 1e9;
        total += s;
        state.SetIterationTime(s);
    }
    Limites::programa().verifica("preview's first page", total / double(state.iterations()) * 1000,
                                 LimitePrimeiraMs, "ms");
}
BENCHMARK(BM_PrimeiraPaginaNaPrevisao)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ViragemDePagina(benchmark::State &state)
{
    WVSPrint w(QStringLiteral("Listagem"));
    {
        cPrinter p;
        p.initPrint(&w.documento(), QStringLiteral("Listagem"), 1, QStringLiteral("S"));
        desenhaListagem(p);
        w.documento().terminaDocumento();
    }
    w.documento().setModoZoom(4);
    w.show();
    w.resize(1366, 768);
    QCoreApplication::processEvents();
    w.VP()->viewport()->grab();
    double total = 0, maximo = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (w.documento().paginaEmVista() == w.documento().numeroPaginas())
            w.cmdFirst()->click();
        else
            w.cmdNext()->click();
        w.VP()->viewport()->grab();
        const double s = t.nsecsElapsed() / 1e9;
        total += s;
        maximo = std::max(maximo, s);
        state.SetIterationTime(s);
    }
    state.counters["max_ms"] = maximo * 1000;
    Limites::programa().verifica("page turn", total / double(state.iterations()) * 1000, LimiteViragemMs, "ms");
}
BENCHMARK(BM_ViragemDePagina)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

// The finished 1,000 pages to PDF: argument 1 paints them in one pass, 0 in page ranges side by
// side joined into one file (what the PDF road does with a document this long).
void BM_PdfDoDocumento(benchmark::State &state)
{
    QTemporaryDir pasta;
    const auto doc = documentoListagem();
    const std::size_t partes =
        state.range(0) == 1 ? 1 : relatorio::partesPdf(doc->paginas().size(), QThread::idealThreadCount());
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        relatorio::escrevePdf(*doc, pasta.filePath(QStringLiteral("documento.pdf")), partes);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.counters["partes"] = double(partes);
}
BENCHMARK(BM_PdfDoDocumento)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The item log of the 1,000 pages (every drawn text and line) written to its file.
void BM_RegistoDeItens(benchmark::State &state)
{
    ReportDocument doc;
    cPrinter p;
    p.initPrint(&doc, QStringLiteral("Listagem"), 1, QStringLiteral("S"));
    desenhaListagem(p);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        p.registo().grava();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.counters["itens"] = p.registo().contagem();
    state.counters["MB"] = double(QFileInfo(p.GetFilenameExportExcel()).size()) / (1 << 20);
}
BENCHMARK(BM_RegistoDeItens)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The process of its own: lays the pages out and prints its memory before and after.
int memoriaPaginas()
{
    const long antes = rssKb();
    auto doc = documentoListagem();
    const long depois = rssKb();
    std::printf("%ld %ld\n", antes, depois);
    return doc->numeroPaginas() == Paginas ? 0 : 1;
}

void BM_MemoriaDasPaginas(benchmark::State &state)
{
    std::optional<std::pair<long, long>> m;
    for (auto _ : state) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(OpcaoMemoria)});
        if (p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            const QStringList n = QString::fromLatin1(p.readAllStandardOutput()).simplified().split(u' ');
            if (n.size() == 2)
                m = std::pair{n[0].toLong(), n[1].toLong()};
        }
    }
    if (!m) {
        state.SkipWithError("the measuring process failed");
        return;
    }
    state.counters["rss_MB"] = m->second / 1024.0;
    state.counters["rss_antes_MB"] = m->first / 1024.0;
    Limites::programa().verifica("memory of 1,000 pages", m->second / 1024.0, LimiteMemoriaMB, "MB");
}
BENCHMARK(BM_MemoriaDasPaginas)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    if (argc == 2 && qstrcmp(argv[1], OpcaoMemoria) == 0)
        return memoriaPaginas();
    benchmark::Initialize(&argc, argv);
    return correBenchmarks(true);
}
