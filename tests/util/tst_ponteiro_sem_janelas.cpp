// The pointer in a process without windows (a worker, a test with no screens): there is none,
// and setting it must not write into the application object (AddressSanitizer saw it do so).
#include "support/main_teste.h"
#include "util/ponteiro.h"

#include <QCoreApplication>
#include <QtTest>

class TstPonteiroSemJanelas : public QObject {
    Q_OBJECT

private slots:
    void semPonteiroNadaMuda()
    {
        QVERIFY(!qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
        {
            Ponteiro::Ocupado ocupado;
            QCOMPARE(Ponteiro::actual(), std::nullopt);
            Ponteiro::definir(Qt::WaitCursor);
            QCOMPARE(Ponteiro::actual(), std::nullopt);
        }
        Ponteiro::repor(Qt::ArrowCursor);
        Ponteiro::normal();
        QCOMPARE(Ponteiro::actual(), std::nullopt);
    }
};

ZELVANI_TEST_GUILESS_MAIN(TstPonteiroSemJanelas)
#include "tst_ponteiro_sem_janelas.moc"
