/*
 * Keeps one canceller per registered connection, keyed by connection name, with one mutex ordering
 * registration, removal and the stop.
 */
#include "completa/paragem_ligacoes.h"

#include "services/sessao_paralela.h"

#include <algorithm>

ParagemLigacoes::ParagemLigacoes() = default;

ParagemLigacoes::~ParagemLigacoes() = default;

void ParagemLigacoes::regista(const QSqlDatabase &db)
{
    auto cancelamento = std::make_unique<CancelamentoConsulta>(db);
    const std::lock_guard<std::mutex> trinco(m_mutex);
    // Under the same mutex as para(), a connection either sees the flag here or is already listed
    // when para() walks the list; none slips between.
    if (m_parada)
        cancelamento->cancela();
    m_ligacoes.emplace_back(db.connectionName(), std::move(cancelamento));
}

void ParagemLigacoes::retira(const QSqlDatabase &db)
{
    const std::lock_guard<std::mutex> trinco(m_mutex);
    const auto l = std::find_if(m_ligacoes.begin(), m_ligacoes.end(),
                                [nome = db.connectionName()](const auto &e) { return e.first == nome; });
    if (l == m_ligacoes.end())
        return;
    // Still under the mutex, so para() cannot be using this entry while it goes.
    l->second->esquece();
    m_ligacoes.erase(l);
}

void ParagemLigacoes::para()
{
    {
        const std::lock_guard<std::mutex> trinco(m_mutex);
        // Set under the mutex, so a thread in aguarda() cannot miss the notification between
        // testing the flag and sleeping.
        if (m_parada.exchange(true))
            return;
        for (const auto &[nome, cancelamento] : m_ligacoes)
            cancelamento->cancela();
    }
    m_sinal.notify_all();
}

bool ParagemLigacoes::aguarda(std::chrono::milliseconds tempo)
{
    std::unique_lock<std::mutex> trinco(m_mutex);
    // The predicate absorbs spurious wake-ups, and a stop made earlier returns false without
    // waiting.
    return !m_sinal.wait_for(trinco, tempo, [this] { return m_parada.load(); });
}
