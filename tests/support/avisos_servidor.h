#pragma once
// The notices and warnings the server sends on an open connection while the object lives
// ("WARNING:  you don't own a lock ..."), instead of the driver's printing them.
// AvisosLogServidor reads them from the test cluster's log instead, for every session at once.

#include "support/test_database.h"
#include "util/ligacao_pq.h"

#include <QFile>
#include <QSqlDatabase>
#include <QStringList>

#include <libpq-fe.h>

#include <utility>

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

// The warnings the test cluster logs for one database from the object's making on, whichever
// session or process met them (a restore's pg_restore, the login's own connections).
class AvisosLogServidor {
public:
    explicit AvisosLogServidor(QString baseDados) : m_baseDados(std::move(baseDados))
    {
        QFile f(TestCluster::get().logFile);
        m_inicio = f.exists() ? f.size() : 0;
    }

    // False when the log cannot be read.
    bool legivel() const { return QFile::exists(TestCluster::get().logFile); }

    QStringList avisos() const
    {
        QFile f(TestCluster::get().logFile);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(m_inicio))
            return {};
        // Lines read as "<time> [<pid>] <database> WARNING:  <text>".
        const QByteArray marca = ' ' + m_baseDados.toUtf8() + " WARNING:";
        QStringList r;
        for (const QByteArray &l : f.readAll().split('\n'))
            if (l.contains(marca))
                r << QString::fromUtf8(l);
        return r;
    }

private:
    QString m_baseDados;
    qint64 m_inicio = 0;
};
