// The thread that feeds an archive's member to pg_restore: what it meets reaches the one that
// waits for it, an exception included, and the tool reading is stopped; nothing reaches
// std::terminate.
#include "completa/alimentador.h"
#include "support/main_teste.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <stdexcept>

class TstAlimentador : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entradaInteira();
    void excepcaoChegaAQuemEspera_data();
    void excepcaoChegaAQuemEspera();
};

namespace {

// `cat` reading the feeding's pipe; its output kept or thrown away.
struct Leitor {
    QProcess p;
    Leitor(const Alimentador &a, bool descarta)
    {
        p.setStandardInputFile(a.ficheiroLeitura());
        if (descarta)
            p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("cat"));
    }
};

} // namespace

// A source read to its end reaches the child whole, and the child sees its end.
void TstAlimentador::entradaInteira()
{
    int blocos = 0;
    Alimentador a(
        [&](char *d, qint64 n) -> qint64 {
            if (++blocos > 5)
                return 0;
            std::memset(d, 'a' + blocos, static_cast<size_t>(n));
            return n;
        },
        {}, true, QStringLiteral("Zelvani_teste.dump"));
    QVERIFY(a.valido());
    Leitor cat(a, false);
    QVERIFY(cat.p.waitForStarted());
    a.comeca([] {});
    QByteArray lido;
    while (cat.p.state() != QProcess::NotRunning || cat.p.bytesAvailable() > 0) {
        cat.p.waitForReadyRead(100);
        lido += cat.p.readAllStandardOutput();
    }
    QCOMPARE(a.termina(), Alimentador::Fim::Completa);
    QCOMPARE(lido.size(), qsizetype(5) << 20);
    QCOMPARE(lido.count('f'), qsizetype(1) << 20);
}

void TstAlimentador::excepcaoChegaAQuemEspera_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("erro");
    QTest::addColumn<int>("numero");
    QTest::newRow("memória") << 0
                             << QStringLiteral("O ficheiro \"Zelvani_teste.dump\" é demasiado grande para a memória disponível.")
                             << 7;
    QTest::newRow("erro do programa") << 1 << QStringLiteral("O disco do arquivo falhou.") << int(ErroNumero::FalhaLigacao);
    QTest::newRow("outra") << 2 << QStringLiteral("leitura impossível") << int(ErroNumero::ArgumentoInvalido);
}

// The source throws half-way: the thread ends, the child reading is stopped (it would otherwise
// wait for the rest forever), and the waiter reads the failure in Portuguese with its number.
void TstAlimentador::excepcaoChegaAQuemEspera()
{
    QFETCH(int, tipo);
    QFETCH(QString, erro);
    QFETCH(int, numero);
    int blocos = 0;
    Alimentador a(
        [&](char *d, qint64 n) -> qint64 {
            if (++blocos > 3) {
                if (tipo == 0)
                    throw std::bad_alloc();
                if (tipo == 1)
                    throw RuntimeError(ErroNumero::FalhaLigacao, QStringLiteral("O disco do arquivo falhou."));
                throw std::runtime_error("leitura impossível");
            }
            std::memset(d, 'x', static_cast<size_t>(n));
            return n;
        },
        {}, true, QStringLiteral("Zelvani_teste.dump"));
    QVERIFY(a.valido());
    Leitor cat(a, true);
    QVERIFY(cat.p.waitForStarted());
    QSignalSpy terminou(&cat.p, &QProcess::finished);
    bool parado = false;
    a.comeca([&] { QMetaObject::invokeMethod(&cat.p, [&] { parado = true; cat.p.kill(); }, Qt::QueuedConnection); });
    QVERIFY(terminou.wait(10000));
    QVERIFY(parado);
    QCOMPARE(a.termina(), Alimentador::Fim::Falhou);
    QCOMPARE(a.erro(), erro);
    QCOMPARE(a.numero(), numero);
}

ZELVANI_TEST_GUILESS_MAIN(TstAlimentador)
#include "tst_alimentador.moc"
