// A listing's log too large for the memory left to the program: the spreadsheet export says so
// in Portuguese, naming the file, keeps the earlier file as it was, and the program goes on. The
// export runs in a child process (this same test program) whose address space is limited.
#include "report/exporta_folha.h"
#include "support/espaco_limitado.h"
#include "util/locale_numerico.h"
#include "util/memoria_esgotada.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <iostream>

namespace {

constexpr char Argumento[] = "--sem-memoria";

// The child: the address space limited to what it uses plus `folgaMb`, then the log converted.
// Writes the conversion's error and "vivo".
int filho(const QString &registo, const QString &alvo, int folgaMb)
{
    ExportaFolha conversor;
    if (!apoio::limitaEspaco(folgaMb))
        return 2;
    conversor.Converte(registo, alvo);
    std::cout << conversor.LastErrorNum() << '|' << conversor.LastErrorMessage().toStdString() << '\n'
              << "vivo" << std::endl;
    return 0;
}

} // namespace

class TstExportaFolhaSemMemoria : public QObject {
    Q_OBJECT
private slots:
    void registoGrandeDemais();
};

void TstExportaFolhaSemMemoria::registoGrandeDemais()
{
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString registo = pasta.filePath(QStringLiteral("registo.xml"));
    {
        QFile f(registo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\n<ExportExcel>\n");
        QByteArray bloco;
        for (int n = 0; n < 600000; ++n) {
            bloco += "<R><PosX>" + QByteArray::number(10 + n % 9 * 20) + "</PosX><PosY>" + QByteArray::number(30 + n / 9 % 200)
                     + "</PosY><datatype>String</datatype><value>Texto " + QByteArray::number(n)
                     + "</value><Tp>1</Tp><PNu>" + QByteArray::number(1 + n / 1800) + "</PNu></R>\n";
            if (bloco.size() > (1 << 20)) {
                f.write(bloco);
                bloco.clear();
            }
        }
        f.write(bloco + "</ExportExcel>\n");
    }
    // An earlier export of the same name stays as it was.
    const QString alvo = pasta.filePath(QStringLiteral("Viagens.xlsx"));
    {
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("antigo");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(Argumento), registo, alvo, QStringLiteral("16")});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QStringList dito = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(dito, (QStringList{QStringLiteral("%1|").arg(ExportaFolha::ErroMemoria)
                                    + QStringLiteral("O ficheiro \"Viagens.xlsx\" é demasiado grande para a memória "
                                                     "disponível."),
                                QStringLiteral("vivo")}));
    QFile f(alvo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("antigo"));
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".xlsx")),
             QStringList{QStringLiteral("Viagens.xlsx")});
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FixaLocaleNumerico();
    if (argc == 5 && qstrcmp(argv[1], Argumento) == 0)
        return filho(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
    TstExportaFolhaSemMemoria tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_exporta_folha_sem_memoria.moc"
