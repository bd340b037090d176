#pragma once
// The whole restore's steps on several connections at once, each committed as one.

#include "app/adatabase.h"
#include "completa/empresa_completa.h"
#include "util/transaccao.h"

#include <QList>
#include <QSqlDatabase>

#include <memory>
#include <vector>

namespace EmpresaCompleta {

// Each connection in a transaction of its own as the owner role; confirmar() commits them all.
// Unconfirmed, they roll back.
class TransaccoesDono {
public:
    // `semRede`, when given: set once the failure is found to be a cut network, and then not asked again.
    TransaccoesDono(const QList<QSqlDatabase> &ligacoes, const EstadoLogin &login, bool *semRede = nullptr)
        : m_ligacoes(ligacoes), m_login(login), m_semRede(semRede)
    {
        for (const QSqlDatabase &db : ligacoes) {
            m_transaccoes.push_back(std::make_unique<Transaccao>(db));
            m_papeis.push_back(std::make_unique<ADataBase::PapelDono>(db));
        }
    }
    // Unconfirmed into a cut network: each rollback would wait out the user timeout in turn.
    ~TransaccoesDono()
    {
        if (m_confirmadas || m_ligacoes.isEmpty())
            return;
        const bool sabido = m_semRede && *m_semRede;
        if (!sabido && !cortaSeSemRede(m_ligacoes.first(), m_login))
            return;
        if (m_semRede)
            *m_semRede = true;
        for (const QSqlDatabase &db : std::as_const(m_ligacoes))
            encerra(db);
    }
    TransaccoesDono(const TransaccoesDono &) = delete;
    TransaccoesDono &operator=(const TransaccoesDono &) = delete;
    void confirmar()
    {
        m_papeis.clear();
        for (auto &t : m_transaccoes)
            t->confirmar();
        m_confirmadas = true;
    }

private:
    QList<QSqlDatabase> m_ligacoes;
    const EstadoLogin &m_login;
    bool *m_semRede;
    bool m_confirmadas = false;
    std::vector<std::unique_ptr<Transaccao>> m_transaccoes;
    std::vector<std::unique_ptr<ADataBase::PapelDono>> m_papeis;
};

} // namespace EmpresaCompleta
