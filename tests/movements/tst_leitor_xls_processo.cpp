// The .xls read runs in a process of its own: whatever that process does (crash, spin, eat
// memory, sleep, answer out of form, answer too much) is a refusal naming the file, within a
// bounded time, and this process goes on. A file that claims a huge grid costs neither.
#include "movements/apoio_folhas.h"
#include "movements/leitor_folha.h"
#include "support/main_teste.h"
#include "util/regionais.h"
#include "util/runtime_error.h"
#include "xls/protocolo_leitor_xls.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/resource.h>

namespace {

// The failure the reading process is asked for, for as long as the object lives.
class FalhaPedida {
public:
    // An empty name leaves the variable unset, so the read runs as usual; hostil relies on this
    // for the row that only lowers the output limit.
    explicit FalhaPedida(const QByteArray &falha)
    {
        if (!falha.isEmpty())
            qputenv(ProtocoloLeitorXls::VariavelFalha, falha);
    }
    // Unsets the variable instead of restoring an earlier value, so two of these objects must not
    // overlap: the end of one would clear the request of the other.
    ~FalhaPedida() { qunsetenv(ProtocoloLeitorXls::VariavelFalha); }
    // A copy would clear the variable on its own destruction while the first object still needs
    // it.
    FalhaPedida(const FalhaPedida &) = delete;
    FalhaPedida &operator=(const FalhaPedida &) = delete;
};

// Four bytes, lowest first whatever the host's byte order: u32(2) gives 02 00 00 00.
QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// One type byte, the payload's length as a u32, then the payload: registo('T', "Rui") is 'T', 03
// 00 00 00, "Rui", 8 bytes in all. The length is taken from the payload, so records that lie about
// it have to be put together by hand.
QByteArray registo(char tipo, const QByteArray &carga)
{
    return tipo + u32(quint32(carga.size())) + carga;
}

// Row and column counts, not last positions: dimensoes(2, 3) admits rows 0 to 1 and columns 0 to
// 2.
QByteArray dimensoes(quint32 linhas, quint32 colunas) { return registo('D', u32(linhas) + u32(colunas)); }

// Row and column count from zero, but valor counts from one over the values already given in the
// answer: celula(1, 2, 1) puts the first value where texto(2, 3) reads it.
QByteArray celula(quint32 linha, quint8 coluna, quint32 valor)
{
    return registo('C', u32(linha) + char(coluna) + u32(valor));
}

const QByteArray Fim = registo('F', {});

// The peak is a high-water mark that never falls, in KB on Linux. For RUSAGE_CHILDREN it is that
// of the largest child already waited for, not a sum.
long picoMemoriaKb(int quem = RUSAGE_SELF)
{
    rusage u{};
    getrusage(quem, &u);
    return u.ru_maxrss;
}

} // namespace

class TstLeitorXlsProcesso : public QObject {
    Q_OBJECT
    QTemporaryDir m_pasta;
    // Path of the small sheet most tests read; its file name is part of the messages they expect.
    QString m_folha;

private Q_SLOTS:
    // Qt Test runs this before the other slots and skips them if it fails. The regional settings
    // chosen here decide the decimal comma that lidoComoSempre expects.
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
    // claims a grid of 65,536 × 256 cells. It is read, and neither this process nor the reader
    // builds that grid: the reader's peak (as this process reaps it, with python's before it)
    // stays under the 150 MB a hostile file may cost, and its memory limit keeps any file there.
    void dimensoesEnormesForaDoPrograma()
    {
        const QString f = m_pasta.filePath(QStringLiteral("enorme.xls"));
        QVERIFY(apoio_folhas::xls(f, QStringLiteral("ws = wb.add_sheet('V')\n"
                                                    "ws.write(0, 0, 'Nome')\n"
                                                    "ws.write(65535, 255, 'fim')\n")));
        QVERIFY(QFileInfo(f).size() < 16 * 1024);
        // Taken before the read because the peak only rises: the difference below is what this
        // read added to it.
        const long antes = picoMemoriaKb();
        const LeitorFolha l(f);
        // LeitorFolha counts rows and columns from one, the script above from zero: row 65535
        // there is 65536 here.
        QCOMPARE(l.ultimaLinha(), 65536);
        QCOMPARE(l.texto(1, 1), QStringLiteral("Nome"));
        QCOMPARE(l.texto(65536, 26), QString());
        QVERIFY2(picoMemoriaKb() - antes < 100 * 1024,
                 qPrintable(QStringLiteral("pico de %1 KB para %2 KB").arg(antes).arg(picoMemoriaKb())));
        QVERIFY2(picoMemoriaKb(RUSAGE_CHILDREN) < 150 * 1024,
                 qPrintable(QStringLiteral("pico do leitor: %1 KB").arg(picoMemoriaKb(RUSAGE_CHILDREN))));
        // In bytes here, in KB above. The shift binds tighter than the comparison, so the limit is
        // checked against 150 × 1,048,576 = 157,286,400.
        QVERIFY(LimitesLeitorXls().memoria <= quint64(150) << 20);
    }

    // A file the fuzzer found when the reader was a library that read far past a buffer of its
    // own while opening it: it is refused and the next read works.
    void leituraAlemDoBufferFicaNoLeitor()
    {
        // The macro must expand to a plain string literal, since it is joined to the path by
        // literal concatenation.
        const QString achado =
            QStringLiteral(ZELVANI_ACHADOS_FUZZ "/fuzz_folha_xls/texto_lido_alem_do_buffer.xls");
        QVERIFY(QFileInfo::exists(achado));
        QString erro;
        try {
            const LeitorFolha l(achado);
            // Marks a read that raised nothing, so the failed check below prints that instead of
            // an empty text.
            erro = QStringLiteral("<leu>");
        } catch (const RuntimeError &e) {
            erro = e.info().description;
        }
        // Only the start is compared; the reason after the colon is left open.
        QVERIFY2(erro.startsWith(u"O ficheiro texto_lido_alem_do_buffer.xls não é uma folha de cálculo válida: "),
                 qPrintable(erro));
        lidoComoSempre();
    }

    // Each row lets one limit or failure act first and keeps the others loose. The endless loop
    // gets 1 s of CPU against a 90 s wait; the sleeper, which uses next to no CPU, gets a 1.5 s
    // wait instead.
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
        // No failure is asked for: the sheet's ordinary answer is already too long. In the record
        // form above, the dimensions take 13 bytes and "Nome" 9, which passes 16.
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
            // Both fields are set together: with nothing allowed per byte, the size of the file
            // cannot raise the 16-byte ceiling.
            limites.saidaMinima = quint64(saidaMaxima);
            limites.saidaPorByte = 0;
        }
        QString erro;
        QElapsedTimer relogio;
        relogio.start();
        {
            // The inner block ends this object before lidoComoSempre runs; otherwise that read
            // would meet the same failure.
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
        lidoComoSempre();
    }

    // What comes back is checked as any file's content: the answer must be in form, name only
    // values and places it has given, and keep the format's limits.
    void respostas_data()
    {
        // An empty motivo marks an answer that must be accepted; the other rows give the reason
        // expected after the common start of the message.
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<QString>("motivo");
        const QByteArray rui = registo('T', "Rui");
        const QString invalida = QStringLiteral("o leitor devolveu uma resposta inválida.");
        QTest::newRow("lida") << dimensoes(2, 3) + rui + celula(1, 2, 1) + Fim << QString();
        QTest::newRow("célula antes das dimensões") << rui + celula(0, 0, 1) + dimensoes(2, 3) + Fim << invalida;
        QTest::newRow("dimensões duas vezes") << dimensoes(2, 3) + dimensoes(2, 3) + Fim << invalida;
        QTest::newRow("dimensões curtas") << registo('D', u32(2)) + Fim << invalida;
        QTest::newRow("linha fora das dimensões") << dimensoes(2, 3) + rui + celula(2, 0, 1) + Fim << invalida;
        QTest::newRow("coluna fora das dimensões") << dimensoes(2, 3) + rui + celula(0, 3, 1) + Fim << invalida;
        // Column index 26 lies within the 40 announced, so what refuses it is the reader's own
        // limit of 26 columns.
        QTest::newRow("coluna 27") << dimensoes(2, 40) + rui + celula(0, 26, 1) + Fim << invalida;
        QTest::newRow("valor nunca dado") << dimensoes(2, 3) + rui + celula(0, 0, 2) + Fim << invalida;
        QTest::newRow("valor zero") << dimensoes(2, 3) + rui + celula(0, 0, 0) + Fim << invalida;
        // A 1 × 1 grid has room for one value, and two are given.
        QTest::newRow("mais valores do que células") << dimensoes(1, 1) + rui + registo('T', "Ana") + Fim << invalida;
        QTest::newRow("número de 4 bytes") << dimensoes(2, 3) + registo('N', u32(1)) + Fim << invalida;
        QTest::newRow("registo desconhecido") << dimensoes(2, 3) + registo('Z', {}) + Fim << invalida;
        // Built by hand because registo writes true lengths: the header announces 4,294,967,295
        // bytes and three follow.
        QTest::newRow("registo de 4 GB anunciado") << dimensoes(2, 3) + 'T' + u32(0xFFFFFFFF) + "Rui" << invalida;
        // Six of the record's eight bytes: the type, the whole length, and only the "R" of the
        // text.
        QTest::newRow("registo cortado") << dimensoes(2, 3) + registo('T', "Rui").left(6) << invalida;
        QTest::newRow("dados depois do fim") << dimensoes(2, 3) + Fim + rui << invalida;
        // An answer in form but without its end record counts as no answer, not as an invalid one,
        // so a reader that dies midway cannot pass for a short sheet.
        QTest::newRow("sem fim") << dimensoes(2, 3) + rui + celula(0, 0, 1)
                                 << QStringLiteral("o leitor terminou sem resposta.");
        QTest::newRow("nada") << QByteArray() << QStringLiteral("o leitor terminou sem resposta.");
        QTest::newRow("falha desconhecida") << registo('E', u32(99) + u32(0)) << invalida;
        QTest::newRow("1.048.577 linhas") << dimensoes(1048577, 3) + Fim
                                          << QStringLiteral("a folha tem mais de 1.048.576 linhas.");
        QTest::newRow("16.385 colunas") << dimensoes(2, 16385) + Fim
                                        << QStringLiteral("a folha tem mais de 16.384 colunas.");
        // One character over the limit. The message gives the cell's place counted from one, so
        // celula(3, 1, 1) becomes row 4, column 2. In hexadecimal this answer is 65,610 characters
        // in one environment variable; Linux refuses to start a process with one beyond 128 KB.
        QTest::newRow("texto de 32.768 caracteres")
            << dimensoes(5, 5) + registo('T', QByteArray(32768, 'x')) + celula(3, 1, 1) + Fim
            << QStringLiteral("a célula da linha 4, coluna 2 tem mais de 32.767 caracteres.");
    }
    void respostas()
    {
        QFETCH(QByteArray, resposta);
        QFETCH(QString, motivo);
        QString erro;
        {
            // Hexadecimal because an environment value ends at its first zero byte, and these
            // records are full of them.
            const FalhaPedida pedida("resposta:" + resposta.toHex());
            try {
                const LeitorFolha l(m_folha);
                // Reached only when the answer was accepted. A mismatch returns from the test at
                // once, and pedida still clears the variable.
                QCOMPARE(l.texto(2, 3), QStringLiteral("Rui"));
            } catch (const RuntimeError &e) {
                erro = e.info().description;
            }
        }
        QCOMPARE(erro, motivo.isEmpty() ? QString()
                                        : QStringLiteral("O ficheiro viagens.xls não é uma folha de cálculo válida: ")
                                              + motivo);
    }

    // The reading process's own failures keep their messages.
    void falhasDoLeitor_data()
    {
        // The 'E' payload is two u32: the kind of failure, then a signed detail sent as its
        // unsigned bit pattern, so -1 travels as FF FF FF FF.
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("não abre") << registo('E', u32(1) + u32(quint32(-1))) << "Não foi possível abrir o ficheiro viagens.xls.";
        QTest::newRow("sem livro") << registo('E', u32(2) + u32(quint32(-17)))
                                   << "O ficheiro viagens.xls não é um livro .xls ou .xlsx válido.";
        QTest::newRow("protegido") << registo('E', u32(3) + u32(0))
                                   << "O ficheiro viagens.xls está protegido por palavra-passe e não pode ser lido.";
        QTest::newRow("estrutura") << registo('E', u32(5) + u32(quint32(-26)))
                                   << "O ficheiro viagens.xls não é uma folha de cálculo válida: estrutura interna inconsistente.";
        QTest::newRow("codificação") << registo('E', u32(6) + u32(quint32(-20)))
                                     << "O ficheiro viagens.xls não é uma folha de cálculo válida: texto numa codificação que não é "
                                        "possível ler.";
        // The one row whose message shows the detail, which proves that the sign survives the
        // trip: -13 comes back as -13.
        QTest::newRow("outra") << registo('E', u32(7) + u32(quint32(-13)))
                               << "O ficheiro viagens.xls não é uma folha de cálculo válida: erro -13 ao ler o livro.";
    }
    void falhasDoLeitor()
    {
        QFETCH(QByteArray, resposta);
        QFETCH(QString, mensagem);
        const FalhaPedida pedida("resposta:" + resposta.toHex());
        QString erro;
        try {
            const LeitorFolha l(m_folha);
        } catch (const RuntimeError &e) {
            erro = e.info().description;
        }
        // The whole message is compared, as these do not all share one beginning. A read that
        // raised nothing leaves erro empty and fails here.
        QCOMPARE(erro, mensagem);
    }

private:
    // A failed QCOMPARE returns only from this helper, not from the test that called it, so
    // callers keep it as their last step.
    void lidoComoSempre()
    {
        const LeitorFolha l(m_folha);
        QCOMPARE(l.texto(2, 1), QStringLiteral("Rui Sá"));
        QCOMPARE(l.texto(2, 2), QStringLiteral("2,5"));
    }
};

ZELVANI_TEST_GUILESS_MAIN(TstLeitorXlsProcesso)
#include "tst_leitor_xls_processo.moc"
