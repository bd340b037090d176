// The login window's server text as host, socket folder and port.
#include "services/servidor_texto.h"
#include "support/main_teste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Checks how the server text typed at login becomes libpq connection settings: the address first,
// then the encryption mode, the security options and the certificate a password needs. Qt Test
// runs each slot once for every row its _data partner adds, and the slot fetches the columns by
// name. Address parsing depends on the text alone; the other tests also steer the code through
// PGSSLMODE, PGSSLROOTCERT and HOME, which belong to the whole process. Those slots therefore set
// or unset their variables before asking, so that no row relies on what an earlier one left.
class TstServidorTexto : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endereco_data();
    void endereco();
    void modoSsl_data();
    void modoSsl();
    void opcoesSeguranca_data();
    void opcoesSeguranca();
    void certificadoEmFalta_data();
    void certificadoEmFalta();
};

// In these rows host and pastaSocket are never both filled, and hostLibpq repeats whichever one
// is. A port of -1 means that the text named none.
void TstServidorTexto::endereco_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("pastaSocket");
    QTest::addColumn<int>("porta");
    QTest::addColumn<QString>("hostLibpq");

    QTest::newRow("em branco: o que libpq escolhe") << "   " << "" << "" << -1 << "";
    QTest::newRow("nome") << "servidor" << "servidor" << "" << -1 << "servidor";
    // Outer blanks go before the port is split off, otherwise the blank after 5433 would spoil the
    // number.
    QTest::newRow("nome e porta, brancos à volta") << "  servidor:5433 " << "servidor" << "" << 5433 << "servidor";
    QTest::newRow("IPv4 e porta") << "10.0.0.7:6543" << "10.0.0.7" << "" << 6543 << "10.0.0.7";
    QTest::newRow("IPv6 sem parênteses") << "::1" << "::1" << "" << -1 << "::1";
    // Without brackets, a text with several colons stays whole as the host: the final 5432 may be
    // the last group of the IPv6 address. Only the bracketed form can carry a port.
    QTest::newRow("IPv6 longo sem parênteses") << "fe80::1:5432" << "fe80::1:5432" << "" << -1 << "fe80::1:5432";
    QTest::newRow("IPv6 com porta") << "[::1]:5433" << "::1" << "" << 5433 << "::1";
    QTest::newRow("IPv6 entre parênteses") << "[fe80::2]" << "fe80::2" << "" << -1 << "fe80::2";
    // A text starting with a slash is a folder, so host stays empty and the path goes to
    // pastaSocket; a port may still follow it.
    QTest::newRow("pasta do socket") << "/run/zelvani" << "" << "/run/zelvani" << -1 << "/run/zelvani";
    QTest::newRow("pasta do socket e porta") << "/tmp/zpg.x1:23456" << "" << "/tmp/zpg.x1" << 23456 << "/tmp/zpg.x1";
    // A suffix counts as a port only from 1 to 65535. Outside that range nothing is cut:
    // "servidor:0" and "servidor:65536" remain entire host names with port -1, while 65535 is
    // still split off.
    QTest::newRow("porta zero não é porta") << "servidor:0" << "servidor:0" << "" << -1 << "servidor:0";
    QTest::newRow("porta acima de 65535") << "servidor:65536" << "servidor:65536" << "" << -1 << "servidor:65536";
    QTest::newRow("porta máxima") << "servidor:65535" << "servidor" << "" << 65535 << "servidor";
    // Ordinary number parsing would accept the plus sign; this row requires plain digits.
    QTest::newRow("porta com sinal") << "servidor:+5432" << "servidor:+5432" << "" << -1 << "servidor:+5432";
    QTest::newRow("porta não numérica") << "servidor:abc" << "servidor:abc" << "" << -1 << "servidor:abc";
    QTest::newRow("dois pontos no início") << ":5432" << ":5432" << "" << -1 << ":5432";
}

void TstServidorTexto::endereco()
{
    QFETCH(QString, texto);
    QFETCH(QString, host);
    QFETCH(QString, pastaSocket);
    QFETCH(int, porta);
    QFETCH(QString, hostLibpq);

    const EnderecoServidor e = EnderecoDoServidor(texto);
    QCOMPARE(e.host, host);
    QCOMPARE(e.pastaSocket, pastaSocket);
    QCOMPARE(e.porta, porta);
    // libpq takes a path given as host for a socket folder, so this one value must serve both
    // kinds of address.
    QCOMPARE(e.hostLibpq(), hostLibpq);
}

// Each row gives two expected modes for the same host and request, without and with a password. An
// empty mode means that no sslmode is imposed.
void TstServidorTexto::modoSsl_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("pedido"); // PGSSLMODE
    QTest::addColumn<QString>("modo");   // without a password
    QTest::addColumn<QString>("modoComPassword");
    QTest::newRow("sem servidor") << "" << "" << "" << "";
    QTest::newRow("pasta do socket") << "/home/ana/.local/share/Zelvani/cluster" << "" << "" << "";
    // The machine itself is recognised in any letter case, anywhere in 127.x.x.x and in the long
    // spelling of ::1.
    QTest::newRow("localhost") << "LocalHost" << "" << "" << "";
    QTest::newRow("127.0.0.1") << "127.0.0.1" << "" << "" << "";
    QTest::newRow("127.1.2.3") << "127.1.2.3" << "" << "" << "";
    QTest::newRow("::1") << "::1" << "" << "" << "";
    QTest::newRow("IPv6 local por extenso") << "0:0:0:0:0:0:0:1" << "" << "" << "";
    QTest::newRow("endereço do escritório") << "192.168.1.10" << "" << "require" << "verify-full";
    QTest::newRow("nome do servidor") << "servidor" << "" << "require" << "verify-full";
    // Starting with 127 is not enough: this is a name, which may lead to another machine, so it
    // gets the network modes.
    QTest::newRow("nome que começa por 127") << "127.servidor.lan" << "" << "require" << "verify-full";
    QTest::newRow("IPv6 do escritório") << "fe80::1" << "" << "require" << "verify-full";
    QTest::newRow("verify-full pedido") << "servidor" << "verify-full" << "verify-full" << "verify-full";
    // The environment can only raise the mode. verify-ca replaces require when no password
    // travels, but a password still demands verify-full; disable and require, in the next rows,
    // change nothing.
    QTest::newRow("verify-ca pedido") << "192.168.1.10" << "verify-ca" << "verify-ca" << "verify-full";
    QTest::newRow("disable pedido não conta") << "192.168.1.10" << "disable" << "require" << "verify-full";
    QTest::newRow("require pedido não conta") << "192.168.1.10" << "require" << "require" << "verify-full";
    QTest::newRow("verify-full pedido, socket") << "/run/zelvani" << "verify-full" << "" << "";
    // libpq reads PGSSLMODE by itself when no sslmode is given, so a local connection needs an
    // explicit prefer to override a verifying request. A socket folder needs none, since libpq
    // ignores sslmode there.
    QTest::newRow("verify-full pedido, a própria máquina") << "127.0.0.1" << "verify-full" << "prefer" << "prefer";
    QTest::newRow("verify-ca pedido, localhost") << "localhost" << "verify-ca" << "prefer" << "prefer";
}

// Over the office network the data travel encrypted, and a password only to the server that
// shows the office's certificate; on the machine itself nothing changes.
void TstServidorTexto::modoSsl()
{
    QFETCH(QString, host);
    QFETCH(QString, pedido);
    QFETCH(QString, modo);
    QFETCH(QString, modoComPassword);
    if (pedido.isEmpty())
        qunsetenv("PGSSLMODE");
    else
        qputenv("PGSSLMODE", pedido.toUtf8());
    QCOMPARE(ModoSslLibpq(host, false), modo);
    QCOMPARE(ModoSslLibpq(host, true), modoComPassword);
    qunsetenv("PGSSLMODE");
}

// Each option in the expected text brings its own leading semicolon, the separator of Qt's
// connection options.
void TstServidorTexto::opcoesSeguranca_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("comPassword");
    QTest::addColumn<QString>("pedido"); // PGSSLMODE
    QTest::addColumn<QString>("opcoes");
    QTest::newRow("outra máquina, password") << "192.168.1.10" << true << ""
                                             << ";sslmode=verify-full;channel_binding=require";
    QTest::newRow("outra máquina, password, disable pedido") << "servidor" << true << "disable"
                                                             << ";sslmode=verify-full;channel_binding=require";
    // GSSAPI sends no password and binds no channel.
    QTest::newRow("outra máquina, sem password") << "192.168.1.10" << false << "" << ";sslmode=require";
    QTest::newRow("outra máquina, sem password, verify-ca") << "192.168.1.10" << false << "verify-ca"
                                                            << ";sslmode=verify-ca";
    QTest::newRow("a própria máquina") << "127.0.0.1" << true << "" << "";
    QTest::newRow("a própria máquina, verify-ca") << "localhost" << true << "verify-ca" << ";sslmode=prefer";
    QTest::newRow("pasta do socket") << "/run/zelvani" << true << "" << "";
    QTest::newRow("sem servidor") << "" << true << "" << "";
}

// A password leaves for another machine only bound to the encrypted session.
void TstServidorTexto::opcoesSeguranca()
{
    QFETCH(QString, host);
    QFETCH(bool, comPassword);
    QFETCH(QString, pedido);
    QFETCH(QString, opcoes);
    if (pedido.isEmpty())
        qunsetenv("PGSSLMODE");
    else
        qputenv("PGSSLMODE", pedido.toUtf8());
    QCOMPARE(OpcoesSegurancaLibpq(host, comPassword), opcoes);
    // The expected channel value is derived from the options text, so the two functions must agree
    // on when binding is required. Null and empty strings compare equal here.
    QCOMPARE(CanalLibpq(host, comPassword), opcoes.contains(u"channel_binding") ? QStringLiteral("require") : QString());
    qunsetenv("PGSSLMODE");
}

void TstServidorTexto::certificadoEmFalta_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("comPassword");
    QTest::addColumn<QString>("ficheiro"); // made in the home folder before asking ("" none)
    QTest::addColumn<QString>("raiz");     // PGSSLROOTCERT, relative to the home folder ("" unset)
    QTest::addColumn<QString>("falta");    // relative to the home folder ("" nothing missing)
    QTest::newRow("outra máquina, sem certificado") << "192.168.1.10" << true << "" << "" << ".postgresql/root.crt";
    QTest::newRow("outra máquina, com certificado") << "servidor" << true << ".postgresql/root.crt" << "" << "";
    // Creating the parent of "x" makes root.crt a folder. The path then exists, yet it must still
    // be reported as missing.
    QTest::newRow("uma pasta com o nome do certificado")
        << "servidor" << true << ".postgresql/root.crt/x" << "" << ".postgresql/root.crt";
    // PGSSLROOTCERT replaces the default path: a root.crt in its usual place does not make up for
    // the named file.
    QTest::newRow("PGSSLROOTCERT em falta") << "servidor" << true << ".postgresql/root.crt" << "escritorio.crt"
                                            << "escritorio.crt";
    QTest::newRow("PGSSLROOTCERT presente") << "servidor" << true << "escritorio.crt" << "escritorio.crt" << "";
    QTest::newRow("sem password") << "192.168.1.10" << false << "" << "" << "";
    QTest::newRow("a própria máquina") << "127.0.0.1" << true << "" << "" << "";
    QTest::newRow("pasta do socket") << "/run/zelvani" << true << "" << "" << "";
}

// The one file libpq reads the office's certificate from, looked for before a password leaves.
void TstServidorTexto::certificadoEmFalta()
{
    QFETCH(QString, host);
    QFETCH(bool, comPassword);
    QFETCH(QString, ficheiro);
    QFETCH(QString, raiz);
    QFETCH(QString, falta);
    QTemporaryDir casa;
    const QByteArray homeAntes = qgetenv("HOME");
    qputenv("HOME", casa.path().toUtf8());
    if (raiz.isEmpty())
        qunsetenv("PGSSLROOTCERT");
    else
        qputenv("PGSSLROOTCERT", casa.filePath(raiz).toUtf8());
    if (!ficheiro.isEmpty()) {
        QVERIFY(QDir(casa.path()).mkpath(QFileInfo(casa.filePath(ficheiro)).path()));
        QFile f(casa.filePath(ficheiro));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString obtido = CertificadoEmFalta(host, comPassword);
    const QString caminho = CertificadoEscritorio();
    // HOME goes back before the comparisons, because a failing QCOMPARE leaves the slot at once.
    qputenv("HOME", homeAntes);
    qunsetenv("PGSSLROOTCERT");
    QCOMPARE(obtido, falta.isEmpty() ? QString() : casa.filePath(falta));
    // The path is given whether or not a file is there.
    QCOMPARE(caminho, casa.filePath(raiz.isEmpty() ? QStringLiteral(".postgresql/root.crt") : raiz));
}

ZELVANI_TEST_GUILESS_MAIN(TstServidorTexto)
#include "tst_servidor_texto.moc"
