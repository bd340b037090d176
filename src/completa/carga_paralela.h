#pragma once
// The rows of a whole restore's archive loaded by several loaders at once, each on a thread of its
// own with its own connections, its own reading of the archive through its own pg_restore and its
// own work folder (each tool writes its password file where it runs). A table's rows go to the
// first loader that reaches them (CopiaSoDados::Reparto); the first loader that fails records its
// cause, then the others are stopped, their connections shut.

#include "completa/carga_script.h"
#include "completa/empresa_completa.h"
#include "completa/tarefas_paralelas.h"

#include <atomic>
#include <memory>
#include <vector>

namespace EmpresaCompleta {

// The loaders open their connections and the archive as soon as they are made, while the tables
// are made ready, and load once termina() is given the preparation, into which what they read is
// then joined. The first failure is the one told.
class CargaParalela {
public:
    // What one loader came to.
    struct Carregador {
        bool semRede = false;
        CopiaSoDados::CargaScript::Lido lido;
        // The tables (their names on the server) whose statistics the last loader at work left for
        // after the swap: nothing else would run beside them, and the restore waits for none.
        QStringList adiadas;
    };
    using Tarefas = TarefasParalelas<Resultado, CopiaSoDados::CargaScript>;

    CargaParalela(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia, const QString &destino);
    CargaParalela(const CargaParalela &) = delete;
    CargaParalela &operator=(const CargaParalela &) = delete;

    // The tables ready: the loaders load, and fim() tells the thread that made them when they
    // are done; then conclui() says how (`semRede` set when a loader's failure met a server's
    // machine silent on the network) and joins what they read into `preparada`.
    void parte(CopiaSoDados::CargaScript &preparada) { m_tarefas.parte(&preparada); }
    // The work stopped before the loading: the loaders go without it (their end told as well).
    void desiste() { m_tarefas.parte(nullptr); }
    const Tarefas &tarefas() const { return m_tarefas; }
    Resultado conclui(CopiaSoDados::CargaScript &preparada, bool &semRede);
    // After conclui(): the tables whose statistics are left for after the swap.
    QStringList estatisticasAdiadas() const;

private:
    std::vector<Carregador> m_carregadores;
    // The loaders whose rows are not yet all in.
    std::atomic<std::size_t> m_aCarregar;
    const std::shared_ptr<CopiaSoDados::Reparto> m_reparto = std::make_shared<CopiaSoDados::Reparto>();
    // Last: its end waits for the loaders, which use the members above: never started, they go
    // without loading; at work, they are stopped first (their connections shut, their statements
    // cancelled on the server, their archive's reading given up).
    Tarefas m_tarefas{[reparto = m_reparto] { reparto->para(); }};
};

} // namespace EmpresaCompleta
