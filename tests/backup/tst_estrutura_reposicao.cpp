// The structure steps of a table restore belong to the owner role: a program login is refused
// before anything changes, with the message that says who may; the server's administrator adds
// the column as the owner and goes on working as the program's group.
#include "app/acessos_chaves.h"
#include "app/adatabase.h"
#include "app/apoio_direitos.h"
#include "services/mervo.h"
#include "support/logins_empresa.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "transferencia/transferencia_dados.h"
#include "util/runtime_error.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

class TstEstruturaReposicao : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Has to run before administradorAcrescentaComoDono: it expects TabHoteis to have no column
    // extra, and that test commits one.
    void loginSimplesRecusado();
    void administradorAcrescentaComoDono();
    void tabelasGuardadasSoPeloAdministrador();
    void tabelasRecusadasAntesDaReposicao_data();
    void tabelasRecusadasAntesDaReposicao();
    void viagensRepostasComOsSeusNumeros_data();
    void viagensRepostasComOsSeusNumeros();

private:
    // Gives the first column of the first row as text. A failed query or an empty result gives
    // <nada>, which no expected value here equals, while an SQL NULL gives an empty string; a
    // count of zero gives 0, so the cases stay apart.
    QString valor(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("admin_bd")));
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<nada>");
    }
    QString m_bd;
    QString m_login;
    const QString m_senha = QStringLiteral("Senha-Reposicao1");
};

void TstEstruturaReposicao::initTestCase()
{
    const TestCluster &c = TestCluster::get();
    const qint64 pid = QCoreApplication::applicationPid();
    // The process number keeps two runs on the same server from sharing names: process 4242 gets
    // t_estrutura_reposicao_4242 and er4242_clerk. Both begin with a letter and are all lower
    // case, so the DROP statements of cleanupTestCase can use them without quotes.
    m_bd = QStringLiteral("t_estrutura_reposicao_%1").arg(pid);
    m_login = QStringLiteral("er%1_clerk").arg(pid);
    RecordingPrompter prompter;
    // CriaBaseDados receives only a name and a place for the error, so the server and the user are
    // put in the shared login state before it is called.
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.UtilizadorActual = c.superuser;
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(m_bd, &erro), qPrintable(erro));
    // This connection is to the postgres database, not the new one, because PostgreSQL will not
    // drop the database a session is connected to; cleanupTestCase finds it again by its name,
    // admin.
    QSqlDatabase admin = c.superuserConnection(QStringLiteral("admin"), QStringLiteral("postgres"));
    QVERIFY(admin.open());
    QString falha;
    QVERIFY2(apoio::criaLoginDaEmpresa(admin, m_bd, m_login, m_senha, &falha), qPrintable(falha));
    // The handle is temporary, but Qt keeps the connection registered and open under the name
    // admin_bd, which is how valor and the tests reach it.
    QVERIFY(c.superuserConnection(QStringLiteral("admin_bd"), m_bd).open());
}

// The database goes before the role, since PostgreSQL refuses to drop a role that still holds
// rights in some database. FORCE ends sessions a test left open when it failed before closing
// them, and IF EXISTS lets this run after a setup that stopped halfway.
void TstEstruturaReposicao::cleanupTestCase()
{
    QSqlDatabase::database(QStringLiteral("admin_bd")).close();
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("admin")));
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_bd));
    q.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_login));
}

void TstEstruturaReposicao::loginSimplesRecusado()
{
    Ligacao conn;
    QString pw = m_senha, tipo = QStringLiteral("SQL");
    QVERIFY(Mervo::Abre_Connexao(conn, QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port), m_bd, m_login, pw,
                                 QString(), tipo, 120, 60, true));
    const QSqlDatabase db = conn.bd();
    {
        Transaccao t(db);
        // Nothing to change: nothing asked.
        TransferenciaDados::mudaEstrutura(db, QStringLiteral("TabHoteis"), {});
        // Asks for both kinds of change at once, a new column and a wider one, so the catalogue
        // checks at the end cover each: extra must not exist and contacto must still be 50 wide,
        // not 200.
        TransferenciaDados::MudancaEstrutura m;
        m.acrescentar << TransferenciaDados::MudancaEstrutura::Acrescimo{QStringLiteral("Extra"), QStringLiteral("integer")};
        m.alargar << TransferenciaDados::MudancaEstrutura::Alargamento{QStringLiteral("Contacto"), 200, false};
        try {
            TransferenciaDados::mudaEstrutura(db, QStringLiteral("TabHoteis"), m);
            QFAIL("a program login changed the structure");
        } catch (const RuntimeError &e) {
            // The whole text is compared, so a RuntimeError raised for another reason, such as a
            // failed statement, does not pass as the refusal.
            QCOMPARE(e.info().description, ADataBase::TextoEstruturaSoAdministrador());
        }
    }
    Mervo::Fecha_Conneccao(conn);
    // The catalogue holds unquoted names in lower case, so the column asked for as Extra on
    // TabHoteis is looked up as extra on tabhoteis.
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM pg_attribute WHERE attrelid = 'tabhoteis'::regclass "
                                  "AND attname = 'extra'")),
             QStringLiteral("0"));
    QCOMPARE(valor(QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM pg_attribute "
                                  "WHERE attrelid = 'tabhoteis'::regclass AND attname = 'contacto'")),
             QStringLiteral("character varying(50)"));
}

void TstEstruturaReposicao::administradorAcrescentaComoDono()
{
    const TestCluster &c = TestCluster::get();
    Ligacao conn;
    QString pw, tipo = QStringLiteral("SQL");
    QVERIFY(Mervo::Abre_Connexao(conn, QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port), m_bd, c.superuser, pw,
                                 QString(), tipo, 120, 60, true));
    const QSqlDatabase db = conn.bd();
    {
        Transaccao t(db);
        TransferenciaDados::MudancaEstrutura m;
        m.acrescentar << TransferenciaDados::MudancaEstrutura::Acrescimo{QStringLiteral("Extra"), QStringLiteral("integer")};
        TransferenciaDados::mudaEstrutura(db, QStringLiteral("TabHoteis"), m);
        // A column the addresses' view reads is widened too.
        TransferenciaDados::MudancaEstrutura largo;
        // PostgreSQL will not change the type of a column while a view reads it, so this widening
        // works only if temp_emails is out of the way during the change and back after it. With
        // the last field true the column ends as ci200; Contacto, with false, is a plain character
        // varying.
        largo.alargar << TransferenciaDados::MudancaEstrutura::Alargamento{QStringLiteral("Designacao"), 200, true};
        TransferenciaDados::mudaEstrutura(db, QStringLiteral("TabPassageiros"), largo);
        QSqlQuery q(db);
        // Reads the view inside the same transaction, before the commit, so a view left missing or
        // broken by the widening fails here.
        QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM temp_emails")), qPrintable(q.lastError().text()));
        // The owner role must last only for the structure step; were it kept, later statements on
        // this connection would run with the owner's rights.
        QVERIFY(q.exec(QStringLiteral("SELECT current_user")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("zelvani_grupo"));
        // Without this commit admin_bd, a different session, would see neither the new column nor
        // the wider one.
        t.confirmar();
    }
    Mervo::Fecha_Conneccao(conn);
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM pg_attribute WHERE attrelid = 'tabhoteis'::regclass "
                                  "AND attname = 'extra'")),
             QStringLiteral("1"));
    QCOMPARE(valor(QStringLiteral("SELECT pg_get_userbyid(relowner) FROM pg_class WHERE oid = 'tabhoteis'::regclass")),
             QStringLiteral("zelvani_dono"));
    QCOMPARE(valor(QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM pg_attribute "
                                  "WHERE attrelid = 'tabpassageiros'::regclass AND attname = 'designacao'")),
             QStringLiteral("ci200"));
    // A view created anew starts without the grants of the old one, so both its owner and the
    // group's right to read it are checked. The two are joined in one text, where the boolean
    // reads as true.
    QCOMPARE(valor(QStringLiteral("SELECT pg_get_userbyid(relowner) || '|' || "
                                  "has_table_privilege('zelvani_grupo', oid, 'SELECT') FROM pg_class "
                                  "WHERE oid = 'temp_emails'::regclass")),
             QStringLiteral("zelvani_dono|true"));
}

// The rights rows and the activity log are replaced only as the owner role: a program login's
// restore of either is refused before anything changes; the server's administrator's empties,
// locks and refills them as the owner.
void TstEstruturaReposicao::tabelasGuardadasSoPeloAdministrador()
{
    const TestCluster &c = TestCluster::get();
    // Serves both halves of the test: the row must survive the refused restore and be gone after
    // the administrator's.
    QVERIFY(QSqlQuery(QSqlDatabase::database(QStringLiteral("admin_bd")))
                .exec(QStringLiteral("INSERT INTO loggeral (utilizador, accao) VALUES ('rui', 'Entrou')")));
    {
        Ligacao conn;
        QString pw = m_senha, tipo = QStringLiteral("SQL");
        QVERIFY(Mervo::Abre_Connexao(conn, QStringLiteral("127.0.0.1:%1").arg(c.port), m_bd, m_login, pw, QString(), tipo,
                                     120, 60, true));
        const QSqlDatabase db = conn.bd();
        Transaccao t(db);
        { const TransferenciaDados::DonoDasTabelasGuardadas livre(db, {QStringLiteral("TabHoteis")}); }
        try {
            // TabHoteis alone was accepted just above, so adding LogGeral is what brings the
            // refusal, and the message must name that table rather than the first in the list.
            const TransferenciaDados::DonoDasTabelasGuardadas dono(db, {QStringLiteral("TabHoteis"), QStringLiteral("LogGeral")});
            QFAIL("a program login took the log");
        } catch (const RuntimeError &e) {
            QCOMPARE(e.info().description,
                     QStringLiteral("A tabela LogGeral só pode ser reposta pelo administrador do servidor de base de dados."));
        }
        Mervo::Fecha_Conneccao(conn);
    }
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM loggeral WHERE accao = 'Entrou'")), QStringLiteral("1"));

    Ligacao conn;
    QString pw, tipo = QStringLiteral("SQL");
    QVERIFY(Mervo::Abre_Connexao(conn, QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port), m_bd, c.superuser, pw,
                                 QString(), tipo, 120, 60, true));
    const QSqlDatabase db = conn.bd();
    {
        Transaccao t(db);
        // Must stay alive while the tables are locked, emptied and refilled, since it is what
        // gives the session the owner role. Declared after t, it is destroyed before it; the query
        // after the block checks that the session is the group's again.
        const TransferenciaDados::DonoDasTabelasGuardadas dono(db, {QStringLiteral("Acessos"), QStringLiteral("LogGeral")});
        for (const QString &tabela : {QStringLiteral("acessos"), QStringLiteral("loggeral")}) {
            TransferenciaDados::bloqueia(db, tabela);
            TransferenciaDados::apaga(db, tabela);
        }
        // Each linha gives its values in the order of the columns named here, and termina ends the
        // load before the transaction is confirmed.
        TransferenciaDados::Carga carga(db, QStringLiteral("loggeral"), {QStringLiteral("utilizador"), QStringLiteral("accao")});
        carga.linha({QStringLiteral("ana"), QStringLiteral("Reposta")});
        carga.termina();
        t.confirmar();
    }
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT current_user")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("zelvani_grupo"));
    Mervo::Fecha_Conneccao(conn);
    // Joins the actions of the whole log, so one result proves two things: a surviving Entrou
    // would show beside Reposta, and a lost load would give an empty text.
    QCOMPARE(valor(QStringLiteral("SELECT string_agg(accao, ',') FROM loggeral")), QStringLiteral("Reposta"));
}

void TstEstruturaReposicao::tabelasRecusadasAntesDaReposicao_data()
{
    QTest::addColumn<bool>("administrador"); // the server's, on the socket
    QTest::addColumn<int>("gravarParametros"); // -1: no rights rows; else the save button's value
    QTest::addColumn<bool>("administradorPrograma"); // the users screen with its save
    QTest::addColumn<int>("alterarAgenda"); // -1: no rights rows of the copies screen; else its button's value
    QTest::addColumn<QString>("recusadas");
    // The expected names are joined in the order the server's table list gives them. TabHoteis is
    // asked for too but appears in no row, as an ordinary table the login may replace.
    QTest::newRow("login sem direitos")
        << false << -1 << false << -1 << "Acessos|LogGeral|ParamGeral|SegurancasConfigura|TabUtilizadores";
    // A button row with value 0 counts as no right: the list is the same as with no rows at all.
    // With value 1, in the next case, only ParamGeral leaves it.
    QTest::newRow("com os parâmetros, sem o seu Gravar")
        << false << 0 << false << -1 << "Acessos|LogGeral|ParamGeral|SegurancasConfigura|TabUtilizadores";
    QTest::newRow("com os parâmetros e o seu Gravar")
        << false << 1 << false << -1 << "Acessos|LogGeral|SegurancasConfigura|TabUtilizadores";
    // The users screen frees only TabUtilizadores. Acessos and LogGeral stay refused in every case
    // but the server administrator's, whatever the program's rights say.
    QTest::newRow("administrador do programa")
        << false << -1 << true << -1 << "Acessos|LogGeral|ParamGeral|SegurancasConfigura";
    QTest::newRow("com as cópias, sem alterar o agendamento")
        << false << -1 << false << 0 << "Acessos|LogGeral|ParamGeral|SegurancasConfigura|TabUtilizadores";
    QTest::newRow("com as cópias e alterar o agendamento")
        << false << -1 << false << 1 << "Acessos|LogGeral|ParamGeral|TabUtilizadores";
    // Nothing refused means an empty list, which joins to an empty text.
    QTest::newRow("administrador do servidor") << true << -1 << false << -1 << "";
}

// Asked before a restore: what the login may not replace, as the server itself would refuse it,
// and nothing changed by asking.
void TstEstruturaReposicao::tabelasRecusadasAntesDaReposicao()
{
    QFETCH(bool, administrador);
    QFETCH(int, gravarParametros);
    QFETCH(bool, administradorPrograma);
    QFETCH(int, alterarAgenda);
    QFETCH(QString, recusadas);
    QSqlQuery admin(QSqlDatabase::database(QStringLiteral("admin_bd")));
    // The cases share one database, so rights left by the case before would free a table this one
    // expects refused.
    QVERIFY(admin.exec(QStringLiteral("DELETE FROM acessos WHERE utilizador = '%1'").arg(m_login)));
    // The program admitted, a screen and its button.
    const auto daDireito = [&](const QString &ecra, const QString &botao, int valor) {
        // Only the button takes the given value; the program and the screen are always 1, so a
        // case with 0 tests the button alone and not a closed screen.
        for (const auto &[chave, v] : {std::pair{ChaveAplicacao, 1}, std::pair{ecra, 1},
                                       std::pair{ChaveBotao(ecra, botao), valor}}) {
            // A key that is already there keeps its value, so a second call for another screen can
            // repeat the program's key without failing.
            admin.prepare(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES (?, ?, ?, 1) "
                                         "ON CONFLICT (utilizador, chave) DO NOTHING"));
            admin.addBindValue(m_login);
            admin.addBindValue(chave);
            admin.addBindValue(v);
            QVERIFY2(admin.exec(), qPrintable(admin.lastError().text()));
        }
    };
    if (gravarParametros >= 0)
        daDireito(ChaveEcra(QStringLiteral("frmParamGeral"), QStringLiteral("Parâmetros Gerais")), QStringLiteral("cmdGravar"),
                  gravarParametros);
    if (alterarAgenda >= 0)
        daDireito(ChaveEcra(QStringLiteral("frmSegurancas"), QStringLiteral("Seguranças e Reposição da Base de Dados")),
                  QStringLiteral("cmdAlterarAgenda"), alterarAgenda);
    if (administradorPrograma)
        QVERIFY(apoio::defineDireitos(QSqlDatabase::database(QStringLiteral("admin_bd")), m_login));
    const QString contagens = QStringLiteral("SELECT (SELECT count(*) FROM acessos) || '|' || (SELECT count(*) FROM "
                                             "loggeral) || '|' || (SELECT count(*) FROM paramgeral) || '|' || "
                                             "(SELECT count(*) FROM tabutilizadores) || '|' || "
                                             "(SELECT count(*) FROM segurancasconfigura)");
    // Counted after the rights are written, since those inserts change the number of rows in
    // acessos; from here on only the question itself could alter the five counts.
    const QString antes = valor(contagens);

    const TestCluster &c = TestCluster::get();
    Ligacao conn;
    QString pw = administrador ? QString() : m_senha, tipo = QStringLiteral("SQL");
    QVERIFY(Mervo::Abre_Connexao(conn,
                                 administrador ? QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port)
                                               : QStringLiteral("127.0.0.1:%1").arg(c.port),
                                 m_bd, administrador ? c.superuser : m_login, pw, QString(), tipo, 120, 60, true));
    const QSqlDatabase db = conn.bd();
    // Takes the entries from the server's own list and keeps six, so other tables of the database
    // cannot appear in the result.
    QList<TransferenciaDados::TabelaBd> pedidas;
    for (const TransferenciaDados::TabelaBd &t : TransferenciaDados::tabelas(db))
        if (QStringList{"Acessos", "LogGeral", "ParamGeral", "SegurancasConfigura", "TabHoteis", "TabUtilizadores"}
                .contains(t.nome))
            pedidas << t;
    // A table missing from the list would never be reported as refused, and the administrator's
    // case, which expects none, would still pass.
    QCOMPARE(pedidas.size(), 6);
    QStringList nomes;
    for (const TransferenciaDados::TabelaRecusada &r : TransferenciaDados::tabelasRecusadas(db, pedidas))
        nomes << r.tabela;
    QCOMPARE(nomes.join(u'|'), recusadas);
    // The connection is left as it was found: no transaction open, the session's role kept.
    QVERIFY(!transaccaoAberta(db));
    Mervo::Fecha_Conneccao(conn);
    QCOMPARE(valor(contagens), antes);
}

void TstEstruturaReposicao::viagensRepostasComOsSeusNumeros_data()
{
    QTest::addColumn<int>("executar"); // -1: no rights rows of the copies screen; else its Executar's value
    QTest::addColumn<bool>("reposta");
    QTest::newRow("with the copies and their Executar") << 1 << true;
    // The login has the program and the screen but 0 for Executar, which must be refused just as
    // having no rows at all is.
    QTest::newRow("with the copies, without Executar") << 0 << false;
    QTest::newRow("without the copies") << -1 << false;
}

// A table restore of the trips puts back the numbers its copy holds, gaps and all, for a program
// login that may restore copies; the same rows by one who may not are new numbers typed in, and
// the numbering's guard refuses them in Portuguese.
void TstEstruturaReposicao::viagensRepostasComOsSeusNumeros()
{
    QFETCH(int, executar);
    QFETCH(bool, reposta);
    QSqlQuery admin(QSqlDatabase::database(QStringLiteral("admin_bd")));
    QVERIFY(admin.exec(QStringLiteral("DELETE FROM acessos WHERE utilizador = '%1'").arg(m_login)));
    QVERIFY(admin.exec(QStringLiteral("DELETE FROM movviagens")));
    // This trip is in the table but not in the copy, so it tells the outcomes apart: a restore
    // that worked removes it, and a refused one must bring it back although apaga had already
    // deleted it.
    QVERIFY(admin.exec(QStringLiteral("INSERT INTO movviagens (idprocesso) VALUES ('0000000001')")));
    if (executar >= 0) {
        const QString ecra = ChaveEcra(QStringLiteral("frmSegurancas"), QStringLiteral("Seguranças e Reposição da Base de Dados"));
        for (const auto &[chave, v] : {std::pair{ChaveAplicacao, 1}, std::pair{ecra, 1},
                                       std::pair{ChaveBotao(ecra, QStringLiteral("cmdExecutar")), executar}}) {
            admin.prepare(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES (?, ?, ?, 1)"));
            admin.addBindValue(m_login);
            admin.addBindValue(chave);
            admin.addBindValue(v);
            QVERIFY2(admin.exec(), qPrintable(admin.lastError().text()));
        }
    }

    Ligacao conn;
    QString pw = m_senha, tipo = QStringLiteral("SQL");
    QVERIFY(Mervo::Abre_Connexao(conn, QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port), m_bd, m_login, pw,
                                 QString(), tipo, 120, 60, true));
    const QSqlDatabase db = conn.bd();
    // Kept outside the try so the connection can be closed and the table read before the outcome
    // is judged. On a refusal the exception leaves the block before confirmar, so the deletion is
    // not committed.
    QString erro;
    try {
        Transaccao t(db);
        TransferenciaDados::bloqueiaTodas(db, {QStringLiteral("MovViagens")});
        TransferenciaDados::apaga(db, QStringLiteral("MovViagens"));
        TransferenciaDados::Carga carga(db, QStringLiteral("MovViagens"), {QStringLiteral("IDProcesso")});
        // The numbers leave gaps on purpose, 4 to 8 and then almost the whole range, up to one
        // below the highest that ten digits hold. A numbering that gave out the next free number
        // would produce none of these jumps.
        for (const char *p : {"0000000003", "0000000009", "9999999998"})
            carga.linha({QString::fromLatin1(p)});
        carga.termina();
        t.confirmar();
    } catch (const RuntimeError &e) {
        erro = e.info().description;
    }
    Mervo::Fecha_Conneccao(conn);
    // The numbers are text, all ten digits long with leading zeros, so sorting them as text also
    // puts them in numeric order.
    const QString guardadas = valor(QStringLiteral("SELECT string_agg(idprocesso, ',' ORDER BY idprocesso) FROM movviagens"));
    if (reposta) {
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(guardadas, QStringLiteral("0000000003,0000000009,9999999998"));
    } else {
        // The message names 0000000003, the first row of the load. Only part of the text is
        // compared, as more may stand around it.
        QVERIFY2(erro.contains(QStringLiteral("O número de processo 0000000003 não foi dado pela numeração do programa")),
                 qPrintable(erro));
        QCOMPARE(guardadas, QStringLiteral("0000000001"));
    }
    // Leaves no trips or rights for what runs next. A failed check returns before this point,
    // which is why the test also clears both at its start.
    QVERIFY(admin.exec(QStringLiteral("DELETE FROM movviagens")));
    QVERIFY(admin.exec(QStringLiteral("DELETE FROM acessos WHERE utilizador = '%1'").arg(m_login)));
}

ZELVANI_TEST_GUILESS_MAIN(TstEstruturaReposicao)
#include "tst_estrutura_reposicao.moc"
