// The wait for a colleague as the screens show it: the hourglass while it lasts, the clicks and
// keys that queued up behind it dropped when the event loop reads them, no event loop run at its
// end, a question asked inside it still answered, and the input after it taken as usual.
#include "util/espera_visivel.h"
#include "support/main_teste.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>
#include <thread>

class TstEsperaVisivel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entradaDuranteAEsperaDescartada_data();
    void entradaDuranteAEsperaDescartada();
    void perguntaDentroDaEsperaRespondida();
};

namespace {

int formaDoPonteiro()
{
    const QCursor *c = QGuiApplication::overrideCursor();
    return c ? int(c->shape()) : -1;
}

} // namespace

void TstEsperaVisivel::entradaDuranteAEsperaDescartada_data()
{
    QTest::addColumn<bool>("recusada");
    QTest::newRow("the work done") << false;
    QTest::newRow("the work refused") << true;
}

void TstEsperaVisivel::entradaDuranteAEsperaDescartada()
{
    QFETCH(bool, recusada);
    QWidget janela;
    auto *l = new QVBoxLayout(&janela);
    auto *botao = new QPushButton(QStringLiteral("&Outro"), &janela);
    auto *caixa = new QLineEdit(&janela);
    l->addWidget(botao);
    l->addWidget(caixa);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    int cliques = 0;
    connect(botao, &QPushButton::clicked, this, [&] { ++cliques; });
    caixa->setFocus();

    const QPoint centro = botao->rect().center();
    const QPointF global(botao->mapToGlobal(centro));
    // Work a failing call leaves for the event loop (a lost connection's recovery): it runs after
    // the screen's handler has told the failure, never inside the wait's end.
    bool depois = false;
    try {
        const EsperaVisivel espera;
        QTimer::singleShot(0, &janela, [&depois] { depois = true; });
        QCOMPARE(formaDoPonteiro(), int(Qt::WaitCursor));
        // The work holds the thread; meanwhile the user clicks and types.
        std::thread maos([&] {
            QCoreApplication::postEvent(botao, new QMouseEvent(QEvent::MouseButtonPress, QPointF(centro), global,
                                                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(botao, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(centro), global,
                                                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            QCoreApplication::postEvent(caixa, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        });
        maos.join();
        QThread::msleep(50);
        if (recusada)
            throw std::runtime_error("refused");
    } catch (const std::runtime_error &) {
        QVERIFY(!depois);
    }
    QCOMPARE(formaDoPonteiro(), -1);
    QTest::qWait(20);
    QVERIFY(depois);
    QCOMPARE(cliques, 0);
    QCOMPARE(caixa->text(), QString());

    // After it, input goes where it always went.
    QTest::mouseClick(botao, Qt::LeftButton);
    QTest::keyClick(caixa, Qt::Key_B);
    QCOMPARE(cliques, 1);
    QCOMPARE(caixa->text(), QStringLiteral("b"));
}

void TstEsperaVisivel::perguntaDentroDaEsperaRespondida()
{
    QWidget janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    int resposta = -1;
    {
        const EsperaVisivel espera;
        QDialog pergunta(&janela);
        auto *sim = new QPushButton(QStringLiteral("&Sim"), &pergunta);
        connect(sim, &QPushButton::clicked, &pergunta, &QDialog::accept);
        QTimer::singleShot(0, sim, [sim] { QTest::mouseClick(sim, Qt::LeftButton); });
        // Never answered, the test ends here rather than hang.
        QTimer::singleShot(5000, &pergunta, &QDialog::reject);
        resposta = pergunta.exec();
    }
    QCOMPARE(resposta, int(QDialog::Accepted));
}

ZELVANI_TEST_MAIN(TstEsperaVisivel)
#include "tst_espera_visivel.moc"
