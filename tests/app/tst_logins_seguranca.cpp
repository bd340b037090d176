// What a program login may do with roles, on the test cluster. The company database is made by
// the operating-system account (CREATEDB, CREATEROLE), as at a first login; its logins are
// made by the program and then act over TCP with their passwords. A program login cannot raise
// itself, run server programs or touch another login directly; through the managing role's
// functions it creates, re-passwords and disables plain members of the group and nothing else.
#include "apoio_direitos.h"
#include "apoio_esquema.h"
#include "support/main_teste.h"

#include "app/acessos_arvore.h"
#include "app/acessos_editor_dados.h"
#include "app/adatabase.h"
#include "app/registo_ecras.h"
#include "services/bloqueios.h"
#include "services/falha_ligacao.h"
#include "services/mervo.h"
#include "support/logins_empresa.h"
#include "support/recording_prompter.h"
#include "support/titular_sessao.h"
#include "support/test_database.h"
#include "util/erros_numeros.h"
#include "util/ligacao_pq.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <libpq-fe.h>

#include <thread>

class TstLoginsSeguranca : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void funcoesDoGestor();
    void loginDoProgramaNaoSeEleva_data();
    void loginDoProgramaNaoSeEleva();
    void loginDoProgramaGereMembrosSimples();
    void funcoesRecusam_data();
    void funcoesRecusam();
    void soVerificadoresScram();
    void nomesParecidos_data();
    void nomesParecidos();
    void outraEmpresaNaoGere_data();
    void outraEmpresaNaoGere();
    void servidorGereQualquerEmpresa();
    void desactivaComALinhaPresa_data();
    void desactivaComALinhaPresa();
    void gereDaquiSoOsDaEmpresa_data();
    void gereDaquiSoOsDaEmpresa();
    void legendaDoProprioBotao_data();
    void legendaDoProprioBotao();
    void gravacaoDosAcessosNomeiaQuemOsPrende();
    void gravacaoDosAcessosNomeiaOClerk_data();
    void gravacaoDosAcessosNomeiaOClerk();
    void ligacaoSoAPropriaEmpresa_data();
    void ligacaoSoAPropriaEmpresa();
    void passagemRetiraCreaterole();
    void passagemAdoptaAntigos();

private:
    QString role(const QString &nome) const { return m_prefixo + nome; }
    QSqlDatabase admin() const { return QSqlDatabase::database(QStringLiteral("admin")); }
    // A connection of `login` over TCP with its password to the company database (not opened
    // when the server refuses it).
    QSqlDatabase comoLogin(const QString &login, const QString &password, const QString &nomeLigacao,
                           const QString &bd = QString()) const;
    // Runs `chamada` (one login function, the target bound first, then a verifier: `verificador`'s
    // current one, bia's by default) as `login` over TCP in `bd`: the server's SQLSTATE, "" when
    // it passed.
    QString chamaComo(const QString &login, const QString &password, const QString &bd, const QString &chamada,
                      const QString &alvo, const QString &verificador = QString()) const;
    bool entra(const QString &login, const QString &password) const;
    QString estadoDoRole(const QString &nome) const;
    void loginComo(const QString &login, const QString &password) const;
    void loginPeer() const;

    QString m_prefixo;
    QString m_bd;
    QString m_bd2; // another company on the same server, administered by dora
    QString m_papel, m_papel2; // the roles through which each company's logins connect
    QStringList m_roles;
    const QString m_senhaAna = QStringLiteral("Ana'") + QUuid::createUuid().toString(QUuid::Id128);
    const QString m_senhaBia = QStringLiteral("Bia\\") + QUuid::createUuid().toString(QUuid::Id128);
    const QString m_senhaCaixa = QStringLiteral("Caixa1") + QUuid::createUuid().toString(QUuid::Id128);
    const QString m_senhaDora = QStringLiteral("Dora1") + QUuid::createUuid().toString(QUuid::Id128);
    const QString m_senhaAmbas = QStringLiteral("Ambas1") + QUuid::createUuid().toString(QUuid::Id128);
};

QSqlDatabase TstLoginsSeguranca::comoLogin(const QString &login, const QString &password,
                                           const QString &nomeLigacao, const QString &bd) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nomeLigacao);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(TestCluster::get().port);
    db.setDatabaseName(bd.isEmpty() ? m_bd : bd);
    db.setUserName(login);
    db.setPassword(password);
    db.open();
    return db;
}

QString TstLoginsSeguranca::chamaComo(const QString &login, const QString &password, const QString &bd,
                                      const QString &chamada, const QString &alvo, const QString &verificador) const
{
    const QString nome = QStringLiteral("chama");
    QString estado = QStringLiteral("<sem ligação>");
    {
        QSqlDatabase db = comoLogin(login, password, nome, bd);
        if (db.isOpen()) {
            QSqlQuery q(db);
            q.prepare(chamada);
            q.addBindValue(alvo);
            if (chamada.count(u'?') == 2) // a verifier as the program sends it
                q.addBindValue(estadoDoRole(verificador.isEmpty() ? role(QStringLiteral("bia")) : verificador).section(u'|', 5));
            estado = q.exec() ? QString() : q.lastError().nativeErrorCode();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return estado;
}

bool TstLoginsSeguranca::entra(const QString &login, const QString &password) const
{
    const QString nome = QStringLiteral("entra");
    bool abriu = false;
    {
        QSqlDatabase db = comoLogin(login, password, nome);
        abriu = db.isOpen();
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return abriu;
}

// "login|superuser|createrole|createdb|memberships" of a role, or "<none>".
QString TstLoginsSeguranca::estadoDoRole(const QString &nome) const
{
    // The roles of companies other tests make meanwhile on the same cluster (the manager holds
    // each with admin) are not this test's to compare.
    QSqlQuery q(admin());
    q.prepare(QStringLiteral("SELECT r.rolcanlogin || '|' || r.rolsuper || '|' || r.rolcreaterole || '|' || "
                             "r.rolcreatedb || '|' || coalesce((SELECT string_agg(g.rolname || "
                             "CASE WHEN m.admin_option THEN '+admin' ELSE '' END, ',' ORDER BY g.rolname) "
                             "FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid WHERE m.member = r.oid "
                             "AND (g.rolname NOT LIKE 'zelvani\\_empresa\\_%' OR g.rolname IN (?, ?))), '') "
                             "|| '|' || coalesce(a.rolpassword, '') FROM pg_roles r JOIN pg_authid a ON a.oid = r.oid "
                             "WHERE r.rolname = ?"));
    q.addBindValue(m_papel);
    q.addBindValue(m_papel2);
    q.addBindValue(nome);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

void TstLoginsSeguranca::loginComo(const QString &login, const QString &password) const
{
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port);
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.UtilizadorActual = login;
    l.PasswordActual = password;
    l.BaseDadosActual = m_bd;
}

// "Autenticação Windows" on the socket: the operating-system account's own role.
void TstLoginsSeguranca::loginPeer() const
{
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.TipoAutenticacao = QStringLiteral("WIN");
    l.UtilizadorActual = c.peerUser;
    l.PasswordActual.clear();
    l.BaseDadosActual = m_bd;
}

void TstLoginsSeguranca::initTestCase()
{
    const qint64 pid = QCoreApplication::applicationPid();
    m_prefixo = QStringLiteral("sg%1_").arg(pid);
    m_bd = QStringLiteral("t_seguranca_%1").arg(pid);
    m_bd2 = QStringLiteral("t_seguranca2_%1").arg(pid);
    QSqlDatabase a = TestCluster::get().superuserConnection(QStringLiteral("admin"), QStringLiteral("postgres"));
    QVERIFY2(a.open(), qPrintable(a.lastError().text()));

    // The first login makes the database and two logins.
    RecordingPrompter prompter;
    loginPeer();
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(m_bd, &erro), qPrintable(erro));
    // The creating account, ana and bia manage users: their rights say so.
    {
        QSqlDatabase bd = TestCluster::get().superuserConnection(QStringLiteral("direitos"), m_bd);
        QVERIFY(bd.open());
        for (const QString &login : {TestCluster::get().peerUser, role(QStringLiteral("ana")), role(QStringLiteral("bia"))})
            QVERIFY(apoio::defineDireitos(bd, login));
        bd.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direitos"));
    qint32 errNo = 0;
    for (const auto &[nome, senha] : {std::pair{role(QStringLiteral("ana")), m_senhaAna},
                                      std::pair{role(QStringLiteral("bia")), m_senhaBia}}) {
        m_roles << nome;
        QVERIFY2(ADataBase::CriaLoginServidor(nome, senha, errNo, erro), qPrintable(erro));
    }

    // A second company on the same server, whose administrator is dora. Ambas works in both;
    // saiu was disabled by the first company.
    EstadoLogin::actual().BaseDadosActual = m_bd2;
    QVERIFY2(ADataBase::CriaBaseDados(m_bd2, &erro), qPrintable(erro));
    {
        QSqlDatabase bd = TestCluster::get().superuserConnection(QStringLiteral("direitos"), m_bd2);
        QVERIFY(bd.open());
        for (const QString &login : {TestCluster::get().peerUser, role(QStringLiteral("dora"))})
            QVERIFY(apoio::defineDireitos(bd, login));
        bd.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direitos"));
    m_papel = apoio::papelEmpresa(a, m_bd);
    m_papel2 = apoio::papelEmpresa(a, m_bd2);
    m_roles << role(QStringLiteral("dora")) << role(QStringLiteral("ambas")) << role(QStringLiteral("saiu"))
            << role(QStringLiteral("solto")) << role(QStringLiteral("antigo"));
    QVERIFY2(ADataBase::CriaLoginServidor(role(QStringLiteral("dora")), m_senhaDora, errNo, erro), qPrintable(erro));
    EstadoLogin::actual().BaseDadosActual = m_bd;
    QVERIFY2(ADataBase::CriaLoginServidor(role(QStringLiteral("ambas")), m_senhaAmbas, errNo, erro), qPrintable(erro));
    QVERIFY2(ADataBase::CriaLoginServidor(role(QStringLiteral("saiu")), QStringLiteral("Saiu1"), errNo, erro),
             qPrintable(erro));
    // A clerk: admitted to the program, not to the users screen; his rows name its save button.
    m_roles << role(QStringLiteral("caixa"));
    QVERIFY2(ADataBase::CriaLoginServidor(role(QStringLiteral("caixa")), m_senhaCaixa, errNo, erro), qPrintable(erro));
    {
        QSqlDatabase bd = TestCluster::get().superuserConnection(QStringLiteral("direitos"), m_bd);
        QVERIFY(bd.open());
        QVERIFY(apoio::defineDireitos(bd, role(QStringLiteral("caixa")), 1, 0));
        QSqlQuery q(bd);
        QVERIFY(q.exec(QStringLiteral("UPDATE acessos SET ctrlcap = 'Gravar' WHERE chave = '%1'")
                           .arg(ChaveBotao(apoio::chaveUtilizadores(), QStringLiteral("cmdGravar")))));
        bd.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direitos"));
    QCOMPARE(chamaComo(role(QStringLiteral("ana")), m_senhaAna, m_bd, QStringLiteral("SELECT zelvani_logins.desactiva_login(?)"),
                       role(QStringLiteral("saiu"))),
             QString());
    {
        QSqlQuery q(a);
        QVERIFY2(q.exec(QStringLiteral("SELECT format('COMMENT ON ROLE %I IS %L', '%1', 'zelvani: login; empresas ' || "
                                       "(SELECT string_agg(oid::text, ',') FROM pg_database WHERE datname IN ('%2', '%3')))")
                            .arg(role(QStringLiteral("ambas")), m_bd, m_bd2))
                     && q.next(),
                 qPrintable(q.lastError().text()));
        const QString comentario = q.value(0).toString();
        QVERIFY2(q.exec(comentario), qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(QStringLiteral("GRANT %1 TO %2").arg(m_papel2, role(QStringLiteral("ambas")))),
                 qPrintable(q.lastError().text()));
    }
    QCOMPARE(prompter.calls.size(), 0);

    // Roles the program did not make plain.
    const QString senha = QStringLiteral("Outra1");
    const QStringList criar{
        QStringLiteral("CREATE ROLE %1extra LOGIN PASSWORD '%2' IN ROLE zelvani_grupo, pg_read_server_files"),
        QStringLiteral("CREATE ROLE %1velho LOGIN CREATEROLE PASSWORD '%2' IN ROLE zelvani_grupo"),
        QStringLiteral("CREATE ROLE %1admin LOGIN CREATEDB CREATEROLE PASSWORD '%2' IN ROLE zelvani_grupo"),
        QStringLiteral("CREATE ROLE %1fora LOGIN PASSWORD '%2'"),
        QStringLiteral("CREATE ROLE %1chefe NOLOGIN IN ROLE zelvani_grupo"),
        QStringLiteral("CREATE ROLE %1subordinado LOGIN PASSWORD '%2' IN ROLE %1chefe"),
        // Made by a version that did not note companies: plain members with no company.
        QStringLiteral("CREATE ROLE %1solto LOGIN PASSWORD '%2' IN ROLE zelvani_grupo"),
        QStringLiteral("CREATE ROLE %1antigo LOGIN PASSWORD '%2' IN ROLE zelvani_grupo"),
    };
    for (const QString &sql : criar) {
        QSqlQuery q(a);
        QVERIFY2(q.exec(QString(sql).replace(QStringLiteral("%1"), m_prefixo).replace(QStringLiteral("%2"), senha)), qPrintable(q.lastError().text()));
    }
    // The login of an earlier version still works in the first company.
    {
        QSqlQuery q(a);
        QVERIFY2(q.exec(QStringLiteral("GRANT %1 TO %2").arg(m_papel, role(QStringLiteral("velho")))),
                 qPrintable(q.lastError().text()));
    }
    m_roles << role(QStringLiteral("extra")) << role(QStringLiteral("velho")) << role(QStringLiteral("admin"))
            << role(QStringLiteral("fora")) << role(QStringLiteral("subordinado")) << role(QStringLiteral("chefe"))
            << role(QStringLiteral("carla")) << role(QStringLiteral("novo"));
}

void TstLoginsSeguranca::cleanupTestCase()
{
    QSqlQuery q(admin());
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_bd));
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_bd2));
    for (const QString &r : std::as_const(m_roles))
        q.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(r));
}

void TstLoginsSeguranca::init() { EstadoLogin::actual() = EstadoLogin(); }

// The managing role and its functions as the database's creation left them.
void TstLoginsSeguranca::funcoesDoGestor()
{
    // It may end a disabled login's sessions, and see the address of any session (a refusal names a
    // database client outside the program by it).
    // It also adds and takes away the members of each company's role.
    const QString gestor = estadoDoRole(QStringLiteral("zelvani_gestor"));
    QCOMPARE(QString(gestor).remove(QRegularExpression(QStringLiteral("zelvani_empresa_[0-9]+\\+admin,"))),
             QStringLiteral("false|false|true|false|pg_read_all_stats,pg_signal_backend,zelvani_grupo+admin|"));
    QVERIFY(gestor.contains(m_papel + QStringLiteral("+admin,")));
    QVERIFY(gestor.contains(m_papel2 + QStringLiteral("+admin,")));
    // Nobody may act as it: the creator's membership was only for the creation.
    QCOMPARE(apoio::valor(admin(), QStringLiteral("SELECT count(*) FROM pg_auth_members "
                                                  "WHERE roleid = 'zelvani_gestor'::regrole")),
             QStringLiteral("0"));
    const QString ana = role(QStringLiteral("ana"));
    QCOMPARE(estadoDoRole(ana).section(u'|', 0, 4), QStringLiteral("true|false|false|false|%1,zelvani_grupo").arg(m_papel));
    QVERIFY(estadoDoRole(ana).section(u'|', 5).startsWith(u"SCRAM-SHA-256$"));

    {
        QSqlDatabase db = TestCluster::get().superuserConnection(QStringLiteral("bd"), m_bd);
        QVERIFY(db.open());
        // Owned by the managing role, search path fixed, only the entry points run as it.
        QCOMPARE(apoio::linhas(db, QStringLiteral(
                     "SELECT p.proname || '|' || pg_get_userbyid(p.proowner) || '|' || p.prosecdef || '|' || "
                     "array_to_string(p.proconfig, ',') || '|' || "
                     "has_function_privilege('zelvani_grupo', p.oid, 'EXECUTE') || '|' || "
                     "has_function_privilege('%1', p.oid, 'EXECUTE') FROM pg_proc p "
                     "WHERE p.pronamespace = 'zelvani_logins'::regnamespace ORDER BY p.proname")
                                      .arg(role(QStringLiteral("fora")))),
                 (QStringList{
                     QStringLiteral("adopta_antigos|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("alvo|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("anota|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("autoriza|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("chave_antiga|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("com_esta_empresa|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("cria_login|zelvani_gestor|true|search_path=pg_catalog, pg_temp|true|false"),
                     QStringLiteral("da_empresa|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("define_password|zelvani_gestor|true|search_path=pg_catalog, pg_temp|true|false"),
                     QStringLiteral("desactiva_login|zelvani_gestor|true|search_path=pg_catalog, pg_temp|true|false"),
                     QStringLiteral("desactivacao|zelvani_gestor|false|search_path=pg_catalog, pg_temp|true|false"),
                     QStringLiteral("desactivado|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("empresas|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("entra_empresas|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("gere_daqui|zelvani_gestor|true|search_path=pg_catalog, pg_temp|true|false"),
                     QStringLiteral("membro_simples|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("nome_novo|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("nome_presenca|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("nome_valido|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("papel_empresa|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("presenca_em_uso|zelvani_gestor|true|search_path=pg_catalog, pg_temp|true|false"),
                     QStringLiteral("presenca_entra|zelvani_gestor|true|search_path=pg_catalog, pg_temp|true|false"),
                     QStringLiteral("presenca_sai|zelvani_gestor|true|search_path=pg_catalog, pg_temp|true|false"),
                     QStringLiteral("sai_empresas|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("sem_entrada|zelvani_gestor|false|search_path=pg_catalog, pg_temp,lock_timeout=50ms|false|false"),
                     QStringLiteral("servidor|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("sessao_identificada|zelvani_gestor|true|search_path=pg_catalog, pg_temp|true|false"),
                     QStringLiteral("sessoes_presentes|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("so_administrador|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("so_grupo_e_empresas|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                     QStringLiteral("termina_sessoes|zelvani_gestor|true|search_path=pg_catalog, pg_temp|true|false"),
                     QStringLiteral("verificador_valido|zelvani_gestor|false|search_path=pg_catalog, pg_temp|false|false"),
                 }));
        QCOMPARE(apoio::valor(db, QStringLiteral("SELECT pg_get_userbyid(nspowner) FROM pg_namespace "
                                                 "WHERE nspname = 'zelvani_logins'")),
                 QStringLiteral("zelvani_gestor"));
        // Who is present is the managing role's alone to read and write.
        QCOMPARE(apoio::valor(db, QStringLiteral("SELECT pg_get_userbyid(c.relowner) || '|' || (SELECT count(*) "
                                                 "FROM aclexplode(c.relacl) a WHERE a.grantee <> c.relowner) "
                                                 "FROM pg_class c WHERE c.oid = 'zelvani_logins.presencas'::regclass")),
                 QStringLiteral("zelvani_gestor|0"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bd"));
}

void TstLoginsSeguranca::loginDoProgramaNaoSeEleva_data()
{
    // %1: another program login; %2: this login; %3, %4: the other company's role and database
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("estado");
    QTest::newRow("programas do servidor") << "GRANT pg_execute_server_program TO %2" << "42501";
    QTest::newRow("ficheiros do servidor") << "GRANT pg_read_server_files TO %2" << "42501";
    QTest::newRow("o gestor") << "GRANT zelvani_gestor TO %2" << "42501";
    QTest::newRow("o grupo a outro") << "GRANT zelvani_grupo TO %1" << "42501";
    QTest::newRow("comando do sistema") << "COPY (SELECT 1) TO PROGRAM 'true'" << "42501";
    QTest::newRow("ficheiro do servidor") << "COPY (SELECT 1) TO '/tmp/zelvani_nao'" << "42501";
    QTest::newRow("palavra-passe de outro") << "ALTER ROLE %1 PASSWORD 'tomada'" << "42501";
    QTest::newRow("outro sem login") << "ALTER ROLE %1 NOLOGIN" << "42501";
    QTest::newRow("a si CREATEROLE") << "ALTER ROLE %2 CREATEROLE" << "42501";
    QTest::newRow("novo role") << "CREATE ROLE zelvani_intruso" << "42501";
    QTest::newRow("agir como gestor") << "SET ROLE zelvani_gestor" << "42501";
    QTest::newRow("função interna") << "SELECT zelvani_logins.membro_simples(0)" << "42501";
    QTest::newRow("o papel da outra empresa") << "GRANT %3 TO %2" << "42501";
    QTest::newRow("agir como a outra empresa") << "SET ROLE %3" << "42501";
    QTest::newRow("entrar na outra empresa") << "GRANT CONNECT ON DATABASE %4 TO %2" << "42501";
    QTest::newRow("juntar-se por função") << "SELECT zelvani_logins.entra_empresas('%2', ARRAY[0::oid])" << "42501";
}

void TstLoginsSeguranca::loginDoProgramaNaoSeEleva()
{
    QFETCH(QString, sql);
    QFETCH(QString, estado);
    const QString ana = role(QStringLiteral("ana")), bia = role(QStringLiteral("bia"));
    const QString antes = estadoDoRole(bia);
    {
        QSqlDatabase db = comoLogin(ana, m_senhaAna, QStringLiteral("ana"));
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(!q.exec(QString(sql)
                            .replace(QStringLiteral("%1"), bia)
                            .replace(QStringLiteral("%2"), ana)
                            .replace(QStringLiteral("%3"), m_papel2)
                            .replace(QStringLiteral("%4"), m_bd2)));
        QCOMPARE(q.lastError().nativeErrorCode(), estado);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ana"));
    QCOMPARE(estadoDoRole(ana).section(u'|', 0, 4), QStringLiteral("true|false|false|false|%1,zelvani_grupo").arg(m_papel));
    QCOMPARE(estadoDoRole(bia), antes);
    QVERIFY(entra(bia, m_senhaBia));
}

// Through the functions, as a program login: a new login, another's password, a deletion and
// the same user added back.
void TstLoginsSeguranca::loginDoProgramaGereMembrosSimples()
{
    RecordingPrompter prompter;
    const QString ana = role(QStringLiteral("ana")), bia = role(QStringLiteral("bia"));
    const QString carla = role(QStringLiteral("carla"));
    loginComo(ana, m_senhaAna);
    qint32 errNo = 1;
    QString errText;
    QVERIFY2(ADataBase::CriaLoginServidor(carla.toUpper(), QStringLiteral("Carla1"), errNo, errText),
             qPrintable(errText));
    QCOMPARE(estadoDoRole(carla).section(u'|', 0, 4), QStringLiteral("true|false|false|false|%1,zelvani_grupo").arg(m_papel));
    QVERIFY(entra(carla, QStringLiteral("Carla1")));

    // Again while it can log in: refused, the server's number and text.
    QVERIFY(!ADataBase::CriaLoginServidor(carla, QStringLiteral("Outra"), errNo, errText));
    QCOMPARE(errNo, NumeroErroSqlState(QStringLiteral("42710")));
    QVERIFY2(errText.contains(u"já existe"), qPrintable(errText));
    QVERIFY(entra(carla, QStringLiteral("Carla1")));

    {
        QSqlDatabase db = comoLogin(ana, m_senhaAna, QStringLiteral("ana"));
        QVERIFY(db.isOpen());
        QVERIFY(!ADataBase::SuperUtilizador(db));
        ADataBase::DefinePasswordLogin(db, carla, QStringLiteral("Nova'2"));
        QVERIFY(!entra(carla, QStringLiteral("Carla1")));
        {
            // A user changes his own password without the functions.
            QSqlDatabase propria = comoLogin(carla, QStringLiteral("Nova'2"), QStringLiteral("carla"));
            QVERIFY(propria.isOpen());
            QSqlQuery q(propria);
            QVERIFY2(q.exec(QStringLiteral("ALTER ROLE %1 PASSWORD 'Propria3'").arg(carla)),
                     qPrintable(q.lastError().text()));
            propria.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("carla"));
        QVERIFY(entra(carla, QStringLiteral("Propria3")));

        // Out of the group at once.
        ADataBase::DesactivaLogin(db, carla);
        QCOMPARE(estadoDoRole(carla).section(u'|', 0, 4), QStringLiteral("false|false|false|false|"));
        QVERIFY(!entra(carla, QStringLiteral("Propria3")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ana"));

    // Added back: the role can log in again, with the new password.
    QVERIFY2(ADataBase::CriaLoginServidor(carla, QStringLiteral("Volta4"), errNo, errText), qPrintable(errText));
    QVERIFY(entra(carla, QStringLiteral("Volta4")));
    QCOMPARE(estadoDoRole(carla).section(u'|', 0, 4), QStringLiteral("true|false|false|false|%1,zelvani_grupo").arg(m_papel));
    QVERIFY(entra(bia, m_senhaBia));
    QCOMPARE(prompter.calls.size(), 0);
}

void TstLoginsSeguranca::funcoesRecusam_data()
{
    QTest::addColumn<QString>("alvo"); // "<su>": the cluster's superuser; "<peer>": the operating-system account
    QTest::addColumn<QString>("estado"); // SQLSTATE of define_password and desactiva_login
    QTest::newRow("superutilizador") << "<su>" << "42501";
    QTest::newRow("administrador do servidor") << "<peer>" << "42501";
    QTest::newRow("o grupo dono") << "zelvani_grupo" << "42501";
    QTest::newRow("o gestor") << "zelvani_gestor" << "42501";
    QTest::newRow("role predefinido") << "pg_execute_server_program" << "42501";
    QTest::newRow("outras pertenças") << "extra" << "42501";
    QTest::newRow("com membros") << "chefe" << "42501";
    QTest::newRow("fora do grupo") << "fora" << "42501";
    QTest::newRow("membro de outro") << "subordinado" << "42501";
    QTest::newRow("com CREATEROLE") << "admin" << "42501";
    QTest::newRow("apóstrofo") << "o'neil" << "22023";
    QTest::newRow("aspas") << "zelvani_grupo\" LOGIN SUPERUSER --" << "22023";
    QTest::newRow("inexistente") << "ninguem" << "42704";
    QTest::newRow("longo") << QString(64, u'x') << "22023";
}

// Every target but a plain member is refused, and stays as it was.
void TstLoginsSeguranca::funcoesRecusam()
{
    QFETCH(QString, alvo);
    QFETCH(QString, estado);
    if (alvo == u"<su>")
        alvo = TestCluster::get().superuser;
    else if (alvo == u"<peer>")
        alvo = TestCluster::get().peerUser;
    else if (QStringList{"extra", "chefe", "fora", "subordinado", "admin", "ninguem"}.contains(alvo))
        alvo = role(alvo);
    const QString antes = estadoDoRole(alvo);
    // A verifier as the program sends it.
    const QString verificador = estadoDoRole(role(QStringLiteral("bia"))).section(u'|', 5);
    {
        QSqlDatabase db = comoLogin(role(QStringLiteral("bia")), m_senhaBia, QStringLiteral("bia"));
        QVERIFY(db.isOpen());
        for (const QString &chamada : {QStringLiteral("SELECT zelvani_logins.define_password(?, ?)"),
                                       QStringLiteral("SELECT zelvani_logins.desactiva_login(?)")}) {
            QSqlQuery q(db);
            q.prepare(chamada);
            q.addBindValue(alvo);
            if (chamada.contains(u"define_password"))
                q.addBindValue(verificador);
            QVERIFY2(!q.exec(), qPrintable(chamada));
            QCOMPARE(q.lastError().nativeErrorCode(), estado);
        }
        // The program's own calls say the same.
        QVERIFY_THROWS_EXCEPTION(RuntimeError, ADataBase::DefinePasswordLogin(db, alvo, QStringLiteral("Tomada1")));
        QVERIFY_THROWS_EXCEPTION(RuntimeError, ADataBase::DesactivaLogin(db, alvo));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bia"));

    // Creation refuses every existing one, and names a role cannot bear.
    loginComo(role(QStringLiteral("bia")), m_senhaBia);
    qint32 errNo = 0;
    QString errText;
    if (alvo != role(QStringLiteral("ninguem")))
        QVERIFY(!ADataBase::CriaLoginServidor(alvo, QStringLiteral("Tomada1"), errNo, errText));
    QCOMPARE(estadoDoRole(alvo), antes);
}

// Only a SCRAM verifier is taken: a plain password, an MD5 hash or a damaged verifier is refused.
void TstLoginsSeguranca::soVerificadoresScram()
{
    const QString bia = role(QStringLiteral("bia"));
    const QString antes = estadoDoRole(bia);
    {
        QSqlDatabase db = comoLogin(role(QStringLiteral("ana")), m_senhaAna, QStringLiteral("ana"));
        QVERIFY(db.isOpen());
        for (const QString &v : {QStringLiteral("Simples1"), QStringLiteral("md5") + QString(32, u'a'),
                                 QStringLiteral("SCRAM-SHA-256$Simples1"), QString()}) {
            for (const QString &funcao : {QStringLiteral("define_password"), QStringLiteral("cria_login")}) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT zelvani_logins.%1(?, ?)").arg(funcao));
                q.addBindValue(funcao == u"cria_login" ? role(QStringLiteral("novo")) : bia);
                q.addBindValue(v.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v));
                QVERIFY2(!q.exec(), qPrintable(funcao + u' ' + v));
                QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("28P01"));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ana"));
    QCOMPARE(estadoDoRole(bia), antes);
    QCOMPARE(estadoDoRole(role(QStringLiteral("novo"))), QStringLiteral("<none>"));
}

void TstLoginsSeguranca::nomesParecidos_data()
{
    QTest::addColumn<QString>("nome"); // "%1": the test's prefix
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("mensagem");
    const QString confunde = QStringLiteral("confunde-se com \"sa\" ou \"supervisor\"");
    const QString letras = QStringLiteral("só pode ter letras minúsculas");
    const QString existe = QStringLiteral("Já existe um login com o nome");
    QTest::newRow("s cirílico") << QStringLiteral("\u0455a") << "22023" << letras;
    QTest::newRow("a cirílico") << QStringLiteral("s\u0430") << "22023" << letras;
    QTest::newRow("espaço invisível") << QStringLiteral("sa\u200B") << "22023" << letras;
    QTest::newRow("largura total") << QStringLiteral("\uFF53\uFF41") << "22023" << confunde;
    QTest::newRow("supervisor em largura total") << QStringLiteral("\uFF53upervisor") << "22023" << confunde;
    QTest::newRow("joão decomposto") << QStringLiteral("%1joa\u0303o") << "42710" << existe;
    QTest::newRow("joão em largura total") << QStringLiteral("%1\uFF4Ao\u00E3o") << "42710" << existe;
    QTest::newRow("o cirílico") << QStringLiteral("%1j\u043E\u00E3o") << "22023" << letras;
    QTest::newRow("espaço à frente") << QStringLiteral(" %1ana2") << "22023" << letras;
    QTest::newRow("espaço atrás") << QStringLiteral("%1ana2 ") << "22023" << letras;
    QTest::newRow("espaço no meio") << QStringLiteral("%1ana maria") << "22023" << letras;
    QTest::newRow("espaço rígido") << QStringLiteral("%1ana\u00A0maria") << "22023" << letras;
    QTest::newRow("decomposto, novo") << QStringLiteral("%1jos\u0065\u0301") << "22023" << letras;
    QTest::newRow("ligadura") << QStringLiteral("%1\uFB01lipa") << "22023" << letras;
}

// A new login's name is judged as a reader sees it: look-alikes of "sa", of a colleague, or
// with blanks or invisible characters are refused, and nothing is made. Names of plain letters
// with the Portuguese accents pass.
void TstLoginsSeguranca::nomesParecidos()
{
    QFETCH(QString, nome);
    QFETCH(QString, estado);
    QFETCH(QString, mensagem);
    nome.replace(QStringLiteral("%1"), m_prefixo);
    const QString joao = role(QStringLiteral("jo\u00E3o"));
    if (estadoDoRole(joao) == u"<none>") {
        m_roles << QStringLiteral("\"%1\"").arg(joao);
        QCOMPARE(chamaComo(role(QStringLiteral("ana")), m_senhaAna, m_bd, QStringLiteral("SELECT zelvani_logins.cria_login(?, ?)"),
                           joao),
                 QString());
    }
    const QString nome1 = QStringLiteral("nomes");
    {
        QSqlDatabase db = comoLogin(role(QStringLiteral("ana")), m_senhaAna, nome1);
        QVERIFY(db.isOpen());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT zelvani_logins.cria_login(?, ?)"));
        q.addBindValue(nome);
        q.addBindValue(estadoDoRole(role(QStringLiteral("bia"))).section(u'|', 5));
        QVERIFY(!q.exec());
        QCOMPARE(q.lastError().nativeErrorCode(), estado);
        QVERIFY2(q.lastError().databaseText().contains(mensagem), qPrintable(q.lastError().databaseText()));
        db.close();
    }
    QSqlDatabase::removeDatabase(nome1);
    QCOMPARE(estadoDoRole(nome), QStringLiteral("<none>"));
    QVERIFY(entra(joao, m_senhaBia));
}

void TstLoginsSeguranca::outraEmpresaNaoGere_data()
{
    QTest::addColumn<QString>("quem"); // "dora": the other company's administrator, in it; "ana": this one's, here
    QTest::addColumn<QString>("chamada");
    QTest::addColumn<QString>("alvo");
    QTest::addColumn<QString>("estado");
    const QString password = QStringLiteral("SELECT zelvani_logins.define_password(?, ?)");
    const QString desactiva = QStringLiteral("SELECT zelvani_logins.desactiva_login(?)");
    const QString cria = QStringLiteral("SELECT zelvani_logins.cria_login(?, ?)");
    QTest::newRow("password do administrador") << "dora" << password << "ana" << "42501";
    QTest::newRow("desactivar um colega") << "dora" << desactiva << "bia" << "42501";
    QTest::newRow("criar um que existe") << "dora" << cria << "bia" << "42710";
    QTest::newRow("reactivar quem saiu") << "dora" << cria << "saiu" << "42710";
    QTest::newRow("de duas empresas, daqui") << "ana" << password << "ambas" << "42501";
    QTest::newRow("de duas empresas, desactivar") << "ana" << desactiva << "ambas" << "42501";
    QTest::newRow("de duas empresas, da outra") << "dora" << desactiva << "ambas" << "42501";
    QTest::newRow("sem empresa") << "ana" << password << "solto" << "42501";
    QTest::newRow("sem empresa, desactivar") << "ana" << desactiva << "solto" << "42501";
}

// A login is managed only from the company it belongs to, and only when it belongs to no other:
// an administrator elsewhere on the server is refused, nothing changes, and the victims still
// enter and manage their own company's logins.
void TstLoginsSeguranca::outraEmpresaNaoGere()
{
    QFETCH(QString, quem);
    QFETCH(QString, chamada);
    QFETCH(QString, alvo);
    QFETCH(QString, estado);
    alvo = role(alvo);
    const QString antes = estadoDoRole(alvo);
    const QString comentarioAntes =
        apoio::valor(admin(), QStringLiteral("SELECT coalesce(shobj_description('%1'::regrole, 'pg_authid'), '')").arg(alvo));
    const bool daOutra = quem == u"dora";
    QCOMPARE(chamaComo(role(quem), daOutra ? m_senhaDora : m_senhaAna, daOutra ? m_bd2 : m_bd, chamada, alvo), estado);
    QCOMPARE(estadoDoRole(alvo), antes);
    QCOMPARE(apoio::valor(admin(), QStringLiteral("SELECT coalesce(shobj_description('%1'::regrole, 'pg_authid'), '')").arg(alvo)),
             comentarioAntes);
    QVERIFY(entra(role(QStringLiteral("ana")), m_senhaAna));
    QVERIFY(entra(role(QStringLiteral("bia")), m_senhaBia));
    QVERIFY(entra(role(QStringLiteral("ambas")), m_senhaAmbas));
    QVERIFY(!entra(role(QStringLiteral("saiu")), QStringLiteral("Saiu1")));
    // Each company still manages its own.
    QCOMPARE(chamaComo(role(QStringLiteral("ana")), m_senhaAna, m_bd, QStringLiteral("SELECT zelvani_logins.define_password(?, ?)"),
                       role(QStringLiteral("bia"))),
             QString());
    QCOMPARE(chamaComo(role(QStringLiteral("dora")), m_senhaDora, m_bd2,
                       QStringLiteral("SELECT zelvani_logins.define_password(?, ?)"), role(QStringLiteral("dora")),
                       role(QStringLiteral("dora"))),
             QString());
}

// The server's administrator manages a login of two companies from either, and a disabled login
// of one company comes back only from it.
void TstLoginsSeguranca::servidorGereQualquerEmpresa()
{
    const QString ambas = role(QStringLiteral("ambas")), saiu = role(QStringLiteral("saiu"));
    const QString password = QStringLiteral("SELECT zelvani_logins.define_password(?, ?)");
    {
        QSqlDatabase db = TestCluster::get().superuserConnection(QStringLiteral("su2"), m_bd2);
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(password);
        q.addBindValue(ambas);
        q.addBindValue(estadoDoRole(role(QStringLiteral("bia"))).section(u'|', 5));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("su2"));
    QVERIFY(entra(ambas, m_senhaBia));

    loginComo(role(QStringLiteral("ana")), m_senhaAna);
    qint32 errNo = 0;
    QString errText;
    QVERIFY2(ADataBase::CriaLoginServidor(saiu, QStringLiteral("Volta2"), errNo, errText), qPrintable(errText));
    QVERIFY(entra(saiu, QStringLiteral("Volta2")));
    QCOMPARE(chamaComo(role(QStringLiteral("dora")), m_senhaDora, m_bd2, password, saiu), QStringLiteral("42501"));
    QVERIFY(entra(saiu, QStringLiteral("Volta2")));
}

void TstLoginsSeguranca::desactivaComALinhaPresa_data()
{
    QTest::addColumn<bool>("eleAntes"); // his own password changed first, not committed; else the disabling first
    QTest::newRow("o login primeiro") << true;
    QTest::newRow("o administrador primeiro") << false;
}

// A login changing his own password and an administrator disabling him, in both orders. He first:
// the disabling waits for nothing (out of the group and his companies, marked), names his session
// as the holder of his row, and once committed ends it and sets NOLOGIN. The disabling first: his
// change waits for its commit and then can no longer give him a way in.
void TstLoginsSeguranca::desactivaComALinhaPresa()
{
    QFETCH(bool, eleAntes);
    const QString ana = role(QStringLiteral("ana"));
    const QString dani = role(eleAntes ? QStringLiteral("dani1") : QStringLiteral("dani2"));
    const QString senha = QStringLiteral("Dani1");
    m_roles << dani;
    loginComo(ana, m_senhaAna);
    qint32 errNo = 0;
    QString errText;
    QVERIFY2(ADataBase::CriaLoginServidor(dani, senha, errNo, errText), qPrintable(errText));
    const QString nomeAdm = QStringLiteral("ana_desactiva"), nomeDele = QStringLiteral("dani_sessao");
    {
        QSqlDatabase adm = comoLogin(ana, m_senhaAna, nomeAdm);
        QSqlDatabase dele = comoLogin(dani, senha, nomeDele);
        QVERIFY(adm.isOpen() && dele.isOpen());
        // A wait would fail the call rather than hang the test.
        QVERIFY(QSqlQuery(adm).exec(QStringLiteral("SET lock_timeout = '5s'")));
        const QString muda = QStringLiteral("ALTER ROLE %1 PASSWORD 'Dani2'").arg(dani);
        std::thread mudaDepois;
        QString mudouDepois; // what his change met: it never lets him in
        if (eleAntes) {
            QVERIFY(dele.transaction());
            QVERIFY2(QSqlQuery(dele).exec(muda), qPrintable(dele.lastError().text()));
        }
        QVERIFY(adm.transaction());
        const QList<PresencaServidor::Titular> detentores = ADataBase::DesactivaLogin(Ligacao(adm), dani);
        if (eleAntes) {
            // His own client over TCP, with no presence: outside the program, by its address.
            QCOMPARE(detentores, (QList<PresencaServidor::Titular>{{dani, QString(), QStringLiteral("127.0.0.1"), true}}));
        } else {
            QVERIFY(detentores.isEmpty());
            // His change, from another session of his on a thread of its own, waits for the
            // disabling's commit.
            mudaDepois = std::thread([&] {
                const QString nome = QStringLiteral("dani_fio");
                {
                    QSqlDatabase fio = comoLogin(dani, senha, nome);
                    QSqlQuery q(fio);
                    mudouDepois = q.exec(muda) ? QStringLiteral("ok") : q.lastError().text();
                    fio.close();
                }
                QSqlDatabase::removeDatabase(nome);
            });
            QTRY_COMPARE(apoio::valor(admin(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1' "
                                                              "AND wait_event_type = 'Lock'")
                                                  .arg(dani)),
                         QStringLiteral("1"));
        }
        QVERIFY(adm.commit());
        if (mudaDepois.joinable())
            mudaDepois.join();
        QVERIFY(!entra(dani, senha));
        ADataBase::TerminaSessoesDesactivado(Ligacao(adm), dani);
        QCOMPARE(estadoDoRole(dani).section(u'|', 0, 4), QStringLiteral("false|false|false|false|"));
        QVERIFY(!QSqlQuery(dele).exec(QStringLiteral("SELECT 1")));
        QVERIFY(!entra(dani, senha));
        QVERIFY2(!entra(dani, QStringLiteral("Dani2")), qPrintable(mudouDepois));
        adm.close();
        dele.close();
    }
    QSqlDatabase::removeDatabase(nomeAdm);
    QSqlDatabase::removeDatabase(nomeDele);
}

void TstLoginsSeguranca::gereDaquiSoOsDaEmpresa_data()
{
    QTest::addColumn<QString>("quem"); // "ana" in this company, "dora" in the other
    QTest::addColumn<QString>("alvo");
    QTest::addColumn<bool>("gere");
    QTest::newRow("colega daqui") << "ana" << "bia" << true;
    QTest::newRow("quem saiu daqui") << "ana" << "saiu" << true;
    QTest::newRow("de duas empresas") << "ana" << "ambas" << false;
    QTest::newRow("da outra empresa") << "ana" << "dora" << false;
    QTest::newRow("sem empresa") << "ana" << "solto" << false;
    QTest::newRow("fora do grupo") << "ana" << "fora" << false;
    QTest::newRow("a própria, na outra") << "dora" << "dora" << true;
    QTest::newRow("desta empresa, na outra") << "dora" << "bia" << false;
}

// What the users screen asks before disabling a login: whether this company manages it alone.
void TstLoginsSeguranca::gereDaquiSoOsDaEmpresa()
{
    QFETCH(QString, quem);
    QFETCH(QString, alvo);
    QFETCH(bool, gere);
    const bool daOutra = quem == u"dora";
    {
        QSqlDatabase db = comoLogin(role(quem), daOutra ? m_senhaDora : m_senhaAna, QStringLiteral("gere"),
                                    daOutra ? m_bd2 : m_bd);
        QVERIFY(db.isOpen());
        QCOMPARE(apoio::valor(db, QStringLiteral("SELECT zelvani_logins.gere_daqui('%1')").arg(role(alvo))),
                 gere ? QStringLiteral("true") : QStringLiteral("false"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gere"));
}

void TstLoginsSeguranca::legendaDoProprioBotao_data()
{
    QTest::addColumn<QString>("legenda"); // as SQL
    QTest::addColumn<bool>("recusada");
    QTest::newRow("fechar") << "'&Fechar'" << true;
    QTest::newRow("cancelar com espaço") << "'  Cancelar'" << true;
    QTest::newRow("voltar") << "'VOLTAR'" << true;
    QTest::newRow("sair") << "'sair'" << true;
    QTest::newRow("reticências") << "'...'" << true;
    QTest::newRow("tabulação") << "E'\\tFechar'" << true;
    QTest::newRow("outra legenda, como o inventário") << "'Gravar Tudo'" << false;
}

// A clerk cannot pass his own button off as a closing one, and whatever its caption the rights
// editor lists it by its key: the administrator still sees it and saves it.
void TstLoginsSeguranca::legendaDoProprioBotao()
{
    QFETCH(QString, legenda);
    QFETCH(bool, recusada);
    const QString caixa = role(QStringLiteral("caixa"));
    const QString chave = ChaveBotao(apoio::chaveUtilizadores(), QStringLiteral("cmdGravar"));
    const QString ler = QStringLiteral("SELECT ctrlcap FROM acessos WHERE utilizador = '%1' AND chave = '%2'").arg(caixa, chave);
    QSqlDatabase su = TestCluster::get().superuserConnection(QStringLiteral("su"), m_bd);
    QVERIFY(su.open());
    const QString antes = apoio::valor(su, ler);
    QCOMPARE(chamaComo(caixa, m_senhaCaixa, m_bd,
                       QStringLiteral("UPDATE acessos SET ctrlcap = %1 WHERE utilizador = ? AND chave = '%2'").arg(legenda, chave),
                       caixa),
             recusada ? QStringLiteral("42501") : QString());
    if (recusada)
        QCOMPARE(apoio::valor(su, ler), antes);

    // The administrator's editor, on his own connection, shows the button and saves it.
    {
        QSqlDatabase db = comoLogin(role(QStringLiteral("ana")), m_senhaAna, QStringLiteral("ana"));
        QVERIFY(db.isOpen());
        const QList<NoAcesso> nos = nosDaArvore(AcessosEditor::linhas(db, caixa), chavesSemNo(RegistoEcras::programa()));
        QVERIFY(std::any_of(nos.cbegin(), nos.cend(), [&](const NoAcesso &n) { return n.chave == chave; }));
        AcessosEditor::grava(db, caixa, {{chave, false}});
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ana"));
    QCOMPARE(apoio::valor(su, QStringLiteral("SELECT value FROM acessos WHERE utilizador = '%1' AND chave = '%2'").arg(caixa, chave)),
             QStringLiteral("0"));
    QSqlQuery(su).exec(QStringLiteral("UPDATE acessos SET value = 1, ctrlcap = 'Gravar' WHERE utilizador = '%1' AND chave = '%2'")
                           .arg(caixa, chave));
    su.close();
    su = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("su"));
}

// A clerk holding his own rights rows in an open transaction from his own client makes the
// administrator's save of them give up, naming him by the address the server sees; once he lets go
// the same save goes through. His transaction ends however the test does: the later passes take
// those rows.
void TstLoginsSeguranca::gravacaoDosAcessosNomeiaQuemOsPrende()
{
    const QString caixa = role(QStringLiteral("caixa"));
    const QString chave = ChaveBotao(apoio::chaveUtilizadores(), QStringLiteral("cmdGravar"));
    const auto limiteAntes = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(300));
    const auto repoe = qScopeGuard([&] { Bloqueios::defineLimite(limiteAntes); });
    QSqlDatabase titular = comoLogin(caixa, m_senhaCaixa, QStringLiteral("titular"));
    QVERIFY(titular.isOpen());
    QVERIFY(titular.transaction());
    const auto solta = qScopeGuard([&] {
        if (titular.isOpen())
            titular.rollback();
    });
    {
        QSqlQuery q(titular);
        QVERIFY2(q.exec(QStringLiteral("UPDATE acessos SET campotmp = campotmp WHERE utilizador = '%1'").arg(caixa)),
                 qPrintable(q.lastError().text()));
    }
    {
        QSqlDatabase db = comoLogin(role(QStringLiteral("ana")), m_senhaAna, QStringLiteral("ana"));
        QVERIFY(db.isOpen());
        QString texto;
        try {
            AcessosEditor::grava(db, caixa, {{chave, false}});
        } catch (const RuntimeError &e) {
            texto = e.info().description;
        }
        QCOMPARE(texto, QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado pelo "
                                       "utilizador %1 (no endereço 127.0.0.1, fora do programa). Tente novamente.")
                            .arg(caixa));
        QVERIFY(titular.rollback());
        AcessosEditor::grava(db, caixa, {{chave, false}});
        QCOMPARE(apoio::valor(db, QStringLiteral("SELECT value FROM acessos WHERE utilizador = '%1' AND chave = '%2'")
                                      .arg(caixa, chave)),
                 QStringLiteral("0"));
        AcessosEditor::grava(db, caixa, {{chave, true}});
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ana"));
    titular.close();
    titular = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("titular"));
}

void TstLoginsSeguranca::gravacaoDosAcessosNomeiaOClerk_data()
{
    QTest::addColumn<bool>("impasse");
    QTest::addColumn<QString>("inicio");
    QTest::newRow("he holds a right the save writes")
        << false << QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado pelo utilizador");
    QTest::newRow("he then asks for a right the save wrote") << true << QStringLiteral("A operação e a do utilizador");
}

// The clerk, at work in the program on his workstation, holds the second of two rights the
// administrator's save writes; in one case, once the save waits for it, he asks for the first,
// which the save holds. Either way the save is told within the bound, naming him and his
// workstation, and nothing of it is written.
void TstLoginsSeguranca::gravacaoDosAcessosNomeiaOClerk()
{
    QFETCH(bool, impasse);
    QFETCH(QString, inicio);
    const QString caixa = role(QStringLiteral("caixa")), posto = QStringLiteral("POSTO-CAIXA");
    constexpr std::chrono::milliseconds limite{4000};
    const auto limiteAntes = Bloqueios::limite();
    Bloqueios::defineLimite(limite);
    // Of a deadlock the server ends the session whose wait reaches its deadlock_timeout first: the
    // save's, a while after it began (the clerk has asked by then), within its bound.
    QSqlQuery(admin()).exec(QStringLiteral("ALTER ROLE %1 SET deadlock_timeout = '60s'").arg(caixa));
    const auto repoe = qScopeGuard([&] {
        Bloqueios::defineLimite(limiteAntes);
        QSqlQuery(admin()).exec(QStringLiteral("ALTER ROLE %1 RESET deadlock_timeout").arg(caixa));
    });
    QSqlDatabase su = TestCluster::get().superuserConnection(QStringLiteral("su"), m_bd);
    QVERIFY(su.open());
    const auto fechaSu = qScopeGuard([&] {
        su.close();
        su = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("su"));
    });
    const QStringList chaves = apoio::linhas(
        su, QStringLiteral("SELECT chave FROM acessos WHERE utilizador = '%1' ORDER BY chave LIMIT 2").arg(caixa));
    QCOMPARE(chaves.size(), 2);
    const QString ler = QStringLiteral("SELECT string_agg(chave || '=' || value, ',' ORDER BY chave) FROM acessos "
                                       "WHERE utilizador = '%1'")
                            .arg(caixa);
    const QString antes = apoio::valor(su, ler);

    QSqlDatabase db = comoLogin(role(QStringLiteral("ana")), m_senhaAna, QStringLiteral("ana"));
    QVERIFY(db.isOpen());
    const auto fecha = qScopeGuard([&] {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("ana"));
    });
    const QString pid = apoio::valor(db, QStringLiteral("SELECT pg_backend_pid()"));
    apoio::TitularSessao clerk(m_bd, caixa, m_senhaCaixa, posto,
                               QStringLiteral("UPDATE acessos SET campotmp = campotmp WHERE utilizador = '%1' "
                                              "AND chave = '%2'")
                                   .arg(caixa, chaves[1]));
    QVERIFY2(clerk.erro().isEmpty(), qPrintable(clerk.erro()));
    pg_conn *pq = ligacaoPq(QSqlDatabase::database(QStringLiteral("titular_sessao"), false));
    if (impasse) {
        // Sent now, run by the server once the save waits.
        const QString pedido =
            QStringLiteral("DO $$ BEGIN WHILE NOT EXISTS (SELECT 1 FROM pg_locks WHERE pid = %1 AND NOT granted) LOOP "
                           "PERFORM pg_sleep(0.005); END LOOP; UPDATE acessos SET campotmp = campotmp "
                           "WHERE utilizador = '%2' AND chave = '%3'; END $$")
                .arg(pid, caixa, chaves[0]);
        QVERIFY(PQsendQuery(pq, pedido.toUtf8().constData()) == 1);
    }

    QString texto;
    QElapsedTimer relogio;
    relogio.start();
    try {
        AcessosEditor::grava(db, caixa, {{chaves[0], false}, {chaves[1], false}});
    } catch (const RuntimeError &e) {
        texto = e.info().description;
    }
    const qint64 ms = relogio.elapsed();
    if (impasse) {
        QString resposta;
        while (PGresult *r = PQgetResult(pq)) {
            resposta = QString::fromLatin1(PQresStatus(PQresultStatus(r)));
            PQclear(r);
        }
        QCOMPARE(resposta, QStringLiteral("PGRES_COMMAND_OK"));
    }
    QVERIFY(clerk.solta());

    QCOMPARE(texto, inicio + QStringLiteral(" %1 (no posto 127.0.0.1, que se identifica como %2)").arg(caixa, posto)
                        + (impasse ? QStringLiteral(" esperavam uma pela outra, e o servidor anulou-a: nada foi "
                                                    "alterado. Tente novamente.")
                                   : QStringLiteral(". Tente novamente.")));
    // Within the bound, with a margin for a loaded machine (not a speed).
    QVERIFY2(ms < 2 * limite.count(), qPrintable(QString::number(ms)));
    QCOMPARE(apoio::valor(su, ler), antes);
}

// Each company's database takes its own logins alone, over any SQL client with their own
// passwords: the server's roles are the whole server's, CONNECT is not. The program says why.
void TstLoginsSeguranca::ligacaoSoAPropriaEmpresa_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<bool>("daOutra"); // the second company's database
    QTest::addColumn<bool>("entra");

    const QString outra = QStringLiteral("Outra1");
    QTest::newRow("empregado na sua") << role(QStringLiteral("caixa")) << m_senhaCaixa << false << true;
    QTest::newRow("empregado na de outra") << role(QStringLiteral("caixa")) << m_senhaCaixa << true << false;
    QTest::newRow("administrador na de outra") << role(QStringLiteral("ana")) << m_senhaAna << true << false;
    QTest::newRow("administradora da outra na sua") << role(QStringLiteral("dora")) << m_senhaDora << true << true;
    QTest::newRow("administradora da outra nesta") << role(QStringLiteral("dora")) << m_senhaDora << false << false;
    // (The server's administrator gave her bia's password.)
    QTest::newRow("de ambas, nesta") << role(QStringLiteral("ambas")) << m_senhaBia << false << true;
    QTest::newRow("de ambas, na outra") << role(QStringLiteral("ambas")) << m_senhaBia << true << true;
    QTest::newRow("do grupo, de empresa nenhuma") << role(QStringLiteral("solto")) << outra << false << false;
    QTest::newRow("membro de um membro do grupo") << role(QStringLiteral("subordinado")) << outra << false << false;
    QTest::newRow("fora do programa") << role(QStringLiteral("fora")) << outra << false << false;
}

void TstLoginsSeguranca::ligacaoSoAPropriaEmpresa()
{
    QFETCH(QString, login);
    QFETCH(QString, senha);
    QFETCH(bool, daOutra);
    QFETCH(bool, entra);
    const QString base = daOutra ? m_bd2 : m_bd;
    // Neither every login nor the program's group: the company's role alone.
    QCOMPARE(apoio::valor(admin(), QStringLiteral("SELECT has_database_privilege('public', '%1', 'CONNECT') || '|' || "
                                                  "has_database_privilege('zelvani_grupo', '%1', 'CONNECT') || '|' || "
                                                  "has_database_privilege('%2', '%1', 'CONNECT')")
                                       .arg(base, daOutra ? m_papel2 : m_papel)),
             QStringLiteral("false|false|true"));
    {
        QSqlDatabase db = comoLogin(login, senha, QStringLiteral("empresa"), base);
        QCOMPARE(db.isOpen(), entra);
        if (entra) {
            // And works there as the program does.
            QCOMPARE(apoio::valor(db, QStringLiteral("SELECT current_database() || '|' || (SELECT count(*) > 0 FROM acessos)")),
                     base + QStringLiteral("|true"));
        } else {
            QVERIFY2(db.lastError().databaseText().contains(QStringLiteral("permission denied for database \"%1\"").arg(base)),
                     qPrintable(db.lastError().databaseText()));
            QCOMPARE(DescricaoFalhaLigacao(db.lastError()),
                     QStringLiteral("Este login não tem acesso a esta empresa (base de dados \"%1\").\r"
                                    "Peça acesso ao administrador da empresa.")
                         .arg(base));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("empresa"));
}

// A login of an earlier version (CREATEROLE) loses it at the next pass, which only the server's
// administrator runs: a program login, even one that still holds CREATEROLE, is told who may and
// changes nothing. A server administrator keeps CREATEROLE.
void TstLoginsSeguranca::passagemRetiraCreaterole()
{
    const QString velho = role(QStringLiteral("velho")), administrador = role(QStringLiteral("admin"));
    for (const auto &[login, senha] : {std::pair{role(QStringLiteral("ana")), m_senhaAna}, std::pair{velho, QStringLiteral("Outra1")}}) {
        {
            QSqlDatabase db = comoLogin(login, senha, QStringLiteral("plano"));
            QVERIFY(db.isOpen());
            const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(db, true);
            QCOMPARE(r.estado, ADataBase::EstadoEstrutura::SemPermissao);
            QCOMPARE(r.erro, ADataBase::TextoEstruturaSoAdministrador());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plano"));
    }
    // (Whether it still holds CREATEROLE here depends on other tests' passes: roles are the server's.)

    // The operating-system account made the database: it acts as the owner role for the pass and
    // works as the program's group before and after it.
    loginPeer();
    Ligacao conn;
    {
        EstadoLogin &l = EstadoLogin::actual();
        QString senha, tipo = l.TipoAutenticacao;
        QVERIFY(Mervo::Abre_Connexao(conn, l.ServidorActual, m_bd, l.UtilizadorActual, senha, QString(), tipo, 120, 60, true));
    }
    QCOMPARE(apoio::valor(conn.bd(), QStringLiteral("SELECT current_user")), QStringLiteral("zelvani_grupo"));
    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(conn, true);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
    QCOMPARE(apoio::valor(conn.bd(), QStringLiteral("SELECT current_user")), QStringLiteral("zelvani_grupo"));
    Mervo::Fecha_Conneccao(conn);

    QCOMPARE(estadoDoRole(velho).section(u'|', 0, 4), QStringLiteral("true|false|false|false|%1,zelvani_grupo").arg(m_papel));
    QCOMPARE(estadoDoRole(administrador).section(u'|', 0, 4), QStringLiteral("true|false|true|true|zelvani_grupo"));
    QCOMPARE(apoio::valor(admin(), QStringLiteral("SELECT count(*) FROM pg_auth_members "
                                                  "WHERE roleid = 'zelvani_gestor'::regrole")),
             QStringLiteral("0"));
}

// Logins of a version that did not note companies belong, after the server administrator's pass,
// to the company that has them as users; one no company has stays the server administrator's.
void TstLoginsSeguranca::passagemAdoptaAntigos()
{
    const QString antigo = role(QStringLiteral("antigo")), solto = role(QStringLiteral("solto"));
    const QString password = QStringLiteral("SELECT zelvani_logins.define_password(?, ?)");
    QCOMPARE(chamaComo(role(QStringLiteral("ana")), m_senhaAna, m_bd, password, antigo), QStringLiteral("42501"));
    {
        QSqlDatabase bd = TestCluster::get().superuserConnection(QStringLiteral("utilizadores"), m_bd);
        QVERIFY(bd.open());
        QSqlQuery q(bd);
        q.prepare(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES (?)"));
        q.addBindValue(antigo.toUpper());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        bd.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("utilizadores"));

    loginPeer();
    Ligacao conn;
    {
        EstadoLogin &l = EstadoLogin::actual();
        QString senha, tipo = l.TipoAutenticacao;
        QVERIFY(Mervo::Abre_Connexao(conn, l.ServidorActual, m_bd, l.UtilizadorActual, senha, QString(), tipo, 120, 60, true));
    }
    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(conn, true);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
    Mervo::Fecha_Conneccao(conn);

    QCOMPARE(chamaComo(role(QStringLiteral("dora")), m_senhaDora, m_bd2, password, antigo), QStringLiteral("42501"));
    QCOMPARE(chamaComo(role(QStringLiteral("ana")), m_senhaAna, m_bd, password, antigo), QString());
    QCOMPARE(chamaComo(role(QStringLiteral("ana")), m_senhaAna, m_bd, password, solto), QStringLiteral("42501"));
    // The adopted login may connect to the company that has it as a user; the other may not.
    QVERIFY(entra(antigo, m_senhaBia));
    QVERIFY(!entra(solto, QStringLiteral("Outra1")));
}

ZELVANI_TEST_GUILESS_MAIN(TstLoginsSeguranca)
#include "tst_logins_seguranca.moc"
