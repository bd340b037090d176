// `zelvani --verifica-entrada`, the installation's check, run as the program itself with nobody at
// the screen: a start the program refuses (a copy of it already open under the account, regional
// values it cannot use) writes the refusal and ends with that refusal's status instead of waiting
// on a message box nobody sees; otherwise it writes what the login window proposes.
#include "app/arranque.h"
#include "support/main_teste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TstVerificaEntrada : public QObject {
    Q_OBJECT
private slots:
    void recusaSemEsperar_data();
    void recusaSemEsperar();
};

void TstVerificaEntrada::recusaSemEsperar_data()
{
    QTest::addColumn<bool>("copiaAberta");  // the account's lock is held by a running process
    QTest::addColumn<QString>("horas");     // the time separator in the settings ("" none)
    QTest::addColumn<int>("estado");
    QTest::addColumn<QString>("saida");     // the standard output
    QTest::addColumn<QString>("mensagem");  // the start of the standard error ("" nothing)
    QTest::addRow("a copy already open")
        << true << "" << EstadoSaida::CopiaRepetida << ""
        << "Entrada no Zelvani\nSó pode iniciar a aplicação uma vez!\n"
           "Verifique se o Zelvani não se encontra minimizada.\n";
    QTest::addRow("regional values refused")
        << false << "::" << EstadoSaida::RegionaisRecusados << "" << "Zelvani\nO tamanho do separador das horas";
    QTest::addRow("nothing in the way") << false << "" << EstadoSaida::Normal << "Autenticação SQL|\n" << "";
}

void TstVerificaEntrada::recusaSemEsperar()
{
    QFETCH(bool, copiaAberta);
    QFETCH(QString, horas);
    QFETCH(int, estado);
    QFETCH(QString, saida);
    QFETCH(QString, mensagem);

    // A fresh account: its own runtime and settings folders.
    QTemporaryDir casa;
    QVERIFY(casa.isValid());
    const QString execucao = casa.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(execucao));
    QVERIFY(QFile::setPermissions(execucao, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString configuracao = casa.filePath(QStringLiteral("config"));
    if (!horas.isEmpty()) {
        QSettings s(configuracao + QStringLiteral("/Zelvani/Zelvani.ini"), QSettings::IniFormat);
        s.setValue(QStringLiteral("international/sTime"), horas);
    }
    // This process stands for the copy that is open: the lock names a live process.
    QLockFile copia(execucao + QStringLiteral("/Zelvani.lock"));
    if (copiaAberta)
        QVERIFY(copia.tryLock(0));

    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    ambiente.insert(QStringLiteral("LC_ALL"), qEnvironmentVariable("LC_ALL", QStringLiteral("C.UTF-8")));
    ambiente.insert(QStringLiteral("HOME"), casa.path());
    ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), execucao);
    ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), configuracao);
    ambiente.insert(QStringLiteral("XDG_DATA_HOME"), casa.filePath(QStringLiteral("data")));
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess programa;
    programa.setProcessEnvironment(ambiente);
    QElapsedTimer relogio;
    relogio.start();
    programa.start(QStringLiteral(ZELVANI_PROGRAMA), {QStringLiteral("--verifica-entrada")});
    QVERIFY(programa.waitForStarted());
    // A program waiting on a box nobody sees never ends: the bound only tells the two apart.
    const bool terminou = programa.waitForFinished(30000);
    if (!terminou) {
        programa.kill();
        programa.waitForFinished();
    }
    QVERIFY2(terminou, "the check waited on a window");
    qInfo("ended in %lld ms", relogio.elapsed());
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(programa.exitCode(), estado);
    QCOMPARE(QString::fromUtf8(programa.readAllStandardOutput()), saida);
    const QString erros = QString::fromUtf8(programa.readAllStandardError());
    if (mensagem.isEmpty())
        QVERIFY2(erros.isEmpty(), qPrintable(erros));
    else
        QVERIFY2(erros.startsWith(mensagem), qPrintable(erros));
}

ZELVANI_TEST_MAIN(TstVerificaEntrada)
#include "tst_verifica_entrada.moc"
