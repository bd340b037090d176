// Opening, closing and testing connections with both login kinds on the test cluster, the
// login lookup and the one-field read of a complete select.
#include "cipher/encripta.h"
#include "services/decifrador.h"
#include "services/mervo.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/ligacao_pq.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <utility>

namespace {

// The password holds a non-ASCII character and an apostrophe, so it has to survive encoding on the
// way to the server, and its apostrophe must be doubled wherever it goes into a SQL literal, as
// initTestCase does.
const QString Password = QStringLiteral("s3gr€do'x");

// A fake decipherer: "CIFRA:" + plain text deciphers to the plain text; anything else fails.
class DecifradorFalso final : public Decifrador {
public:
    // Construction puts this object in place as the decipherer in use and keeps the one it
    // displaced; destruction puts that one back. Instances must therefore be destroyed in the
    // reverse order of their creation, which plain local variables guarantee.
    DecifradorFalso() { m_antigo = Decifrador::instalar(this); }
    ~DecifradorFalso() override { Decifrador::instalar(m_antigo); }
    QString desencripta(const QString &textoHex) const override
    {
        // Counted before the prefix is checked, so a text that fails to decipher counts as a call
        // too.
        ++chamadas;
        if (!textoHex.startsWith(u"CIFRA:"))
            throw RuntimeError(5, QStringLiteral("Texto cifrado inválido"));
        // Drops the six characters of the prefix: "CIFRA:nova" gives "nova".
        return textoHex.mid(6);
    }
    // Mutable because desencripta is const; tests read it to prove whether deciphering was reached
    // at all.
    mutable int chamadas = 0;

private:
    const Decifrador *m_antigo = nullptr;
};

QString tcp() { return QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port); }
// Same "place:port" form as tcp(), with the directory of the Unix socket in place of the host
// address.
QString socket() { return QStringLiteral("%1:%2").arg(TestCluster::get().socketDir).arg(TestCluster::get().port); }

// Gives the first column of the first row. A failed statement and an empty result both come back
// as an invalid QVariant, so a comparison with a real value fails in either case.
QVariant umValor(const Ligacao &conn, const QString &sql)
{
    QSqlQuery q(conn.bd());
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

void comoSuperutilizador(const QString &sql)
{
    {
        // The inner block ends the life of the query and the database handle before removeDatabase
        // runs; Qt warns that a connection is still in use if any copy of it is alive at that
        // point.
        QSqlDatabase db = TestCluster::get().superuserConnection(QStringLiteral("su_ligacoes"), QStringLiteral("postgres"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("su_ligacoes"));
}

} // namespace

// Qt Test runs the private slots as tests, in order of declaration, with initTestCase and
// cleanupTestCase once around them all and init before each test and each data row. The tests
// share the role created at the start and the login state that init resets; connections are opened
// and closed within each test.
class TstLigacoes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void abreConnexao_data();
    void abreConnexao();
    void abreConnexaoServidorEmBranco();
    void abreConnexaoPasswordCifrada();
    void abreConnexaoComCifraVerdadeira();
    void abreConnexaoDefineSessao();
    void abreConnexaoSobreLigacaoAberta();
    void abreConnexaoLigacaoGeral();
    void ligacaoGeralVigiaARede();
    void abreConnexaoLocal();
    void fechaETestaLigacao();
    void verSeExisteLogin();
    void selectRetornaCampo();
    void selectRetornaCampoEmTransaccao();

private:
    QString m_role; // a login with an apostrophe, capitals and a non-ASCII letter
};

void TstLigacoes::initTestCase()
{
    // Roles belong to the whole cluster, not to one database, so the process number keeps two
    // processes running at once from colliding on the name.
    m_role = QStringLiteral("O'Brião_Lig%1").arg(QCoreApplication::applicationPid());
    // The role is created in lower case while the tests pass m_role with its capitals, so a login
    // works only if the code under test lower-cases the name. The quoted identifier takes the
    // apostrophe as it is, but the password sits in a literal and needs it doubled; a copy is
    // edited because replace() changes its object. Both values go through a single arg() call, so
    // a "%" sequence in one is not taken for a placeholder.
    comoSuperutilizador(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'")
                            .arg(m_role.toLower(), QString(Password).replace(u'\'', QStringLiteral("''"))));
    // The connections open the server's own database, closed to every login but those let in.
    comoSuperutilizador(QStringLiteral("GRANT CONNECT ON DATABASE postgres TO \"%1\"").arg(m_role.toLower()));
}

void TstLigacoes::cleanupTestCase()
{
    // The privilege has to go first: PostgreSQL refuses to drop a role that still holds a grant on
    // a database.
    comoSuperutilizador(QStringLiteral("REVOKE CONNECT ON DATABASE postgres FROM \"%1\"").arg(m_role.toLower()));
    comoSuperutilizador(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(m_role.toLower()));
}

void TstLigacoes::init()
{
    // The login state is shared by the whole process, so a server, password or type set by one
    // test would otherwise reach the next.
    EstadoLogin::actual() = EstadoLogin();
}

// Each row gives the arguments of one open and what must follow. "abre" is the expected result,
// "inibir" suppresses the message, and "tipoDepois" is what the type variable must hold after the
// call.
void TstLigacoes::abreConnexao_data()
{
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("inibir");
    QTest::addColumn<bool>("abre");
    QTest::addColumn<QString>("tipoDepois");

    QTest::newRow("SQL por TCP") << tcp() << "SQL" << Password << false << true << "SQL";
    // Only a blank type is written back as "SQL"; the next row shows that "sql" is accepted but
    // keeps its own case.
    QTest::newRow("tipo em branco passa a SQL") << tcp() << "  " << Password << false << true << "SQL";
    QTest::newRow("sql em minusculas") << tcp() << "sql" << Password << false << true << "sql";
    QTest::newRow("password errada") << tcp() << "SQL" << "errada" << false << false << "SQL";
    QTest::newRow("password errada sem mensagem") << tcp() << "SQL" << "errada" << true << false << "SQL";
    // No password is given: over the socket the session belongs to the cluster's peer user,
    // whatever login name is passed.
    QTest::newRow("WIN pelo socket") << socket() << "Win" << "" << false << true << "Win";
    QTest::newRow("tipo desconhecido") << tcp() << "NT" << Password << false << false << "NT";
    QTest::newRow("servidor inexistente") << "127.0.0.1:1" << "SQL" << Password << false << false << "SQL";
}

void TstLigacoes::abreConnexao()
{
    QFETCH(QString, servidor);
    QFETCH(QString, tipo);
    QFETCH(QString, password);
    QFETCH(bool, inibir);
    QFETCH(bool, abre);
    QFETCH(QString, tipoDepois);

    RecordingPrompter prompter;
    Ligacao conn;
    // The type and password are passed as variables the call may write to, so copies are used and
    // the fetched originals stay available for comparison.
    QString tipoVar = tipo;
    QString passwordVar = password;
    QSqlError erro;
    // The database is asked for as "Master", yet the check on current_database() below expects
    // "postgres": the name is translated on the way.
    const bool ok = Mervo::Abre_Connexao(conn, servidor, QStringLiteral("Master"), m_role, passwordVar, QString(),
                                         tipoVar, 15, 5, inibir, &erro);
    QCOMPARE(ok, abre);
    QCOMPARE(tipoVar, tipoDepois);
    QCOMPARE(passwordVar, password);
    QVERIFY(!conn.vazia()); // a new object whatever the outcome
    QCOMPARE(conn.aberta(), abre);
    if (abre) {
        QVERIFY(erro.type() == QSqlError::NoError);
        QCOMPARE(umValor(conn, QStringLiteral("SELECT current_database()")).toString(), QStringLiteral("postgres"));
        // Under "WIN" the login name passed is ignored in favour of the peer user; under "SQL" the
        // session must carry the lower-cased role.
        const QString esperado = tipo.toUpper() == u"WIN" ? TestCluster::get().peerUser : m_role.toLower();
        QCOMPARE(umValor(conn, QStringLiteral("SELECT session_user")).toString(), esperado);
        QVERIFY(prompter.calls.isEmpty());
    } else {
        // The error is filled in on every failing row, including the one whose message is
        // suppressed.
        QVERIFY(erro.type() != QSqlError::NoError);
        if (inibir) {
            QVERIFY(prompter.calls.isEmpty());
        } else {
            QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
            const PromptCall &c = prompter.calls.first();
            // The title is the same for every failure, while the advice to check the login must be
            // absent when the server cannot be reached: comparing the two booleans makes a
            // needless prefix fail as well as a lacking one.
            QCOMPARE(c.titulo, QStringLiteral("Não foi possível estabelecer a Ligação"));
            // A refused password and the login's own values are told to check them.
            QCOMPARE(c.mensagem.startsWith(QStringLiteral("Verifique o Login / Password Introduzidos\r\r")),
                     password == u"errada" || tipo == u"NT");
            QVERIFY(c.mensagem.size() > 20); // the error's description
            QCOMPARE(c.icon, 2);
            QCOMPARE(c.botoes, QStringList{QStringLiteral("&Ok")});
        }
    }
    Mervo::Fecha_Conneccao(conn);
}

// A blank server, null or spaces only, makes the call return false before it does anything else.
// The connection handed in is already open, so any interference with it would show in its name or
// state.
void TstLigacoes::abreConnexaoServidorEmBranco()
{
    RecordingPrompter prompter;
    DecifradorFalso decifrador;
    TestDatabase db(QStringLiteral("lig_branco"), QStringLiteral("lig_branco"), TestDatabase::Forma::Simples);
    Ligacao conn(db.connection());
    for (const QString &servidor : {QString(), QStringLiteral("   ")}) {
        QString tipo, password = QStringLiteral("antiga");
        QVERIFY(!Mervo::Abre_Connexao(conn, servidor, QStringLiteral("Master"), m_role, password,
                                      QStringLiteral("CIFRA:nova"), tipo));
        QCOMPARE(password, QStringLiteral("antiga"));
        // The blank type is not replaced by "SQL" here, as it would be once a server is given.
        QCOMPARE(tipo, QString());
        QCOMPARE(conn.nome(), QStringLiteral("lig_branco"));
        QVERIFY(conn.aberta());
    }
    // Zero calls prove that the server is checked before the enciphered password is deciphered.
    QCOMPARE(decifrador.chamadas, 0);
    QVERIFY(prompter.calls.isEmpty());
}

void TstLigacoes::abreConnexaoPasswordCifrada()
{
    RecordingPrompter prompter;
    DecifradorFalso decifrador;
    Ligacao conn;
    QString tipo = QStringLiteral("SQL");

    // A non-blank enciphered password overwrites the plain one.
    QString password = QStringLiteral("ignorada");
    QVERIFY(Mervo::Abre_Connexao(conn, tcp(), QStringLiteral("postgres"), m_role, password,
                                 QStringLiteral("CIFRA:") + Password, tipo, 15, 5));
    QCOMPARE(password, Password);

    // A blank one leaves the plain password as it is.
    QVERIFY(Mervo::Abre_Connexao(conn, tcp(), QStringLiteral("postgres"), m_role, password, QStringLiteral("   "),
                                 tipo, 15, 5));
    QCOMPARE(password, Password);
    // Two opens but one call: the blank enciphered password never reached the decipherer.
    QCOMPARE(decifrador.chamadas, 1);

    // A text that cannot be deciphered: the failure message, and the open connection untouched.
    const QString antes = conn.nome();
    QVERIFY(!Mervo::Abre_Connexao(conn, tcp(), QStringLiteral("postgres"), m_role, password,
                                  QStringLiteral("lixo"), tipo, 15, 5));
    QCOMPARE(password, Password);
    QCOMPARE(conn.nome(), antes);
    QVERIFY(conn.aberta());
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    // The text of the exception thrown by the fake decipherer ends the message shown to the user.
    QVERIFY(prompter.calls.first().mensagem.endsWith(QStringLiteral("Texto cifrado inválido")));
    Mervo::Fecha_Conneccao(conn);
}

void TstLigacoes::abreConnexaoComCifraVerdadeira()
{
    // Enciphered as the program keeps such passwords: cipher 0 under the fixed pass phrase.
    clsEncripta facade;
    // No fake is installed in this test, so the round trip runs through the real decipherer.
    const QString cifrada =
        QString::fromStdU16String(facade.Encripta(0, u"VelaPortoSul", Password.toStdU16String()));
    // Guards the test itself: an empty cipher text would count as blank and leave "ignorada" in
    // place, and an unchanged one would prove nothing about deciphering.
    QVERIFY(!cifrada.isEmpty() && cifrada != Password);
    Ligacao conn;
    QString tipo = QStringLiteral("SQL"), password = QStringLiteral("ignorada");
    QVERIFY(Mervo::Abre_Connexao(conn, tcp(), QStringLiteral("postgres"), m_role, password, cifrada, tipo, 15, 5, true));
    QCOMPARE(password, Password);

    // Text that is no cipher text fails with the message before the open connection is touched.
    RecordingPrompter prompter;
    // The prompter is created only after the successful open, so the single message recorded
    // belongs to this call.
    QVERIFY(!Mervo::Abre_Connexao(conn, tcp(), QStringLiteral("postgres"), m_role, password, QStringLiteral("zz"),
                                  tipo, 15, 5));
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QVERIFY(conn.aberta());
    QCOMPARE(password, Password);
    Mervo::Fecha_Conneccao(conn);
}

void TstLigacoes::abreConnexaoDefineSessao()
{
    Ligacao conn;
    QString tipo = QStringLiteral("SQL"), password = Password;
    // The database name is given in capitals and must be lower-cased to be found.
    QVERIFY(Mervo::Abre_Connexao(conn, tcp(), QStringLiteral("POSTGRES"), m_role, password, QString(), tipo, 15, 5));
    QCOMPARE(umValor(conn, QStringLiteral("SHOW statement_timeout")).toString(), QStringLiteral("15s"));
    // Any query on it reads amounts exactly, beyond what a double holds.
    QCOMPARE(umValor(conn, QStringLiteral("SELECT 123456789012345.0001::numeric(19,4)")),
             QVariant(QStringLiteral("123456789012345.0001")));
    // The server keeps ASCII only in the name: every other byte shows as "?".
    QString ascii;
    for (const char c : m_role.toLower().toUtf8())
        ascii += static_cast<unsigned char>(c) < 128 ? QChar::fromLatin1(c) : QChar(u'?');
    QCOMPARE(umValor(conn, QStringLiteral("SHOW application_name")).toString(), QStringLiteral("Zelvani:") + ascii);

    // No limit: 0. Under "WIN" the name is the session's login.
    tipo = QStringLiteral("WIN");
    // The type and database stay valid with an empty login name, since "WIN" does not need one.
    QVERIFY(Mervo::Abre_Connexao(conn, socket(), QStringLiteral("postgres"), QString(), password, QString(), tipo, 0, 0));
    QCOMPARE(umValor(conn, QStringLiteral("SHOW statement_timeout")).toString(), QStringLiteral("0"));
    QCOMPARE(umValor(conn, QStringLiteral("SHOW application_name")).toString(),
             QStringLiteral("Zelvani:") + TestCluster::get().peerUser);

    // A command longer than the command time-out is cancelled.
    tipo = QStringLiteral("WIN");
    // The limit of one second is shorter than the three-second sleep below.
    QVERIFY(Mervo::Abre_Connexao(conn, socket(), QStringLiteral("postgres"), QString(), password, QString(), tipo, 1, 5));
    QSqlQuery q(conn.bd());
    QVERIFY(!q.exec(QStringLiteral("SELECT pg_sleep(3)")));
    // SQLSTATE 57014 is PostgreSQL's code for a cancelled query, which tells the time-out apart
    // from a lost connection or a bad statement.
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("57014"));
    // The query object outlives the close below, so its result is released first.
    q.finish();
    Mervo::Fecha_Conneccao(conn);
}

void TstLigacoes::abreConnexaoSobreLigacaoAberta()
{
    RecordingPrompter prompter;
    Ligacao conn;
    QString tipo = QStringLiteral("WIN"), password;
    QVERIFY(Mervo::Abre_Connexao(conn, socket(), QStringLiteral("postgres"), QString(), password, QString(), tipo));
    // The copy shares the connection rather than opening its own, so it sees the old object being
    // closed when conn is reopened.
    const Ligacao copia = conn; // another variable holding the same object
    const QString primeiro = conn.nome();

    // Reopening closes the old object and leaves a new one, unopened on failure.
    password = QStringLiteral("errada");
    tipo = QStringLiteral("SQL");
    QVERIFY(!Mervo::Abre_Connexao(conn, tcp(), QStringLiteral("postgres"), m_role, password, QString(), tipo, 15, 5,
                                  true));
    QVERIFY(!conn.vazia());
    // The name changes even though the open failed: the new object takes the variable's place
    // before the outcome is known.
    QVERIFY(conn.nome() != primeiro);
    QVERIFY(!conn.aberta());
    QVERIFY(!copia.aberta());
    QVERIFY(QSqlDatabase::contains(primeiro)); // still held by `copia`

    // The last variable letting go removes the object's connection name.
    const QString segundo = conn.nome();
    // conn is the only holder of the second object, so closing it also removes the name; the first
    // one lives on until the copy goes out of scope.
    Mervo::Fecha_Conneccao(conn);
    QVERIFY(conn.vazia());
    QVERIFY(!QSqlDatabase::contains(segundo));
}

// The shared connection is known by a fixed name, and code elsewhere reaches it through that name.
// Opening it must therefore reuse the name instead of making a new object, unlike the ordinary
// variables of the test above.
void TstLigacoes::abreConnexaoLigacaoGeral()
{
    RecordingPrompter prompter;
    TestDatabase db(QStringLiteral("lig_geral"), QStringLiteral("lig_geral_su"), TestDatabase::Forma::Simples);
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("WIN"), password;
    QVERIFY(Mervo::Abre_Connexao(geral, socket(), db.name(), QString(), password, QString(), tipo, 15, 15, true));
    QCOMPARE(geral.nome(), LigacaoGeral);
    QVERIFY(QSqlDatabase::database(LigacaoGeral).isOpen());
    QCOMPARE(umValor(Ligacao::geral(), QStringLiteral("SELECT current_database()")).toString(), db.name());

    // Reopened in place: the shared connection keeps its name.
    QVERIFY(Mervo::Abre_Connexao(geral, socket(), QStringLiteral("postgres"), QString(), password, QString(), tipo));
    QCOMPARE(geral.nome(), LigacaoGeral);
    QCOMPARE(umValor(Ligacao::geral(), QStringLiteral("SELECT current_database()")).toString(),
             QStringLiteral("postgres"));

    Mervo::Fecha_Conneccao(geral);
    QVERIFY(geral.vazia());
    // The false argument keeps Qt from opening the connection as a side effect of looking it up.
    QVERIFY(!QSqlDatabase::database(LigacaoGeral, false).isOpen());
    // Closing empties the variable but leaves the fixed name registered, so the test removes it
    // before another one uses it.
    QSqlDatabase::removeDatabase(LigacaoGeral);
}

void TstLigacoes::ligacaoGeralVigiaARede()
{
    RecordingPrompter prompter;
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), password = Password;
    // TCP is needed here: the keep-alive settings have no effect on a Unix socket.
    QVERIFY(Mervo::Abre_Connexao(geral, tcp(), QStringLiteral("postgres"), m_role, password, QString(), tipo, 15, 5));

    // The server's end notices a vanished workstation within a minute, idle or with an answer
    // unacknowledged, and a running statement looks for it every ten seconds.
    const QList<std::pair<QString, QString>> servidor{{QStringLiteral("tcp_keepalives_idle"), QStringLiteral("30")},
                                                      {QStringLiteral("tcp_keepalives_interval"), QStringLiteral("10")},
                                                      {QStringLiteral("tcp_keepalives_count"), QStringLiteral("3")},
                                                      {QStringLiteral("tcp_user_timeout"), QStringLiteral("60000")},
                                                      {QStringLiteral("client_connection_check_interval"),
                                                       QStringLiteral("10s")}};
    // For an idle connection the server waits 30 s and then sends 3 probes 10 s apart, 60 s in
    // all; the user time-out of 60000 ms gives the same minute for unacknowledged data. The values
    // are compared as SHOW prints them, so the last one carries its unit.
    for (const auto &[nome, valor] : servidor)
        QCOMPARE(umValor(geral, QStringLiteral("SHOW ") + nome).toString(), valor);

    // The workstation's end: the socket libpq opened.
    const int fd = PQsocket(ligacaoPq(geral.bd()));
    QVERIFY(fd >= 0);
    // Returns -1 when the option cannot be read, a value that none of the expected settings has.
    const auto opcao = [fd](int nivel, int nome) {
        int v = -1;
        socklen_t n = sizeof v;
        return ::getsockopt(fd, nivel, nome, &v, &n) == 0 ? v : -1;
    };
    // A server that stops answering is found within 15 s, idle (4 s, then a probe every 2 s, 4
    // of them) or in the middle of a statement (10 s without an acknowledgement).
    QCOMPARE(opcao(SOL_SOCKET, SO_KEEPALIVE), 1);
    // 4 s of silence plus 4 probes 2 s apart makes 12 s, inside the 15 s limit.
    QCOMPARE(opcao(IPPROTO_TCP, TCP_KEEPIDLE), 4);
    QCOMPARE(opcao(IPPROTO_TCP, TCP_KEEPINTVL), 2);
    QCOMPARE(opcao(IPPROTO_TCP, TCP_KEEPCNT), 4);
    QCOMPARE(opcao(IPPROTO_TCP, TCP_USER_TIMEOUT), 10000);
    QVERIFY(prompter.calls.isEmpty());

    Mervo::Fecha_Conneccao(geral);
    QSqlDatabase::removeDatabase(LigacaoGeral);
}

void TstLigacoes::abreConnexaoLocal()
{
    RecordingPrompter prompter;
    TestDatabase db(QStringLiteral("lig_local"), QStringLiteral("lig_local_su"), TestDatabase::Forma::Simples);
    // A reference to the live state, not a copy: changing a field here affects the next local
    // open, which takes its server, database, login, password and type from it.
    EstadoLogin &login = EstadoLogin::actual();
    login.ServidorActual = tcp();
    login.BaseDadosActual = db.name().toUpper(); // names are lower-cased
    login.UtilizadorActual = m_role;
    login.PasswordActual = Password;
    login.TipoAutenticacao = QStringLiteral("SQL");

    Ligacao conn;
    QVERIFY(Mervo::Abre_Connexao_Local(conn));
    QCOMPARE(umValor(conn, QStringLiteral("SELECT current_database()")).toString(), db.name());
    // The default command time-out is 600 s, which PostgreSQL prints as "10min".
    QCOMPARE(umValor(conn, QStringLiteral("SHOW statement_timeout")).toString(), QStringLiteral("10min"));

    // SetNothing False reopens the same object.
    const QString nome = conn.nome();
    QVERIFY(Mervo::Abre_Connexao_Local(conn, 600, 60, false, false, false));
    QCOMPARE(conn.nome(), nome);
    QVERIFY(conn.aberta());
    QVERIFY(Mervo::Abre_Connexao_Local(conn));
    // With the default arguments the object is replaced, and as no other variable holds the old
    // one, its name disappears too.
    QVERIFY(conn.nome() != nome);
    QVERIFY(!QSqlDatabase::contains(nome));

    // A blank type is not replaced here: the open fails with the run-time error report.
    login.TipoAutenticacao = QString();
    QVERIFY(!Mervo::Abre_Connexao_Local(conn));
    QCOMPARE(login.TipoAutenticacao, QString());
    QVERIFY(!conn.aberta());
    // A failed local open is reported as a run-time error, with the number and description in
    // their own fields and an empty message, not as the information message Abre_Connexao gives.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    const PromptCall &c = prompter.calls.first();
    QCOMPARE(c.titulo, QStringLiteral("Abre_Conexao_Local"));
    QCOMPARE(c.mensagem, QString());
    QCOMPARE(c.icon, 0);
    QVERIFY(c.errorNumber != 0);
    QVERIFY(!c.errorDescription.isEmpty());

    // Suppressed: no report.
    login.TipoAutenticacao = QStringLiteral("SQL");
    login.PasswordActual = QStringLiteral("errada");
    // Clears the earlier report so that the check below concerns only the suppressed call.
    prompter.clear();
    QSqlError erro;
    QVERIFY(!Mervo::Abre_Connexao_Local(conn, 600, 5, true, false, true, &erro));
    QVERIFY(prompter.calls.isEmpty());
    // Suppressing the report does not suppress the error handed back to the caller.
    QVERIFY(erro.type() != QSqlError::NoError);
    Mervo::Fecha_Conneccao(conn);
}

void TstLigacoes::fechaETestaLigacao()
{
    Ligacao conn;
    Mervo::Fecha_Conneccao(conn); // empty: nothing happens
    QVERIFY(conn.vazia());
    QVERIFY(!Mervo::Testa_Connection(conn));

    QString tipo = QStringLiteral("WIN"), password;
    QVERIFY(Mervo::Abre_Connexao(conn, socket(), QStringLiteral("postgres"), QString(), password, QString(), tipo));
    QVERIFY(Mervo::Testa_Connection(conn));
    QVERIFY(!Mervo::Sp_Detach_Db(conn, QStringLiteral("zelvani")));
    // Closes the underlying database directly, leaving a variable that is not empty but whose
    // connection is shut; the test of the connection must tell that from an open one.
    conn.bd().close();
    QVERIFY(!Mervo::Testa_Connection(conn));
    Mervo::Fecha_Conneccao(conn); // already closed
    QVERIFY(conn.vazia());
}

void TstLigacoes::verSeExisteLogin()
{
    RecordingPrompter prompter;
    EstadoLogin &login = EstadoLogin::actual();
    // The lookup logs in as the user in the login state with the password passed in; its third
    // argument is only the name to search for.
    login.UtilizadorActual = m_role;
    login.TipoAutenticacao = QString();

    QCOMPARE(Mervo::Ver_se_Existe_Login(tcp(), Password, m_role), Mervo::ExisteLogin::Existe);
    QCOMPARE(login.TipoAutenticacao, QStringLiteral("SQL")); // the blank type is written back
    // The stored name is in lower case, so the upper-case form, accented letter included, must be
    // folded before comparing.
    QCOMPARE(Mervo::Ver_se_Existe_Login(tcp(), Password, m_role.toUpper()), Mervo::ExisteLogin::Existe);
    // The text must be compared as a plain value: pasted into the statement, its OR condition
    // would match every row and give Existe.
    QCOMPARE(Mervo::Ver_se_Existe_Login(tcp(), Password, QStringLiteral("x' OR '1'='1")),
             Mervo::ExisteLogin::Ausente);
    QVERIFY(prompter.calls.isEmpty());

    // Whether the login exists is unknown when the server cannot be asked.
    QSqlError erro;
    // A third result keeps "could not ask" apart from "not there", so a caller does not take a
    // refused password for an absent login.
    QCOMPARE(Mervo::Ver_se_Existe_Login(tcp(), QStringLiteral("errada"), m_role, &erro),
             Mervo::ExisteLogin::Desconhecido);
    QVERIFY(erro.type() != QSqlError::NoError);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
}

// Reads one named column of a select's first row. Each case pairs a statement, a column and the
// "zero" switch with the value expected.
void TstLigacoes::selectRetornaCampo()
{
    TestDatabase db(QStringLiteral("lig_campo"), QStringLiteral("lig_campo_su"), TestDatabase::Forma::Simples);
    db.exec(QStringLiteral("CREATE TABLE t (numregisto bigint, nome varchar(20), valor numeric(19,4))"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'Lisboa', 12.5), (2, NULL, NULL)"));
    const Ligacao conn(db.connection());

    struct Caso {
        FragmentoSql sql;
        QString campo;
        // When true, a value that cannot be had, whether NULL, without a row or without such a
        // column, comes back as 0; when false, as an invalid QVariant.
        bool zero;
        QVariant esperado;
    };
    const FragmentoSql um(QStringLiteral("SELECT * FROM t WHERE numregisto = ?"), {1});
    const FragmentoSql dois(QStringLiteral("SELECT * FROM t WHERE numregisto = ?"), {2});
    // The apostrophe travels as a bound value, so the statement stays valid and simply matches no
    // row.
    const FragmentoSql nenhum(QStringLiteral("SELECT * FROM t WHERE nome = ?"), {QStringLiteral("O'Neil")});
    // "NOME" finds the column nome, so case does not matter. The value 12.5 is stored with four
    // decimals and returns as the text "12.5000". A select that fails outright gives the same
    // invalid value as one without rows.
    const QList<Caso> casos{
        {um, QStringLiteral("NOME"), false, QStringLiteral("Lisboa")},
        {um, QStringLiteral("valor"), false, QStringLiteral("12.5000")}, // exact text
        {dois, QStringLiteral("nome"), false, QVariant()},
        {dois, QStringLiteral("nome"), true, 0},
        {nenhum, QStringLiteral("nome"), false, QVariant()},
        {nenhum, QStringLiteral("nome"), true, 0},
        {um, QStringLiteral("naoexiste"), true, 0},
        {FragmentoSql(QStringLiteral("SELECT * FROM naoexiste")), QStringLiteral("nome"), false, QVariant()},
    };
    for (const Caso &c : casos) {
        const QVariant v = Mervo::Select_Retorna_Campo_var(c.sql, c.campo, conn, c.zero);
        // Validity is compared on its own because a typed null is still a valid QVariant, and
        // would otherwise be hard to tell from the invalid one expected.
        QCOMPARE(v.isValid(), c.esperado.isValid());
        QCOMPARE(v, c.esperado);
    }
    // An empty connection variable gives an invalid value rather than an exception.
    QCOMPARE(Mervo::Select_Retorna_Campo_var(um, QStringLiteral("nome"), Ligacao()), QVariant());
}

// PostgreSQL refuses every further statement in a transaction once one has failed, until it is
// rolled back. The read must therefore contain its own failure, or the caller's pending work would
// be lost.
void TstLigacoes::selectRetornaCampoEmTransaccao()
{
    TestDatabase db(QStringLiteral("lig_transaccao"), QStringLiteral("lig_tr_su"), TestDatabase::Forma::Simples);
    db.exec(QStringLiteral("CREATE TABLE t (nome varchar(20))"));
    QSqlDatabase bd = db.connection();
    const Ligacao conn(bd);
    QVERIFY(bd.transaction());
    QSqlQuery q(bd);
    // This row is not committed yet, so only a read on this same connection can see it.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES ('Porto')")));
    QCOMPARE(Mervo::Select_Retorna_Campo_var(FragmentoSql(QStringLiteral("SELECT x FROM naoexiste")),
                                             QStringLiteral("x"), conn),
             QVariant());
    // The transaction goes on, its own rows visible.
    QCOMPARE(Mervo::Select_Retorna_Campo_var(FragmentoSql(QStringLiteral("SELECT nome FROM t")),
                                             QStringLiteral("nome"), conn),
             QVariant(QStringLiteral("Porto")));
    // Would be refused if the failed read had left the transaction aborted.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES ('Faro')")));
    QVERIFY(bd.commit());
    // The count is the real proof: COMMIT on an aborted transaction rolls back instead, which
    // would leave no table rows. Porto and Faro make 2.
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM t")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
}

// The class with Q_OBJECT is defined in a .cpp, so moc's output for it has to be included below
// for the program to link.
ZELVANI_TEST_MAIN(TstLigacoes)
#include "tst_ligacoes.moc"
