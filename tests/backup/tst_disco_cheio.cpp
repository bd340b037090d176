// Backups and table copies written onto a small filesystem of the test's own (a tmpfs mounted
// here) that is full or read-only: the message names the cause in Portuguese, never
// "Unknown error"; the archive already there stays as it was and nothing half-written is left.
#include "backup/ficheiro_tabela_xml.h"
#include "support/main_teste.h"
#include "transferencia/ficheiro_tabela_dat.h"
#include "transferencia/pasta_execucao.h"
#include "util/runtime_error.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray Antigo = QByteArray("o arquivo de ontem ").repeated(1000);

bool corre(const QString &programa, const QStringList &argumentos, QString *saida = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    const bool ok = p.waitForFinished(60'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (saida)
        *saida = QString::fromLocal8Bit(p.readAll()).trimmed();
    return ok;
}

// A 2 MiB tmpfs over a temporary folder, holding yesterday's archive; full ("cheio": the rest
// taken by a filler) or remounted read-only ("leitura"). Unmounted at the end.
class DiscoPequeno {
public:
    ~DiscoPequeno()
    {
        if (m_montado)
            corre(QStringLiteral("umount"), {m_pasta.path()});
    }

    // False, with the reason, where this process may not mount.
    bool monta(const QString &estado, QString &porque)
    {
        m_montado = corre(QStringLiteral("mount"),
                          {"-t", "tmpfs", "-o", "size=2m", "zelvani_teste", m_pasta.path()}, &porque);
        if (!m_montado)
            return false;
        QFile antigo(arquivo());
        if (!antigo.open(QIODevice::WriteOnly) || antigo.write(Antigo) != Antigo.size())
            return false;
        antigo.close();
        if (estado == u"leitura")
            return corre(QStringLiteral("mount"), {"-o", "remount,ro", m_pasta.path()}, &porque);
        QFile enche(m_pasta.filePath(QStringLiteral("enche")));
        if (!enche.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray bloco(4096, 'x');
        while (enche.write(bloco) == bloco.size()) {
        }
        return true;
    }

    QString pasta() const { return m_pasta.path() + u'/'; }
    QString arquivo() const { return m_pasta.filePath(QStringLiteral("ExportMDFZelvani.zip")); }
    QStringList ficheiros() const { return QDir(m_pasta.path()).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir m_pasta;
    bool m_montado = false;
};

} // namespace

class TstDiscoCheio : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copiaDeSeguranca_data();
    void copiaDeSeguranca();
    void copiaDeTabela_data();
    void copiaDeTabela();
};

void TstDiscoCheio::copiaDeSeguranca_data()
{
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("causa");
    QTest::newRow("cheio") << QStringLiteral("cheio") << QStringLiteral("o disco está cheio.");
    QTest::newRow("leitura") << QStringLiteral("leitura") << QStringLiteral("o disco só permite leitura.");
}

// The new archive is made in the run's folder, then copied over the old one.
void TstDiscoCheio::copiaDeSeguranca()
{
    QFETCH(QString, estado);
    QFETCH(QString, causa);
    DiscoPequeno disco;
    QString porque;
    if (!disco.monta(estado, porque))
        QSKIP(qPrintable(QStringLiteral("a small filesystem cannot be mounted here (%1)").arg(porque)));
    const QStringList antes = disco.ficheiros();

    QTemporaryDir execucao;
    const QString novo = execucao.filePath(QStringLiteral("ExportMDFZelvani.zip"));
    QFile f(novo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(512 * 1024, 'n'));
    f.close();

    const QString erro = PastaExecucao::copiaCompleta(novo, disco.arquivo());
    QCOMPARE(erro, QStringLiteral("Não foi possível gravar o ficheiro \"%1\": %2").arg(disco.arquivo(), causa));
    QFile antigo(disco.arquivo());
    QVERIFY(antigo.open(QIODevice::ReadOnly));
    QCOMPARE(antigo.readAll(), Antigo);
    QCOMPARE(disco.ficheiros(), antes);
}

void TstDiscoCheio::copiaDeTabela_data()
{
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("causa");
    QTest::addColumn<bool>("xml");
    for (const bool xml : {false, true}) {
        const char *formato = xml ? "xml" : "dat";
        QTest::addRow("cheio, %s", formato) << QStringLiteral("cheio") << QStringLiteral("o disco está cheio.") << xml;
        QTest::addRow("leitura, %s", formato)
            << QStringLiteral("leitura") << QStringLiteral("o disco só permite leitura.") << xml;
    }
}

// A table's file, binary or XML, written straight into the full or read-only folder.
void TstDiscoCheio::copiaDeTabela()
{
    using namespace FicheiroTabelaDat;
    QFETCH(QString, estado);
    QFETCH(QString, causa);
    QFETCH(bool, xml);
    DiscoPequeno disco;
    QString porque;
    if (!disco.monta(estado, porque))
        QSKIP(qPrintable(QStringLiteral("a small filesystem cannot be mounted here (%1)").arg(porque)));

    const QString caminho = disco.pasta() + (xml ? QStringLiteral("TabPassageiros.xml") : QStringLiteral("TabPassageiros.dat"));
    const QByteArray valor = QByteArray("uma designação bastante comprida ").repeated(10);
    QString mensagem;
    try {
        if (xml) {
            FicheiroTabelaXml::Escritor e(caminho, {{QStringLiteral("Designacao"), Genero::Varchar, 400}});
            for (int i = 0; i < 2000; ++i)
                e.linha({valor}, {false});
            e.fecha();
        } else {
            Escritor e(caminho);
            const Coluna c = Coluna::de(QStringLiteral("Designacao"), Genero::Texto);
            e.cabecalho({c});
            for (int i = 0; i < 2000; ++i)
                e.valor(c, valor, false);
            e.fecha();
        }
    } catch (const RuntimeError &x) {
        mensagem = x.info().description;
    }
    QCOMPARE(mensagem, QStringLiteral("Não foi possível gravar o ficheiro \"%1\": %2").arg(caminho, causa));
}

ZELVANI_TEST_GUILESS_MAIN(TstDiscoCheio)
#include "tst_disco_cheio.moc"
