// Find in a preview as the user meets it: a listing at actual size, the find window opened from
// the toolbar over it, the text typed. The occurrence's page is shown, the occurrence is in the
// view and not under the find window, and the screen shows its red frame.
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include "report/cprinter.h"
#include "report/vista_pagina.h"
#include "report/wvs_find.h"
#include "report/wvs_print.h"
#include "util/teclado.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace relatorio;

namespace {

// Two pages of a trip listing (dates, passengers, routes, 4 mm apart); "Lisboa/Porto/Lisboa" stands
// on page `paginaPorto` at row `rowPorto`, "Ana Simões" on page 2 at row `rowSimoes`.
void desenhaListagem(ReportDocument &d, int paginaPorto, int rowPorto, int rowSimoes)
{
    cPrinter p;
    p.initPrint(&d, QStringLiteral("Relação de Viagens"), 1, QStringLiteral("S"));
    p.PFont(QStringLiteral("Times New Roman"), 8.0, false, false);
    for (int pagina = 1; pagina <= 2; ++pagina) {
        if (pagina == 2)
            p.PNP();
        for (int y = 30; y < 260; y += 4) {
            p.l(QStringLiteral("10-03-2026"), y, 10);
            p.l(pagina == 2 && y == rowSimoes ? QStringLiteral("Ana Simões") : QStringLiteral("Rui Sá"), y, 28, 50);
            p.l(pagina == paginaPorto && y == rowPorto ? QStringLiteral("Lisboa/Porto/Lisboa") : QStringLiteral("Lisboa/Faro"), y, 80,
                58);
        }
    }
    d.terminaDocumento();
    d.setPaginaEmVista(1);
}

// The drawn line of a text on a page.
QRectF linhaDe(const PaginaRelatorio &p, const QString &texto)
{
    for (const auto &i : p.itens)
        if (const auto *t = std::get_if<ItemTexto>(&i))
            for (const LinhaTexto &l : t->linhas)
                if (l.texto == texto)
                    return l.rect;
    return {};
}

// The text typed key by key into a box, through the program's keyboard routine.
void escreve(QLineEdit *caixa, const QString &texto)
{
    caixa->selectAll();
    for (const QChar c : texto) {
        const int tecla = c == u'õ' ? int(Qt::Key_Otilde) : int(c.toUpper().unicode());
        QKeyEvent carrega(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c));
        QApplication::sendEvent(caixa, &carrega);
        QKeyEvent larga(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c));
        QApplication::sendEvent(caixa, &larga);
    }
}

// Red pixels the screen shows for the window inside a global rectangle.
int vermelhosNoEcra(QWidget &janela, const QRect &global)
{
    const QImage ecra = janela.screen()->grabWindow(janela.winId()).toImage();
    const QRect r = QRect(janela.mapFromGlobal(global.topLeft()), global.size()).adjusted(-2, -2, 2, 2);
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(ecra.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(ecra.width() - 1, r.right()); ++x) {
            const QColor c = ecra.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 90 && c.blue() < 90;
        }
    return n;
}

} // namespace

class TstProcuraPrevisao : public QObject {
    Q_OBJECT
private slots:
    void palavraNumaCelula_data();
    void palavraNumaCelula();
    void outroTextoDesdeOTopo();

private:
    // Opens the find window from the preview's toolbar and runs `passos` in it, then closes it.
    static void naProcura(WVSPrint &w, const std::function<void(WVSFind &)> &passos);
};

void TstProcuraPrevisao::naProcura(WVSPrint &w, const std::function<void(WVSFind &)> &passos)
{
    QTimer::singleShot(0, &w, [&] {
        WVSFind *f = WVSFind::aberta();
        if (!f)
            return;
        QVERIFY(QTest::qWaitForWindowExposed(f));
        passos(*f);
        f->reject();
    });
    w.botao(8);
}

void TstProcuraPrevisao::palavraNumaCelula_data()
{
    QTest::addColumn<int>("pagina");
    QTest::addColumn<int>("linha");
    // Row 62 of the page on view is in view from the start, under the find window: nothing
    // scrolls or turns. Row 250 of the next page is below the view.
    QTest::newRow("na página em vista, debaixo da janela de procura") << 1 << 62;
    QTest::newRow("na página seguinte, abaixo da vista") << 2 << 250;
}

void TstProcuraPrevisao::palavraNumaCelula()
{
    QFETCH(int, pagina);
    QFETCH(int, linha);
    RecordingPrompter prompter;
    FiltroTeclado teclado;
    WVSPrint w(QStringLiteral("Relação de Viagens"));
    ReportDocument &d = w.documento();
    desenhaListagem(d, pagina, linha, 102);
    d.setModoZoom(4);
    w.setGeometry(w.screen()->availableGeometry());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QRect noEcra, vista, procura;
    int vermelhos = 0;
    naProcura(w, [&](WVSFind &f) {
        escreve(f.txtTexto(), QStringLiteral("Porto"));
        f.chkMarca()->setChecked(true);
        f.cmdProcurar()->click();
        noEcra = w.VP()->rectanguloNoEcra(d.paginaEmVista(), d.rectanguloEncontrado());
        vista = QRect(w.VP()->viewport()->mapToGlobal(QPoint(0, 0)), w.VP()->viewport()->size());
        procura = f.frameGeometry();
        const bool pintada = QTest::qWaitFor([&] { return (vermelhos = vermelhosNoEcra(w, noEcra)) > 0; }, 2000);
        Q_UNUSED(pintada); // checked through the count below
    });
    QVERIFY(prompter.calls.isEmpty());

    // The page of the occurrence, and the frame exactly over "Porto" within its cell.
    QCOMPARE(d.paginaEmVista(), pagina);
    QCOMPARE(w.fraButPag()->title(), QStringLiteral("Página %1 de 2").arg(pagina));
    const QRectF celula = linhaDe(d.pagina(pagina), QStringLiteral("Lisboa/Porto/Lisboa"));
    QVERIFY(!celula.isEmpty());
    const Fonte fonte{QStringLiteral("Times New Roman"), 8};
    const QRectF esperado(celula.left() + d.medidor().largura(fonte, u"Lisboa/"), celula.top(),
                          d.medidor().largura(fonte, u"Porto"), celula.height());
    QCOMPARE(d.rectanguloEncontrado(), esperado);
    QVERIFY(esperado.right() < celula.right());
    const auto molduras = [&] {
        std::vector<ItemRectangulo> r;
        for (const auto &i : d.pagina(pagina).itens)
            if (const auto *m = std::get_if<ItemRectangulo>(&i); m && m->caneta.cor == 255)
                r.push_back(*m);
        return r;
    }();
    QCOMPARE(molduras.size(), size_t(1));
    QCOMPARE(molduras[0].rect, esperado);

    // In view, clear of the find window, and framed on the screen.
    QVERIFY2(vista.contains(noEcra), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(noEcra.x()).arg(noEcra.y())
                                                     .arg(noEcra.width()).arg(noEcra.height())));
    QVERIFY(!procura.intersects(noEcra));
    QVERIFY2(vermelhos > 0, "no red frame on the screen");
}

// A text above the last one's occurrence is still found: another text starts from the top of
// the first page. Typed with its accent.
void TstProcuraPrevisao::outroTextoDesdeOTopo()
{
    RecordingPrompter prompter;
    FiltroTeclado teclado;
    WVSPrint w(QStringLiteral("Relação de Viagens"));
    ReportDocument &d = w.documento();
    desenhaListagem(d, 2, 202, 102);
    d.setModoZoom(4);
    w.setGeometry(w.screen()->availableGeometry());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QStringList vistos;
    naProcura(w, [&](WVSFind &f) {
        const auto prime = [&](const QString &texto) {
            escreve(f.txtTexto(), texto);
            f.cmdProcurar()->click();
            vistos << QStringLiteral("%1:%2:%3").arg(f.txtTexto()->text()).arg(d.paginaEmVista())
                          .arg(d.rectanguloEncontrado().top());
        };
        prime(QStringLiteral("Porto"));
        prime(QStringLiteral("Simões"));
        prime(QStringLiteral("Simões"));
    });
    const double porto = linhaDe(d.pagina(2), QStringLiteral("Lisboa/Porto/Lisboa")).top();
    const double simoes = linhaDe(d.pagina(2), QStringLiteral("Ana Simões")).top();
    QVERIFY(simoes < porto);
    QCOMPARE(vistos, (QStringList{QStringLiteral("Porto:2:%1").arg(porto), QStringLiteral("Simões:2:%1").arg(simoes),
                                  QStringLiteral("Simões:2:%1").arg(simoes)}));
    // The same text again goes on after its occurrence: the end.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Chegou ao fim da Procura!"));
}

ZELVANI_TEST_MAIN(TstProcuraPrevisao)
#include "tst_procura_previsao.moc"
