// The printing progress window and the surface's Wait and Abort over it.
#include "report/cprinter.h"
#include "report/janela_previsao.h"
#include "report/wvs_print.h"
#include "report/wvs_processando.h"
#include "support/main_teste.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TstWVSProcessando : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void cancelarVistoNaChamadaSeguinte();
    void descarregadaRecomecaAContinuar();
    void debaixoDeUmaJanelaModal();
    void esquema();
    void waitDaSuperficie();
};

void TstWVSProcessando::cleanup()
{
    WVSProcessando::descarrega();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A click made while a page is drawn is handled inside the next ActInfo, after its answer was
// taken: that call still says go on, the one after it says stop.
void TstWVSProcessando::cancelarVistoNaChamadaSeguinte()
{
    QCOMPARE(WVSProcessando::ActInfo(QStringLiteral("Imprimindo Página 1"), QStringLiteral("T")), qint16(-1));
    WVSProcessando *w = WVSProcessando::carregada();
    QVERIFY(w && w->isVisible());
    QMetaObject::invokeMethod(w->cmdCancelar(), &QPushButton::click, Qt::QueuedConnection);
    QCOMPARE(WVSProcessando::ActInfo(QStringLiteral("Imprimindo Página 2"), QStringLiteral("T")), qint16(-1));
    QCOMPARE(WVSProcessando::ActInfo(QStringLiteral("Imprimindo Página 3"), QStringLiteral("T")), qint16(0));
    QCOMPARE(w->lblInfo()->text(), QStringLiteral("Imprimindo Página 3"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Imprimindo..."));
}

void TstWVSProcessando::descarregadaRecomecaAContinuar()
{
    WVSProcessando::ActInfo(QStringLiteral("a"), QStringLiteral("T"));
    WVSProcessando::carregada()->cmdCancelar()->click();
    QCOMPARE(WVSProcessando::ActInfo(QStringLiteral("a"), QStringLiteral("T")), qint16(0));
    WVSProcessando::descarrega();
    QVERIFY(WVSProcessando::carregada() == nullptr);
    QCOMPARE(WVSProcessando::ActInfo(QStringLiteral("a"), QStringLiteral("T")), qint16(-1));
    QVERIFY(WVSProcessando::carregada()->isVisible());
}

void TstWVSProcessando::debaixoDeUmaJanelaModal()
{
    QDialog modal;
    modal.setModal(true);
    modal.show();
    QTRY_VERIFY(QApplication::activeModalWidget() == &modal);
    QCOMPARE(WVSProcessando::ActInfo(QStringLiteral("a"), QStringLiteral("T")), qint16(-1));
    QVERIFY(WVSProcessando::carregada());
    QVERIFY(!WVSProcessando::carregada()->isVisible());
    QCOMPARE(WVSProcessando::carregada()->lblTitulo()->text(), QStringLiteral("T"));
    modal.hide();
}

void TstWVSProcessando::esquema()
{
    WVSProcessando::ActInfo(QStringLiteral("a"), QStringLiteral("T"));
    WVSProcessando *w = WVSProcessando::carregada();
    QVERIFY(w->lblTitulo()->wordWrap());
    QVERIFY(!w->lblInfo()->wordWrap());
    QCOMPARE(w->cmdCancelar()->text(), QStringLiteral("&Cancelar"));
    QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
}

// Wait on a surface with its own preview: the progress window shows the page being drawn;
// a cancel ends the drawing one call later and closes the window.
void TstWVSProcessando::waitDaSuperficie()
{
    const auto antes = JanelaPrevisao::instalarFabrica(&WVSPrint::cria);
    {
        cPrinter p;
        QCOMPARE(p.initPrint(nullptr, QStringLiteral("Viagens"), 1, QStringLiteral("S")), 0);
        QVERIFY(p.Wait());
        WVSProcessando *w = WVSProcessando::carregada();
        QVERIFY(w);
        QCOMPARE(w->lblInfo()->text(), QStringLiteral("Imprimindo Página 1"));
        QCOMPARE(w->lblTitulo()->text(), QStringLiteral("Viagens"));
        QMetaObject::invokeMethod(w->cmdCancelar(), &QPushButton::click, Qt::QueuedConnection);
        QVERIFY(p.Wait());
        QVERIFY(!p.Wait());
        QVERIFY(WVSProcessando::carregada() == nullptr);
        QVERIFY(!p.Abort());
    }
    JanelaPrevisao::instalarFabrica(antes);
}

ZELVANI_TEST_MAIN(TstWVSProcessando)
#include "tst_wvs_processando.moc"
