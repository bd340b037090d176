#pragma once
// Tasks of one piece of work that run at once, each on a thread of its own: they may prepare
// (connect, open their input) at once, begin together when the work is ready for them, and share
// one failure slot. The first task that fails records its cause before the others are stopped,
// so that the cause told is never a stopped task's ("outra parte falhou", a shut connection).

#include <QEventLoop>
#include <QThread>

#include <algorithm>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

template <class Falha, class Preparacao>
class TarefasParalelas {
public:
    // `paraOutras`: how the tasks still running are stopped (their connections shut), called once,
    // on the failing task's thread, after its cause is recorded.
    explicit TarefasParalelas(std::function<void()> paraOutras) : m_paraOutras(std::move(paraOutras)) {}
    // Never given the start: the tasks go without working.
    ~TarefasParalelas()
    {
        parte(nullptr);
        aguarda();
    }
    TarefasParalelas(const TarefasParalelas &) = delete;
    TarefasParalelas &operator=(const TarefasParalelas &) = delete;

    // A task on a thread of its own, started now.
    void lanca(std::function<void()> tarefa)
    {
        m_linhas.push_back(std::unique_ptr<QThread>(QThread::create(std::move(tarefa))));
        m_linhas.back()->start();
    }

    // The start: the tasks waiting in espera() go on with `preparada` (nullptr: the work stopped
    // before them). Once only; later calls change nothing.
    void parte(const Preparacao *preparada)
    {
        const std::lock_guard<std::mutex> trinco(m_mutex);
        if (m_partida)
            return;
        m_preparada = preparada;
        m_partida = true;
        m_sinal.notify_all();
    }
    // In a task: waits for the start; nullptr when the work stopped before it.
    const Preparacao *espera()
    {
        std::unique_lock<std::mutex> trinco(m_mutex);
        m_sinal.wait(trinco, [this] { return m_partida; });
        return m_preparada;
    }

    // A task's failure: kept when it is the first, and then the others are stopped. True when it
    // was the first.
    bool falha(Falha f)
    {
        {
            const std::lock_guard<std::mutex> trinco(m_mutex);
            if (m_primeira)
                return false;
            m_primeira = std::move(f);
        }
        if (m_paraOutras)
            m_paraOutras();
        return true;
    }
    std::optional<Falha> primeira() const
    {
        const std::lock_guard<std::mutex> trinco(m_mutex);
        return m_primeira;
    }

    // Waits for every task in a local event loop: the interface goes on meanwhile.
    void aguarda()
    {
        QEventLoop espera;
        const auto todas = [this] {
            return std::all_of(m_linhas.cbegin(), m_linhas.cend(), [](const auto &l) { return l->isFinished(); });
        };
        for (const auto &l : m_linhas)
            QObject::connect(l.get(), &QThread::finished, &espera, [&] {
                if (todas())
                    espera.quit();
            }, Qt::QueuedConnection);
        if (!todas())
            espera.exec();
        for (const auto &l : m_linhas)
            l->wait();
    }

private:
    std::function<void()> m_paraOutras;
    mutable std::mutex m_mutex;
    std::condition_variable m_sinal;
    bool m_partida = false;
    const Preparacao *m_preparada = nullptr;
    std::optional<Falha> m_primeira;
    std::vector<std::unique_ptr<QThread>> m_linhas;
};
