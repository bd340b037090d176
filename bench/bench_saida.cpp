// Report output speed. Limits: a 100,000-row, 10-column listing's item log converted to .xlsx
// in at most 3 s, the conversion's own memory (peak resident size over the process's size
// before it, measured in a child process of its own; counter "memoria_MB") at most 200 MB;
// a 10 MB PDF mailed to a local SMTP server in at most 2 s; a 1,000-page PDF signed in at most
// 1 s beyond writing it (counter "escrita_ms" shows the writing). Times are held to their
// limits on the mean. The SMTP server is tests/support/servidor_smtp.py (python3-aiosmtpd).

#include "report/assinatura_pdf.h"
#include "report/envio_smtp.h"
#include "report/exporta_folha.h"
#include "util/locale_numerico.h"
#include "util/regionais.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include "limites.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Holds one temporary directory for the whole process, created on the first call and deleted with
// its contents when static objects are destroyed at exit. The benchmarks exchange files through it
// under fixed names, and the mail server is given its path as well.
QTemporaryDir &pasta()
{
    static QTemporaryDir p;
    return p;
}

// The item log of a listing of `linhas` rows of 10 columns, 50 rows a page.
QString registoGrande(int linhas)
{
    // The row count is part of the name, so logs of different sizes do not collide and a later
    // call with the same count gets the file already written.
    const QString caminho = pasta().filePath(QStringLiteral("registo_%1.xml").arg(linhas));
    if (QFile::exists(caminho))
        return caminho;
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&f);
    w.writeStartElement(QStringLiteral("ExportExcel"));
    int idx = 0;
    for (int r = 0; r < linhas; ++r) {
        const int pagina = r / 50 + 1;
        // Positions start again on each page and use a decimal comma: row 0 gives "30", row 1
        // "34,5", row 49 "250,5", and row 50 is back at "30" on page 2.
        const QString y = QString::number(30 + (r % 50) * 4.5, 'g', 7).replace(u'.', u',');
        for (int c = 0; c < 10; ++c) {
            // Columns 7, 8 and 9 hold amounts, the other seven text: row 12 has "12,7" in column 7
            // and "Texto 12 3" in column 3.
            const bool valor = c >= 7;
            w.writeStartElement(QStringLiteral("R"));
            w.writeTextElement(QStringLiteral("PosX"), QString::number(10 + c * 18));
            w.writeTextElement(QStringLiteral("PosY"), y);
            w.writeTextElement(QStringLiteral("datatype"), valor ? QStringLiteral("Currency") : QStringLiteral("String"));
            w.writeTextElement(QStringLiteral("value"), valor ? QStringLiteral("%1,%2").arg(r).arg(c)
                                                               : QStringLiteral("Texto %1 %2").arg(r).arg(c));
            w.writeTextElement(QStringLiteral("FontName"), QStringLiteral("Arial"));
            w.writeTextElement(QStringLiteral("FontSize"), QStringLiteral("8"));
            w.writeTextElement(QStringLiteral("FontUnderline"), QStringLiteral("False"));
            w.writeTextElement(QStringLiteral("FontBold"), QStringLiteral("False"));
            w.writeTextElement(QStringLiteral("FontItalic"), QStringLiteral("False"));
            w.writeTextElement(QStringLiteral("Final_Line"), QStringLiteral("0"));
            w.writeTextElement(QStringLiteral("Final_Column"), QStringLiteral("0"));
            w.writeTextElement(QStringLiteral("Alignment"), valor ? QStringLiteral("2") : QStringLiteral("0"));
            w.writeTextElement(QStringLiteral("SortC"), QStringLiteral("0010,00"));
            w.writeTextElement(QStringLiteral("SortL"), QStringLiteral("00010030,00"));
            w.writeTextElement(QStringLiteral("Tp"), QStringLiteral("1"));
            w.writeTextElement(QStringLiteral("PI"), QStringLiteral("25"));
            w.writeTextElement(QStringLiteral("PE"), QStringLiteral("270"));
            w.writeTextElement(QStringLiteral("PNu"), QString::number(pagina));
            // The index runs on through rows and pages without starting again, so 100,000 rows use
            // 0 to 999,999.
            w.writeTextElement(QStringLiteral("Idx"), QString::number(idx++));
            w.writeEndElement();
        }
    }
    w.writeEndElement();
    return caminho;
}

void BM_FolhaCemMilLinhas(benchmark::State &state)
{
    // Made before the loop, so that writing the log does not count as conversion time.
    const QString registo = registoGrande(100000);
    const QString alvo = pasta().filePath(QStringLiteral("listagem.xlsx"));
    for (auto _ : state) {
        ExportaFolha c;
        c.Converte(registo, alvo);
        if (c.LastErrorNum() != 0)
            state.SkipWithError(qPrintable(c.LastErrorMessage()));
    }
    // The conversion's memory in a child process of its own.
    int tubo[2];
    // The pipe has to exist before the fork: both processes then hold its ends and the child can
    // send its figure back.
    if (pipe(tubo) != 0)
        return;
    const pid_t filho = fork();
    if (filho == 0) {
        ::close(tubo[0]);
        // The peak starts again from here (the parent's is inherited).
        QFile limpa(QStringLiteral("/proc/self/clear_refs"));
        if (limpa.open(QIODevice::WriteOnly))
            limpa.write("5");
        // Closing pushes the buffered byte out to the kernel. Without it the reset would not have
        // happened when the sizes below are read.
        limpa.close();
        // Read after the reset and before the converter exists, so that the converter's own
        // construction counts too.
        const long antes = kbDoProcesso("VmRSS:");
        ExportaFolha c;
        c.Converte(registo, alvo);
        const long pico = kbDoProcesso("VmHWM:") - antes;
        (void)!write(tubo[1], &pico, sizeof pico);
        // Leaves without running static destructors. A normal exit would destroy the child's copy
        // of the shared temporary directory and delete files the parent still uses.
        _exit(0);
    }
    ::close(tubo[1]);
    // The parent has already closed its copy of the write end, so the read returns even if the
    // child ends without writing.
    long pico = 0;
    (void)!read(tubo[0], &pico, sizeof pico);
    ::close(tubo[0]);
    waitpid(filho, nullptr, 0);
    // From kB to MB: a growth of 120,000 is shown as about 117.2.
    state.counters["memoria_MB"] = double(pico) / 1024.0;
}

void BM_EnvioDezMB(benchmark::State &state)
{
    QProcess servidor;
    servidor.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(ZELVANI_PASTA_FONTE "/tests/support/servidor_smtp.py"), QStringLiteral("--pasta"),
                    pasta().path()});
    servidor.waitForStarted();
    // Output may arrive in pieces, so this waits for a whole line. It gives up when 10 s pass with
    // nothing new or the server ends.
    while (!servidor.canReadLine() && servidor.waitForReadyRead(10000)) {
    }
    const int porta = servidor.readLine().trimmed().toInt();
    const QString anexo = pasta().filePath(QStringLiteral("dez.pdf"));
    {
        // The inner block closes the file, and so flushes it, before the first message is sent.
        QFile f(anexo);
        f.open(QIODevice::WriteOnly);
        // Left uninitialised because the loop below fills all 10,485,760 bytes. Random content
        // hardly compresses, so the attachment keeps its full weight.
        QByteArray b(10 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < b.size(); ++i)
            b[i] = char(QRandomGenerator::global()->bounded(256));
        f.write(b);
    }
    for (auto _ : state) {
        SmtpMailer m;
        m.server = QStringLiteral("127.0.0.1");
        m.port = porta;
        m.sender = QStringLiteral("viagens@empresa.pt");
        m.addMessage(QStringLiteral("ana@cliente.pt"), {}, {}, QStringLiteral("Listagem"), QStringLiteral("Segue."));
        if (!m.send(false, anexo))
            state.SkipWithError(qPrintable(m.falha()));
    }
    // Closes the server's standard input, then allows it 10 s to end; a server still running after
    // that is killed when the QProcess is destroyed.
    servidor.closeWriteChannel();
    servidor.waitForFinished(10000);
}

// Builds a self-signed RSA certificate with the openssl tool, packs it with its key as PKCS#12 and
// keeps the bytes for later calls. The second command reads what the first wrote, which works
// because QProcess::execute waits for the end. An empty result is not kept: the next call tries
// again.
QByteArray &pfx()
{
    static QByteArray b;
    if (b.isEmpty()) {
        const QString chave = pasta().filePath(QStringLiteral("k.pem"));
        const QString cert = pasta().filePath(QStringLiteral("c.pem"));
        const QString p12 = pasta().filePath(QStringLiteral("c.pfx"));
        QProcess::execute(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                           QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                           QStringLiteral("/CN=Empresa"), QStringLiteral("-keyout"), chave, QStringLiteral("-out"), cert});
        QProcess::execute(QStringLiteral("openssl"),
                          {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), chave,
                           QStringLiteral("-in"), cert, QStringLiteral("-out"), p12, QStringLiteral("-passout"),
                           QStringLiteral("pass:x")});
        QFile f(p12);
        f.open(QIODevice::ReadOnly);
        b = f.readAll();
    }
    return b;
}

void BM_AssinaMilPaginas(benchmark::State &state)
{
    const QString pdf = pasta().filePath(QStringLiteral("mil.pdf"));
    double escrita = 0;
    for (auto _ : state) {
        // The document is written anew in each turn, outside the timing, so that each signature
        // starts from an unsigned file.
        state.PauseTiming();
        QElapsedTimer t;
        t.start();
        {
            QPdfWriter w(pdf);
            w.setPageSize(QPageSize(QPageSize::A4));
            // Declared after the writer, so it is destroyed first: painting must end before the
            // writer finishes the file.
            QPainter p(&w);
            for (int i = 1; i <= 1000; ++i) {
                // The writer starts with a page already open, so 1,000 pages take 999 calls.
                if (i > 1)
                    w.newPage();
                for (int l = 0; l < 40; ++l)
                    p.drawText(200, 300 + l * 250, QStringLiteral("Página %1, linha %2 da listagem de viagens").arg(i).arg(l));
            }
        }
        // Taken after the block, so finishing the file is included. Each turn overwrites it, and
        // the counter shows the last one.
        escrita = double(t.elapsed());
        state.ResumeTiming();
        QString erro;
        if (!AssinaturaPdf::SignPDF(pdf, {pfx(), QStringLiteral("x"), {}, {}}, erro))
            state.SkipWithError(qPrintable(erro));
    }
    state.counters["escrita_ms"] = escrita;
}

// Prints the usual console lines, then holds each run to its limit. Benchmarks are recognised by a
// part of their name, so one renamed without "Folha", "Envio" or "Assina" would no longer be
// checked.
class Relatorio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // The adjusted time is the mean per iteration in the run's own unit. Milliseconds pass
            // as they are, anything else is taken as nanoseconds: 2,500,000,000 becomes 2,500 ms.
            const double ms = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6);
            const std::string n = r.benchmark_name();
            if (n.find("Folha") != std::string::npos) {
                Limites::programa().verifica("xlsx 100,000 x 10", ms, 3000, "ms");
                Limites::programa().verifica("xlsx memory", r.counters.at("memoria_MB"), 200, "MB");
            } else if (n.find("Envio") != std::string::npos) {
                Limites::programa().verifica("mail 10 MB", ms, 2000, "ms");
            } else if (n.find("Assina") != std::string::npos) {
                Limites::programa().verifica("sign 1,000 pages", ms, 1000, "ms");
            }
        }
    }
};

} // namespace

// A fixed count stops the library from choosing its own number of iterations, which would repeat
// these slow steps unpredictably.
BENCHMARK(BM_FolhaCemMilLinhas)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EnvioDezMB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AssinaMilPaginas)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform when constructed. A value already
    // set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Called after QApplication because on Unix its constructor adopts the environment's locale.
    FixaLocaleNumerico();
    DefRegionais::definir(DefRegionais::portugal());
    benchmark::Initialize(&argc, argv);
    Relatorio relatorio;
    benchmark::RunSpecifiedBenchmarks(&relatorio);
    // Read only after the run, since the reporter registers its checks while the benchmarks
    // finish; the value becomes the exit status.
    return Limites::programa().resultado();
}
