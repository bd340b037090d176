// A long report's preview opens on its first page and stays usable while the rest is drawn.
#include "apoio_relatorio.h"
#include "support/main_teste.h"

#include "report/cprinter.h"
#include "report/wvs_print.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

// Draws short listings through cPrinter and checks the preview window it owns between drawing
// steps, both when the preview was asked for during the drawing and when it was not. WVSPrint's
// factory is put in place around each test, so the window a cPrinter holds can be cast to
// WVSPrint. Text and page breaks go in through l and PNP, and Wait tells whether the drawing may
// go on. Show ends the run: it waits on an open preview, or returns 0 once the user has closed it.
class TstPrevisaoDuranteDesenho : public QObject {
    Q_OBJECT
private slots:
    // instalarFabrica hands back the factory it replaces, which cleanup needs to restore it.
    void init() { m_fabricaAntes = JanelaPrevisao::instalarFabrica(&WVSPrint::cria); }
    void cleanup() { JanelaPrevisao::instalarFabrica(m_fabricaAntes); }
    void abreQuandoAPrimeiraPaginaAcaba_data();
    void abreQuandoAPrimeiraPaginaAcaba();
    void fecharDuranteODesenhoPara();

private:
    // Null when there is no window of its own or it is not a WVSPrint, so callers check it before
    // use.
    static WVSPrint *janela(const cPrinter &p) { return dynamic_cast<WVSPrint *>(p.janelaPropria()); }
    JanelaPrevisao::Fabrica m_fabricaAntes;
};

void TstPrevisaoDuranteDesenho::abreQuandoAPrimeiraPaginaAcaba_data()
{
    QTest::addColumn<bool>("pedida");
    QTest::newRow("pedida") << true;
    QTest::newRow("sem pedido") << false;
}

void TstPrevisaoDuranteDesenho::abreQuandoAPrimeiraPaginaAcaba()
{
    QFETCH(bool, pedida);
    cPrinter p;
    QCOMPARE(p.initPrint(nullptr, QStringLiteral("Listagem"), 1, QStringLiteral("S")), 0);
    if (pedida)
        p.setMostraDuranteDesenho(OpcoesShow{});
    WVSPrint *w = janela(p);
    QVERIFY(w);
    p.l(QStringLiteral("primeira"), 20, 10);
    QVERIFY(p.Wait());
    QVERIFY(!w->isVisible()); // the first page is not whole yet
    p.PNP();
    p.l(QStringLiteral("segunda"), 20, 10);
    QVERIFY(p.Wait());
    QCOMPARE(w->isVisible(), pedida);
    if (pedida) {
        QCOMPARE(QApplication::activeModalWidget(), w);
        QCOMPARE(w->documento().paginaEmVista(), 1);
        // The window is already modal here, but these commands stay disabled until the drawing
        // ends; button 2 alone is checked as usable.
        for (int botao : {4, 6, 8, 10, 12, 14})
            QVERIFY2(!w->accao(botao)->isEnabled(), qPrintable(QString::number(botao)));
        QVERIFY(w->accao(2)->isEnabled());
        // The user looks further while the drawing goes on.
        w->cmdNext()->click();
    }
    p.PNP();
    p.l(QStringLiteral("terceira"), 20, 10);
    QVERIFY(p.Wait());
    // The third page raises the total without moving the user from page 2.
    if (pedida)
        QCOMPARE(w->fraButPag()->title(), QStringLiteral("Página 2 de 3"));

    // Show numbers the pages and waits for the user with the outputs back.
    bool emEspera = false;
    QStringList textos;
    int emVista = 0;
    QTimer espera;
    // Show blocks until the window closes, so the checks run from this timer inside its event
    // loop. Being modal is not enough to tell that Show is waiting, since a requested preview is
    // modal earlier; button 6 being enabled marks it. Rejecting the window lets Show return.
    connect(&espera, &QTimer::timeout, w, [&] {
        if (QApplication::activeModalWidget() != w || !w->accao(6)->isEnabled())
            return;
        espera.stop();
        emEspera = w->accao(4)->isEnabled();
        textos = apoio::linhas(w->documento().pagina(1));
        emVista = w->documento().paginaEmVista();
        w->reject();
    });
    espera.start(1);
    p.Show(OpcoesShow{});
    QVERIFY(emEspera);
    QVERIFY2(!textos.filter(QRegularExpression(QStringLiteral("^Página: 1 / 3@"))).isEmpty(), qPrintable(textos.join(u'|')));
    // The click on cmdNext moved the view from 1 to 2, and Show must keep it; without a request it
    // opens on 1.
    QCOMPARE(emVista, pedida ? 2 : 1);
}

void TstPrevisaoDuranteDesenho::fecharDuranteODesenhoPara()
{
    cPrinter p;
    QCOMPARE(p.initPrint(nullptr, QStringLiteral("Listagem"), 1, QStringLiteral("S")), 0);
    p.setMostraDuranteDesenho(OpcoesShow{});
    WVSPrint *w = janela(p);
    p.l(QStringLiteral("primeira"), 20, 10);
    p.PNP();
    QVERIFY(p.Wait());
    QVERIFY(w->isVisible());
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    QVERIFY(!p.Wait());
    // The drawing may still end its page; the pages stay until the surface lets them go.
    p.l(QStringLiteral("segunda"), 20, 10);
    // "segunda" lands on the page PNP had already started, so the count stays at 2.
    QCOMPARE(w->documento().numeroPaginas(), 2);

    bool reaberta = false;
    // Fires only if Show runs an event loop; closing the modal window then keeps a failure from
    // hanging the test.
    QTimer::singleShot(0, [&] {
        if (auto *m = QApplication::activeModalWidget()) {
            reaberta = true;
            m->close();
        }
    });
    QCOMPARE(p.Show(OpcoesShow{}), 0);
    QVERIFY(!reaberta);
    QVERIFY(!p.janelaPropria());
}

ZELVANI_TEST_MAIN(TstPrevisaoDuranteDesenho)
#include "tst_previsao_durante_desenho.moc"
