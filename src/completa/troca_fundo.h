#pragma once
// A whole restore's swap (completa/empresa_completa_dados.h) on a thread of its own, over a
// connection of its own to the server's postgres in the state of the restore's: its wait for the
// company's other sessions to leave (seconds) never holds the window's thread. Once it is made,
// the older safety copies are dropped there too.

#include "completa/empresa_completa_dados.h"
#include "completa/paragem_ligacoes.h"
#include "completa/tarefas_paralelas.h"
#include "services/sessao_paralela.h"
#include "util/runtime_error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

namespace EmpresaCompleta {

class TrocaFundo {
public:
    struct Fim {
        EmpresaCompletaDados::Troca troca = EmpresaCompletaDados::Troca::Perdida;
        // The server refused a statement of the swap, or its connection: nothing changed.
        std::optional<ErrorInfo> recusa;
        // Made: the older copies that could not be dropped.
        QList<EmpresaCompletaDados::CopiaDeixada> deixadas;
    };

    // On the thread whose event loop is told the end: `servidor`'s session state read now (raises
    // RuntimeError), nothing started yet.
    explicit TrocaFundo(const QSqlDatabase &servidor);
    // Given up before its end (the program closes): its statement cancelled on the server and its
    // connection shut, then its thread joined.
    ~TrocaFundo();
    TrocaFundo(const TrocaFundo &) = delete;
    TrocaFundo &operator=(const TrocaFundo &) = delete;

    // Once: `viva` becomes `anterior` and `nova` becomes `viva` (EmpresaCompletaDados::troca).
    void comeca(const QString &viva, const QString &nova, const QString &anterior, int esperaMs);
    // Told once the swap's thread has ended; then resultado().
    const FimTarefas &fim() const { return m_tarefa.fim(); }
    const Fim &resultado() const { return m_fim; }

private:
    void troca(const QString &viva, const QString &nova, const QString &anterior, int esperaMs);

    const SessaoParalela m_sessao;
    const std::shared_ptr<ParagemLigacoes> m_paragem = std::make_shared<ParagemLigacoes>();
    // Written by the swap's thread, read once it is joined.
    Fim m_fim;
    // Last: gone first, stopping and joining the thread that uses the members above.
    TarefasParalelas<ErrorInfo, void> m_tarefa{[paragem = m_paragem] { paragem->para(); }};
};

} // namespace EmpresaCompleta
