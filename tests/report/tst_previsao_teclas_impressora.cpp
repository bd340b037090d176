// The preview under the program's keyboard routine, as the user meets it: Esc closes it from the
// moment it opens, whichever control has the focus, also while the rest of the report is drawn;
// the shortcuts keep working. Its print buttons where the printer is missing say so in words.
#include "apoio_relatorio.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include "report/catalogo_impressoras.h"
#include "report/cprinter.h"
#include "report/vista_pagina.h"
#include "report/wvs_find.h"
#include "report/wvs_print.h"
#include "util/teclado.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

class CatalogoFalso : public PrinterCatalog {
public:
    QStringList nomes;
    QString omissao;
    QStringList names() const override { return nomes; }
    QString defaultName() const override { return omissao; }
    QPageSize defaultPageSize(const QString &) const override { return QPageSize(QPageSize::A4); }
};

// Which control holds the focus when Esc is pressed.
enum class Foco { AoAbrir, Vista, ListaZoom, BotaoBarra, BotaoPagina, Nenhum };

// Puts the focus where the row asks and presses Esc as the keyboard does: through the window,
// to whichever widget has the focus. "" when the window closed.
QString carregaEsc(WVSPrint &w, Foco foco)
{
    if (!QTest::qWaitForWindowActive(&w))
        return QStringLiteral("a janela não ficou activa");
    QWidget *alvo = nullptr;
    switch (foco) {
    case Foco::AoAbrir: alvo = QApplication::focusWidget(); break;
    case Foco::Vista: alvo = w.VP(); break;
    case Foco::ListaZoom: alvo = w.cmbZoom(); break;
    case Foco::BotaoBarra: alvo = w.findChild<QToolBar *>()->widgetForAction(w.accao(2)); break;
    case Foco::BotaoPagina: alvo = w.cmdNext(); break;
    case Foco::Nenhum:
        if (QWidget *f = QApplication::focusWidget())
            f->clearFocus();
        break;
    }
    if (alvo) {
        alvo->setFocus(Qt::OtherFocusReason);
        if (QApplication::focusWidget() != alvo || !w.isAncestorOf(alvo))
            return QStringLiteral("o foco não foi para ") + alvo->metaObject()->className();
    } else if (QApplication::focusWidget()) {
        return QStringLiteral("ficou um controlo com o foco");
    }
    QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
    return w.isVisible() ? QStringLiteral("Esc não fechou a janela") : QString();
}

} // namespace

Q_DECLARE_METATYPE(Foco)

class TstPrevisaoTeclasImpressora : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void escFecha_data();
    void escFecha();
    void escDuranteODesenho_data();
    void escDuranteODesenho();
    void atalhosComARotinaDoTeclado();
    void botoesDeImpressao_data();
    void botoesDeImpressao();

private:
    std::unique_ptr<FiltroTeclado> m_teclado;
    CatalogoFalso m_catalogo;
    PrinterCatalog *m_catalogoAntes = nullptr;
    JanelaPrevisao::Fabrica m_fabricaAntes;
};

void TstPrevisaoTeclasImpressora::init()
{
    // The keyboard routine every screen of the program runs under.
    m_teclado = std::make_unique<FiltroTeclado>();
    m_catalogo.nomes = {QStringLiteral("Sala")};
    m_catalogo.omissao = QStringLiteral("Sala");
    m_catalogoAntes = PrinterCatalog::instalar(&m_catalogo);
    m_fabricaAntes = JanelaPrevisao::instalarFabrica(&WVSPrint::cria);
}

void TstPrevisaoTeclasImpressora::cleanup()
{
    JanelaPrevisao::instalarFabrica(m_fabricaAntes);
    PrinterCatalog::instalar(m_catalogoAntes);
    m_teclado.reset();
}

void TstPrevisaoTeclasImpressora::escFecha_data()
{
    QTest::addColumn<Foco>("foco");
    QTest::newRow("o foco que a janela dá ao abrir") << Foco::AoAbrir;
    QTest::newRow("vista da página") << Foco::Vista;
    QTest::newRow("lista de zoom") << Foco::ListaZoom;
    QTest::newRow("botão da barra") << Foco::BotaoBarra;
    QTest::newRow("botão de página") << Foco::BotaoPagina;
    QTest::newRow("nenhum") << Foco::Nenhum;
}

// The finished report's preview, shown modal as the surface shows it.
void TstPrevisaoTeclasImpressora::escFecha()
{
    QFETCH(Foco, foco);
    WVSPrint w(QStringLiteral("Listagem"));
    apoio::paginasDeTeste(w.documento(), 3);
    QString falha = QStringLiteral("a janela não abriu");
    QTimer::singleShot(0, &w, [&] {
        falha = carregaEsc(w, foco);
        if (w.isVisible())
            w.reject();
    });
    w.mostraModal();
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    QCOMPARE(w.documento().numeroPaginas(), 0); // let go with the window
}

void TstPrevisaoTeclasImpressora::escDuranteODesenho_data()
{
    escFecha_data();
}

// Shown on its first page while the surface still draws: Esc closes it, the drawing learns it
// at its next wait, and Show has nothing more to show.
void TstPrevisaoTeclasImpressora::escDuranteODesenho()
{
    QFETCH(Foco, foco);
    RecordingPrompter prompter;
    cPrinter p;
    QCOMPARE(p.initPrint(nullptr, QStringLiteral("Listagem"), 1, QStringLiteral("S")), 0);
    p.setMostraDuranteDesenho(OpcoesShow{});
    auto *w = dynamic_cast<WVSPrint *>(p.janelaPropria());
    QVERIFY(w);
    p.l(QStringLiteral("primeira"), 20, 10);
    p.PNP();
    p.l(QStringLiteral("segunda"), 20, 10);
    QVERIFY(p.Wait());
    QVERIFY(w->isVisible());
    const QString falha = carregaEsc(*w, foco);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    QVERIFY(!p.Wait());
    QCOMPARE(p.Show(OpcoesShow{}), 0);
    QVERIFY(!p.janelaPropria());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(prompter.calls.isEmpty());
}

void TstPrevisaoTeclasImpressora::atalhosComARotinaDoTeclado()
{
    WVSPrint w;
    apoio::paginasDeTeste(w.documento(), 3);
    w.documento().setNomeDispositivo(QStringLiteral("Sala"));
    QStringList impressoes;
    w.setImpressao([&](ReportDocument &, bool dialogo, QWidget *) {
        impressoes << (dialogo ? QStringLiteral("dialogo") : QStringLiteral("directa"));
        return true;
    });
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // On the first control, where the routine would take Esc for a move back.
    w.cmbZoom()->setFocus();
    QTest::keyClick(w.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(w.windowHandle(), Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(impressoes, (QStringList{"dialogo", "directa"}));
    bool procuraAberta = false;
    QTimer vigia;
    connect(&vigia, &QTimer::timeout, this, [&] {
        if (WVSFind *f = WVSFind::aberta(); f && f->isVisible()) {
            procuraAberta = true;
            f->reject();
        }
    });
    vigia.start(1);
    QTest::keyClick(w.windowHandle(), Qt::Key_P, Qt::ControlModifier);
    vigia.stop();
    QVERIFY(procuraAberta);
    // Typed characters, an apostrophe too, reach no control.
    QTest::keyClicks(w.cmbZoom(), QStringLiteral("'R"));
    QCOMPARE(w.cmbZoom()->currentIndex(), 0);
    // Enter on a page button is still the button's.
    w.activateWindow(); // the offscreen platform gives no window back the focus by itself
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.cmdNext()->setFocus();
    QCOMPARE(QApplication::focusWidget(), w.cmdNext());
    QTest::keyClick(w.windowHandle(), Qt::Key_Return);
    QCOMPARE(w.documento().paginaEmVista(), 2);
    QVERIFY(w.isVisible());
    QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TstPrevisaoTeclasImpressora::botoesDeImpressao_data()
{
    QTest::addColumn<QStringList>("instaladas");
    QTest::addColumn<QString>("doDocumento");
    QTest::addColumn<int>("botao");
    QTest::addColumn<QString>("aviso");
    QTest::addColumn<QStringList>("impressoes");
    const QString nenhuma = QStringLiteral("Não há nenhuma impressora instalada neste posto.");
    const QString removida = QStringLiteral("A impressora «Removida» não está disponível neste posto.");
    QTest::newRow("nenhuma instalada: imprimir") << QStringList() << QString() << 6 << nenhuma << QStringList();
    QTest::newRow("nenhuma instalada: opções") << QStringList() << QString() << 4 << nenhuma << QStringList();
    QTest::newRow("a do documento saiu: imprimir")
        << QStringList{"Sala"} << QStringLiteral("Removida") << 6 << removida << QStringList();
    // The dialog lets the user take another.
    QTest::newRow("a do documento saiu: opções")
        << QStringList{"Sala"} << QStringLiteral("Removida") << 4 << QString() << QStringList{"dialogo"};
    QTest::newRow("há impressora") << QStringList{"Sala"} << QStringLiteral("Sala") << 6 << QString()
                                   << QStringList{"directa"};
}

void TstPrevisaoTeclasImpressora::botoesDeImpressao()
{
    QFETCH(QStringList, instaladas);
    QFETCH(QString, doDocumento);
    QFETCH(int, botao);
    QFETCH(QString, aviso);
    QFETCH(QStringList, impressoes);
    RecordingPrompter prompter;
    m_catalogo.nomes = instaladas;
    m_catalogo.omissao = instaladas.value(0);
    WVSPrint w(QStringLiteral("Listagem"));
    apoio::paginasDeTeste(w.documento(), 2);
    w.documento().setNomeDispositivo(doDocumento);
    QStringList feitas;
    w.setImpressao([&](ReportDocument &, bool dialogo, QWidget *) {
        feitas << (dialogo ? QStringLiteral("dialogo") : QStringLiteral("directa"));
        return true;
    });
    w.accao(botao)->trigger();
    QCOMPARE(feitas, impressoes);
    if (aviso.isEmpty()) {
        QVERIFY(prompter.calls.isEmpty());
        return;
    }
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Listagem"));
    QCOMPARE(prompter.calls[0].mensagem, aviso);
    QCOMPARE(prompter.calls[0].icon, 2);
    QVERIFY(w.VP()->isVisibleTo(&w)); // the page view is back
}

ZELVANI_TEST_MAIN(TstPrevisaoTeclasImpressora)
#include "tst_previsao_teclas_impressora.moc"
