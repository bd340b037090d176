// The .xls read runs in a process of its own: whatever that process does (crash, spin, eat
// memory, sleep, answer out of form, answer too much) is a refusal naming the file, within a
// bounded time, and this process goes on. A file that makes the library build a huge grid
// costs that process, not this one.
#include "movements/apoio_folhas.h"
#include "movements/leitor_folha.h"
#include "movements/leitor_xls_protocolo.h"
#include "util/regionais.h"
#include "util/runtime_error.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

// The failure the reading process is asked for, for as long as the object lives.
class FalhaPedida {
public:
    explicit FalhaPedida(const QByteArray &falha)
    {
        if (!falha.isEmpty())
            qputenv(ProtocoloLeitorXls::VariavelFalha, falha);
    }
    ~FalhaPedida() { qunsetenv(ProtocoloLeitorXls::VariavelFalha); }
    FalhaPedida(const FalhaPedida &) = delete;
    FalhaPedida &operator=(const FalhaPedida &) = delete;
};

long picoMemoriaKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

class TstLeitorXlsProcesso : public QObject {
    Q_OBJECT
    QTemporaryDir m_pasta;
    QString m_folha;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        DefRegionais::definir(DefRegionais::portugal());
        m_folha = m_pasta.filePath(QStringLiteral("viagens.xls"));
        QVERIFY(apoio_folhas::xls(m_folha, QStringLiteral("ws = wb.add_sheet('V')\n"
                                                          "ws.write(0, 0, 'Nome')\n"
                                                          "ws.write(1, 0, 'Rui Sá')\n"
                                                          "ws.write(1, 1, 2.5)\n")));
    }

    // First, while this process's peak is still small: a 5 KB sheet whose last cell is IV65536
    // makes the library build a grid of 65,536 × 256 cells (over 250 MB). It is read, and none
    // of that memory is this process's.
    void dimensoesEnormesForaDoPrograma()
    {
        const QString f = m_pasta.filePath(QStringLiteral("enorme.xls"));
        QVERIFY(apoio_folhas::xls(f, QStringLiteral("ws = wb.add_sheet('V')\n"
                                                    "ws.write(0, 0, 'Nome')\n"
                                                    "ws.write(65535, 255, 'fim')\n")));
        QVERIFY(QFileInfo(f).size() < 16 * 1024);
        const long antes = picoMemoriaKb();
        const LeitorFolha l(f);
        QCOMPARE(l.ultimaLinha(), 65536);
        QCOMPARE(l.texto(1, 1), QStringLiteral("Nome"));
        QCOMPARE(l.texto(65536, 26), QString());
        QVERIFY2(picoMemoriaKb() - antes < 100 * 1024,
                 qPrintable(QStringLiteral("pico de %1 KB para %2 KB").arg(antes).arg(picoMemoriaKb())));
    }

    void hostil_data()
    {
        QTest::addColumn<QByteArray>("falha");
        QTest::addColumn<int>("cpuSegundos");
        QTest::addColumn<int>("esperaMs");
        QTest::addColumn<int>("saidaMaxima"); // 0: the usual
        QTest::addColumn<QString>("motivo");
        QTest::newRow("falha de segmentação") << QByteArray("segv") << 30 << 90000 << 0
                                              << "o leitor terminou sem resposta.";
        QTest::newRow("ciclo sem fim") << QByteArray("ciclo") << 1 << 90000 << 0
                                       << "o leitor excedeu o tempo de processamento permitido.";
        QTest::newRow("memória sem fim") << QByteArray("memoria") << 30 << 90000 << 0
                                         << "a folha precisa de mais memória do que a leitura permite.";
        QTest::newRow("parado") << QByteArray("espera") << 30 << 1500 << 0 << "o leitor não terminou a tempo.";
        QTest::newRow("resposta fora de forma") << QByteArray("lixo") << 30 << 90000 << 0
                                                << "o leitor devolveu uma resposta inválida.";
        QTest::newRow("resposta grande de mais") << QByteArray() << 30 << 90000 << 16
                                                 << "o leitor devolveu dados a mais.";
    }
    void hostil()
    {
        QFETCH(QByteArray, falha);
        QFETCH(int, cpuSegundos);
        QFETCH(int, esperaMs);
        QFETCH(int, saidaMaxima);
        QFETCH(QString, motivo);
        LimitesLeitorXls limites;
        limites.cpuSegundos = cpuSegundos;
        limites.esperaMs = esperaMs;
        if (saidaMaxima) {
            limites.saidaMinima = quint64(saidaMaxima);
            limites.saidaPorByte = 0;
        }
        QString erro;
        QElapsedTimer relogio;
        relogio.start();
        {
            const FalhaPedida pedida(falha);
            try {
                LeitorFolha l(m_folha, limites);
                erro = QStringLiteral("<leu>");
            } catch (const RuntimeError &e) {
                erro = e.info().description;
            }
        }
        // Only to catch a hang: the slowest case stops after a second or two.
        QVERIFY2(relogio.elapsed() < 60000, qPrintable(QString::number(relogio.elapsed())));
        QCOMPARE(erro, QStringLiteral("O ficheiro viagens.xls não é uma folha de cálculo válida: ") + motivo);

        // The next read is the ordinary one.
        const LeitorFolha l(m_folha);
        QCOMPARE(l.texto(2, 1), QStringLiteral("Rui Sá"));
        QCOMPARE(l.texto(2, 2), QStringLiteral("2,5"));
    }
};

QTEST_GUILESS_MAIN(TstLeitorXlsProcesso)
#include "tst_leitor_xls_processo.moc"
