// A machine that answers at the server's address (this machine's own network address, so
// that the connection is one to "another machine") with a certificate of its own. When it asks
// for the password in clear or as MD5, the program's connection and the backups' pg_dump
// refuse, say so in Portuguese, and the password never reaches it. A server with another
// certificate than the office's is refused and named. A workstation without the office's
// certificate sends nothing at all, even to a server that offers SCRAM bound to its TLS
// session with one iteration (whose proof could be tested against guesses at one HMAC each),
// and says what to install and where.

#include "completa/empresa_completa.h"
#include "services/falha_ligacao.h"
#include "services/mervo.h"
#include "support/casa_temporaria.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <libpq-fe.h>
#include <netinet/in.h>

namespace {

// A PostgreSQL server in as many words as it takes to ask for a password: TLS with its own
// certificate, then the password asked for in clear ("claro"), as MD5, or as SCRAM-SHA-256-PLUS
// with one iteration ("scram"). One line per connection: "PASSWORD <what came>", "PROVA CERTA
// <user>" when the SCRAM proof is that of `password` (the attacker's guess, here right), "PROVA
// ERRADA <user>", or "SEM PASSWORD".
const char *const Servidor = R"(
import base64, hashlib, hmac, os, socket, ssl, struct, sys
certificado, chave, endereco, modo, password = sys.argv[1:6]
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
        campos = corpo[4:].split(b'\0')
        utilizador = dict(zip(campos[0::2], campos[1::2])).get(b'user', b'').decode()
        def mensagem():
            le(c, 1)
            n, = struct.unpack('!i', le(c, 4))
            return le(c, n - 4)
        if modo == 'scram':
            mecanismos = b'SCRAM-SHA-256-PLUS\0SCRAM-SHA-256\0\0'
            c.sendall(b'R' + struct.pack('!ii', 8 + len(mecanismos), 10) + mecanismos)
            _, resto = mensagem().split(b'\0', 1)
            k, = struct.unpack('!i', resto[:4])
            nua = resto[4:4 + k].decode().split(',', 2)[2]
            sal = os.urandom(16)
            primeira = 'r=%s%s,s=%s,i=1' % (nua.split('r=', 1)[1], base64.b64encode(os.urandom(18)).decode(),
                                            base64.b64encode(sal).decode())
            c.sendall(b'R' + struct.pack('!ii', 8 + len(primeira), 11) + primeira.encode())
            sem_prova, prova = mensagem().decode().rsplit(',p=', 1)
            chave_cliente = hmac.new(hashlib.pbkdf2_hmac('sha256', password.encode(), sal, 1), b'Client Key',
                                     'sha256').digest()
            assinatura = hmac.new(hashlib.sha256(chave_cliente).digest(),
                                  ','.join([nua, primeira, sem_prova]).encode(), 'sha256').digest()
            certa = bytes(a ^ b for a, b in zip(chave_cliente, assinatura)) == base64.b64decode(prova)
            print('PROVA %s %s' % ('CERTA' if certa else 'ERRADA', utilizador), flush=True)
        else:
            if modo == 'md5':
                c.sendall(b'R' + struct.pack('!ii', 12, 5) + b'salt')
            else:
                c.sendall(b'R' + struct.pack('!ii', 8, 3))
            print('PASSWORD ' + mensagem().rstrip(b'\0').decode(), flush=True)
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

QString semCertificado(const QString &servidor, const QString &caminho)
{
    return QStringLiteral("A password não foi enviada ao servidor %1: falta neste posto o certificado do servidor do "
                          "escritório.\rCopie para %2 o certificado que o comando do servidor indica "
                          "(/etc/postgresql/15/zelvani/zelvani-servidor.crt no servidor).")
        .arg(servidor, caminho);
}

// The ways the program logs in to a server with a password.
enum class Caminho {
    Entrada, // the login window's, and every screen's own connection
    Sessao,  // the session's login values: the shared connection, its reconnection
    Copia,   // the backups' server tools
};

} // namespace

Q_DECLARE_METATYPE(Caminho)

class TstServidorFalso : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void passwordPedida_data();
    void passwordPedida();
    void outroCertificado();
    void certificadoDoEscritorio_data();
    void certificadoDoEscritorio();

private:
    // The fake server started in `modo`; its port.
    int arranca(const QString &modo);
    QString linha();
    QString abrePrograma(const QString &servidor);
    // What the program tells when `caminho` logs in to `servidor` ("aberta" when it opens).
    QString tenta(Caminho caminho, const QString &servidor);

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
    // The fake server's certificate, made for its address as the office script makes the
    // office's, and another one standing for the office's.
    for (const char *nome : {"falso", "escritorio"}) {
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                  QStringLiteral("/CN=%1").arg(QLatin1String(nome)), "-addext",
                                  QStringLiteral("subjectAltName=IP:%1").arg(m_endereco), "-addext",
                                  "basicConstraints=critical,CA:TRUE", "-keyout",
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
                                  m_pasta.filePath("falso.key"), m_endereco, modo, Password});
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

QString TstServidorFalso::tenta(Caminho caminho, const QString &servidor)
{
    switch (caminho) {
    case Caminho::Entrada: return abrePrograma(servidor);
    case Caminho::Sessao: {
        const EstadoLogin antes = EstadoLogin::actual();
        EstadoLogin::actual() = login(servidor);
        Ligacao l;
        QSqlError erro;
        const bool aberta = Mervo::Abre_Connexao_Local(l, 10, 10, true, false, true, &erro);
        Mervo::Fecha_Conneccao(l);
        EstadoLogin::actual() = antes;
        return aberta ? QStringLiteral("aberta") : MensagemFalhaLigacao(erro);
    }
    case Caminho::Copia: {
        const EmpresaCompleta::Resultado r =
            EmpresaCompleta::exporta(login(servidor), m_pasta.path(), m_pasta.filePath("x.zip"), "x.dump", {});
        return r.ok ? QStringLiteral("aberta") : r.erro;
    }
    }
    return QString();
}

void TstServidorFalso::passwordPedida_data()
{
    QTest::addColumn<QString>("modo");
    QTest::newRow("em claro") << "claro";
    QTest::newRow("como MD5") << "md5";
}

// A server with the office's certificate that asks for the password itself.
void TstServidorFalso::passwordPedida()
{
    QFETCH(QString, modo);
    const int porta = arranca(modo);
    QVERIFY(porta > 0);
    const QString servidor = QStringLiteral("%1:%2").arg(m_endereco).arg(porta);
    CasaTemporaria casa;
    QVERIFY(QDir(casa.path()).mkpath(".postgresql"));
    QVERIFY(QFile::copy(m_pasta.filePath("falso.crt"), casa.filePath(".postgresql/root.crt")));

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
    const EmpresaCompleta::Resultado r = EmpresaCompleta::exporta(login(servidor), m_pasta.path(), m_pasta.filePath("x.zip"), "x.dump", {});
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
    const EmpresaCompleta::Resultado r = EmpresaCompleta::exporta(login(servidor), m_pasta.path(), m_pasta.filePath("x.zip"), "x.dump", {});
    QVERIFY(!r.ok);
    QCOMPARE(r.erro, certificado(m_endereco));
    QCOMPARE(linha(), QStringLiteral("SEM PASSWORD"));
}

void TstServidorFalso::certificadoDoEscritorio_data()
{
    QTest::addColumn<Caminho>("caminho");
    QTest::addColumn<bool>("instalado");
    QTest::newRow("entrada, sem certificado") << Caminho::Entrada << false;
    QTest::newRow("sessão, sem certificado") << Caminho::Sessao << false;
    QTest::newRow("pg_dump, sem certificado") << Caminho::Copia << false;
    QTest::newRow("entrada, com o certificado") << Caminho::Entrada << true;
    QTest::newRow("sessão, com o certificado") << Caminho::Sessao << true;
    QTest::newRow("pg_dump, com o certificado") << Caminho::Copia << true;
}

// A server that offers SCRAM bound to its TLS session, with one iteration: whatever proof it
// receives it can test against guesses at one HMAC each. Without the office's certificate the
// program does not even connect to it, and says what to install where; with it, the login goes
// to the server the certificate names.
void TstServidorFalso::certificadoDoEscritorio()
{
    QFETCH(Caminho, caminho);
    QFETCH(bool, instalado);
    const int porta = arranca(QStringLiteral("scram"));
    QVERIFY(porta > 0);
    const QString servidor = QStringLiteral("%1:%2").arg(m_endereco).arg(porta);
    CasaTemporaria casa;
    const QString raiz = casa.filePath(".postgresql/root.crt");
    if (instalado) {
        QVERIFY(QDir(casa.path()).mkpath(".postgresql"));
        QVERIFY(QFile::copy(m_pasta.filePath("falso.crt"), raiz));
    }

    const QString dito = tenta(caminho, servidor);
    if (instalado) {
        QCOMPARE(linha(), QStringLiteral("PROVA CERTA ana"));
        QVERIFY2(dito != u"aberta" && dito != semCertificado(m_endereco, raiz), qPrintable(dito));
        return;
    }
    QCOMPARE(dito, semCertificado(m_endereco, raiz));
    // The server's first connection is the attacker's own check, made after the program's try:
    // a login bound to the channel but without the certificate gives it a proof of the password.
    const QByteArray semCertificado = QStringLiteral("host=%1 port=%2 dbname=zelvani user=controlo password=%3 "
                                                     "sslmode=require channel_binding=require connect_timeout=10")
                                          .arg(m_endereco)
                                          .arg(porta)
                                          .arg(Password)
                                          .toUtf8();
    PQfinish(PQconnectdb(semCertificado.constData()));
    QCOMPARE(linha(), QStringLiteral("PROVA CERTA controlo"));
}

ZELVANI_TEST_GUILESS_MAIN(TstServidorFalso)
#include "tst_servidor_falso.moc"
