// A table copy or a table restore that meets a table another session keeps locked gives up after
// the bounded wait, as the program runs them (no statement time-out): the user reads the table it
// waited for and who holds it, no archive is written and the database is left as it was.
#include "apoio_backup.h"
#include "apoio_transferencia.h"
#include "backup/cimport_export_xml.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/titular_bloqueio.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// One slot covers the four combinations of table or XML archive with copy or restore; each row
// gets its own database and folder, so a lock or archive of one never reaches the next.
class TstCopiaBloqueada : public QObject {
    Q_OBJECT
private slots:
    void esperaLimitada_data();
    void esperaLimitada();
};

void TstCopiaBloqueada::esperaLimitada_data()
{
    QTest::addColumn<bool>("xml");
    QTest::addColumn<bool>("reposicao");
    QTest::addColumn<QString>("bloqueio");
    QTest::addColumn<QString>("inicio");
    // Only the start of the message is kept in the row; the slot adds the holder's name and the
    // ending.
    const QString copia = QStringLiteral("A cópia esperou demasiado e não foi feita: a tabela TabAgencias está bloqueada");
    const QString reposicao =
        QStringLiteral("A reposição esperou demasiado e nada foi alterado: a tabela TabAgencias está bloqueada");
    // ACCESS EXCLUSIVE conflicts even with plain reads, so it stops a copy.
    const QString estrutura = QStringLiteral("LOCK TABLE tabagencias IN ACCESS EXCLUSIVE MODE");
    // An UPDATE left open lets plain reads through, so it serves the restore rows only.
    const QString gravacao = QStringLiteral("UPDATE tabagencias SET designacao = designacao");
    QTest::newRow("table copy, a table held for a change of structure") << false << false << estrutura << copia;
    // Not the last table restored: the message must not name the last one set.
    QTest::newRow("table restore, a colleague's save left open") << false << true << gravacao << reposicao;
    QTest::newRow("XML copy, a table held for a change of structure") << true << false << estrutura << copia;
    QTest::newRow("XML restore, a colleague's save left open") << true << true << gravacao << reposicao;
}

void TstCopiaBloqueada::esperaLimitada()
{
    QFETCH(bool, xml);
    QFETCH(bool, reposicao);
    QFETCH(QString, bloqueio);
    QFETCH(QString, inicio);
    auto bd = apoio_backup::baseDados(QStringLiteral("copia_bloqueada"));
    bd->exec("INSERT INTO tabagencias (agencia, designacao) VALUES ('00001', 'Lisboa'), ('00002', 'Porto')");
    QTemporaryDir pasta;
    const QString zip = pasta.filePath(QStringLiteral("Exporta.zip"));
    // The archive must be made before the lock is taken. The later change from Porto to Faro makes
    // the database differ from it, so a restore that got through would show in the final
    // comparison.
    if (reposicao) {
        CImportExportXML copia;
        apoio_backup::configura(copia, zip, pasta.path());
        QVERIFY(xml ? copia.ExportDataXML(false, QString()).feito : copia.ExportDataBin(false).feito);
        bd->exec("UPDATE tabagencias SET designacao = 'Faro' WHERE agencia = '00002'");
    }
    // Taken before the lock: under ACCESS EXCLUSIVE this read would itself wait.
    const QStringList antes = apoio_backup::conteudo(bd->connection(), QStringLiteral("tabagencias"));
    const QString registos = apoio::linhas(bd->connection(), QStringLiteral("SELECT count(*) FROM loggeral")).join(u',');

    apoio::TitularBloqueio titular(bd->name(), bloqueio);
    // Without the lock really held, the operation would succeed and the row would test nothing.
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));

    RecordingPrompter prompter;
    CImportExportXML x;
    // A copy writes to a name not used so far, so that finding Nova.zip afterwards can only mean
    // this copy wrote it.
    apoio_backup::configura(x, reposicao ? zip : pasta.filePath(QStringLiteral("Nova.zip")), pasta.path());
    QElapsedTimer relogio;
    relogio.start();
    const CImportExportXML::Resultado r = xml ? (reposicao ? x.ImportDataXML(true) : x.ExportDataXML(true, QString()))
                                              : (reposicao ? x.ImportDataBin(true) : x.ExportDataBin(true));
    qInfo("no statement time-out: the %s gave up after %lld ms", reposicao ? "restore" : "copy", relogio.elapsed());

    // The blocking session is the cluster's superuser, so that is the name the message must carry.
    const QString texto = inicio + QStringLiteral(" pelo utilizador ") + TestCluster::get().superuser
                          + QStringLiteral(". Tente novamente.");
    QVERIFY(!r.feito);
    QCOMPARE(r.erro, texto);
    // The user is told once, with the same text that the result carries.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("ATENÇÃO!"));
    QCOMPARE(prompter.calls.first().mensagem, texto);
    QVERIFY(!QFile::exists(pasta.filePath(QStringLiteral("Nova.zip"))));
    // Released before the table is read again, or the read would wait on the lock. The blocking
    // UPDATE sets designacao to itself, so it cannot alter the comparison.
    QVERIFY(titular.solta());
    QCOMPARE(apoio_backup::conteudo(bd->connection(), QStringLiteral("tabagencias")), antes);
    QCOMPARE(apoio::linhas(bd->connection(), QStringLiteral("SELECT count(*) FROM loggeral")).join(u','), registos);
}

ZELVANI_TEST_MAIN(TstCopiaBloqueada)
#include "tst_copia_bloqueada.moc"
