// The listing frame's run: the empty result, the chooser's answers, page breaks in both
// orientations, cancelling, and failures before and during drawing.
#include "apoio_listagens.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "report/wvs_print.h"
#include "report/wvs_processando.h"
#include "util/runtime_error.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <new>

namespace {

// n numbered rows; a read failure, or a drawing failure at one row, when asked.
class Numeros final : public Listagem {
public:
    // Left at 0, the run ends as a report without records.
    qsizetype n = 0;
    bool deitado = false;
    bool falhaLeitura = false;
    // Index from 0 of the row that throws; -1 matches no row.
    qsizetype falhaEm = -1;
    // Chooses only the kind of exception: without falhaLeitura or a matching falhaEm nothing is
    // thrown.
    bool semMemoria = false; // the failure is memory running out

    QString formulario() const override { return QStringLiteral("frmTeste"); }
    QString titulo() const override { return QStringLiteral("Números"); }
    QString fraseTitulo() const override { return QStringLiteral(" até 31-03-2026"); }
    bool paisagem() const override { return deitado; }
    // Gives the number of rows, or throws before any is drawn. The memory case is tested first,
    // because falhaLeitura alone would already throw the RuntimeError.
    qsizetype ler() override
    {
        if (falhaLeitura && semMemoria)
            throw std::bad_alloc();
        if (falhaLeitura)
            throw RuntimeError(-2147217865, QStringLiteral("relation \"x\" does not exist"));
        return n;
    }
    void titulos(cPrinter &p, double y) const override { p.l(QStringLiteral("Número"), y, 10); }
    void linha(cPrinter &p, qsizetype i, double &y) override
    {
        if (i == falhaEm && semMemoria)
            throw std::bad_alloc();
        if (i == falhaEm)
            throw RuntimeError(-2147217865, QStringLiteral("leitura falhou"));
        // The row's text is its number from 1, so the drawn items show which rows fell on which
        // page.
        p.l(QString::number(i + 1), y, 10);
    }
    void totais(cPrinter &p, double &y) override { p.l(QStringLiteral("Total"), y, 10); }
};

// Two pages' rows at once, then ten more that come "from a worker" after a while: while they
// are awaited the listing calls back, at most 3 s.
class MaisTarde final : public Listagem {
public:
    bool chegaram = false;
    // True only inside the wait in lerMais(), so that a test can press a button at that moment.
    bool aEsperar = false;
    // Stays at -1 until the wait is over, then holds its length; it doubles as the mark that the
    // late rows have been asked for.
    qint64 esperaMs = -1;

    QString formulario() const override { return QStringLiteral("frmTeste"); }
    QString titulo() const override { return QStringLiteral("Números"); }
    qsizetype ler() override { return 100; }
    qsizetype lerMais(qsizetype lidas, const std::function<bool()> &continua) override
    {
        // A second call adds nothing: the count comes back unchanged and no new wait starts.
        if (esperaMs >= 0)
            return lidas;
        // Delivered by the window's own event loop: only if it runs while the listing waits.
        QTimer::singleShot(50, [this] { chegaram = true; });
        QElapsedTimer t;
        t.start();
        aEsperar = true;
        // The limit ends the wait if no events are processed, since the timer could then never set
        // chegaram; the test fails instead of hanging.
        while (!chegaram && t.elapsed() < 3000) {
            // The callback lets the windows work and answers false once the run is to stop; the
            // wait is then left at once.
            if (!continua())
                break;
            QThread::msleep(5);
        }
        aEsperar = false;
        esperaMs = t.elapsed();
        // With the rows in, 100 becomes 110; after a cancel or the time limit the count stays at
        // 100.
        return chegaram ? lidas + 10 : lidas;
    }
    void titulos(cPrinter &p, double y) const override { p.l(QStringLiteral("Número"), y, 10); }
    void linha(cPrinter &p, qsizetype i, double &y) override { p.l(QString::number(i + 1), y, 10); }
};

// The rows' texts of one page ("y:text"), without header and footer.
QStringList linhasDaPagina(const QStringList &itens, int pagina)
{
    QStringList r;
    for (const QString &i : itens) {
        // Items read "page|y|x|text", so c[0] is the page, c[1] the height and c[3] the text. The
        // range from 30 to 262 drops the headings at 8, 14 and 25 and keeps a total under a full
        // portrait page (258 + 4). A landscape A4 page is only 210 mm high, so there the height
        // cannot exclude the footer and its texts are tested too.
        const QStringList c = i.split(u'|');
        if (c[0].toInt() == pagina && c[1] != u"line" && c[1].toDouble() >= 30 && c[1].toDouble() <= 262 &&
            !c[3].contains(u"Data Emissão") && !c[3].contains(u"Zelvani") && !c[3].contains(u"Página"))
            r << c[1] + u':' + c[3];
    }
    return r;
}

} // namespace

// The tests go two ways. Most use Corrida, which answers the chooser and keeps what was drawn as
// text; the last two call correListagem with the program's own preview factory, because they need
// real windows and a running event loop.
class TstListagemCorrida : public QObject {
    Q_OBJECT
private slots:
    void init() { m_bd = apoio_listagens::baseDados(QStringLiteral("corrida")); }
    void cleanup() { m_bd.reset(); }
    void semRegistos();
    void escolhaCancelada();
    void quebras_data();
    void quebras();
    void cabecalho();
    void cancelamento_data();
    void cancelamento();
    void falhas_data();
    void falhas();
    void esperaComAPrevisaoAberta();
    void canceladaDuranteAEspera();

private:
    std::unique_ptr<TestDatabase> m_bd;
};

// The run stops before the chooser is asked and before a page is begun; the user gets one message.
void TstListagemCorrida::semRegistos()
{
    RecordingPrompter prompter;
    Numeros l;
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::SemRegistos);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Impressão de Documentos"));
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Não existem registos para imprimir!"));
    QCOMPARE(c.escolhas, 0);
    QCOMPARE(c.documento->numeroPaginas(), 0);
}

void TstListagemCorrida::escolhaCancelada()
{
    RecordingPrompter prompter;
    Numeros l;
    l.n = 3;
    apoio_listagens::Corrida c;
    // An answer of 0 gives up at the chooser. The result is Desistiu, not Cancelada, and no
    // message follows.
    c.escolha = 0;
    QCOMPARE(c.corre(l), FimListagem::Desistiu);
    QCOMPARE(c.escolhas, 1);
    QVERIFY(!c.mostrado);
    QVERIFY(prompter.operations().isEmpty());
    QCOMPARE(c.documento->numeroPaginas(), 0);
}

void TstListagemCorrida::quebras_data()
{
    QTest::addColumn<bool>("deitado");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("porPagina");
    // Rows 30..258 on A4 portrait (mY 290), 30..170 on landscape (mY 203).
    QTest::newRow("ao alto, uma página cheia") << false << 58 << 58;
    // The 59th row opens a second page, where it stands alone above the total.
    QTest::newRow("ao alto, uma linha a mais") << false << 59 << 58;
    // Three pages: 36, 36 and 8 rows.
    QTest::newRow("deitado") << true << 80 << 36;
}

void TstListagemCorrida::quebras()
{
    QFETCH(bool, deitado);
    QFETCH(int, n);
    QFETCH(int, porPagina);
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    // The footer prints the time of issue, so the clock is held still for the exact comparison
    // below.
    FixedClock relogio(QDate(2026, 4, 2), QTime(9, 30, 5));
    Numeros l;
    l.n = n;
    l.deitado = deitado;
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // Division rounded up: 58 rows give (58 + 57) / 58 = 1 page, 59 give 2.
    const int paginas = (n + porPagina - 1) / porPagina;
    QCOMPARE(c.documento->numeroPaginas(), paginas);
    for (int pg = 1; pg <= paginas; ++pg) {
        const QStringList linhas = linhasDaPagina(c.desenhado, pg);
        // Full pages but for the last: for 80 rows in landscape, page 3 has min(36, 80 - 72) = 8.
        const int nestas = std::min(porPagina, n - (pg - 1) * porPagina);
        // Rows every 4 mm from 30; the totals follow the last row on the last page.
        QVERIFY2(linhas.size() >= nestas, qPrintable(linhas.join(u',')));
        QCOMPARE(linhas.first(), QStringLiteral("30:%1").arg((pg - 1) * porPagina + 1));
        // On that third page the eighth row is number 80 at height 30 + 4 * 7 = 58, so "58:80".
        QCOMPARE(linhas.at(nestas - 1), QStringLiteral("%1:%2").arg(30 + 4 * (nestas - 1)).arg((pg - 1) * porPagina + nestas));
        // The one item more on the last page is the total; on the others it would be a row or
        // total out of place.
        QCOMPARE(linhas.size(), pg == paginas ? nestas + 1 : nestas);
        const QString numero = QStringLiteral("Página: %1 / %2").arg(pg).arg(paginas);
        // Page 1 must already carry the final page count, though the later pages are drawn after
        // it.
        QVERIFY2(c.desenhado.filter(QStringLiteral("%1|").arg(pg)).filter(numero).size() == 1, qPrintable(numero));
        // Each page has the footer's emission line.
        QCOMPARE(c.desenhado.filter(QStringLiteral("%1|").arg(pg))
                     .filter(QStringLiteral("Data Emissão : 02-04-2026 09:30:05 "))
                     .size(),
                 1);
    }
    QVERIFY(linhasDaPagina(c.desenhado, paginas).last().endsWith(u":Total"));
    QVERIFY(prompter.operations().isEmpty());
}

void TstListagemCorrida::cabecalho()
{
    RecordingPrompter prompter;
    Numeros l;
    l.n = 1;
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // The first items in drawing order: company, title joined with fraseTitulo(), and the column
    // heading from titulos(). The first row then starts at 30.
    QCOMPARE(c.desenhado.mid(0, 3), (QStringList{QStringLiteral("1|8|9|Ostrel, Ldª*"),
                                                QStringLiteral("1|14|9|Números até 31-03-2026*"),
                                                QStringLiteral("1|25|10|Número*")}));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|30|10|1")));
}

void TstListagemCorrida::cancelamento_data()
{
    QTest::addColumn<qint16>("escolha");
    QTest::addColumn<bool>("mostrado");
    // Answer 1 is the screen and 2 the printer: a cancelled report may be looked at in part, but
    // is not printed in part.
    QTest::newRow("ecrã: as páginas já feitas") << qint16(1) << true;
    QTest::newRow("impressora: nada") << qint16(2) << false;
}

void TstListagemCorrida::cancelamento()
{
    QFETCH(qint16, escolha);
    QFETCH(bool, mostrado);
    RecordingPrompter prompter;
    Numeros l;
    // Four full pages, so that cancelling on page 3 leaves rows undrawn.
    l.n = 58 * 4;
    apoio_listagens::Corrida c;
    c.escolha = escolha;
    c.cancelaNaPagina = 3;
    QCOMPARE(c.corre(l), FimListagem::Cancelada);
    QCOMPARE(c.mostrado, mostrado);
    if (mostrado) {
        QCOMPARE(c.documento->numeroPaginas(), 3);
        // The page count is that of the pages made, not the four the rows would need.
        QVERIFY(!c.desenhado.filter(QStringLiteral("Página: 3 / 3")).isEmpty());
        // No total may stand under an incomplete set of rows.
        QVERIFY(c.desenhado.filter(QStringLiteral("|Total")).isEmpty());
    }
}

void TstListagemCorrida::falhas_data()
{
    QTest::addColumn<bool>("naLeitura");
    // How often the chooser was asked: a failed read comes before it (0), a failed drawing after
    // it (1).
    QTest::addColumn<int>("escolhas");
    QTest::addColumn<bool>("semMemoria");
    QTest::newRow("leitura") << true << 0 << false;
    QTest::newRow("a meio do desenho") << false << 1 << false;
    QTest::newRow("memória na leitura") << true << 0 << true;
    QTest::newRow("memória a meio do desenho") << false << 1 << true;
}

void TstListagemCorrida::falhas()
{
    QFETCH(bool, naLeitura);
    QFETCH(int, escolhas);
    QFETCH(bool, semMemoria);
    RecordingPrompter prompter;
    Numeros l;
    l.n = 100;
    l.falhaLeitura = naLeitura;
    // Index 70 is row 71, on the second page, so one page is already complete when the drawing
    // fails. When the read fails this is not reached.
    l.falhaEm = 70;
    l.semMemoria = semMemoria;
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Falhou);
    QCOMPARE(c.escolhas, escolhas);
    // Even with the first page drawn, nothing is shown.
    QVERIFY(!c.mostrado);
    if (semMemoria) {
        // Said in Portuguese, naming the report; the program goes on.
        QCOMPARE(prompter.operations(), QStringList{QStringLiteral("messageBox")});
        QCOMPARE(prompter.calls.first().mensagem,
                 QStringLiteral("O relatório \"Números\" é demasiado grande para a memória disponível."));
        return;
    }
    // Reported as a failure, never as "nothing to print".
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QVERIFY(prompter.calls.first().titulo.startsWith(u"Números"));
    QVERIFY(!prompter.calls.first().mensagem.contains(u"Não existem registos"));
}

// The preview opened on the first page answers while the drawing waits for rows still being
// read elsewhere.
void TstListagemCorrida::esperaComAPrevisaoAberta()
{
    RecordingPrompter prompter;
    // The factory is shared by the whole program, so the earlier one is kept and put back after
    // the run.
    const JanelaPrevisao::Fabrica antes = JanelaPrevisao::instalarFabrica(&WVSPrint::cria);
    MaisTarde l;
    bool abertaNaEspera = false;
    QTimer vigia;
    connect(&vigia, &QTimer::timeout, [&] {
        auto *janela = qobject_cast<WVSPrint *>(QApplication::activeModalWidget());
        if (!janela)
            return;
        // Before the wait is over, a modal preview proves it was opened with rows still due.
        // Afterwards it must be closed, or the modal window would hold up the run and the test.
        if (l.esperaMs < 0)
            abertaNaEspera = true;
        else
            janela->reject();
    });
    vigia.start(1);
    SaidaListagem s;
    s.escolhe = [](const QString &, QString &) -> qint16 { return 1; };
    const FimListagem fim = correListagem(l, s);
    JanelaPrevisao::instalarFabrica(antes);
    // The timer may close the preview before or after the last rows are drawn, so both endings are
    // right.
    QVERIFY(fim == FimListagem::Mostrada || fim == FimListagem::Cancelada);
    QVERIFY(abertaNaEspera);
    QVERIFY(l.chegaram);
    // The rows are due after 50 ms; a wait near the 3000 ms limit would mean the event loop had
    // not run.
    QVERIFY2(l.esperaMs < 2000, qPrintable(QString::number(l.esperaMs)));
}

// Printing: the progress window's "Cancelar" pressed while the drawing waits for rows stops
// the print, though the window it closed cannot say so again.
void TstListagemCorrida::canceladaDuranteAEspera()
{
    RecordingPrompter prompter;
    MaisTarde l;
    bool cancelou = false;
    QTimer utilizador;
    connect(&utilizador, &QTimer::timeout, [&] {
        // Pressed once, and only inside lerMais(), so that the cancel reaches the run through the
        // wait and not between two rows.
        if (WVSProcessando *w = WVSProcessando::carregada(); w && l.aEsperar && !cancelou) {
            cancelou = true;
            w->cmdCancelar()->click();
        }
    });
    utilizador.start(1);
    const JanelaPrevisao::Fabrica antes = JanelaPrevisao::instalarFabrica(&WVSPrint::cria);
    const apoio::ImpressoraPdf impressoras;
    SaidaListagem s;
    // Answer 2 with a printer name sends the report to that printer, so the progress window
    // appears.
    s.escolhe = [](const QString &, QString &impressora) -> qint16 {
        impressora = QStringLiteral("PDF");
        return 2;
    };
    bool impresso = false;
    // Stands in for the printing itself; the flag must stay false.
    s.mostra = [&impresso](cPrinter &) { impresso = true; };
    const FimListagem fim = correListagem(l, s);
    JanelaPrevisao::instalarFabrica(antes);
    QCOMPARE(fim, FimListagem::Cancelada);
    // Without this check, a run cancelled for another reason would pass too.
    QVERIFY(cancelou);
    QVERIFY(!impresso);
}

ZELVANI_TEST_MAIN(TstListagemCorrida)
#include "tst_listagem_corrida.moc"
