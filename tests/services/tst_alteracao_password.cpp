// A login changes its own password: proved by the server, changed on the server and in the
// users row together, refused with the exact texts, and only a verifier ever sent.
#include "services/alteracao_password.h"
#include "services/bloqueios.h"
#include "support/linhas_sql.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "util/ediv.h"
#include "util/sessao.h"

#include "apoio_outros_produtos.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Runs the password change against a real PostgreSQL cluster. Before each test init creates a
// fresh role and database and fills the process-wide login state; cleanup takes them down again.
// The tests open the login's row with abre and then call grava, which tells whether the password
// was saved. The outcome is read from three places: the messages caught by the recording prompter,
// the users table seen through m_base, and a real login attempt through entra.
const QString Titulo = QStringLiteral("Alteração de Password");
// The quote makes each statement that carries this password depend on correct escaping.
const QString Velha = QStringLiteral("Velha'1");

// A function, not a constant, so the cluster is asked for its port when a test runs and not during
// static initialisation.
QString tcp() { return QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port); }

} // namespace

class TstAlteracaoPassword : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Roles belong to the whole cluster, not to one database, so the name carries the process
        // id and a counter. Qt Test calls init before each data row too, and each row gets its own
        // role.
        static int n = 0;
        m_role = QStringLiteral("altpwd_%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
        m_base.emplace(QStringLiteral("altpwd_%1").arg(n), QStringLiteral("altpwd_su"));
        // Velha is const and replace works in place, hence the copy; Velha'1 goes into the
        // statement as Velha''1.
        m_base->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(m_role, QString(Velha).replace(QStringLiteral("'"), QStringLiteral("''"))));
        m_base->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(m_base->db().name(), m_role));
        m_base->exec(QStringLiteral("GRANT SELECT, UPDATE ON utilizador TO %1").arg(m_role));
        // The row holds the login in upper case while the role is lower case, so abre has to match
        // without regard to case. U2 is there to show that other rows stay untouched.
        m_base->exec(QStringLiteral("INSERT INTO utilizador VALUES ('U1', '%1', 'antiga', 1), ('U2', 'outro', 'x', 1)")
                         .arg(m_role.toUpper()));
        // This state outlives a single test, so the fields that tests change are set again here;
        // servidorInacessivel and socketSemPassword both alter it.
        EstadoLogin &e = EstadoLogin::actual();
        e.ServidorActual = tcp();
        e.BaseDadosActual = m_base->db().name();
        e.UtilizadorActual = m_role;
        e.PasswordActual = Velha;
        e.TipoAutenticacao = QStringLiteral("SQL");
    }
    void cleanup()
    {
        // The database goes first: PostgreSQL refuses to drop a role while grants to it remain.
        m_base.reset();
        QSqlDatabase admin = TestCluster::get().superuserConnection(QStringLiteral("altpwd_admin"), QStringLiteral("postgres"));
        if (admin.open())
            QSqlQuery(admin).exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_role));
        admin = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("altpwd_admin"));
    }

    void grava()
    {
        RecordingPrompter p;
        AlteracaoPassword a;
        QVERIFY(a.abre(m_role));
        QCOMPARE(a.codigo(), QStringLiteral("U1"));
        QCOMPARE(a.login(), m_role.toUpper());

        // Blanks at the ends belong to the new password.
        const QString nova = QStringLiteral(" Nova 2 ");
        const AlteracaoPassword::Resultado r = a.grava(Velha, nova, nova);
        QVERIFY(r.gravado);
        QCOMPARE(p.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(p.calls[0].titulo, Titulo);
        QCOMPARE(p.calls[0].mensagem,
                 QStringLiteral("Password Alterada com sucesso!\rIntroduza-a novamente para trabalhar na aplicação."));
        QCOMPARE(p.calls[0].icon, 0);

        // Three logins are needed: the new password works, the old one is gone, and the trimmed
        // form fails, which proves that the blanks reached the server.
        QVERIFY(entra(nova));
        QVERIFY(!entra(Velha));
        QVERIFY(!entra(nova.trimmed()));
        // The row takes the encrypted text of the same password and its alterapwd drops from 1 to
        // 0, while U2 keeps both columns.
        QCOMPARE(apoio::linhas(m_base->bd(), QStringLiteral("SELECT password, alterapwd FROM utilizador ORDER BY codigo")),
                 (QStringList{EDiv::Encrypt(nova) + QStringLiteral("|0"), QStringLiteral("x|1")}));
        // The server holds a verifier, and the login state keeps what was typed at login.
        QCOMPARE(apoio::linhas(m_base->bd(), QStringLiteral("SELECT left(rolpassword, 14) FROM pg_authid WHERE rolname = '%1'")
                                                 .arg(m_role)),
                 QStringList{QStringLiteral("SCRAM-SHA-256$")});
        QCOMPARE(EstadoLogin::actual().PasswordActual, Velha);
    }

    void recusas_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("nova");
        QTest::addColumn<QString>("confirmacao");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("focoNova");
        // A password of blanks alone is refused like an empty one, though blanks around other text
        // are kept, as grava shows.
        QTest::newRow("em branco") << Velha << "   " << "   " << "Não são permitidas passwords em branco (vazias)!" << true;
        QTest::newRow("vazia") << Velha << "" << "" << "Não são permitidas passwords em branco (vazias)!" << true;
        QTest::newRow("confirmacao noutra caixa") << Velha << "Nova" << "nova"
                                                  << "A password introduzida não corresponde à confirmação!" << true;
        QTest::newRow("confirmacao com branco") << Velha << "Nova" << "Nova "
                                                << "A password introduzida não corresponde à confirmação!" << true;
        // The ÿ is U+00FF, the last Latin-1 character, and is refused all the same; the ł of the
        // next row, U+0142, lies beyond that range. The message names the character found.
        QTest::newRow("y com trema") << Velha << "abcÿ" << "abcÿ" << "A password não pode conter o carácter \"ÿ\"."
                                     << true;
        QTest::newRow("fora do codigo") << Velha << "ab\u0142" << "ab\u0142"
                                        << "A password não pode conter o carácter \"\u0142\"." << true;
        // Faults in the new password send the focus to its field; a wrong current password leaves
        // the focus where it is.
        QTest::newRow("actual errada") << "errada" << "Nova" << "Nova" << "A Password actual não é válida!" << false;
        QTest::newRow("actual em branco") << "" << "Nova" << "Nova" << "A Password actual não é válida!" << false;
    }
    void recusas()
    {
        QFETCH(QString, actual);
        QFETCH(QString, nova);
        QFETCH(QString, confirmacao);
        QFETCH(QString, texto);
        QFETCH(bool, focoNova);
        RecordingPrompter p;
        AlteracaoPassword a;
        QVERIFY(a.abre(m_role));
        const AlteracaoPassword::Resultado r = a.grava(actual, nova, confirmacao);
        QVERIFY(!r.gravado);
        QCOMPARE(r.foco, focoNova ? AlteracaoPassword::Foco::NovaPassword : AlteracaoPassword::Foco::Fica);
        QCOMPARE(p.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(p.calls[0].titulo, Titulo);
        QCOMPARE(p.calls[0].mensagem, texto);
        QCOMPARE(p.calls[0].icon, 2);
        QCOMPARE(p.calls[0].botoes, QStringList{QStringLiteral("&Ok")});
        QVERIFY(entra(Velha));
        QCOMPARE(apoio::linhas(m_base->bd(), QStringLiteral("SELECT password FROM utilizador WHERE codigo = 'U1'")),
                 QStringList{QStringLiteral("antiga")});
    }

    // The row and the server password change together: a refused update takes the server's
    // change back.
    void falhaNaLinhaDesfazPassword_data()
    {
        QTest::addColumn<QString>("estrago");
        QTest::addColumn<QString>("descricao");
        QTest::newRow("sem direito de alterar") << "REVOKE UPDATE ON utilizador FROM %1"
                                                << "O login não tem permissão no servidor de base de dados";
        QTest::newRow("linha apagada") << "DELETE FROM utilizador WHERE codigo = 'U1'"
                                       << "O utilizador %1 não existe criado nesta empresa!";
    }
    void falhaNaLinhaDesfazPassword()
    {
        QFETCH(QString, estrago);
        QFETCH(QString, descricao);
        RecordingPrompter p;
        AlteracaoPassword a;
        QVERIFY(a.abre(m_role));
        // The damage comes after abre, so the row is found at first and the failure arises only
        // inside grava.
        m_base->exec(estrago.arg(m_role));
        QVERIFY(!a.grava(Velha, QStringLiteral("Nova"), QStringLiteral("Nova")).gravado);
        QCOMPARE(p.operations(), QStringList{QStringLiteral("alertError")});
        QCOMPARE(p.calls[0].titulo, Titulo);
        QCOMPARE(p.calls[0].mensagem, QStringLiteral("cmdGravar_Click"));
        QVERIFY2(p.calls[0].errorDescription.contains(descricao.arg(m_role.toUpper())),
                 qPrintable(p.calls[0].errorDescription));
        QVERIFY(p.calls[0].errorNumber != 0);
        // ALTER ROLE is transactional in PostgreSQL, so rolling back takes the new password away
        // together with the change to the row.
        QVERIFY(entra(Velha));
        QVERIFY(!entra(QStringLiteral("Nova")));
    }

    // His own role's row held by another of his sessions (any login may change his own password
    // and leave it uncommitted): the change gives up at the bound, names him, and changes nothing.
    void linhaDoLoginPresa()
    {
        QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("altpwd_outra"));
        outra.setHostName(QStringLiteral("127.0.0.1"));
        outra.setPort(TestCluster::get().port);
        outra.setDatabaseName(m_base->db().name());
        outra.setUserName(m_role);
        outra.setPassword(Velha);
        QVERIFY2(outra.open(), qPrintable(outra.lastError().text()));
        QVERIFY(outra.transaction());
        QSqlQuery q(outra);
        // The open transaction keeps the role's catalogue row locked until the rollback below. It
        // sets the same password again, so the lock is the only thing it brings in.
        QVERIFY2(q.exec(QStringLiteral("ALTER ROLE %1 PASSWORD 'Velha''1'").arg(m_role)), qPrintable(q.lastError().text()));

        // The limit is shared state, so the old value is kept and put back; 1.5 seconds keeps the
        // wait short.
        const auto limiteAntes = Bloqueios::limite();
        Bloqueios::defineLimite(std::chrono::milliseconds(1500));
        RecordingPrompter p;
        AlteracaoPassword a;
        QVERIFY(a.abre(m_role));
        // The result is held and checked only after the limit is restored and the other session
        // closed, because a failing QVERIFY returns from the test at once and would skip both.
        const bool gravado = a.grava(Velha, QStringLiteral("Nova"), QStringLiteral("Nova")).gravado;
        Bloqueios::defineLimite(limiteAntes);
        QVERIFY(outra.rollback());
        outra.close();
        outra = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("altpwd_outra"));

        QVERIFY(!gravado);
        // Waiting too long is reported as a notice, not through alertError, and the name in the
        // text is the role that holds the lock.
        QCOMPARE(p.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(p.calls[0].titulo, EsperaExcedida::Titulo);
        QCOMPARE(p.calls[0].mensagem, QStringLiteral("A alteração da password esperou demasiado e não foi feita: o login "
                                                     "está bloqueado pelo utilizador %1. Tente novamente.")
                                          .arg(m_role));
        QVERIFY(entra(Velha));
        QVERIFY(!entra(QStringLiteral("Nova")));
        QCOMPARE(apoio::linhas(m_base->bd(), QStringLiteral("SELECT password FROM utilizador WHERE codigo = 'U1'")),
                 QStringList{QStringLiteral("antiga")});
    }

    // A server that does not answer is not reported as a wrong password.
    void servidorInacessivel()
    {
        RecordingPrompter p;
        AlteracaoPassword a;
        // The row is opened while the server address is still good, so only the proof of the
        // current password inside grava meets the dead port.
        QVERIFY(a.abre(m_role));
        // Nothing listens on port 1.
        EstadoLogin::actual().ServidorActual = QStringLiteral("127.0.0.1:1");
        QVERIFY(!a.grava(Velha, QStringLiteral("Nova"), QStringLiteral("Nova")).gravado);
        EstadoLogin::actual().ServidorActual = tcp();
        QCOMPARE(p.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(p.calls[0].titulo, QStringLiteral("Não foi possível estabelecer a Ligação"));
        QCOMPARE(p.calls[0].mensagem, QStringLiteral("O servidor não responde ou não é acessível.\r"
                                                      "Verifique o nome do servidor, a porta e a rede."));
        QVERIFY(entra(Velha));
    }

    // Over the socket the server lets the operating-system account in without a password: any
    // "current password" would pass, so none is taken as proved.
    void socketSemPassword()
    {
        const TestCluster &c = TestCluster::get();
        m_base->exec(QStringLiteral("INSERT INTO utilizador VALUES ('U3', '%1', 'antiga', 1)").arg(c.peerUser));
        // The account name is quoted as an identifier because PostgreSQL would otherwise fold
        // upper case and reject some characters.
        m_base->exec(QStringLiteral("GRANT SELECT, UPDATE ON utilizador TO \"%1\"").arg(c.peerUser));
        EstadoLogin &e = EstadoLogin::actual();
        // A directory in place of the host name makes the connection go over the Unix socket.
        e.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
        e.UtilizadorActual = c.peerUser;
        e.PasswordActual.clear();
        e.TipoAutenticacao = QStringLiteral("WIN");
        RecordingPrompter p;
        AlteracaoPassword a;
        QVERIFY(a.abre(c.peerUser));
        QVERIFY(!a.grava(QStringLiteral("qualquer"), QStringLiteral("Nova"), QStringLiteral("Nova")).gravado);
        QCOMPARE(p.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(p.calls[0].mensagem, QStringLiteral("O servidor não pediu a password nesta ligação: não é possível "
                                                     "verificar a Password actual."));
        // Only the row is looked at here: entra logs in as m_role, not as this account.
        QCOMPARE(apoio::linhas(m_base->bd(), QStringLiteral("SELECT password FROM utilizador WHERE codigo = 'U3'")),
                 QStringList{QStringLiteral("antiga")});
    }

    void semLinha()
    {
        RecordingPrompter p;
        AlteracaoPassword a;
        // A missing row is an ordinary answer: abre returns false after a message that repeats the
        // name as it was given.
        QVERIFY(!a.abre(QStringLiteral("ninguem")));
        QCOMPARE(p.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(p.calls[0].titulo, Titulo);
        QCOMPARE(p.calls[0].mensagem, QStringLiteral("O utilizador ninguem não existe criado nesta empresa!"));
        QCOMPARE(p.calls[0].icon, 2);

        // A database without the users table is an error for the caller.
        m_base->exec(QStringLiteral("DROP TABLE utilizador"));
        QVERIFY_THROWS_EXCEPTION(RuntimeError, a.abre(m_role));
    }

private:
    // Whether the role gets in over TCP with that password.
    bool entra(const QString &password) const
    {
        // The inner block ends the handle's life before removeDatabase, which expects no live
        // handle; the same name is reused on the next call. False means the connection did not
        // open for whatever reason, not only a wrong password.
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("altpwd_entra"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(TestCluster::get().port);
            db.setDatabaseName(m_base->db().name());
            db.setUserName(m_role);
            db.setPassword(password);
            ok = db.open();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("altpwd_entra"));
        return ok;
    }

    QString m_role;
    std::optional<BaseOutrosProdutos> m_base;
};

ZELVANI_TEST_GUILESS_MAIN(TstAlteracaoPassword)
#include "tst_alteracao_password.moc"
