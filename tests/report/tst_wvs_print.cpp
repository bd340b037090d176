// The preview window and its find window.
#include "apoio_relatorio.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include "report/catalogo_impressoras.h"
#include "report/registo_itens.h"
#include "report/saidas_relatorio.h"
#include "report/vista_pagina.h"
#include "report/wvs_find.h"
#include "report/wvs_print.h"
#include "report/wvs_processando.h"
#include "util/ediv.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using namespace relatorio;

// Exercises the preview window and its find window on small documents built in each test, through
// the same buttons, keys and lists a user has. Page and zoom live in the ReportDocument: the
// window's controls change them there, and the tests read them back from the document or from the
// controls that follow it. Printing and the exports are replaced by lambdas that note their
// arguments; the export ones are installed globally, so they are taken out again before the
// results are checked. The find window blocks while open from the preview, so those tests queue a
// timer first to act inside it.
class TstWVSPrint : public QObject {
    Q_OBJECT
private slots:
    void umaPagina();
    void tamanhoAoAbrir_data();
    void tamanhoAoAbrir();
    void navegacaoMantemOZoom();
    void listaDeZoom();
    void teclas();
    void botoesDeExportacao();
    void exportacaoEsperaPeloRegisto();
    void fecharFechaAProcura();
    void procuraEmDuasPaginas();
    void procuraDistingueMaiusculas();
    void caixaDePaginaNaoNumerica();
};

// A single page leaves nowhere to go, so all four navigation buttons must be off, not just the two
// that point backwards.
void TstWVSPrint::umaPagina()
{
    WVSPrint w(QStringLiteral("Listagem"));
    apoio::paginasDeTeste(w.documento(), 1);
    QCOMPARE(w.fraButPag()->title(), QStringLiteral("Página 1 de 1"));
    for (QPushButton *b : {w.cmdFirst(), w.cmdPrev(), w.cmdNext(), w.cmdLast()})
        QVERIFY(!b->isEnabled());
    QCOMPARE(w.windowTitle(), QStringLiteral("Listagem"));
    QCOMPARE(w.accao(2)->toolTip(), QStringLiteral("Sair (Esc.)"));
    QCOMPARE(w.accao(14)->toolTip(), QStringLiteral("Exportar para Excel - Remover cabeçalho/rodapé"));
    QCOMPARE(w.cmdFirst()->text(), QStringLiteral("<<"));
    QVERIFY(w.cmdFirst()->font().bold());
}

void TstWVSPrint::tamanhoAoAbrir_data()
{
    QTest::addColumn<bool>("maximizar");
    QTest::addRow("maximised") << true;
    QTest::addRow("as drawn") << false;
}

void TstWVSPrint::tamanhoAoAbrir()
{
    QFETCH(bool, maximizar);
    WVSPrint w(QStringLiteral("Listagem"));
    apoio::paginasDeTeste(w.documento(), 1);
    // The screen without task bars and panels, which is the space the window must fit in.
    const QRect livre = w.screen()->availableGeometry();
    // Before any window manager could act on it: the size the window keeps where none
    // maximises it.
    w.mostraDuranteDesenho(maximizar, 3);
    if (maximizar) {
        // normalGeometry is the size a window falls back to when not maximised. It must already
        // fill the free area, so the preview is large even where the maximise request is ignored.
        QCOMPARE(w.normalGeometry().size(), livre.size());
        QVERIFY(w.windowState() & Qt::WindowMaximized);
    } else {
        // The drawn size is in twips, 1440 to the inch. At 96 dpi that is 15 to a pixel, so 8790
        // by 6045 becomes 586 by 403.
        QCOMPARE(w.size(), QSize(EDiv::ConvertTwipsToPixels(&w, 8790), EDiv::ConvertTwipsToPixels(&w, 6045)));
    }
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Checked on the frame and not on the client area, so title bar and borders must be on screen
    // as well.
    QVERIFY(livre.contains(w.frameGeometry()));
    w.fecha();
}

void TstWVSPrint::navegacaoMantemOZoom()
{
    WVSPrint w;
    apoio::paginasDeTeste(w.documento(), 3);
    w.documento().setModoZoom(0);
    // Set after mode 0, the user's own zoom. The walk below goes through pages 1, 2, 3, 2 and 1
    // and must leave both values untouched.
    w.documento().setFactorZoom(1.5);
    QVERIFY(!w.cmdPrev()->isEnabled());
    QVERIFY(w.cmdNext()->isEnabled());
    w.cmdNext()->click();
    QCOMPARE(w.fraButPag()->title(), QStringLiteral("Página 2 de 3"));
    for (QPushButton *b : {w.cmdFirst(), w.cmdPrev(), w.cmdNext(), w.cmdLast()})
        QVERIFY(b->isEnabled());
    w.cmdLast()->click();
    QCOMPARE(w.documento().paginaEmVista(), 3);
    QVERIFY(!w.cmdNext()->isEnabled());
    QVERIFY(!w.cmdLast()->isEnabled());
    w.cmdPrev()->click();
    w.cmdFirst()->click();
    QCOMPARE(w.documento().paginaEmVista(), 1);
    QCOMPARE(w.documento().factorZoom(), 1.5);
    QCOMPARE(w.documento().modoZoom(), 0);
}

void TstWVSPrint::listaDeZoom()
{
    WVSPrint w;
    apoio::paginasDeTeste(w.documento(), 3);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.cmbZoom()->currentText(), QStringLiteral("Página Inteira"));
    QCOMPARE(w.VP()->paginasVisiveis(), 1);
    // List position and mode number differ: entry 2 sets mode 1 and entry 1 sets mode 2.
    w.cmbZoom()->setCurrentIndex(2);
    QCOMPARE(w.documento().modoZoom(), 1);
    // Six with a document of three pages, so this counts the places in the view and not the pages
    // that exist.
    QCOMPARE(w.VP()->paginasVisiveis(), 6);
    w.cmbZoom()->setCurrentIndex(1);
    QCOMPARE(w.documento().modoZoom(), 2);
    w.documento().setModoZoom(5);
    QCOMPARE(w.cmbZoom()->currentText(), QStringLiteral("Tamanho Real"));
    QCOMPARE(w.documento().modoZoom(), 5); // the list follows without setting the mode again
    // Ctrl+wheel: the user's zoom, mode 0.
    QWheelEvent roda(QPointF(10, 10), w.VP()->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                     Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, where a scroll area receives its wheel events. The 120 in the event is
    // one notch of an ordinary wheel.
    QCoreApplication::sendEvent(w.VP()->viewport(), &roda);
    QCOMPARE(w.documento().modoZoom(), 0);
    // The list keeps its last entry although the mode is now 0, so its text alone does not tell
    // which mode is active.
    QCOMPARE(w.cmbZoom()->currentText(), QStringLiteral("Tamanho Real"));
    QVERIFY(w.documento().factorZoom() > 1.2);
}

void TstWVSPrint::teclas()
{
    // A printer to print on, whatever this machine has.
    struct UmaImpressora final : PrinterCatalog {
        // Installed while the object is built and put back by the destructor, so the earlier
        // catalogue returns even when a check fails and leaves the test early.
        PrinterCatalog *antes = PrinterCatalog::instalar(this);
        ~UmaImpressora() override { PrinterCatalog::instalar(antes); }
        QStringList names() const override { return {QStringLiteral("Sala")}; }
        QString defaultName() const override { return QStringLiteral("Sala"); }
    } impressora;
    WVSPrint w;
    apoio::paginasDeTeste(w.documento(), 2);
    QStringList impressoes;
    // Notes which way of printing was asked for and reports success, so nothing reaches a printer.
    w.setImpressao([&](ReportDocument &, bool dialogo, QWidget *) {
        impressoes << (dialogo ? QStringLiteral("dialogo") : QStringLiteral("directa"));
        return true;
    });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(w.cmbZoom(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(w.cmbZoom(), Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(impressoes, (QStringList{"dialogo", "directa"}));
    bool procuraAberta = false;
    // Queued before the key press, because Ctrl+P does not return until the find window is closed.
    // The timer fires in that window's event loop, notes that it is open and closes it.
    QTimer::singleShot(0, this, [&] {
        procuraAberta = WVSFind::aberta() != nullptr;
        WVSFind::fechaAberta();
    });
    QTest::keyClick(w.VP(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(procuraAberta);
    // Letters do nothing, also on the zoom list.
    const int entrada = w.cmbZoom()->currentIndex();
    // A combo box normally jumps to the entry that starts with the typed letter, and "Tamanho
    // Real" starts with T. Ending at entrada + 1 after T and Down shows that only the arrow moved
    // it.
    QTest::keyClick(w.cmbZoom(), Qt::Key_T);
    QTest::keyClick(w.cmbZoom(), Qt::Key_Down);
    QCOMPARE(w.cmbZoom()->currentIndex(), entrada + 1); // keys without text still move
    QTest::keyClick(w.cmbZoom(), Qt::Key_D);
    QCOMPARE(w.cmbZoom()->currentIndex(), entrada + 1);
    QTest::keyClick(w.VP(), Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.documento().numeroPaginas(), 0); // released with the window
}

void TstWVSPrint::botoesDeExportacao()
{
    {
        // A window with no pages and no item log has nothing to export, so the three actions start
        // disabled.
        WVSPrint sem;
        QVERIFY(!sem.accao(10)->isEnabled());
        QVERIFY(!sem.accao(12)->isEnabled());
        QVERIFY(!sem.accao(14)->isEnabled());
    }
    QStringList chamadas;
    SaidasRelatorio s;
    s.ShowExport = [&](QWidget *, ReportDocument &d) { chamadas << QStringLiteral("pdf %1").arg(d.numeroPaginas()); };
    s.ExportExcel = [&](QWidget *, const QString &f, const QString &t) { chamadas << QStringLiteral("xls ") + f + u' ' + t; };
    s.ExportExcelClean = [&](QWidget *, const QString &f, const QString &) { chamadas << QStringLiteral("limpo ") + f; };
    SaidasRelatorio::instalar(s);
    WVSPrint w(QStringLiteral("Lista"));
    apoio::paginasDeTeste(w.documento(), 2);
    // The path need not exist, since the lambdas only note it.
    w.setFileNameExcel(QStringLiteral("/tmp/x.xml"));
    w.accao(10)->trigger();
    w.accao(12)->trigger();
    w.accao(14)->trigger();
    // Taken out before the check, because the lambdas refer to a local list and a failing QCOMPARE
    // would leave them installed after it is gone.
    SaidasRelatorio::instalar({});
    QCOMPARE(chamadas, (QStringList{"pdf 2", "xls /tmp/x.xml Lista", "limpo /tmp/x.xml"}));
}

// The item log is still being written when the spreadsheet export is asked for: the export
// reads the whole file. A preview closed meanwhile stops the write and takes the folder away.
void TstWVSPrint::exportacaoEsperaPeloRegisto()
{
    RecordingPrompter prompter;
    RegistoItens registo;
    registo.inicia();
    // Enough items to keep the background write busy when the export is asked for: 150000 at 200 a
    // page give pages 1 to 750. The & and < in the text must be escaped in the XML.
    for (int i = 0; i < 150000; ++i) {
        ItemRegisto item;
        item.valor = QStringLiteral("Passageiro número %1 & <viagem>").arg(i);
        item.posX = float(i % 190);
        item.posY = float(i % 277);
        item.pagina = 1 + i / 200;
        item.fonteNome = QStringLiteral("Times New Roman");
        registo.adiciona(std::move(item));
    }
    // The same log rendered in memory, to compare with the file the export finds.
    const QByteArray esperado = registo.xml();
    QByteArray lido;
    SaidasRelatorio s;
    // Reads the file at the moment of the call. If the window did not wait for the write, the
    // bytes would be short or absent.
    s.ExportExcel = [&](QWidget *, const QString &f, const QString &) {
        QFile ficheiro(f);
        if (ficheiro.open(QIODevice::ReadOnly))
            lido = ficheiro.readAll();
    };
    SaidasRelatorio::instalar(s);
    {
        WVSPrint w(QStringLiteral("Lista"));
        apoio::paginasDeTeste(w.documento(), 2);
        registo.gravaEmFundo();
        w.setFileNameExcel(registo.ficheiro());
        w.tomaPastaItens(registo.pasta());
        w.accao(12)->trigger();
    }
    SaidasRelatorio::instalar({});
    // No progress window may be left loaded once the export is over.
    QVERIFY(WVSProcessando::carregada() == nullptr);
    // Sizes go first, so that a truncated file shows up as two plain numbers. The contents are
    // compared after that.
    QCOMPARE(lido.size(), esperado.size());
    QVERIFY(lido == esperado);

    registo.gravaEmFundo();
    // Noted before tomaPasta passes the folder on to the window.
    const QString pasta = QFileInfo(registo.ficheiro()).absolutePath();
    WVSPrint w(QStringLiteral("Lista"));
    w.tomaPastaItens(registo.tomaPasta());
    w.show();
    // Follows the start of the write at once. Since the check comes with no wait, the folder must
    // be gone by the time close returns.
    w.close();
    QVERIFY(!QDir(pasta).exists());
}

void TstWVSPrint::fecharFechaAProcura()
{
    WVSPrint w;
    apoio::paginasDeTeste(w.documento(), 2);
    w.show();
    bool fechou = false;
    // Runs inside the find window that botao(8) opens below. A failing QVERIFY leaves only the
    // lambda, but fechou then stays false and the check at the end fails too.
    QTimer::singleShot(0, this, [&] {
        QVERIFY(WVSFind::aberta());
        w.close();
        fechou = WVSFind::aberta() == nullptr || !WVSFind::aberta()->isVisible();
    });
    w.botao(8);
    QVERIFY(fechou);
}

// Text on pages 2 and 5, range 1 to 5: each press shows the next occurrence, framed in red.
void TstWVSPrint::procuraEmDuasPaginas()
{
    RecordingPrompter prompter;
    auto d = apoio::documentoFixo();
    d->iniciaDocumento();
    // Page 1 exists once the document is started, so four more make five. Pages 2 and 5 are then
    // reopened to receive their text.
    for (int i = 2; i <= 5; ++i)
        d->novaPagina();
    d->abrePagina(2);
    d->textoCaixa(QStringLiteral("total a"), 1000, 1000, 5000, 200);
    d->textoCaixa(QStringLiteral("x total b"), 1000, 2000, 5000, 200);
    d->fechaPagina();
    d->abrePagina(5);
    d->textoCaixa(QStringLiteral("Total"), 1000, 500, 5000, 200);
    d->fechaPagina();
    d->terminaDocumento();
    WVSFind f(*d, 1, 5, nullptr);
    f.txtTexto()->setText(QStringLiteral("total"));
    f.chkMarca()->setChecked(true);
    QStringList vistos;
    // One press of the button, noted as page:left,top of the occurrence now framed.
    auto prime = [&] {
        f.cmdProcurar()->click();
        const QRectF r = d->rectanguloEncontrado();
        vistos << QStringLiteral("%1:%2,%3").arg(d->paginaEmVista()).arg(r.left()).arg(r.top());
    };
    prime();
    prime();
    prime();
    // The fixed document counts 100 units a character: in "x total b" the match starts after two,
    // so 1000 + 200 = 1200. Page 5 has "Total", found because case is ignored by default.
    QCOMPARE(vistos, (QStringList{"2:1000,1000", "2:1200,2000", "5:1000,500"}));
    // The first box follows the search to the page of the last match, so a new search after the
    // end starts on page 5 and does not go back to page 2.
    QCOMPARE(f.txtPagIni()->text(), QStringLiteral("5"));
    prime();
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Procura no documento"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Chegou ao fim da Procura!"));
    QCOMPARE(prompter.calls[0].botoes, QStringList{QStringLiteral("&Ok")});
    // Again from the top of the page in the first box.
    prime();
    QCOMPARE(vistos.last(), QStringLiteral("5:1000,500"));
    const auto molduras = apoio::itensDe<ItemRectangulo>(d->pagina(2));
    // Each occurrence found on the page keeps its own frame; moving on does not remove the earlier
    // one. The width of 500 is the five letters of "total".
    QCOMPARE(molduras.size(), size_t(2));
    QCOMPARE(molduras[0].caneta.cor, 255u);
    QCOMPARE(molduras[0].pincel.estilo, 1);
    QCOMPARE(molduras[0].rect, QRectF(1000, 1000, 500, 200));
    QCOMPARE(d->caneta.cor, 0u); // pen colour put back
}

void TstWVSPrint::procuraDistingueMaiusculas()
{
    RecordingPrompter prompter;
    auto d = apoio::documentoFixo();
    d->iniciaDocumento();
    d->textoCaixa(QStringLiteral("o total"), 1000, 1000, 5000, 200);
    d->terminaDocumento();
    {
        WVSFind f(*d, 1, 1, nullptr);
        f.txtTexto()->setText(QStringLiteral("TOTAL"));
        f.cmdProcurar()->click();
        // "TOTAL" matches "o total" while the case box is unticked, and a match shows no message.
        QCOMPARE(prompter.calls.size(), 0);
    }
    WVSFind f(*d, 1, 1, nullptr);
    // A new find window starts blank: neither the text nor the ticks of the one before are carried
    // over.
    QVERIFY(f.txtTexto()->text().isEmpty());
    QVERIFY(!f.chkMarca()->isChecked());
    f.txtTexto()->setText(QStringLiteral("TOTAL"));
    f.chkDifMn()->setChecked(true);
    f.cmdProcurar()->click();
    // With case respected there is no match, so this single box is the second window's; the first
    // search added none.
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(f.chkDifMn()->text(), QStringLiteral("&Diferenciar Maiúsculas  e Minúsculas."));
    QVERIFY(f.cmdProcurar()->isDefault());
}

void TstWVSPrint::caixaDePaginaNaoNumerica()
{
    auto d = apoio::documentoFixo();
    d->iniciaDocumento();
    d->terminaDocumento();
    WVSFind f(*d, 1, 1, nullptr);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // One text that is no number, one number beyond the document's only page and one below the
    // first.
    for (const QString &mau : {QStringLiteral("abc"), QStringLiteral("40000"), QStringLiteral("0")}) {
        f.txtPagIni()->setFocus();
        f.txtPagIni()->setText(mau);
        // Moving the focus away is what makes the box check its content. setText alone leaves the
        // bad value standing.
        f.txtTexto()->setFocus();
        QCOMPARE(f.txtPagIni()->text(), QStringLiteral("1"));
        // The text is put right at once, but the focus comes back through the event loop, so this
        // check has to wait for it.
        QTRY_VERIFY(f.txtPagIni()->hasFocus());
    }
}

ZELVANI_TEST_MAIN(TstWVSPrint)
#include "tst_wvs_print.moc"
