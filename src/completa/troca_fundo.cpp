#include "completa/troca_fundo.h"

#include "util/ligacao_perdida.h"
#include "util/relatorio_erro.h"

#include <QScopeGuard>
#include <QSqlError>

namespace EmpresaCompleta {

TrocaFundo::TrocaFundo(const QSqlDatabase &servidor) : m_sessao(servidor) {}

TrocaFundo::~TrocaFundo() = default;

void TrocaFundo::comeca(const QString &viva, const QString &nova, const QString &anterior, int esperaMs)
{
    m_tarefa.lanca([this, viva, nova, anterior, esperaMs] { troca(viva, nova, anterior, esperaMs); });
    // Nothing to wait for: its end is told from now.
    m_tarefa.parte(nullptr);
}

void TrocaFundo::troca(const QString &viva, const QString &nova, const QString &anterior, int esperaMs)
{
    const QString nome = SessaoParalela::nomeNovo();
    try {
        QSqlDatabase db = m_sessao.abre(nome);
        m_paragem->regista(db);
        const auto retira = qScopeGuard([&] { m_paragem->retira(db); });
        try {
            m_fim.troca = EmpresaCompletaDados::troca(db, viva, nova, anterior, esperaMs,
                                                      [this](std::chrono::milliseconds t) { m_paragem->aguarda(t); });
            if (m_fim.troca == EmpresaCompletaDados::Troca::Feita) {
                m_fim.deixadas = EmpresaCompletaDados::apagaAnteriores(db, viva, anterior);
                // The server gone meanwhile: the copies go at the next restore, and the
                // reconnection tells what became of this one.
                if (ligacaoPerdida(db.driver(), QSqlError()))
                    m_fim.deixadas.clear();
            }
        } catch (const RuntimeError &e) {
            // Made, and the older copies not even listed: they go at the next restore.
            if (m_fim.troca != EmpresaCompletaDados::Troca::Feita)
                m_fim.recusa = e.info();
        }
    } catch (const std::exception &e) {
        if (m_fim.troca != EmpresaCompletaDados::Troca::Feita)
            m_fim.recusa = ErroDeExcepcao(e);
    }
    SessaoParalela::fecha(nome);
}

} // namespace EmpresaCompleta
