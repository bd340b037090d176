#pragma once
// The notices and warnings the server sends on an open connection while the object lives
// ("WARNING:  you don't own a lock ..."), instead of the driver's printing them.

#include "util/ligacao_pq.h"

#include <QSqlDatabase>
#include <QStringList>

#include <libpq-fe.h>

class AvisosServidor {
public:
    explicit AvisosServidor(const QSqlDatabase &db) : m_pq(ligacaoPq(db))
    {
        if (m_pq)
            m_anterior = PQsetNoticeReceiver(m_pq, &AvisosServidor::recebe, this);
    }
    ~AvisosServidor()
    {
        // libpq's own receiver ignores its argument.
        if (m_pq)
            PQsetNoticeReceiver(m_pq, m_anterior, nullptr);
    }
    AvisosServidor(const AvisosServidor &) = delete;
    AvisosServidor &operator=(const AvisosServidor &) = delete;

    bool ligado() const { return m_pq != nullptr; }
    const QStringList &textos() const { return m_textos; }

private:
    static void recebe(void *arg, const PGresult *r)
    {
        static_cast<AvisosServidor *>(arg)->m_textos << QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    }

    pg_conn *m_pq = nullptr;
    PQnoticeReceiver m_anterior = nullptr;
    QStringList m_textos;
};
