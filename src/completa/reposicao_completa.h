#pragma once
// A whole restore from its start on the server to the restored company live: the run's lock, the
// new database made like the live one, the archive's rows restored into it, the swap by rename,
// and the shared connection opened again on the restored company with its structure pass and
// statistics. One sequence for the screen and the benchmark; what it tells is the caller's.

#include "completa/empresa_completa.h"
#include "completa/empresa_completa_dados.h"
#include "util/ligacao_perdida.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

namespace EmpresaCompleta {

// The steps, as each begins: for a status line, or a measure. Cria: the new database made; Carga:
// the archive's rows into it, its structure made ready first; Linhas: the first rows on their way;
// Troca: the swap; Estrutura: the shared connection opened again and the structure pass;
// Estatisticas: the planner's statistics.
enum class Passo { Cria, Carga, Linhas, Troca, Estrutura, Estatisticas };

struct Reposicao {
    enum class Fim {
        Feita,    // the restored company is live
        EmCurso,  // another restore of the company is under way: `texto` names who runs it
        EmUso,    // other sessions kept the company open: `texto` names them
        Falhou,   // the company as it was: `falha` says why
        Entregue, // the server went: the reconnection has the shared connection and tells the user
    };
    Fim fim = Fim::Falhou;
    Resultado falha;
    QString texto;
    // Feita only: the reconnection took the shared connection right after the swap's commit; it
    // says the last operation may have been made.
    bool entregueDepois = false;
    // Feita only: what failed after the swap's commit (an older copy not dropped, the structure
    // pass, the statistics), each a sentence that says what to check. The restore stands.
    QStringList avisos;
};

class EstatisticasAdiadas;
class Restauro;
class TrocaFundo;

// A whole restore on `servidor`, the administrator's connection to the server's postgres: the run's
// lock goes with it, so the caller keeps it open until concluida(). The swap closes every
// connection of the program's own to the company (the shared one and the error rows'); the shared
// one, when it was open, is opened again after it and takes the presence of `loginEntrada`.
// `copia` and the work folder `pasta` stay until concluida(). The loading and the swap run on
// threads of their own and the window's thread goes on from their end through its own event
// loop: comeca() returns at once, and concluida() follows, never from within it.
class ReposicaoCompleta : public QObject {
    Q_OBJECT
public:
    ReposicaoCompleta(const QSqlDatabase &servidor, const EstadoLogin &login, const QString &pasta,
                      const ArquivoCopia &copia, const QString &loginEntrada, QObject *parent = nullptr);
    // Gone before its end (the program closes): the loaders and the swap still at work are
    // stopped (their statements cancelled on the server), then their threads joined.
    ~ReposicaoCompleta() override;
    ReposicaoCompleta(const ReposicaoCompleta &) = delete;
    ReposicaoCompleta &operator=(const ReposicaoCompleta &) = delete;

    // Once only.
    void comeca();
    // After concluida(): how it ended. A step's failure, the server's full disk among them, is
    // Falhou with its cause; nothing after the swap's commit fails the restore.
    Reposicao resultado() const;

signals:
    // As each step begins: for a status line, or a measure.
    void passo(EmpresaCompleta::Passo p);
    void concluida();

private:
    class SemVerificacoes;
    void carregada();
    void depoisDaCarga();
    void trocada();
    // The swap made: what follows it, of which nothing throws.
    void depoisDaTroca(const QList<EmpresaCompletaDados::CopiaDeixada> &deixadas);
    // Before the swap's commit: the company as it was, told by `falha`.
    void falhou(const Resultado &falha);
    // The shared connection, closed for the swap, opened again (see reposicao_completa.cpp).
    bool reabre(VigiaLigacaoPerdida::Momento momento);
    // The statistics the loading left for after the swap, gathered on a connection of their own
    // beside what follows the swap and after the restore's end (estatisticas_adiadas.h).
    void analisaAoLado();
    // Its server gone or the company handed to the reconnection: those statistics stopped too.
    void acabaSemEstatisticas();
    void acaba();

    QSqlDatabase m_servidor;
    const EstadoLogin m_login;
    const QString m_pasta;
    const ArquivoCopia &m_copia;
    const QString m_loginEntrada;
    const QString m_viva, m_nova;
    QString m_anterior;
    Reposicao m_fim;
    bool m_acabada = false;
    // The run's lock held: the new database is this run's own to drop.
    bool m_tomada = false;
    // The shared connection was closed for the swap; it was open then.
    bool m_geralFechada = false, m_geralAberta = false;
    std::unique_ptr<SemVerificacoes> m_semVerificacoes;
    std::unique_ptr<Restauro> m_restauro;
    std::unique_ptr<TrocaFundo> m_troca;
    QStringList m_adiadas;
    QPointer<EstatisticasAdiadas> m_estatisticas;
};

// The shared connection handed to the reconnection, which mends it and tells the user what became
// of the last operation as `momento` says; `semRede`: its server's machine no longer answers.
void entregaAoVigia(VigiaLigacaoPerdida::Momento momento, bool semRede);

} // namespace EmpresaCompleta
