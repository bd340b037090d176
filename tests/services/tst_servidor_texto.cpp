// The login window's server text as host, socket folder and port.
#include "services/servidor_texto.h"

#include <QtTest>

class TstServidorTexto : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endereco_data();
    void endereco();
    void modoSsl_data();
    void modoSsl();
    void opcoesSeguranca_data();
    void opcoesSeguranca();
};

void TstServidorTexto::endereco_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("pastaSocket");
    QTest::addColumn<int>("porta");
    QTest::addColumn<QString>("hostLibpq");

    QTest::newRow("em branco: o que libpq escolhe") << "   " << "" << "" << -1 << "";
    QTest::newRow("nome") << "servidor" << "servidor" << "" << -1 << "servidor";
    QTest::newRow("nome e porta, brancos à volta") << "  servidor:5433 " << "servidor" << "" << 5433 << "servidor";
    QTest::newRow("IPv4 e porta") << "10.0.0.7:6543" << "10.0.0.7" << "" << 6543 << "10.0.0.7";
    QTest::newRow("IPv6 sem parênteses") << "::1" << "::1" << "" << -1 << "::1";
    QTest::newRow("IPv6 longo sem parênteses") << "fe80::1:5432" << "fe80::1:5432" << "" << -1 << "fe80::1:5432";
    QTest::newRow("IPv6 com porta") << "[::1]:5433" << "::1" << "" << 5433 << "::1";
    QTest::newRow("IPv6 entre parênteses") << "[fe80::2]" << "fe80::2" << "" << -1 << "fe80::2";
    QTest::newRow("pasta do socket") << "/run/zelvani" << "" << "/run/zelvani" << -1 << "/run/zelvani";
    QTest::newRow("pasta do socket e porta") << "/tmp/zpg.x1:23456" << "" << "/tmp/zpg.x1" << 23456 << "/tmp/zpg.x1";
    QTest::newRow("porta zero não é porta") << "servidor:0" << "servidor:0" << "" << -1 << "servidor:0";
    QTest::newRow("porta acima de 65535") << "servidor:65536" << "servidor:65536" << "" << -1 << "servidor:65536";
    QTest::newRow("porta máxima") << "servidor:65535" << "servidor" << "" << 65535 << "servidor";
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
    QCOMPARE(e.hostLibpq(), hostLibpq);
}

void TstServidorTexto::modoSsl_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("pedido"); // PGSSLMODE
    QTest::addColumn<QString>("modo");
    QTest::newRow("sem servidor") << "" << "" << "";
    QTest::newRow("pasta do socket") << "/home/ana/.local/share/Zelvani/cluster" << "" << "";
    QTest::newRow("localhost") << "LocalHost" << "" << "";
    QTest::newRow("127.0.0.1") << "127.0.0.1" << "" << "";
    QTest::newRow("127.1.2.3") << "127.1.2.3" << "" << "";
    QTest::newRow("::1") << "::1" << "" << "";
    QTest::newRow("IPv6 local por extenso") << "0:0:0:0:0:0:0:1" << "" << "";
    QTest::newRow("endereço do escritório") << "192.168.1.10" << "" << "require";
    QTest::newRow("nome do servidor") << "servidor" << "" << "require";
    QTest::newRow("nome que começa por 127") << "127.servidor.lan" << "" << "require";
    QTest::newRow("IPv6 do escritório") << "fe80::1" << "" << "require";
    QTest::newRow("verify-full pedido") << "servidor" << "verify-full" << "verify-full";
    QTest::newRow("verify-ca pedido") << "192.168.1.10" << "verify-ca" << "verify-ca";
    QTest::newRow("disable pedido não conta") << "192.168.1.10" << "disable" << "require";
    QTest::newRow("verify-full pedido, socket") << "/run/zelvani" << "verify-full" << "";
    QTest::newRow("verify-full pedido, a própria máquina") << "127.0.0.1" << "verify-full" << "prefer";
    QTest::newRow("verify-ca pedido, localhost") << "localhost" << "verify-ca" << "prefer";
}

// Over the office network the data travel encrypted; on the machine itself nothing changes.
void TstServidorTexto::modoSsl()
{
    QFETCH(QString, host);
    QFETCH(QString, pedido);
    QFETCH(QString, modo);
    if (pedido.isEmpty())
        qunsetenv("PGSSLMODE");
    else
        qputenv("PGSSLMODE", pedido.toUtf8());
    QCOMPARE(ModoSslLibpq(host), modo);
    qunsetenv("PGSSLMODE");
}

void TstServidorTexto::opcoesSeguranca_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("comPassword");
    QTest::addColumn<QString>("pedido"); // PGSSLMODE
    QTest::addColumn<QString>("opcoes");
    QTest::newRow("outra máquina, password") << "192.168.1.10" << true << ""
                                             << ";sslmode=require;channel_binding=require";
    QTest::newRow("outra máquina, verify-full") << "servidor" << true << "verify-full"
                                                << ";sslmode=verify-full;channel_binding=require";
    // GSSAPI sends no password and binds no channel.
    QTest::newRow("outra máquina, sem password") << "192.168.1.10" << false << "" << ";sslmode=require";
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
    QCOMPARE(CanalLibpq(host, comPassword), opcoes.contains(u"channel_binding") ? QStringLiteral("require") : QString());
    qunsetenv("PGSSLMODE");
}

QTEST_GUILESS_MAIN(TstServidorTexto)
#include "tst_servidor_texto.moc"
