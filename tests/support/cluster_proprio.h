#pragma once
// A throw-away cluster of a test's own, for a test that restarts or stops the server (other tests
// keep theirs): scripts/pgcluster.sh, whose path the test gets as ZELVANI_PGCLUSTER.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace apoio {

// The cluster's state file, set before any connection is made.
inline QString &estadoClusterProprio()
{
    static QString estado;
    return estado;
}

// pgcluster.sh `comando` on the cluster, with `mais` after it ("fast" for a restart): true when it
// ended well; `saida` receives its words.
inline bool clusterProprio(const QString &comando, const QStringList &mais = {}, QString *saida = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral(ZELVANI_PGCLUSTER), comando, estadoClusterProprio()} + mais);
    const bool ok = p.waitForFinished(120'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (saida)
        *saida = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// Runs the test object `teste` on a cluster of its own, started in a temporary folder and
// stopped after.
inline int correNoClusterProprio(QObject &teste, int argc, char **argv)
{
    QTemporaryDir pasta;
    estadoClusterProprio() = pasta.filePath(QStringLiteral("cluster.env"));
    QString saida;
    if (!clusterProprio(QStringLiteral("start"), {}, &saida))
        qFatal("cannot start the test's own cluster: %s", qPrintable(saida));
    qputenv("ZELVANI_TEST_CLUSTER", QFile::encodeName(estadoClusterProprio()));
    const int r = QTest::qExec(&teste, argc, argv);
    clusterProprio(QStringLiteral("stop"));
    return r;
}

} // namespace apoio
