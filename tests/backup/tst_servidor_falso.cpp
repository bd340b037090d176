// A machine that answers at the server's address (this machine's own network address, so
// that the connection is one to "another machine") with a certificate of its own and asks for
// the password in clear or as MD5: the program's connection and the backups' pg_dump refuse,
// say so in Portuguese, and the password never reaches it. With the office's certificate in
// place, a server with another certificate is refused and named.

#include "backup/empresa_completa.h"
#include "services/mervo.h"
#include "support/casa_temporaria.h"
#include "support/recording_prompter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <libpq-fe.h>
#include <netinet/in.h>

namespace {

// A PostgreSQL server in as many words as it takes to ask for a password: TLS with its own
// certificate, then the password asked for in clear ("claro") or as MD5. One line per
// connection: "PASSWORD <what came>" or "SEM PASSWORD".
const char *const Servidor = R"(
import socket, ssl, struct, sys
certificado, chave, endereco, modo = sys.argv[1:5]
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(certificado, chave)
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((endereco, 0))
s.listen(5)
print(s.getsockname()[1], flush=True)
def le(c, n):
    b = b''
    while len(b) < n:
        x = c.recv(n - len(b))
        if not x:
            raise EOFError()
        b += x
    return b
while True:
    c, _ = s.accept()
    try:
        while True:
            n, = struct.unpack('!i', le(c, 4))
            corpo = le(c, n - 4)
            codigo, = struct.unpack('!i', corpo[:4])
            if codigo == 80877103:
                c.sendall(b'S')
                c = ctx.wrap_socket(c, server_side=True)
            elif codigo == 80877104:
                c.sendall(b'N')
            else:
                break
        if modo == 'md5':
            c.sendall(b'R' + struct.pack('!ii', 12, 5) + b'salt')
        else:
            c.sendall(b'R' + struct.pack('!ii', 8, 3))
        le(c, 1)
        n, = struct.unpack('!i', le(c, 4))
        print('PASSWORD ' + le(c, n - 4).rstrip(b'\0').decode(), flush=True)
    except Exception:
        print('SEM PASSWORD', flush=True)
    finally:
        c.close()
)";

const QString Password = QStringLiteral("Segredo#7");

// This machine's first IPv4 address that is not the loopback; "" when it has none.
QString enderecoDaRede()
{
    ifaddrs *lista = nullptr;
    if (getifaddrs(&lista) != 0)
        return QString();
    QString r;
    for (ifaddrs *i = lista; i && r.isEmpty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        char texto[INET_ADDRSTRLEN];
        const auto *a = reinterpret_cast<const sockaddr_in *>(i->ifa_addr);
        if ((ntohl(a->sin_addr.s_addr) >> 24) != 127 && inet_ntop(AF_INET, &a->sin_addr, texto, sizeof texto))
            r = QString::fromLatin1(texto);
    }
    freeifaddrs(lista);
    return r;
}

EstadoLogin login(const QString &servidor)
{
    EstadoLogin l;
    l.ServidorActual = servidor;
    l.UtilizadorActual = QStringLiteral("ana");
    l.PasswordActual = Password;
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.BaseDadosActual = QStringLiteral("zelvani");
    return l;
}

QString inseguro(const QString &servidor)
{
    return QStringLiteral("O servidor %1 pediu um início de sessão inseguro, que lhe daria a password, e a ligação foi "
                          "recusada sem a enviar.\rSe este é o servidor do escritório, peça ao administrador que use "
                          "scram-sha-256.")
        .arg(servidor);
}

QString certificado(const QString &servidor)
{
    return QStringLiteral("O servidor %1 apresentou um certificado que não é o do escritório e a ligação foi recusada "
                          "sem enviar a password.\rVerifique o endereço do servidor ou peça ao administrador o "
                          "certificado do servidor.")
        .arg(servidor);
}

} // namespace

class TstServidorFalso : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void passwordPedida_data();
    void passwordPedida();
    void outroCertificado();

private:
    // The fake server started in `modo`; its port.
    int arranca(const QString &modo);
    QString linha();
    QString abrePrograma(const QString &servidor);

    QTemporaryDir m_pasta;
    QString m_endereco;
    std::unique_ptr<QProcess> m_servidor;
};

void TstServidorFalso::initTestCase()
{
    m_endereco = enderecoDaRede();
    if (m_endereco.isEmpty())
        QSKIP("this machine has no network address but the loopback");
    QFile script(m_pasta.filePath("servidor.py"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(Servidor);
    script.close();
    // The fake server's certificate, and another one standing for the office's.
    for (const char *nome : {"falso", "escritorio"}) {
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                  QStringLiteral("/CN=%1").arg(QLatin1String(nome)), "-keyout",
                                  m_pasta.filePath(QStringLiteral("%1.key").arg(QLatin1String(nome))), "-out",
                                  m_pasta.filePath(QStringLiteral("%1.crt").arg(QLatin1String(nome)))});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            QSKIP("openssl cannot make a certificate here");
    }
}

void TstServidorFalso::cleanup()
{
    if (m_servidor) {
        m_servidor->kill();
        m_servidor->waitForFinished(5000);
        m_servidor.reset();
    }
}

int TstServidorFalso::arranca(const QString &modo)
{
    m_servidor = std::make_unique<QProcess>();
    m_servidor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_servidor->start("python3", {m_pasta.filePath("servidor.py"), m_pasta.filePath("falso.crt"),
                                  m_pasta.filePath("falso.key"), m_endereco, modo});
    return linha().toInt();
}

QString TstServidorFalso::linha()
{
    QDeadlineTimer prazo(20000);
    while (!m_servidor->canReadLine())
        if (prazo.hasExpired() || !m_servidor->waitForReadyRead(int(qMax<qint64>(1, prazo.remainingTime()))))
            return QStringLiteral("<nada>");
    return QString::fromUtf8(m_servidor->readLine()).trimmed();
}

// The message the program's connection shows when it cannot open (a refusal of the server's
// security is not told to check the password); "aberta" when it opens.
QString TstServidorFalso::abrePrograma(const QString &servidor)
{
    RecordingPrompter prompter;
    Ligacao l;
    QString password = Password;
    QString tipo = QStringLiteral("SQL");
    const bool aberta = Mervo::Abre_Connexao(l, servidor, QStringLiteral("zelvani"), QStringLiteral("ana"), password,
                                             QString(), tipo, 10, 10, false);
    Mervo::Fecha_Conneccao(l);
    if (aberta)
        return QStringLiteral("aberta");
    return prompter.calls.size() == 1 ? prompter.calls[0].mensagem : QStringLiteral("<%1 mensagens>").arg(prompter.calls.size());
}

void TstServidorFalso::passwordPedida_data()
{
    QTest::addColumn<QString>("modo");
    QTest::newRow("em claro") << "claro";
    QTest::newRow("como MD5") << "md5";
}

void TstServidorFalso::passwordPedida()
{
    QFETCH(QString, modo);
    const int porta = arranca(modo);
    QVERIFY(porta > 0);
    const QString servidor = QStringLiteral("%1:%2").arg(m_endereco).arg(porta);

    // What the fake server is there to catch: a connection that does not bind the channel gives it the password.
    const QByteArray semCanal = QStringLiteral("host=%1 port=%2 dbname=zelvani user=ana password=%3 sslmode=require "
                                               "channel_binding=disable connect_timeout=10")
                                    .arg(m_endereco)
                                    .arg(porta)
                                    .arg(Password)
                                    .toUtf8();
    PQfinish(PQconnectdb(semCanal.constData()));
    const QString recebida = linha();
    QVERIFY2(recebida.startsWith(modo == u"claro" ? "PASSWORD " + Password : QStringLiteral("PASSWORD md5")),
             qPrintable(recebida));

    QCOMPARE(abrePrograma(servidor), inseguro(m_endereco));
    QCOMPARE(linha(), QStringLiteral("SEM PASSWORD"));

    // The backups' server tools the same.
    const EmpresaCompleta::Resultado r = EmpresaCompleta::exporta(login(servidor), m_pasta.path(), m_pasta.filePath("x.dump"));
    QVERIFY(!r.ok);
    QCOMPARE(r.erro, inseguro(m_endereco));
    QCOMPARE(linha(), QStringLiteral("SEM PASSWORD"));
}

// With the office's certificate on the workstation, a server showing another is refused before
// any login.
void TstServidorFalso::outroCertificado()
{
    const int porta = arranca(QStringLiteral("claro"));
    QVERIFY(porta > 0);
    CasaTemporaria casa;
    QVERIFY(QDir(casa.path()).mkpath(".postgresql"));
    QVERIFY(QFile::copy(m_pasta.filePath("escritorio.crt"), casa.filePath(".postgresql/root.crt")));
    const QString servidor = QStringLiteral("%1:%2").arg(m_endereco).arg(porta);
    QCOMPARE(abrePrograma(servidor), certificado(m_endereco));
    QCOMPARE(linha(), QStringLiteral("SEM PASSWORD"));
    const EmpresaCompleta::Resultado r = EmpresaCompleta::exporta(login(servidor), m_pasta.path(), m_pasta.filePath("x.dump"));
    QVERIFY(!r.ok);
    QCOMPARE(r.erro, certificado(m_endereco));
    QCOMPARE(linha(), QStringLiteral("SEM PASSWORD"));
}

QTEST_GUILESS_MAIN(TstServidorFalso)
#include "tst_servidor_falso.moc"
