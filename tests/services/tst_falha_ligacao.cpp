// What the login failure message says about the cause, over the test cluster's real failures
// and over texts the cluster cannot be made to give.
#include "cipher/encripta.h"
#include "services/falha_ligacao.h"
#include "services/mervo.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString Password = QStringLiteral("Certa#7");
const QString Inicio = QStringLiteral("Verifique o Login / Password Introduzidos\r\r");
const QString LoginErrado = QStringLiteral("A password está errada ou o login não existe no servidor.");
const QString SemResposta = QStringLiteral("O servidor não responde ou não é acessível.\r"
                                           "Verifique o nome do servidor, a porta e a rede.");
const QString Cheio = QStringLiteral("O servidor não aceita mais ligações neste momento.\r"
                                     "Tente de novo dentro de instantes.");
const QString DestaForma = QStringLiteral("O servidor não aceita este login desta forma.\r"
                                          "Use \"Autenticação SQL\" com o endereço do servidor ou peça ao "
                                          "administrador do servidor.");
QString destePosto(const char *endereco)
{
    return QStringLiteral("O servidor não aceita ligações deste posto (%1).\r"
                          "Peça ao administrador do servidor que autorize este endereço.")
        .arg(QLatin1String(endereco));
}

QString inseguro(const char *servidor)
{
    return QStringLiteral("O servidor %1 pediu um início de sessão inseguro, que lhe daria a password, e a ligação foi "
                          "recusada sem a enviar.\rSe este é o servidor do escritório, peça ao administrador que use "
                          "scram-sha-256.")
        .arg(QLatin1String(servidor));
}
QString certificado(const char *servidor)
{
    return QStringLiteral("O servidor %1 apresentou um certificado que não é o do escritório e a ligação foi recusada "
                          "sem enviar a password.\rVerifique o endereço do servidor ou peça ao administrador o "
                          "certificado do servidor.")
        .arg(QLatin1String(servidor));
}

QString semCertificado(const char *servidor, const char *caminho)
{
    return QStringLiteral("A password não foi enviada ao servidor%1: falta neste posto o certificado do servidor do "
                          "escritório.\rCopie para %2 o certificado que o comando do servidor indica "
                          "(/etc/postgresql/15/zelvani/zelvani-servidor.crt no servidor).")
        .arg(*servidor ? QStringLiteral(" ") + QLatin1String(servidor) : QString(), QLatin1String(caminho));
}

QString tcp() { return QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port); }
// The test cluster's socket takes every role as the operating-system account of its name only.
QString socketSoPeer() { return QStringLiteral("%1:%2").arg(TestCluster::get().socketDir).arg(TestCluster::get().port); }

void comoSuperutilizador(const QString &sql)
{
    {
        QSqlDatabase db = TestCluster::get().superuserConnection(QStringLiteral("su_falha"), QStringLiteral("postgres"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("su_falha"));
}

QString role(const char *nome) { return QStringLiteral("%1_%2").arg(QLatin1String(nome)).arg(QCoreApplication::applicationPid()); }

// A loopback port that takes connections and never says a word.
class PortaMuda {
public:
    PortaMuda()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), n) != 0 || ::listen(m_fd, 4) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &n) != 0)
            qFatal("no listening socket");
        m_porta = ntohs(a.sin_port);
    }
    ~PortaMuda() { ::close(m_fd); }
    PortaMuda(const PortaMuda &) = delete;
    PortaMuda &operator=(const PortaMuda &) = delete;
    int porta() const { return m_porta; }

private:
    int m_fd = -1;
    int m_porta = 0;
};

} // namespace

class TstFalhaLigacao : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void falhasDoServidor_data();
    void falhasDoServidor();
    void falhasDoLogin_data();
    void falhasDoLogin();
    void textos_data();
    void textos();
    void textoDoPrograma();

private:
    std::unique_ptr<PortaMuda> m_muda;
};

void TstFalhaLigacao::initTestCase()
{
    m_muda = std::make_unique<PortaMuda>();
    comoSuperutilizador(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role("certo"), Password));
    comoSuperutilizador(QStringLiteral("CREATE ROLE %1 LOGIN CONNECTION LIMIT 0 PASSWORD '%2'").arg(role("cheio"), Password));
    comoSuperutilizador(QStringLiteral("CREATE ROLE %1 NOLOGIN PASSWORD '%2'").arg(role("barrado"), Password));
    comoSuperutilizador(QStringLiteral("CREATE DATABASE %1 CONNECTION LIMIT 0").arg(role("base_cheia")));
    // Another company's database: its CONNECT is its own logins' alone.
    comoSuperutilizador(QStringLiteral("CREATE DATABASE %1").arg(role("base_alheia")));
    comoSuperutilizador(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(role("base_alheia")));
}

void TstFalhaLigacao::cleanupTestCase()
{
    comoSuperutilizador(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(role("base_cheia")));
    comoSuperutilizador(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(role("base_alheia")));
    for (const char *r : {"certo", "cheio", "barrado"})
        comoSuperutilizador(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role(r)));
}

void TstFalhaLigacao::falhasDoServidor_data()
{
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("baseDados");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("descricao");
    // Only a refused password is told to check the login and the password.
    QTest::addColumn<bool>("verifique");

    const QString base = QStringLiteral("postgres");
    QTest::newRow("password errada") << tcp() << base << role("certo") << "errada" << LoginErrado << true;
    QTest::newRow("password em branco") << tcp() << base << role("certo") << "" << LoginErrado << true;
    QTest::newRow("login desconhecido") << tcp() << base << role("ninguem") << Password << LoginErrado << true;
    QTest::newRow("base de dados inexistente")
        << tcp() << "Nao_Existe" << role("certo") << Password
        << "A base de dados \"nao_existe\" não existe no servidor." << false;
    QTest::newRow("porta sem servidor") << "127.0.0.1:1" << base << role("certo") << Password << SemResposta << false;
    QTest::newRow("servidor que não responde")
        << QStringLiteral("127.0.0.1:%1").arg(m_muda->porta()) << base << role("certo") << Password << SemResposta << false;
    QTest::newRow("socket inexistente") << "/nao/existe:5432" << base << role("certo") << Password << SemResposta << false;
    QTest::newRow("login no limite de ligações") << tcp() << base << role("cheio") << Password << Cheio << false;
    QTest::newRow("base de dados no limite de ligações")
        << tcp() << role("base_cheia") << role("certo") << Password << Cheio << false;
    // The right password, refused for the way it came in: not told as a wrong password.
    QTest::newRow("login SQL num socket só peer") << socketSoPeer() << base << role("certo") << Password << DestaForma << false;
    QTest::newRow("login desactivado")
        << tcp() << base << role("barrado") << Password
        << QStringLiteral("O login \"%1\" está desactivado no servidor e não pode entrar.\r"
                          "O administrador foi avisado: no ecrã de utilizadores vê quando e porquê. "
                          "Peça-lhe que o active de novo.")
               .arg(role("barrado"))
        << false;
    QTest::newRow("base de dados de outra empresa")
        << tcp() << role("base_alheia") << role("certo") << Password
        << QStringLiteral("Este login não tem acesso a esta empresa (base de dados \"%1\").\r"
                          "Peça acesso ao administrador da empresa.")
               .arg(role("base_alheia"))
        << false;
    QTest::newRow("base de dados de outra empresa, password errada")
        << tcp() << role("base_alheia") << role("certo") << "errada" << LoginErrado << true;
    // A disabled login with a wrong password: the password is refused first.
    QTest::newRow("login desactivado, password errada")
        << tcp() << base << role("barrado") << "errada" << LoginErrado << true;
}

void TstFalhaLigacao::falhasDoServidor()
{
    QFETCH(QString, servidor);
    QFETCH(QString, baseDados);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, descricao);
    QFETCH(bool, verifique);

    RecordingPrompter prompter;
    Ligacao conn;
    QString tipo = QStringLiteral("SQL");
    QSqlError erro;
    QVERIFY(!Mervo::Abre_Connexao(conn, servidor, baseDados, login, password, QString(), tipo, 15, 2, false, &erro));
    QCOMPARE(DescricaoFalhaLigacao(erro), descricao);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Não foi possível estabelecer a Ligação"));
    QCOMPARE(prompter.calls[0].mensagem, verifique ? Inicio + descricao : descricao);
    Mervo::Fecha_Conneccao(conn);
}

void TstFalhaLigacao::falhasDoLogin_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("cifrada");
    QTest::addColumn<QString>("mensagem");

    // Kept as the program keeps such passwords, but under another pass phrase than its own.
    const QString outraFrase =
        QString::fromStdU16String(clsEncripta().Encripta(0, u"OutraFrase", Password.toStdU16String()));
    QTest::newRow("password cifrada com outra frase")
        << "SQL" << outraFrase << Inicio + "Incorrect size descriptor in Blowfish decryption";
    QTest::newRow("password cifrada que não é texto hexadecimal") << "SQL" << "zz" << Inicio + "Type mismatch";
    QTest::newRow("tipo de autenticação desconhecido")
        << "XYZ" << "" << Inicio + "Tipo de autenticação desconhecido: \"XYZ\"";
}

// The login's own values, refused on this workstation: told to check the login and the password,
// with the cause in its own words.
void TstFalhaLigacao::falhasDoLogin()
{
    QFETCH(QString, tipo);
    QFETCH(QString, cifrada);
    QFETCH(QString, mensagem);

    RecordingPrompter prompter;
    Ligacao conn;
    QString password = Password;
    QSqlError erro;
    QVERIFY(!Mervo::Abre_Connexao(conn, tcp(), QStringLiteral("postgres"), role("certo"), password, cifrada, tipo, 15,
                                  2, false, &erro));
    QCOMPARE(CausaDaFalhaLigacao(erro), CausaFalhaLigacao::DoLogin);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Não foi possível estabelecer a Ligação"));
    QCOMPARE(prompter.calls[0].mensagem, mensagem);
    QCOMPARE(prompter.calls[0].icon, 2);
    // The connection's own message box says the same.
    QCOMPARE(MensagemFalhaLigacao(erro), mensagem);
    Mervo::Fecha_Conneccao(conn);
}

void TstFalhaLigacao::textos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("descricao");

    QTest::newRow("servidor cheio") << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  sorry, too "
                                       "many clients already\n"
                                    << Cheio;
    QTest::newRow("lugares reservados")
        << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  remaining connection slots are reserved "
           "for non-replication superuser connections\n"
        << Cheio;
    QTest::newRow("nome do servidor desconhecido")
        << "could not translate host name \"servidr\" to address: Name or service not known\n" << SemResposta;
    QTest::newRow("servidor a arrancar")
        << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  the database system is starting up\n"
        << SemResposta;
    QTest::newRow("peer de outra conta")
        << "connection to server on socket \"/run/x/.s.PGSQL.5432\" failed: FATAL:  Peer authentication failed for "
           "user \"ana\"\n"
        << DestaForma;
    QTest::newRow("ident")
        << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  Ident authentication failed for user "
           "\"ana\"\n"
        << DestaForma;
    QTest::newRow("gssapi")
        << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  GSSAPI authentication failed for user "
           "\"ana\"\n"
        << DestaForma;
    QTest::newRow("socket sem linha")
        << "connection to server on socket \"/run/x/.s.PGSQL.5432\" failed: FATAL:  no pg_hba.conf entry for host "
           "\"[local]\", user \"ana\", database \"zelvani\", no encryption\n"
        << DestaForma;
    QTest::newRow("posto sem linha, com tabulações e linhas")
        << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  no pg_hba.conf entry for host "
           "\"10.0.0.9\",\n\tuser \"ana\", database \"zelvani\", no encryption\n"
        << destePosto("10.0.0.9");
    QTest::newRow("posto recusado")
        << "connection to server at \"fe80::1\", port 5432 failed: FATAL:  pg_hba.conf rejects connection for host "
           "\"fe80::2\", user \"ana\", database \"zelvani\", SSL encryption\n"
        << destePosto("fe80::2");
    QTest::newRow("outra recusa, com tabulações e linhas")
        << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  invalid value for parameter \"TimeZone\": "
           "\"Lisboa\"\n\tHINT:  Available values are listed in pg_timezone_names.\n"
        << "Não foi possível estabelecer a ligação ao servidor de base de dados.";
    QTest::newRow("empresa fechada a ligações")
        << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  database \"zelvani\" is not currently "
           "accepting connections\n"
        << "A empresa (base de dados \"zelvani\") está fechada a novas ligações no servidor, como fica quando uma "
           "reposição completa é interrompida.\rO administrador do servidor de base de dados abre-a de novo ao entrar "
           "no programa.";
    QTest::newRow("sem acesso à empresa")
        << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  permission denied for database "
           "\"zelvani\"\n\tDETAIL:  User does not have CONNECT privilege.\n"
        << "Este login não tem acesso a esta empresa (base de dados \"zelvani\").\rPeça acesso ao administrador da empresa.";
    // A machine answering at the server's address that asks for the password itself.
    QTest::newRow("password em claro pedida")
        << "connection to server at \"192.168.1.10\", port 5432 failed: channel binding required but not supported by "
           "server's authentication request\n"
        << inseguro("192.168.1.10");
    QTest::newRow("SCRAM sem canal")
        << "connection to server at \"servidor\" (192.168.1.10), port 5432 failed: channel binding is required, but "
           "server did not offer an authentication method that supports channel binding\n"
        << inseguro("servidor");
    QTest::newRow("certificado de outra entidade")
        << "connection to server at \"servidor\" (192.168.1.10), port 5432 failed: SSL error: certificate verify "
           "failed\n"
        << certificado("servidor");
    QTest::newRow("certificado de outro nome")
        << "connection to server at \"servidor\" (192.168.1.10), port 5432 failed: server certificate for \"outro\" "
           "does not match host name \"servidor\"\n"
        << certificado("servidor");
    QTest::newRow("pg_dump, password em claro pedida")
        << "pg_dump: error: connection to server at \"10.0.0.5\", port 5432 failed: channel binding required but not "
           "supported by server's authentication request"
        << inseguro("10.0.0.5");
    // A workstation without the office's certificate: what to install, and where.
    QTest::newRow("certificado do escritório em falta")
        << "connection to server at \"192.168.1.10\", port 5433 failed: root certificate file "
           "\"/home/ana/.postgresql/root.crt\" does not exist\nEither provide the file or change sslmode to disable "
           "server certificate verification.\n"
        << semCertificado("192.168.1.10", "/home/ana/.postgresql/root.crt");
    QTest::newRow("pg_dump, certificado em falta")
        << "pg_dump: error: connection to server at \"servidor\" (192.168.1.10), port 5433 failed: root certificate "
           "file \"/srv/certs/escritorio.crt\" does not exist\nEither provide the file or change sslmode to disable "
           "server certificate verification."
        << semCertificado("servidor", "/srv/certs/escritorio.crt");
    QTest::newRow("sem pasta pessoal")
        << "could not get home directory to locate root certificate file\nEither provide the file or change sslmode "
           "to disable server certificate verification.\n"
        << semCertificado("", "~/.postgresql/root.crt");
    QTest::newRow("recusa do próprio programa")
        << ErroSemCertificado(QStringLiteral("fe80::1"), QStringLiteral("/home/ana/.postgresql/root.crt")).databaseText()
        << semCertificado("fe80::1", "/home/ana/.postgresql/root.crt");
}

void TstFalhaLigacao::textos()
{
    QFETCH(QString, texto);
    QFETCH(QString, descricao);
    QCOMPARE(DescricaoFalhaLigacao(QSqlError(QStringLiteral("Unable to connect"), texto, QSqlError::ConnectionError)),
             descricao);
}

// A failure the program made itself (no driver's text) keeps its sentence; the same sentence in
// the driver's place is not taken for the program's.
void TstFalhaLigacao::textoDoPrograma()
{
    const QString texto = QStringLiteral("Servidor não indicado");
    QCOMPARE(DescricaoFalhaLigacao(QSqlError(QString(), texto, QSqlError::ConnectionError)), texto);
    QCOMPARE(DescricaoFalhaLigacao(QSqlError(QStringLiteral("QPSQL: Unable to connect"), texto,
                                             QSqlError::ConnectionError)),
             QStringLiteral("Não foi possível estabelecer a ligação ao servidor de base de dados."));
}

ZELVANI_TEST_GUILESS_MAIN(TstFalhaLigacao)
#include "tst_falha_ligacao.moc"
