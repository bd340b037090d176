/*
 * Drives the login and password dialog against a real PostgreSQL cluster and checks what it hands
 * back. Setup makes two roles with the same password but lists only one as a user of the company,
 * so a wrong password and a login unknown to the company can be told apart. Each data row fills
 * the two boxes, presses OK and expects either a result or one alert, never both. The remembered
 * login lives in QSettings under the database's name, state the rows share and clear before each
 * run.
 */
#include "apoio_backup.h"
#include "backup/frm_pede_util_password.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include <QLineEdit>
#include <QSettings>
#include <QtTest>

class TstPedeUtilPassword : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void valida_data();
    void valida();
    void fecharNaoAutoriza();

private:
    std::unique_ptr<TestDatabase> m_bd;
    QString m_role;
    QString m_fora;
};

void TstPedeUtilPassword::initTestCase()
{
    QCoreApplication::setOrganizationName("ZelvaniTestes");
    QCoreApplication::setApplicationName("tst_pede_util_password");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    m_bd = apoio_backup::baseDados("pedeutil");
    const QString pid = QString::number(QCoreApplication::applicationPid());
    m_role = "aut_" + pid;
    m_fora = "fora_" + pid;
    for (const QString &r : {m_role, m_fora}) {
        // The doubled quote is SQL escaping: the password is certa's, so a quote in it is
        // exercised too.
        m_bd->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'certa''s'").arg(r));
        m_bd->exec(QStringLiteral("GRANT SELECT ON tabutilizadores TO %1").arg(r));
        m_bd->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(m_bd->name(), r));
    }
    // Stored in upper case while the role is lower case: for process 123 the role is aut_123 and
    // the row holds AUT_123.
    m_bd->exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('%1')").arg(m_role.toUpper()));
    EstadoLogin::actual().ServidorActual = QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port);
}

void TstPedeUtilPassword::cleanupTestCase()
{
    // PostgreSQL refuses to drop a role that still holds privileges, so the database carrying the
    // grants goes first.
    m_bd.reset();
    QSqlDatabase su = TestCluster::get().superuserConnection("su_pedeutil", "postgres");
    QVERIFY(su.open());
    for (const QString &r : {m_role, m_fora})
        QSqlQuery(su).exec("DROP ROLE IF EXISTS " + r);
}

void TstPedeUtilPassword::valida_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("utilizador");
    QTest::newRow("login vazio") << "  " << "certa's" << "Tem que indicar o Login" << "";
    QTest::newRow("password errada") << "@role" << "errada" << "Verifique o Utilizador / Password Introduzidos" << "";
    // This role can connect and read tabutilizadores; only its missing row there rejects it.
    QTest::newRow("não é utilizador") << "@fora" << "certa's"
                                      << "O utilizador selecionado não está criado na empresa que está a tentar repor!"
                                      << "";
    QTest::newRow("outra caixa") << "@ROLE" << "certa's" << "" << "@STORED";
    QTest::newRow("certo") << "@role" << "certa's" << "" << "@STORED";
}

void TstPedeUtilPassword::valida()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, mensagem);
    QFETCH(QString, utilizador);
    // The replacement is case-sensitive, so the two spellings stay distinct: with process 123,
    // @role gives aut_123 and @ROLE gives AUT_123.
    login.replace("@role", m_role).replace("@ROLE", m_role.toUpper()).replace("@fora", m_fora);
    utilizador.replace("@STORED", m_role.toUpper());
    // Removing the group also removes its User key; otherwise a login accepted in an earlier row
    // would prefill the box and fail the empty check below.
    QSettings().remove("frmPedeUtilPassword" + EstadoLogin::actual().BaseDadosActual);
    RecordingPrompter prompter;
    frmPedeUtilPassword d;
    d.prepara("msg", Qt::red);
    QCOMPARE(d.txtLogin()->text(), QString());
    d.txtLogin()->setText(login);
    d.txtPassword()->setText(password);
    d.cmdOK_Click();
    if (mensagem.isEmpty()) {
        QVERIFY(prompter.calls.isEmpty());
        const auto r = d.resultado();
        QVERIFY(r);
        QCOMPARE(r->utilizador, utilizador);
        QCOMPARE(r->login, login);
        QCOMPARE(r->password, password);
        // The login as typed, remembered for this database only.
        frmPedeUtilPassword outra;
        outra.prepara("msg", Qt::red);
        QCOMPARE(outra.txtLogin()->text(), login);
    } else {
        QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
        QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Validação de Utilizadores"));
        QCOMPARE(prompter.calls[0].mensagem, mensagem);
        QCOMPARE(prompter.calls[0].icon, 2);
        QVERIFY(!d.resultado());
        QVERIFY(!QSettings().contains("frmPedeUtilPassword" + EstadoLogin::actual().BaseDadosActual + "/User"));
    }
}

void TstPedeUtilPassword::fecharNaoAutoriza()
{
    frmPedeUtilPassword d;
    d.prepara("msg", Qt::red);
    d.txtLogin()->setText(m_role);
    d.txtPassword()->setText("certa's");
    // The credentials are valid, so only closing explains the absent result.
    d.cmdFechar_Click();
    QVERIFY(!d.resultado());
}

ZELVANI_TEST_MAIN(TstPedeUtilPassword)
#include "tst_pede_util_password.moc"
