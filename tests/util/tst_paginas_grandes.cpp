// The program starts again with the allocator asking for huge pages; what it starts later does
// not inherit the setting.
#include "util/locale_numerico.h"
#include "util/paginas_grandes.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <vector>

// Checks, from inside the restarted process, that the allocator setting works and that it has gone
// from the environment. main() makes the request first, before any Qt object, and only then runs
// the tests.
class TstPaginasGrandes : public QObject {
    Q_OBJECT
private slots:
    void filhosNaoHerdam();
    void pequenasReservasEmPaginasGrandes();
};

void TstPaginasGrandes::filhosNaoHerdam()
{
    // QProcess passes on this process's environment by default, so a variable left here would
    // reach every child.
    QVERIFY(!qEnvironmentVariableIsSet("GLIBC_TUNABLES"));
    QVERIFY(!qEnvironmentVariableIsSet("ZELVANI_ALOCADOR_PAGINAS_GRANDES"));
    QProcess env;
    env.start(QStringLiteral("env"), {});
    QVERIFY(env.waitForFinished());
    QVERIFY(!env.readAllStandardOutput().contains("GLIBC_TUNABLES"));
}

void TstPaginasGrandes::pequenasReservasEmPaginasGrandes()
{
    QFile modos(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!modos.open(QIODevice::ReadOnly) || !modos.readAll().contains("[madvise]"))
        QSKIP("the kernel gives huge pages to everyone or to no one");
    // About 100 MB in blocks of 512 bytes, kept alive until the count is read. The write into each
    // block makes the kernel back its page with memory.
    std::vector<std::unique_ptr<char[]>> pedacos;
    for (int i = 0; i < 200000; ++i) {
        pedacos.emplace_back(new char[512]);
        pedacos.back()[0] = char(i);
    }
    QFile smaps(QStringLiteral("/proc/self/smaps_rollup"));
    QVERIFY(smaps.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("AnonHugePages:\\s+(\\d+)")).match(QString::fromLatin1(smaps.readAll()));
    QVERIFY(m.hasMatch());
    // The kernel reports kB, so 2048 is a single 2 MiB page.
    QVERIFY2(m.captured(1).toLongLong() >= 2048, qPrintable(m.captured(0)));
}

int main(int argc, char **argv)
{
    PaginasGrandes::pedeAoAlocador(argv);
    QCoreApplication app(argc, argv);
    FixaLocaleNumerico();
    TstPaginasGrandes t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_paginas_grandes.moc"
