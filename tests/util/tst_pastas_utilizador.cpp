// The folders proposed for what the user keeps, on a home of the test's own: made when missing,
// never the program's folder; and the message that names a folder no file can be written in.
#include "support/casa_temporaria.h"
#include "support/main_teste.h"
#include "support/pasta_so_leitura.h"
#include "util/pastas_utilizador.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

class TstPastasUtilizador : public QObject {
    Q_OBJECT
private slots:
    void propostasFeitasNaCasa();
    void pastaQueRecebe_data();
    void pastaQueRecebe();
    void pastaSoLeitura();
};

void TstPastasUtilizador::propostasFeitasNaCasa()
{
    CasaTemporaria casa;
    const QString documentos = casa.filePath("Documents");
    QVERIFY(!QFileInfo::exists(documentos));
    QCOMPARE(PastasUtilizador::documentos(), documentos);
    QVERIFY(QFileInfo(documentos).isDir());
    const QString copias = casa.filePath(QStringLiteral("Documents/Zelvani/Cópias de Segurança"));
    QCOMPARE(PastasUtilizador::copiasSeguranca(), copias);
    QVERIFY(QFileInfo(copias).isDir());
    QVERIFY(!copias.startsWith(QDir::currentPath() + u'/'));
    // Asked again, the same folders, their contents kept.
    QFile f(QDir(copias).filePath("ExportaZelvani.zip"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(PastasUtilizador::copiasSeguranca(), copias);
    QVERIFY(f.exists());

    // A documents folder that cannot be made (a file stands in its place): the home folder.
    QVERIFY(QDir(documentos).removeRecursively());
    QFile ocupa(documentos);
    QVERIFY(ocupa.open(QIODevice::WriteOnly));
    ocupa.close();
    QCOMPARE(PastasUtilizador::documentos(), casa.path());
    QCOMPARE(PastasUtilizador::copiasSeguranca(), casa.filePath(QStringLiteral("Zelvani/Cópias de Segurança")));
}

void TstPastasUtilizador::pastaQueRecebe_data()
{
    QTest::addColumn<QString>("relativa"); // under a fresh folder; "" the folder itself
    QTest::addColumn<QString>("porque");   // "" when a file can be written
    QTest::addRow("writable") << "" << "";
    QTest::addRow("missing") << "nao/existe" << "a pasta não existe.";
    QTest::addRow("a file, not a folder") << "ficheiro.txt" << "a pasta não existe.";
}

void TstPastasUtilizador::pastaQueRecebe()
{
    QFETCH(QString, relativa);
    QFETCH(QString, porque);
    QTemporaryDir base;
    QFile f(base.filePath("ficheiro.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString pasta = relativa.isEmpty() ? base.path() : base.filePath(relativa);
    const QString r = PastasUtilizador::porQueNaoGrava(pasta);
    if (porque.isEmpty()) {
        QCOMPARE(r, QString());
        QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"ficheiro.txt"}); // the trial file is gone
    } else {
        QCOMPARE(r, QStringLiteral("Não é possível gravar na pasta \"%1\": %2\rIndique outra localização.").arg(pasta, porque));
    }
}

void TstPastasUtilizador::pastaSoLeitura()
{
    PastaSoLeitura pasta;
    if (!pasta.pronta())
        QSKIP("no read-only folder can be made here");
    const QString r = PastasUtilizador::porQueNaoGrava(pasta.path());
    const QString porque = ::geteuid() == 0 ? QStringLiteral("o disco só permite leitura.")
                                            : QStringLiteral("não tem permissão para escrever nela.");
    QCOMPARE(r, QStringLiteral("Não é possível gravar na pasta \"%1\": %2\rIndique outra localização.").arg(pasta.path(), porque));
}

ZELVANI_TEST_GUILESS_MAIN(TstPastasUtilizador)
#include "tst_pastas_utilizador.moc"
