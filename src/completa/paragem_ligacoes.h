#pragma once
// The connections of a piece of work's tasks, each opened and used on a thread of its own,
// stopped together from any thread: each socket shut, so that its thread's wait on the server
// fails now, and each statement the server runs for it cancelled there, so that the server's
// work (a COPY, an index being made, ANALYZE, a wait for other sessions) ends with it instead of
// running on for nobody. The tasks' pauses between tries end at the stop too.

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CancelamentoConsulta;

class ParagemLigacoes {
public:
    ParagemLigacoes();
    ~ParagemLigacoes();
    ParagemLigacoes(const ParagemLigacoes &) = delete;
    ParagemLigacoes &operator=(const ParagemLigacoes &) = delete;

    // On the connection's thread once it is open; stopped at once when the stop came before.
    void regista(const QSqlDatabase &db);
    // On the connection's thread before it is closed: its socket's number may then be another's.
    void retira(const QSqlDatabase &db);
    // Any thread; once. Returns at once: the server is asked from threads of their own.
    void para();
    bool parada() const { return m_parada; }
    // Waits `tempo`, or until the stop: false when stopped.
    bool aguarda(std::chrono::milliseconds tempo);

private:
    std::mutex m_mutex;
    std::condition_variable m_sinal;
    std::vector<std::pair<QString, std::unique_ptr<CancelamentoConsulta>>> m_ligacoes;
    std::atomic<bool> m_parada{false};
};
