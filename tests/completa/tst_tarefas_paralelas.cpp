// Tasks that run at once share one failure slot: the first to fail is the cause told, even when a
// task it stopped records its own failure at once. Their end is told to the thread that made them
// through its event loop, the cause in the slot then.
#include "completa/tarefas_paralelas.h"
#include "support/main_teste.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>

class TstTarefasParalelas : public QObject {
    Q_OBJECT
private slots:
    void paradaNaoEhACausa();
    void fimPeloCicloDoEcra_data();
    void fimPeloCicloDoEcra();
    void semPartida();
    void paradasAntesDeEsperadas();
};

// The second task fails first; stopping the first makes it fail too, and the stop returns only
// once that failure is in. The cause kept is the second's.
void TstTarefasParalelas::paradaNaoEhACausa()
{
    std::mutex m;
    std::condition_variable sinal;
    bool parada = false, outraFalhou = false;
    std::atomic<int> primeiras{0};
    using Tarefas = TarefasParalelas<QString, int>;
    std::unique_ptr<Tarefas> tarefas;
    tarefas = std::make_unique<Tarefas>([&] {
        std::unique_lock<std::mutex> trinco(m);
        parada = true;
        sinal.notify_all();
        sinal.wait(trinco, [&] { return outraFalhou; });
    });
    tarefas->lanca([&] {
        if (!tarefas->espera())
            return;
        {
            std::unique_lock<std::mutex> trinco(m);
            sinal.wait(trinco, [&] { return parada; });
        }
        primeiras += tarefas->falha(QStringLiteral("A reposição parou: outra parte falhou.")) ? 1 : 0;
        const std::lock_guard<std::mutex> trinco(m);
        outraFalhou = true;
        sinal.notify_all();
    });
    tarefas->lanca([&] {
        if (tarefas->espera())
            primeiras += tarefas->falha(QStringLiteral("O disco do servidor de base de dados está cheio")) ? 1 : 0;
    });
    const int preparada = 1;
    tarefas->parte(&preparada);
    QSignalSpy fim(&tarefas->fim(), &FimTarefas::terminadas);
    QVERIFY(fim.wait());
    QCOMPARE(tarefas->primeira(), std::optional<QString>(QStringLiteral("O disco do servidor de base de dados está cheio")));
    QCOMPARE(primeiras.load(), 1);
    QVERIFY(outraFalhou);
}

// The tasks' end reaches the thread that made them through its own event loop, never from a
// task's thread nor in a loop of the tasks' own: after every task has ended nothing is told until
// that loop runs; then it is told once, on that thread, and the failure slot already holds the
// cause. Tasks that failed as they prepared, before the start, are told at the start.
void TstTarefasParalelas::fimPeloCicloDoEcra_data()
{
    QTest::addColumn<bool>("falhaAntes");
    QTest::newRow("falha depois da partida") << false;
    QTest::newRow("falha antes da partida") << true;
}

void TstTarefasParalelas::fimPeloCicloDoEcra()
{
    QFETCH(bool, falhaAntes);
    const QString causa = QStringLiteral("O disco do servidor de base de dados está cheio");
    std::latch acabadas(2);
    TarefasParalelas<QString, int> tarefas({});
    tarefas.lanca([&] {
        if (falhaAntes)
            tarefas.falha(causa);
        else if (tarefas.espera())
            tarefas.falha(causa);
        acabadas.count_down();
    });
    tarefas.lanca([&] {
        if (!falhaAntes)
            tarefas.espera();
        acabadas.count_down();
    });
    QObject ecra;
    int ditas = 0;
    QThread *onde = nullptr;
    std::optional<QString> vista;
    QObject::connect(&tarefas.fim(), &FimTarefas::terminadas, &ecra, [&] {
        ++ditas;
        onde = QThread::currentThread();
        vista = tarefas.primeira();
    });
    if (falhaAntes) {
        acabadas.wait();
        QCoreApplication::processEvents();
        QCOMPARE(ditas, 0);
    }
    const int preparada = 1;
    tarefas.parte(&preparada);
    acabadas.wait();
    QTest::qSleep(50);
    QCOMPARE(ditas, 0);
    QVERIFY(!tarefas.terminou());
    QTRY_COMPARE(ditas, 1);
    QCOMPARE(onde, QThread::currentThread());
    QCOMPARE(vista, std::optional<QString>(causa));
    QVERIFY(tarefas.terminou());
    QCoreApplication::processEvents();
    QCOMPARE(ditas, 1);
}

// Never started (the work stopped before them): each task is told so and ends, and nothing failed.
void TstTarefasParalelas::semPartida()
{
    std::atomic<int> semTrabalho{0};
    std::atomic<bool> parou{false};
    {
        TarefasParalelas<QString, int> tarefas([&] { parou = true; });
        for (int i = 0; i < 2; ++i)
            tarefas.lanca([&] {
                if (!tarefas.espera())
                    ++semTrabalho;
            });
    }
    QCOMPARE(semTrabalho.load(), 2);
    QVERIFY(!parou);
}

// Gone while a task is at work (the program closes during it): the tasks are stopped as a
// failure stops them, and only then waited for, so that a task whose work lasts until it is
// stopped (a statement the server keeps waiting) ends at once. No cause is recorded.
void TstTarefasParalelas::paradasAntesDeEsperadas()
{
    std::mutex m;
    std::condition_variable sinal;
    bool parada = false, esperou = false;
    {
        using Tarefas = TarefasParalelas<QString, int>;
        Tarefas tarefas([&] {
            const std::lock_guard<std::mutex> trinco(m);
            parada = true;
            sinal.notify_all();
        });
        tarefas.lanca([&] {
            if (!tarefas.espera())
                return;
            std::unique_lock<std::mutex> trinco(m);
            // Bounded, so that a destructor that waits first fails the test instead of hanging it.
            esperou = !sinal.wait_for(trinco, std::chrono::seconds(60), [&] { return parada; });
        });
        const int preparada = 1;
        tarefas.parte(&preparada);
        QTest::qSleep(20);
        QVERIFY(!tarefas.primeira());
    }
    QVERIFY(parada);
    QVERIFY(!esperou);
}

ZELVANI_TEST_GUILESS_MAIN(TstTarefasParalelas)
#include "tst_tarefas_paralelas.moc"
