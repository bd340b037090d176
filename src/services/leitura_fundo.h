#pragma once
// A statement's rows read on a worker thread, on a connection of its own, and handed over in
// batches: the thread that asked draws the rows already read while the server works on the
// rest, and the server's wait and the conversion of each row no longer stop it. Whatever the
// worker throws (a failed read, a conversion, memory) reaches the thread that receives. The one
// who waits may give up at any moment (a cancel, a closed preview): the read stops then, its
// statement is cancelled without the waiting thread waiting on the server, and what it had
// read is dropped.

#include "services/sessao_paralela.h"
#include "util/consulta.h"
#include "util/fragmento_sql.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <optional>
#include <thread>
#include <vector>

template <typename Linha>
class LeituraFundo {
public:
    // Appends the query's current row to `lote` (whose last row, if any, is the one before).
    using Converte = std::function<void(const QSqlQuery &, std::vector<Linha> &lote)>;

    // Starts at once. With `instantaneo` (Transaccao::exportaInstantaneo of a transaction that
    // stays open until aguardaInicio returned) the rows are those of that instant.
    LeituraFundo(const SessaoParalela &sessao, FragmentoSql sql, Converte converte, QString instantaneo = {})
        : LeituraFundo(sessao, pronta(std::move(sql)), std::move(converte), std::move(instantaneo))
    {
    }
    // The same with the statement still to come: the connection opens meanwhile, and the read
    // waits for `sql` (none: nothing is read). Whoever keeps the promise must keep or drop it
    // before this object goes, or its end waits for ever.
    LeituraFundo(const SessaoParalela &sessao, std::shared_future<std::optional<FragmentoSql>> sql, Converte converte,
                 QString instantaneo = {})
    {
        try {
            m_fio = std::thread([this, sessao, sql = std::move(sql), converte = std::move(converte),
                                 instantaneo = std::move(instantaneo)] { corre(sessao, sql, converte, instantaneo); });
        } catch (const std::system_error &) {
            // No thread to be had (memory, the process's limit): read as when the server takes
            // no more connections, by whoever asked.
            m_semLigacao = m_acabou = true;
        }
    }

    // Stops the read, the statement still running on the server cancelled, and waits for the
    // worker, whose wait on the server ends at once (see para).
    ~LeituraFundo()
    {
        para();
        if (m_fio.joinable())
            m_fio.join();
    }

    LeituraFundo(const LeituraFundo &) = delete;
    LeituraFundo &operator=(const LeituraFundo &) = delete;

    // Moves the rows read since the last call to the end of `destino`, waiting until there is
    // one; false once every row was handed over, when no connection could be opened (see
    // semLigacao), or when the wait was given up (see interrompida). Throws what the worker
    // threw (RuntimeError, std::bad_alloc...). While it waits, `continua` (when given) is called
    // every few milliseconds, outside the lock: the window that asked keeps answering while the
    // server sorts the part. Its false gives the wait up there and then: the read stops as
    // para says, and nothing more is handed over.
    bool recebe(std::vector<Linha> &destino, const std::function<bool()> &continua = {})
    {
        std::unique_lock<std::mutex> trinco(m_mutex);
        const auto pronto = [this] { return !m_prontas.empty() || m_acabou; };
        if (continua)
            while (!m_interrompida && !m_sinal.wait_for(trinco, IntervaloEspera, pronto)) {
                trinco.unlock();
                const bool segue = continua();
                trinco.lock();
                m_interrompida = m_interrompida || !segue;
            }
        else if (!m_interrompida)
            m_sinal.wait(trinco, pronto);
        if (m_interrompida) {
            m_prontas.clear();
            trinco.unlock();
            para();
            return false;
        }
        if (m_erro)
            std::rethrow_exception(std::exchange(m_erro, nullptr));
        if (m_prontas.empty())
            return false;
        passa(m_prontas, destino);
        return true;
    }

    // Waits until the worker's read holds its instant (or it gave up: no connection, a failure,
    // stopped); the exporting transaction may end after that.
    void aguardaInicio()
    {
        std::unique_lock<std::mutex> trinco(m_mutex);
        m_sinal.wait(trinco, [this] { return m_iniciada || m_acabou; });
    }

    // After recebe gave false: the wait was given up, and the rows were not all handed over.
    bool interrompida()
    {
        std::lock_guard<std::mutex> trinco(m_mutex);
        return m_interrompida;
    }

    // After recebe gave false, or aguardaInicio: the server took no connection of the worker's (a full server, a
    // login allowed one session only), and nothing was read; whoever asked reads it himself.
    bool semLigacao()
    {
        std::lock_guard<std::mutex> trinco(m_mutex);
        return m_semLigacao;
    }

private:
    static constexpr std::size_t PorLote = 2000;
    static constexpr std::chrono::milliseconds IntervaloEspera{10};

    static std::shared_future<std::optional<FragmentoSql>> pronta(FragmentoSql sql)
    {
        std::promise<std::optional<FragmentoSql>> p;
        p.set_value(std::move(sql));
        return p.get_future().share();
    }

    // Moves every row of `de` to the end of `ate`, leaving `de` empty.
    static void passa(std::vector<Linha> &de, std::vector<Linha> &ate)
    {
        if (ate.empty()) {
            ate.swap(de);
            return;
        }
        ate.insert(ate.end(), std::make_move_iterator(de.begin()), std::make_move_iterator(de.end()));
        de.clear();
    }

    // The reader is no longer wanted: the worker hands nothing more over, and its connection is
    // cut under it (its wait for the server fails now, and the failure is dropped) while the
    // server is asked to stop the statement. Returns at once whatever the network does, and
    // holds no lock while the request goes.
    void para()
    {
        CancelamentoConsulta *cancelamento = nullptr;
        {
            std::lock_guard<std::mutex> trinco(m_mutex);
            m_parar = true;
            cancelamento = m_cancelamento.get();
        }
        // Set once, before the worker could see m_parar false, and kept until this object goes.
        if (cancelamento)
            cancelamento->cancela();
    }

    void corre(const SessaoParalela &sessao, const std::shared_future<std::optional<FragmentoSql>> &futura,
               const Converte &converte, const QString &instantaneo)
    {
        const QString nome = SessaoParalela::nomeNovo();
        try {
            struct Fecha {
                QString nome;
                ~Fecha() { SessaoParalela::fecha(nome); }
            } fecha{nome};
            QSqlDatabase db;
            // Before the connection closes (it is declared after `fecha`): a stop that comes
            // later must not shut a socket number another file may have taken by then.
            struct Esquece {
                LeituraFundo *leitura;
                ~Esquece()
                {
                    std::lock_guard<std::mutex> trinco(leitura->m_mutex);
                    if (leitura->m_cancelamento)
                        leitura->m_cancelamento->esquece();
                }
            } esquece{this};
            try {
                db = sessao.abre(nome);
            } catch (const RuntimeError &) {
                std::lock_guard<std::mutex> trinco(m_mutex);
                m_semLigacao = true;
                m_acabou = true;
                m_sinal.notify_all();
                return;
            }
            bool parar = false;
            {
                std::lock_guard<std::mutex> trinco(m_mutex);
                parar = m_parar;
                if (!parar)
                    m_cancelamento = std::make_unique<CancelamentoConsulta>(db);
            }
            // Broken (the promise dropped unkept) throws, and ends the read like a stop.
            const std::optional<FragmentoSql> sql = parar ? std::nullopt : futura.get();
            if (sql) {
                QSqlQuery q(db);
                q.setForwardOnly(true);
                // Ended before the query goes, so that the query's own clean-up runs outside
                // a transaction a failed read left aborted.
                std::optional<Transaccao> leitura;
                if (!instantaneo.isEmpty())
                    leitura.emplace(db, Transaccao::Instantanea{instantaneo});
                inicia();
                Consulta::executa(q, *sql);
                std::vector<Linha> lote;
                // After a stop the next read from the server fails, and no batch is handed over.
                while (Consulta::proxima(q)) {
                    converte(q, lote);
                    if (lote.size() >= PorLote && !entrega(lote))
                        break;
                }
                entrega(lote);
            }
        } catch (...) {
            std::lock_guard<std::mutex> trinco(m_mutex);
            if (!m_parar)
                m_erro = std::current_exception();
        }
        acaba();
    }

    void inicia()
    {
        std::lock_guard<std::mutex> trinco(m_mutex);
        m_iniciada = true;
        m_sinal.notify_all();
    }

    // False once the reader is no longer wanted.
    bool entrega(std::vector<Linha> &lote)
    {
        std::lock_guard<std::mutex> trinco(m_mutex);
        if (!lote.empty()) {
            passa(lote, m_prontas);
            m_sinal.notify_all();
        }
        return !m_parar;
    }

    void acaba()
    {
        std::lock_guard<std::mutex> trinco(m_mutex);
        m_acabou = true;
        m_sinal.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_sinal;
    std::vector<Linha> m_prontas;
    bool m_acabou = false;
    bool m_iniciada = false;
    bool m_parar = false;
    bool m_semLigacao = false;
    bool m_interrompida = false;
    std::exception_ptr m_erro;
    // Made by the worker once its connection is open; stays until this object goes.
    std::unique_ptr<CancelamentoConsulta> m_cancelamento;
    std::thread m_fio; // started once the rest is in place
};
