#pragma once
// Tasks of one piece of work that run at once, each on a thread of its own: they may prepare
// (connect, open their input) at once, begin together when the work is ready for them, and share
// one failure slot. The first task that fails records its cause before the others are stopped,
// so that the cause told is never a stopped task's ("outra parte falhou", a shut connection).
// Their end is told to the thread that made them through that thread's event loop (FimTarefas):
// the type runs no event loop of its own, and its caller goes on from the signal.

#include <QObject>
#include <QThread>

#include <algorithm>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// Lives on the thread that made the tasks: terminadas() comes through that thread's event loop,
// once, when the start was given and every task has ended; the first failure is in the slot then.
class FimTarefas : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void terminadas();
};

template <class Falha, class Preparacao>
class TarefasParalelas {
public:
    // `paraOutras`: how the tasks still running are stopped (their connections shut, their
    // statements cancelled on the server), called once: on the failing task's thread after its
    // cause is recorded, or by the destructor.
    explicit TarefasParalelas(std::function<void()> paraOutras) : m_paraOutras(std::move(paraOutras)) {}
    // Never given the start: the tasks go without working. Given it and still at work (the
    // program closes meanwhile): they are stopped as a failure stops them, with no cause
    // recorded. Only then are their threads joined, so that nothing waits for their work.
    ~TarefasParalelas()
    {
        bool dada = false;
        {
            const std::lock_guard<std::mutex> trinco(m_mutex);
            dada = m_partida;
        }
        parte(nullptr);
        if (dada && !std::all_of(m_linhas.cbegin(), m_linhas.cend(), [](const auto &l) { return l->isFinished(); }))
            para();
        for (const auto &l : m_linhas)
            l->wait();
    }
    TarefasParalelas(const TarefasParalelas &) = delete;
    TarefasParalelas &operator=(const TarefasParalelas &) = delete;

    // A task on a thread of its own, started now.
    void lanca(std::function<void()> tarefa)
    {
        m_linhas.push_back(std::unique_ptr<QThread>(QThread::create(std::move(tarefa))));
        QObject::connect(m_linhas.back().get(), &QThread::finished, m_fim.get(), [this] { diz(); },
                         Qt::QueuedConnection);
        m_linhas.back()->start();
    }

    // Told once the start was given and every task has ended; terminou() says whether it was
    // told already (on the thread that made the tasks).
    const FimTarefas &fim() const { return *m_fim; }
    bool terminou() const { return m_dito; }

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
        // Tasks that all ended before the start (each failed as it prepared) are told too.
        QMetaObject::invokeMethod(m_fim.get(), [this] { diz(); }, Qt::QueuedConnection);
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
        para();
        return true;
    }
    std::optional<Falha> primeira() const
    {
        const std::lock_guard<std::mutex> trinco(m_mutex);
        return m_primeira;
    }

private:
    // The tasks at work stopped, once.
    void para()
    {
        {
            const std::lock_guard<std::mutex> trinco(m_mutex);
            if (std::exchange(m_paradas, true))
                return;
        }
        if (m_paraOutras)
            m_paraOutras();
    }

    // On the thread that made the tasks, as each ends and at the start.
    void diz()
    {
        {
            const std::lock_guard<std::mutex> trinco(m_mutex);
            if (!m_partida || m_dito)
                return;
        }
        if (!std::all_of(m_linhas.cbegin(), m_linhas.cend(), [](const auto &l) { return l->isFinished(); }))
            return;
        for (const auto &l : m_linhas)
            l->wait();
        m_dito = true;
        emit m_fim->terminadas();
    }

    std::function<void()> m_paraOutras;
    mutable std::mutex m_mutex;
    std::condition_variable m_sinal;
    bool m_partida = false;
    bool m_paradas = false;
    const Preparacao *m_preparada = nullptr;
    std::optional<Falha> m_primeira;
    std::vector<std::unique_ptr<QThread>> m_linhas;
    bool m_dito = false;
    // Last: gone first, with the tellings still queued for it.
    const std::unique_ptr<FimTarefas> m_fim = std::make_unique<FimTarefas>();
};
