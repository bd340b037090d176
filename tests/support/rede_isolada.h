#pragma once
// A workstation's own network for a test: a network namespace joined by a veth pair to a
// throw-away cluster listening on the host's end, and the ways that network is cut. The test's
// workstations are its own binary re-invoked inside the namespace (RedeIsolada::noPosto).
// Needs ZELVANI_PGCLUSTER (scripts/pgcluster.sh) defined for the test.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

inline bool corre(const QString &programa, const QStringList &argumentos, QString *saida = nullptr,
                  const QProcessEnvironment &ambiente = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    const bool ok = p.waitForFinished(120'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (saida)
        *saida = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// The namespace, its veth pair, and a server listening on the host's end; all undone at the end.
class RedeIsolada {
public:
    RedeIsolada()
    {
        const qint64 pid = QCoreApplication::applicationPid();
        m_ns = QStringLiteral("zelv%1").arg(pid);
        m_vethHost = QStringLiteral("zvh%1").arg(pid);
        m_vethPosto = QStringLiteral("zvn%1").arg(pid);
        // A /30 of the range set aside for network tests (198.18.0.0/15), one per process.
        const quint32 base = (198u << 24) | (18u << 16) | (quint32(pid % 32768) * 4);
        const auto ip = [](quint32 a) {
            return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
        };
        m_ipHost = ip(base + 1);
        m_ipPosto = ip(base + 2);
    }
    ~RedeIsolada()
    {
        qunsetenv("PGSSLROOTCERT");
        if (m_clusterIniciado)
            corre(QStringLiteral("bash"), {QStringLiteral(ZELVANI_PGCLUSTER), QStringLiteral("stop"), estado()});
        if (m_nsCriado)
            corre(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), m_ns});
        // Gone with the namespace's end; in case the namespace never got it.
        corre(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), m_vethHost});
    }
    RedeIsolada(const RedeIsolada &) = delete;
    RedeIsolada &operator=(const RedeIsolada &) = delete;

    // False (with the reason) when the system does not let this process make namespaces.
    bool criaNamespace(QString &porque)
    {
        m_nsCriado = corre(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), m_ns}, &porque);
        return m_nsCriado;
    }

    // The namespace, the pair and the cluster, as every test of a lost network starts: an empty
    // text when all are up; else what failed, with `semNamespace` set when the system does not
    // let this process make namespaces at all (the test is then skipped, not failed).
    QString prepara(bool &semNamespace)
    {
        QString porque;
        semNamespace = !criaNamespace(porque);
        if (semNamespace)
            return QStringLiteral("network namespaces are not permitted here (ip netns add: %1)").arg(porque.trimmed());
        QString saida;
        if (!ligaPar(saida) || !iniciaCluster(saida))
            return saida.isEmpty() ? QStringLiteral("the network or its cluster could not be made") : saida;
        return {};
    }

    // The veth pair, addressed and up; nothing else leaves the namespace.
    bool ligaPar(QString &saida)
    {
        const QString ip = QStringLiteral("ip");
        return corre(ip, {"link", "add", m_vethHost, "type", "veth", "peer", "name", m_vethPosto}, &saida)
               && corre(ip, {"link", "set", m_vethPosto, "netns", m_ns}, &saida)
               && corre(ip, {"addr", "add", m_ipHost + "/30", "dev", m_vethHost}, &saida)
               && corre(ip, {"link", "set", m_vethHost, "up"}, &saida)
               && noPosto({"ip", "addr", "add", m_ipPosto + "/30", "dev", m_vethPosto}, &saida)
               && noPosto({"ip", "link", "set", m_vethPosto, "up"}, &saida)
               && noPosto({"ip", "link", "set", "lo", "up"}, &saida);
    }

    // A throw-away cluster that also listens on the host's end of the pair.
    bool iniciaCluster(QString &saida)
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("ZPG_REDE"), m_ipHost + QStringLiteral("/30"));
        m_clusterIniciado = true;
        if (!corre(QStringLiteral("bash"), {QStringLiteral(ZELVANI_PGCLUSTER), QStringLiteral("start"), estado()},
                   &saida, ambiente))
            return false;
        QFile f(estado());
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        for (const QByteArray &linha : f.readAll().split('\n')) {
            const QString l = QString::fromLocal8Bit(linha);
            if (l.startsWith(u"ZPG_SOCKET="))
                m_socket = l.mid(11);
            else if (l.startsWith(u"ZPG_PORT="))
                m_porta = l.mid(9).toInt();
            else if (l.startsWith(u"ZPG_SUPERUSER="))
                m_superuser = l.mid(14);
            else if (l.startsWith(u"ZPG_DIR="))
                m_certificado = l.mid(8) + QStringLiteral("/data/servidor.crt");
        }
        // The workstations (this binary's children) hold the server's certificate, as an
        // office's workstations do: a password goes to no other server.
        qputenv("PGSSLROOTCERT", QFile::encodeName(m_certificado));
        return m_porta > 0 && QFile::exists(m_certificado);
    }

    bool noPosto(QStringList comando, QString *saida = nullptr) const
    {
        comando.prepend(m_ns);
        comando.prepend(QStringLiteral("exec"));
        comando.prepend(QStringLiteral("netns"));
        return corre(QStringLiteral("ip"), comando, saida);
    }
    // The lost cable: the namespace's end goes down; whatever the server sends is lost.
    bool cortaCabo() const { return noPosto({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"),
                                             m_vethPosto, QStringLiteral("down")}); }

    // The network dropping everything on the way, both links up: each end's frames go to a
    // hardware address nobody has, so nothing is refused or reported, nothing arrives.
    bool buracoNegro() const
    {
        const QString ninguem = QStringLiteral("02:00:00:00:5a:01");
        return noPosto({"ip", "neigh", "replace", m_ipHost, "lladdr", ninguem, "dev", m_vethPosto, "nud", "permanent"})
               && corre(QStringLiteral("ip"), {"neigh", "replace", m_ipPosto, "lladdr", ninguem, "dev", m_vethHost,
                                               "nud", "permanent"});
    }

    const QString &ns() const { return m_ns; }
    const QString &ipPosto() const { return m_ipPosto; }
    QString servidorRede() const { return QStringLiteral("%1:%2").arg(m_ipHost).arg(m_porta); }
    QString servidorLocal() const { return QStringLiteral("%1:%2").arg(m_socket).arg(m_porta); }
    const QString &superuser() const { return m_superuser; }

private:
    QString estado() const { return m_pasta.filePath(QStringLiteral("cluster.env")); }

    QTemporaryDir m_pasta;
    QString m_ns, m_vethHost, m_vethPosto, m_ipHost, m_ipPosto;
    QString m_socket, m_superuser, m_certificado;
    int m_porta = 0;
    bool m_nsCriado = false;
    bool m_clusterIniciado = false;
};
