// The shared progress window: its texts, when the limits reach the bar, values outside the
// range, release on closing, and where it opens with and without the main window.
#include "controls/frm_processando.h"
#include "controls/progresso_inventario_janela.h"
#include "support/main_teste.h"
#include "util/ediv.h"
#include "util/registo_forms.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QtTest>

namespace {

void descarrega()
{
    if (frmProcessando::carregada())
        frmProcessando::instancia().UnloadForm();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QPoint centradoEm(const QRect &area, const QSize &tamanho)
{
    return {area.left() + area.width() / 2 - tamanho.width() / 2,
            area.top() + area.height() / 2 - tamanho.height() / 2};
}

} // namespace

class TstProcessando : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { descarrega(); }
    void janela();
    void limitesEValores();
    void minimoSoNoShowForm();
    void fecharLiberta();
    void sobreAJanelaPrincipal();
    void semJanelaPrincipalOuMinimizada();
    void progressoDoInventario();
};

void TstProcessando::janela()
{
    frmProcessando &f = frmProcessando::instancia();
    QCOMPARE(&frmProcessando::instancia(), &f);
    QCOMPARE(f.windowTitle(), QStringLiteral("Zelvani"));
    QCOMPARE(f.Label1()->text(), QStringLiteral("Processando Dados.  Aguarde Por Favor!"));
    QVERIFY(f.frame()->title().isEmpty());
    QVERIFY(f.windowFlags().testFlag(Qt::Tool));
    QVERIFY(!f.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!f.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(RegistoForms::registada(&f));
    QVERIFY(!f.windowIcon().isNull()); // the program's icon
    QCOMPARE(f.minimumSize(), f.maximumSize());
    // Shown modeless: the caller goes on working.
    f.ShowForm();
    QVERIFY(f.isVisible());
    QVERIFY(!f.isModal());
}

void TstProcessando::limitesEValores()
{
    frmProcessando &f = frmProcessando::instancia();
    f.pgMin(0);
    f.pgMax(10);
    QCOMPARE(f.pgBar()->maximum(), 10); // at once
    f.ShowForm();
    f.frame()->setTitle(QStringLiteral("Ecrã de Viagens"));
    f.SetValor(3);
    QCOMPARE(f.pgBar()->value(), 3);
    f.SetValor(11); // outside: the bar keeps its value
    QCOMPARE(f.pgBar()->value(), 3);
    f.SetValor(-1);
    QCOMPARE(f.pgBar()->value(), 3);
    f.SetValor(10);
    QCOMPARE(f.pgBar()->value(), 10);
}

void TstProcessando::minimoSoNoShowForm()
{
    frmProcessando &f = frmProcessando::instancia();
    f.pgMax(50);
    f.ShowForm();
    f.pgMin(5);
    QCOMPARE(f.pgBar()->minimum(), 0);
    f.ShowForm();
    QCOMPARE(f.pgBar()->minimum(), 5);
    QCOMPARE(f.pgBar()->maximum(), 50);
}

void TstProcessando::fecharLiberta()
{
    QPointer<frmProcessando> antiga = &frmProcessando::instancia();
    antiga->pgMin(5);
    antiga->pgMax(7);
    antiga->ShowForm();
    antiga->UnloadForm();
    QVERIFY(!frmProcessando::carregada());
    // The next use is a fresh window, even before the old one is gone.
    frmProcessando &nova = frmProcessando::instancia();
    QVERIFY(&nova != antiga.data());
    nova.ShowForm(); // nothing given: the bar keeps its own range
    QCOMPARE(nova.pgBar()->minimum(), 0);
    QVERIFY(nova.pgBar()->maximum() > 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(antiga.isNull());
}

void TstProcessando::sobreAJanelaPrincipal()
{
    QWidget principal;
    principal.setObjectName(QStringLiteral("WMenu"));
    RegistoForms::registar(&principal);
    principal.setGeometry(40, 60, 1000, 700);
    principal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&principal));
    frmProcessando &f = frmProcessando::instancia();
    QCOMPARE(f.pos(), centradoEm(principal.frameGeometry(), f.frameGeometry().size()));
}

void TstProcessando::semJanelaPrincipalOuMinimizada()
{
    const QRect ecra = QGuiApplication::primaryScreen()->geometry();
    {
        frmProcessando &f = frmProcessando::instancia();
        QCOMPARE(f.pos(), centradoEm(ecra, f.frameGeometry().size()));
    }
    descarrega();
    QWidget principal;
    principal.setObjectName(QStringLiteral("WMenu"));
    RegistoForms::registar(&principal);
    principal.setGeometry(0, 0, 300, 200);
    principal.showMinimized();
    frmProcessando &f = frmProcessando::instancia();
    QCOMPARE(f.pos(), centradoEm(ecra, f.frameGeometry().size()));
}

// The rights inventory drives the shared window: limits and show, one step per screen with
// its caption, the caption emptied, the bar at its maximum and the window closed.
void TstProcessando::progressoDoInventario()
{
    {
        ProgressoInventarioJanela progresso;
        QCOMPARE(&ProgressoInventario::actual(), &progresso);
        progresso.passo(2, QStringLiteral("Ecrã")); // no window yet: none is made for a step
        QVERIFY(!frmProcessando::carregada());

        progresso.inicia(0, 100);
        QVERIFY(frmProcessando::carregada());
        QPointer<frmProcessando> f = &frmProcessando::instancia();
        QVERIFY(f->isVisible());
        QCOMPARE(f->pgBar()->minimum(), 0);
        QCOMPARE(f->pgBar()->maximum(), 100);
        progresso.passo(2, QStringLiteral("Histórico de Utilizador"));
        QCOMPARE(f->frame()->title(), QStringLiteral("Histórico de Utilizador"));
        QCOMPARE(f->pgBar()->value(), 2);
        progresso.limpaLegenda();
        QVERIFY(f->frame()->title().isEmpty());
        progresso.passo(37, QStringLiteral("Relação de Orçamentos"));
        QCOMPARE(f->pgBar()->value(), 37);
        progresso.termina();
        QVERIFY(!frmProcessando::carregada());
        QVERIFY(f); // closed, deleted later
        QCOMPARE(f->pgBar()->value(), 100);
        progresso.termina(); // nothing left to close
        progresso.limpaLegenda();
        QVERIFY(!frmProcessando::carregada());
    }
    // Gone: the inventory shows nothing again.
    QVERIFY(dynamic_cast<ProgressoInventarioJanela *>(&ProgressoInventario::actual()) == nullptr);
}

ZELVANI_TEST_MAIN(TstProcessando)
#include "tst_processando.moc"
