// A listing's run as the user ends it: Esc on the preview that opened on the first page while the
// rest is still drawn, and the printer chosen where no printer is installed.
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include "report/catalogo_impressoras.h"
#include "report/cprinter.h"
#include "report/wvs_print.h"
#include "reports/listagem_corrida.h"
#include "util/teclado.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Many numbered rows, each taking a little while, as rows read from a busy server do; from the
// first row of page `escNaPagina` on, the user presses Esc on whatever has the focus.
class Longa final : public Listagem {
public:
    qsizetype n = 58 * 60;
    int escNaPagina = 0;
    int paginasAoEsc = 0;
    bool escCarregado = false;
    bool abertaAoEsc = false;
    qsizetype desenhadas = 0;

    QString formulario() const override { return QStringLiteral("frmTeste"); }
    QString titulo() const override { return QStringLiteral("Números"); }
    qsizetype ler() override { return n; }
    void titulos(cPrinter &p, double y) const override { p.l(QStringLiteral("Número"), y, 10); }
    void linha(cPrinter &p, qsizetype i, double &y) override
    {
        if (escNaPagina > 0 && !escCarregado && p.VSPrinter()->numeroPaginas() >= escNaPagina) {
            escCarregado = true;
            paginasAoEsc = p.VSPrinter()->numeroPaginas();
            // The key waits for the drawing to let the window answer, as a real one does.
            QTimer::singleShot(0, [this] {
                auto *previsao = qobject_cast<WVSPrint *>(QApplication::activeModalWidget());
                abertaAoEsc = previsao && previsao->isVisible();
                QWidget *foco = QApplication::focusWidget();
                if (QWidget *alvo = foco ? foco : previsao)
                    QTest::keyClick(alvo, Qt::Key_Escape);
            });
        }
        p.l(QString::number(i + 1), y, 10);
        desenhadas = i + 1;
        QThread::usleep(200);
    }
};

class CatalogoVazio : public PrinterCatalog {
public:
    QStringList names() const override { return {}; }
    QString defaultName() const override { return {}; }
    QPageSize defaultPageSize(const QString &) const override { return QPageSize(QPageSize::A4); }
};

bool previsaoVisivel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<WVSPrint *>(w) && w->isVisible())
            return true;
    return false;
}

} // namespace

class TstListagemPrevisaoImpressora : public QObject {
    Q_OBJECT
private slots:
    void init() { m_fabricaAntes = JanelaPrevisao::instalarFabrica(&WVSPrint::cria); }
    void cleanup() { JanelaPrevisao::instalarFabrica(m_fabricaAntes); }
    void escDuranteODesenho();
    void impressoraSemNenhumaInstalada();

private:
    JanelaPrevisao::Fabrica m_fabricaAntes;
};

// The preview closes at once; the run stops drawing and ends as cancelled, nothing left open.
void TstListagemPrevisaoImpressora::escDuranteODesenho()
{
    RecordingPrompter prompter;
    FiltroTeclado teclado; // the program's keyboard routine
    Longa l;
    l.escNaPagina = 3;
    QTimer vigia;
    connect(&vigia, &QTimer::timeout, this, [&] {
        if (auto *w = qobject_cast<WVSPrint *>(QApplication::activeModalWidget())) {
            // Never left waiting: a preview still open once the drawing is over is closed here.
            if (w->accao(6)->isEnabled())
                w->reject();
        }
    });
    vigia.start(1);
    SaidaListagem s;
    s.escolhe = [](const QString &, QString &) -> qint16 { return 1; };
    const FimListagem fim = correListagem(l, s);
    vigia.stop();
    QVERIFY(l.escCarregado);
    QVERIFY(l.paginasAoEsc >= 3);
    QVERIFY(l.abertaAoEsc);
    QCOMPARE(fim, FimListagem::Cancelada);
    QVERIFY2(l.desenhadas < l.n, qPrintable(QString::number(l.desenhadas))); // the drawing stopped
    QVERIFY(!previsaoVisivel());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(prompter.calls.isEmpty());
}

// "&Impressora" with no printer installed: said in words before anything is drawn, nothing
// printed, nothing left open.
void TstListagemPrevisaoImpressora::impressoraSemNenhumaInstalada()
{
    RecordingPrompter prompter;
    CatalogoVazio catalogo;
    PrinterCatalog *antes = PrinterCatalog::instalar(&catalogo);
    Longa l;
    l.n = 70;
    SaidaListagem s;
    s.escolhe = [](const QString &, QString &impressora) -> qint16 {
        impressora.clear(); // the chooser's empty list names none
        return 2;
    };
    const FimListagem fim = correListagem(l, s);
    PrinterCatalog::instalar(antes);
    QCOMPARE(fim, FimListagem::Desistiu);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Números"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Não há nenhuma impressora instalada neste posto."));
    QCOMPARE(prompter.calls[0].icon, 2);
    QVERIFY(!previsaoVisivel());
    QVERIFY(!QApplication::activeModalWidget());
}

ZELVANI_TEST_MAIN(TstListagemPrevisaoImpressora)
#include "tst_listagem_previsao_impressora.moc"
