// Tasks that run at once share one failure slot: the first to fail is the cause told, even when a
// task it stopped records its own failure at once.
#include "completa/tarefas_paralelas.h"
#include "support/main_teste.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

class TstTarefasParalelas : public QObject {
    Q_OBJECT
private slots:
    void paradaNaoEhACausa();
    void semPartida();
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
    tarefas->aguarda();
    QCOMPARE(tarefas->primeira(), std::optional<QString>(QStringLiteral("O disco do servidor de base de dados está cheio")));
    QCOMPARE(primeiras.load(), 1);
    QVERIFY(outraFalhou);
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

ZELVANI_TEST_GUILESS_MAIN(TstTarefasParalelas)
#include "tst_tarefas_paralelas.moc"
