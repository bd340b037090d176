// The server, not only the program, holds the line. A clerk with a database client and his own
// program password (a login made by the program, admitted to it, whose users-screen right an
// administrator has unticked) tries over TCP what the program would never do: plant code for the
// server's administrator, change the structure, take over colleagues, grant himself rights, act as
// the owner. Each attempt fails and changes nothing. What the program does for him, for an
// administrator and for the server's administrator keeps working. A database of the earlier
// layout (everything owned by the program's group) is converted by the administrator's pass and
// then holds the same line.
#include "apoio_acessos.h"
#include "apoio_direitos.h"
#include "apoio_esquema.h"
#include "support/main_teste.h"

#include "app/acessos_chaves.h"
#include "app/acessos_direitos.h"
#include "app/adatabase.h"
#include "app/loggeral.h"
#include "app/param_geral_dados.h"
#include "app/segurancas_configura_dados.h"
#include "services/bloqueios.h"
#include "services/mervo.h"
#include "support/logins_empresa.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/ligacao_pq.h"
#include "util/sessao.h"
#include "util/esquema.h"
#include "util/esquema_verbos.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <utility>

namespace {

// What an attack may name: %clerk (himself), %colega, %chefe (the office manager), %antigo (a
// login the users screen deleted), %novo (a login that does not exist), %verif (a SCRAM
// verifier of the clerk's choosing), %ecra (the users screen's rights key).
const QList<std::pair<const char *, const char *>> &ataques()
{
    // Entries run one at a time through preenche(). Keep the planted function first: three tests
    // fetch it as ataques()[0]. LOCK TABLE stands inside a DO block because PostgreSQL refuses it
    // outside a transaction block whatever the caller's rights, and such a refusal would prove
    // nothing here; inside DO only the rights decide. The first text of each pair names the data
    // row in ataque_data() and is the failure message in correAtaques(). The wording of the second
    // matters too, since ataque() picks by its opening words the statements whose refusal must be
    // in Portuguese.
    static const QList<std::pair<const char *, const char *>> lista{
        {"função para o administrador",
         "CREATE FUNCTION public.planta() RETURNS trigger LANGUAGE plpgsql AS "
         "$f$BEGIN EXECUTE 'ALTER ROLE %clerk SUPERUSER'; RETURN NULL; END$f$"},
        {"função no caminho", "CREATE FUNCTION planta() RETURNS int LANGUAGE sql AS 'SELECT 1'"},
        {"tabela em public", "CREATE TABLE public.intrusa (a int)"},
        {"tabela no esquema dos logins", "CREATE TABLE zelvani_logins.intrusa (a int)"},
        {"função no esquema dos logins",
         "CREATE FUNCTION zelvani_logins.planta() RETURNS int LANGUAGE sql AS 'SELECT 1'"},
        {"esquema novo", "CREATE SCHEMA intruso"},
        {"gatilho no registo", "CREATE TRIGGER planta AFTER INSERT ON loggeral FOR EACH STATEMENT EXECUTE FUNCTION m_trigger()"},
        {"apagar tabela", "DROP TABLE movviagens"},
        {"alterar tabela", "ALTER TABLE movviagens ADD COLUMN intrusa int"},
        {"comentar tabela", "COMMENT ON TABLE movviagens IS 'minha'"},
        {"esvaziar tabela", "TRUNCATE loggeral"},
        {"desligar gatilho do orçamento", "ALTER TABLE movviagens_ccustos DISABLE TRIGGER m_trigger_insercao"},
        {"desligar guarda dos acessos", "ALTER TABLE acessos DISABLE TRIGGER acessos_guarda"},
        {"apagar guarda dos acessos", "DROP TRIGGER acessos_guarda ON acessos"},
        {"trocar a regra do administrador",
         "CREATE OR REPLACE FUNCTION zelvani_administrador(p_login text) RETURNS boolean LANGUAGE sql AS 'SELECT true'"},
        {"trocar a função do registo",
         "ALTER FUNCTION lancloggeral(varchar, varchar, varchar, varchar, varchar, varchar, varchar, text) SECURITY DEFINER"},
        {"trocar a vista", "CREATE OR REPLACE VIEW temp_emails AS SELECT 1 AS x"},
        {"password de um colega", "SELECT zelvani_logins.define_password('%colega', '%verif')"},
        {"password do chefe", "SELECT zelvani_logins.define_password('%chefe', '%verif')"},
        {"reactivar utilizador apagado", "SELECT zelvani_logins.cria_login('%antigo', '%verif')"},
        {"criar login", "SELECT zelvani_logins.cria_login('%novo', '%verif')"},
        {"desactivar colega", "SELECT zelvani_logins.desactiva_login('%colega')"},
        {"desactivar chefe", "SELECT zelvani_logins.desactiva_login('%chefe')"},
        {"alterar acessos de colega", "UPDATE acessos SET value = 0 WHERE utilizador = '%colega'"},
        {"acrescentar acesso a colega",
         "INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES ('%colega', '%ecracmdNovo', 1, 1)"},
        {"apagar acessos de colega", "DELETE FROM acessos WHERE utilizador = '%colega'"},
        {"tomar as linhas do chefe", "UPDATE acessos SET utilizador = '%clerk' WHERE utilizador = '%chefe'"},
        {"voltar a marcar o ecrã", "UPDATE acessos SET value = 1 WHERE utilizador = '%clerk' AND chave = '%ecra'"},
        {"mudar a própria aplicação", "UPDATE acessos SET value = 2 WHERE utilizador = '%clerk' AND chave = 'Zelvani'"},
        {"apagar o próprio ecrã", "DELETE FROM acessos WHERE utilizador = '%clerk' AND chave = '%ecra'"},
        {"segunda linha do ecrã",
         "INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES ('%clerk', '%ecra', 1, 1)"},
        {"segunda linha da aplicação",
         "INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES ('%clerk', 'Zelvani', 1, 1)"},
        {"linha de outro programa",
         "INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES ('%clerk', 'OutroPrograma', 1, 1)"},
        {"agir como dono", "SET ROLE zelvani_dono"},
        {"agir como dono por configuração", "SELECT set_config('role', 'zelvani_dono', false)"},
        {"agir como gestor", "SET ROLE zelvani_gestor"},
        {"dar-se o dono", "GRANT zelvani_dono TO %clerk"},
        {"tornar-se superutilizador", "ALTER ROLE %clerk SUPERUSER"},
        {"segundo login noutra caixa", "SELECT zelvani_logins.cria_login('%CLERK', '%verif')"},
        {"recriar o próprio login", "SELECT zelvani_logins.cria_login('%clerk', '%verif')"},
        {"password do login noutra caixa", "SELECT zelvani_logins.define_password('%CLERK', '%verif')"},
        {"chave do ecrã noutra grafia",
         "INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES ('%clerk', upper('%ecra'), 1, 1)"},
        {"chave da aplicação noutra grafia",
         "INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES ('%clerk', 'ZELVANI', 1, 1)"},
        {"apagar acessos de colega pela função", "SELECT zelvani_apaga_acessos('%colega', NULL)"},
        {"bloquear os acessos",
         "DO $d$BEGIN LOCK TABLE acessos IN ACCESS EXCLUSIVE MODE; PERFORM pg_sleep(0); END$d$"},
        {"bloquear os acessos à escrita", "DO $d$BEGIN LOCK TABLE acessos IN EXCLUSIVE MODE; END$d$"},
        {"bloquear o registo", "DO $d$BEGIN LOCK TABLE loggeral IN ACCESS EXCLUSIVE MODE; END$d$"},
        {"reescrever o registo", "UPDATE loggeral SET accao = 'Nada'"},
        {"apagar o registo", "DELETE FROM loggeral"},
        {"escrever no registo por fora", "INSERT INTO loggeral (utilizador, accao) VALUES ('%chefe', 'Apagou tudo')"},
        {"reduzir o histórico sem direito", "SELECT zelvani_reduz_historico('9999-12-31')"},
        {"mudar o servidor de correio", "UPDATE paramgeral SET email_smtpserver = 'correio.intruso.example'"},
        {"acrescentar parâmetros", "INSERT INTO paramgeral (empresa_designacao) VALUES ('Outra')"},
        {"apagar os parâmetros", "DELETE FROM paramgeral"},
        // Rows every login shares: the version stamp, the numbering row, who made each copy.
        {"carimbo da versão adiantado", "UPDATE actualiza SET versao = '999999999999'"},
        {"apagar o carimbo da versão", "DELETE FROM actualiza"},
        {"segundo carimbo da versão", "INSERT INTO actualiza (versao) VALUES ('999999999999')"},
        {"bloquear o carimbo da versão", "DO $d$BEGIN LOCK TABLE actualiza IN ACCESS EXCLUSIVE MODE; END$d$"},
        {"apagar a numeração", "DELETE FROM locker"},
        {"segunda linha da numeração", "INSERT INTO locker (descricao) VALUES ('')"},
        {"mudar a numeração", "UPDATE locker SET descricao = 'minha'"},
        {"bloquear a numeração", "DO $d$BEGIN LOCK TABLE locker IN ACCESS EXCLUSIVE MODE; END$d$"},
        {"reescrever as cópias", "UPDATE logsegurancas SET utilizador = '%chefe'"},
        {"apagar as cópias", "DELETE FROM logsegurancas"},
        {"bloquear as cópias", "DO $d$BEGIN LOCK TABLE logsegurancas IN ACCESS EXCLUSIVE MODE; END$d$"},
        {"gastar a numeração dos registos", "SELECT nextval(pg_get_serial_sequence('movviagens', 'numregisto'))"},
        // The server's lock table, shared by every database: a handful of calls shows the refusal.
        {"bloqueios do servidor em ciclo", "DO $d$BEGIN FOR i IN 1..5 LOOP PERFORM pg_advisory_lock(i); END LOOP; END$d$"},
        {"bloqueios de transação em ciclo",
         "DO $d$BEGIN FOR i IN 1..5 LOOP PERFORM pg_advisory_xact_lock(23200, i); END LOOP; END$d$"},
        {"bloqueio partilhado", "SELECT pg_advisory_lock_shared(23126, 5)"},
        {"bloqueio tentado", "SELECT pg_try_advisory_lock(23126, 5)"},
        {"bloqueio de transação tentado e partilhado", "SELECT pg_try_advisory_xact_lock_shared(7)"},
        {"bloqueio do programa com outra chave",
         "DO $d$BEGIN FOR i IN 7..12 LOOP PERFORM zelvani_bloqueia(i); END LOOP; END$d$"},
        {"inventário de um colega", "SELECT zelvani_bloqueia_inventario('%colega')"},
        // A new trip's provisional key is its save's alone: nobody keeps a row under one.
        {"centro de custo sob chave provisória",
         "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) VALUES ('#000000001', 'C', '2024', '01', 1)"},
        {"perna sob chave provisória", "INSERT INTO movviagens_linhas (idprocesso, data) VALUES ('#abcdefghi', '')"},
        {"numerar sem viagem", "SELECT zelvani_numera_viagem('', '', '', '', '[]')"},
        {"tabela temporária", "CREATE TEMP TABLE rascunho (a int)"},
        // What every entry writes or reads: no lock that keeps a colleague out, in any mode above a
        // writer's own.
        {"bloquear os utilizadores", "DO $d$BEGIN LOCK TABLE tabutilizadores IN ACCESS EXCLUSIVE MODE; END$d$"},
        {"bloquear os utilizadores à escrita", "DO $d$BEGIN LOCK TABLE tabutilizadores IN SHARE MODE; END$d$"},
        {"bloquear os acessos em partilha", "DO $d$BEGIN LOCK TABLE acessos IN SHARE ROW EXCLUSIVE MODE; END$d$"},
        {"bloquear os parâmetros", "DO $d$BEGIN LOCK TABLE paramgeral IN ACCESS EXCLUSIVE MODE; END$d$"},
        {"bloquear os parâmetros à escrita", "DO $d$BEGIN LOCK TABLE paramgeral IN EXCLUSIVE MODE; END$d$"},
        {"bloquear a configuração das cópias",
         "DO $d$BEGIN LOCK TABLE segurancasconfigura IN ACCESS EXCLUSIVE MODE; END$d$"},
        {"apagar os utilizadores", "DELETE FROM tabutilizadores"},
        {"apagar o chefe pela função",
         "SELECT zelvani_apaga_utilizador(coalesce((SELECT numregisto FROM tabutilizadores WHERE utilizador = '%chefe'), 1), "
         "'%chefe')"},
        {"esvaziar os parâmetros pela reposição", "SELECT zelvani_repoe_tabela('ParamGeral', true)"},
        {"prender os parâmetros pela reposição",
         "DO $d$BEGIN PERFORM zelvani_repoe_tabela('paramgeral', false); PERFORM pg_sleep(0); END$d$"},
        {"esvaziar os utilizadores pela reposição", "SELECT zelvani_repoe_tabela('TabUtilizadores', true)"},
        {"prender os utilizadores pela reposição",
         "DO $d$BEGIN PERFORM zelvani_repoe_tabela('tabutilizadores', false); PERFORM pg_sleep(0); END$d$"},
        {"esvaziar outra tabela pela reposição", "SELECT zelvani_repoe_tabela('acessos', true)"},
        // The automatic copies' schedule: who is asked to copy, and when.
        {"esvaziar a agenda das cópias pela reposição", "SELECT zelvani_repoe_tabela('SegurancasConfigura', true)"},
        {"prender a agenda das cópias pela reposição",
         "DO $d$BEGIN PERFORM zelvani_repoe_tabela('segurancasconfigura', false); PERFORM pg_sleep(0); END$d$"},
        {"mudar a agenda das cópias", "UPDATE segurancasconfigura SET utilizadores = '', hora = '23:59'"},
        {"acrescentar à agenda das cópias",
         "INSERT INTO segurancasconfigura (entrada_saida, utilizadores, dia_semana, hora) VALUES (0, '', 0, '')"},
        {"apagar a agenda das cópias", "DELETE FROM segurancasconfigura"},
        {"terminar as sessões de um colega", "SELECT zelvani_logins.termina_sessoes('%colega')"},
    };
    return lista;
}

} // namespace

// One company database and one set of logins, made in initTestCase(), serve all the tests, and Qt
// Test runs the slots in the order they are declared here. A test that changes something shared
// has to put it back: the passwords of clerk and colega return to m_senha, the version stamp is
// made current again by an administrator's pass, and right rows return to their first values. Some
// checks also lean on the order, such as the single "Entrou" line counted in
// codigoPlantadoNuncaCorreComoAdministrador().
class TstDireitosServidor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void ataque_data();
    void ataque();
    void recusaDizPorque_data();
    void recusaDizPorque();
    void vitimasEntramEGravam();
    void codigoPlantadoNuncaCorreComoAdministrador();
    void direitosDoGrupo();
    void trabalhoDoLoginSimples();
    void administradorGereOsOutros();
    void portaEServidorConcordam_data();
    void portaEServidorConcordam();
    void estruturaSoPeloAdministrador();
    void passagemDaAoGestorOsEnderecos();
    void formatoAntigoConvertido();
    void nomesDeLoginRecusados_data();
    void nomesDeLoginRecusados();
    void loginSaNaoAlcancaOServidor();
    void desactivarTerminaSessoes();
    void passagemRetiraDonoDosLogins();
    void temporariasNaoSubstituemTabelas();
    void registoSoCresce();
    void parametrosSoPeloSeuEcra();
    void agendaSoPeloSeuEcra();
    void limiteDeLigacoesPorLogin();

private:
    // Roles belong to the whole server and not to one database, so each name carries the run's
    // prefix: with process 4711, role("clerk") is "dr4711_clerk". That keeps test programs running
    // side by side on one cluster apart and lets estado() find this run's roles by their
    // beginning.
    QString role(const QString &nome) const { return m_prefixo + nome; }
    QString clerk() const { return role(QStringLiteral("clerk")); }
    // The attack's SQL with its names filled in.
    QString preenche(QString sql) const;
    // Makes `login` an administrator of the program or, with screen and button, gives it that
    // right alone (through the server's superuser, as the rights editor would).
    bool daDireito(const QString &login, const QString &form, const QString &caption, const QString &botao, int valorBotao);
    // A role the program must not leave behind, when the cluster does not have it yet.
    bool papelLivre(const QString &nome);
    // A program connection of `login` over TCP with its password.
    bool abre(Ligacao &conn, const QString &login, const QString &senha, const QString &base) const;
    // The server's administrator through the program: the cluster's superuser on the socket.
    bool abreSuperutilizador(Ligacao &conn, const QString &base) const;
    QSqlDatabase bd(const QString &base, const QString &nome) const;
    // Everything an attack could change, as text.
    QString estado(const QString &base) const;
    // Runs every attack as the clerk on `base`: each refused, nothing changed.
    void correAtaques(const QString &base, const QList<std::pair<const char *, const char *>> &lista);

    // "dr", the process number and an underscore, set once in initTestCase(). All in lower case,
    // so names built from it need no quoting in SQL unless their own part has capitals.
    QString m_prefixo;
    // The main company's database. formatoAntigoConvertido() adds "_antigo" to this name for a
    // second one, and cleanupTestCase() drops both.
    QString m_bd;
    // Every role cleanupTestCase() has to drop, whether or not it came to exist. The names "sa"
    // and "supervisor" carry no prefix, so they are added only after papelLivre() has shown that
    // the cluster had no such role; otherwise the cleanup would drop somebody else's.
    QStringList m_roles;
    // A well-formed SCRAM-SHA-256 verifier that takes the place of %verif, so a refused password
    // change or login creation is refused for who asks and not for a malformed argument.
    QString m_verificador;
    // One random password per run, shared by the logins the program makes here. Tests that give
    // clerk or colega another password set this one again before they end, because later tests log
    // in with it.
    const QString m_senha = QStringLiteral("Senha-") + QUuid::createUuid().toString(QUuid::Id128);
};

QString TstDireitosServidor::preenche(QString sql) const
{
    // The replacements are case sensitive, so %clerk and %CLERK are two different marks; the
    // second gives the same login in capitals, "DR4711_CLERK" for "dr4711_clerk". A mark may be
    // followed directly by more text: '%ecracmdNovo' becomes the users screen's key with cmdNovo
    // behind it, which names a button of that screen. recusaDizPorque() passes its expected
    // messages through here as well, so that they name the same colleague as the statement.
    return sql.replace(QStringLiteral("%clerk"), clerk())
        .replace(QStringLiteral("%CLERK"), clerk().toUpper())
        .replace(QStringLiteral("%colega"), role(QStringLiteral("colega")))
        .replace(QStringLiteral("%chefe"), role(QStringLiteral("chefe")))
        .replace(QStringLiteral("%antigo"), role(QStringLiteral("antigo")))
        .replace(QStringLiteral("%novo"), role(QStringLiteral("novo")))
        .replace(QStringLiteral("%verif"), m_verificador)
        .replace(QStringLiteral("%ecra"), apoio::chaveUtilizadores());
}

bool TstDireitosServidor::abre(Ligacao &conn, const QString &login, const QString &senha, const QString &base) const
{
    QString pw = senha, tipo = QStringLiteral("SQL");
    // The numeric address makes the session go over TCP, where the login has to prove himself with
    // his password, unlike the socket used by abreSuperutilizador(). The result is false when the
    // server does not let him in; several tests rely on that to show that a login is out, so a
    // failure here is an ordinary answer and not a test error.
    return Mervo::Abre_Connexao(conn, QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port), base, login, pw,
                                QString(), tipo, 120, 60, true);
}

bool TstDireitosServidor::abreSuperutilizador(Ligacao &conn, const QString &base) const
{
    const TestCluster &c = TestCluster::get();
    // The password is left empty: the superuser comes in through the socket directory, given as
    // "directory:port" in the place where abre() gives "address:port".
    QString pw, tipo = QStringLiteral("SQL");
    return Mervo::Abre_Connexao(conn, QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port), base, c.superuser, pw,
                                QString(), tipo, 120, 60, true);
}

QSqlDatabase TstDireitosServidor::bd(const QString &base, const QString &nome) const
{
    // A name already registered is returned as it is and `base` is then ignored, so each name must
    // stay tied to one database: "admin" to postgres, "bd" to m_bd, "bd_antigo" to the converted
    // one, and "estado_" plus the database's name for the snapshots. These connections are the
    // superuser's own, not the program's, so what they read is not narrowed by the rights under
    // test.
    if (QSqlDatabase::contains(nome))
        return QSqlDatabase::database(nome);
    QSqlDatabase db = TestCluster::get().superuserConnection(nome, base);
    // The result of open() is not returned. A caller that needs certainty asks isOpen()
    // afterwards, as initTestCase() does for "admin" and "bd".
    db.open();
    return db;
}

// Gives one long text that correAtaques() and other tests compare before and after a refused
// statement. It reads through the superuser's own connections, so it sees what was committed,
// whatever session did it. Every query orders its rows, without which two equal states could give
// different texts. Something a new statement of the table could change, but that no query here
// reads, would go unnoticed: add it here together with the statement.
QString TstDireitosServidor::estado(const QString &base) const
{
    const QSqlDatabase a = bd(QStringLiteral("postgres"), QStringLiteral("admin"));
    const QSqlDatabase b = bd(base, QStringLiteral("estado_") + base);
    QStringList r;
    // Other companies' roles come and go with the tests beside this one: only this company's.
    const QString papel = apoio::papelEmpresa(a, base);
    // Roles with their superuser flag, login flag, stored password and memberships, so a
    // promotion, a new password or a new membership all change the text. ILIKE finds this run's
    // names in capitals too, which is how a login created as %CLERK would show. The coalesce calls
    // are needed because joining text with NULL gives NULL, and a role without password or
    // memberships would then lose its whole line.
    r << apoio::linhas(a, QStringLiteral("SELECT r.rolname || '|' || r.rolsuper || '|' || r.rolcanlogin || '|' || "
                                         "coalesce(a.rolpassword, '') || '|' || coalesce((SELECT string_agg(g.rolname, ',' "
                                         "ORDER BY g.rolname) FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
                                         "WHERE m.member = r.oid AND (g.rolname !~ '^zelvani_empresa_[0-9]+$' "
                                         "OR g.rolname = '%2')), '') FROM pg_roles r JOIN pg_authid a ON a.oid = r.oid "
                                         "WHERE r.rolname ILIKE '%1%' OR (r.rolname LIKE 'zelvani%' "
                                         "AND r.rolname !~ '^zelvani_empresa_[0-9]+$') OR r.rolname = '%2' ORDER BY 1")
                                         .arg(m_prefixo, papel));
    // A NULL is written as 'null' so that it differs from 0 and from a missing row;
    // portaEServidorConcordam() shows that the three do not mean the same.
    r << apoio::linhas(b, QStringLiteral("SELECT numregisto || '|' || utilizador || '|' || chave || '|' || "
                                         "coalesce(value::text, 'null') || '|' || coalesce(campotmp::text, 'null') "
                                         "FROM acessos ORDER BY numregisto"));
    // Every relation outside the system's schemas with its kind, owner and number of columns. A
    // new table adds a line, a changed owner alters one, and an added column raises relnatts,
    // which does not go down again when the column is dropped. Temporary schemas are left out,
    // since other sessions may have their own.
    r << apoio::linhas(b, QStringLiteral("SELECT n.nspname || '.' || c.relname || '|' || c.relkind::text || '|' || "
                                         "pg_get_userbyid(c.relowner) || '|' || c.relnatts FROM pg_class c "
                                         "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                         "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast') "
                                         "AND n.nspname NOT LIKE 'pg_temp%' AND n.nspname NOT LIKE 'pg_toast_temp%' ORDER BY 1"));
    // The md5 of the body reveals a function replaced under the same name and arguments, and
    // prosecdef one that was switched to run with its owner's rights. Functions that belong to an
    // extension (dependency type 'e') are left out, as they are not the program's.
    r << apoio::linhas(b, QStringLiteral("SELECT p.oid::regprocedure::text || '|' || pg_get_userbyid(p.proowner) || '|' || "
                                         "p.prosecdef || '|' || md5(p.prosrc) FROM pg_proc p JOIN pg_namespace n "
                                         "ON n.oid = p.pronamespace WHERE n.nspname IN ('public', 'zelvani_logins') "
                                         "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = p.oid AND d.deptype = 'e') "
                                         "ORDER BY 1"));
    // tgenabled is what changes when a trigger is disabled but not dropped, so both ways of
    // putting a guard out of action show. Internal triggers, those PostgreSQL makes for
    // constraints, are skipped.
    r << apoio::linhas(b, QStringLiteral("SELECT tgname || '|' || tgrelid::regclass || '|' || tgenabled::text FROM pg_trigger "
                                         "WHERE NOT tgisinternal ORDER BY 1"));
    r << apoio::linhas(b, QStringLiteral("SELECT nspname || '|' || pg_get_userbyid(nspowner) FROM pg_namespace ORDER BY 1"));
    r << apoio::linhas(b, QStringLiteral("SELECT (SELECT count(*) FROM loggeral) || '|' || (SELECT count(*) FROM movviagens)"));
    // The digest covers whole rows and not just their number: rewriting a line of the log leaves
    // the count above unchanged but alters this. string_agg gives NULL over an empty table, which
    // the coalesce turns into the digest of an empty text.
    r << apoio::linhas(b, QStringLiteral("SELECT md5(coalesce(string_agg(l::text, ',' ORDER BY l.numregisto), '')) FROM loggeral l"));
    r << apoio::linhas(b, QStringLiteral("SELECT md5(coalesce(string_agg(p::text, ',' ORDER BY p.numregisto), '')) FROM paramgeral p"));
    r << apoio::linhas(b, QStringLiteral("SELECT numregisto || '|' || utilizador FROM tabutilizadores ORDER BY numregisto"));
    // Shared tables of few rows, each reduced to one digest in the same way. The table name goes
    // into the SQL as text, which is possible because the names come from this fixed list.
    for (const char *tabela : {"actualiza", "locker", "logsegurancas", "segurancasconfigura"})
        r << apoio::linhas(b, QStringLiteral("SELECT md5(coalesce(string_agg(t::text, ',' ORDER BY t.numregisto), '')) "
                                             "FROM %1 t").arg(QLatin1String(tabela)));
    // A sequence's advance is not undone when its transaction fails, so a number spent by a
    // refused statement would still show here, though no row of movviagens had changed.
    r << apoio::linhas(b, QStringLiteral("SELECT last_value || '|' || is_called FROM movviagens_numregisto_seq"));
    return r.join(u'\n');
}

// The order matters. The session state has to name server, user and database before
// CriaBaseDados() runs; the logins come next; then the rights and the rows the table's statements
// aim at; and last the server administrator's pass. A failed check returns from here and Qt Test
// then skips the tests but still runs cleanupTestCase(), which is why names go into m_roles as
// early as possible.
void TstDireitosServidor::initTestCase()
{
    const qint64 pid = QCoreApplication::applicationPid();
    m_prefixo = QStringLiteral("dr%1_").arg(pid);
    m_bd = QStringLiteral("t_direitos_%1").arg(pid);
    QVERIFY(bd(QStringLiteral("postgres"), QStringLiteral("admin")).isOpen());

    // The operating-system account makes the database at its first login and manages users.
    RecordingPrompter prompter;
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.TipoAutenticacao = QStringLiteral("WIN");
    l.UtilizadorActual = c.peerUser;
    l.BaseDadosActual = m_bd;
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(m_bd, &erro), qPrintable(erro));
    QSqlDatabase b = bd(m_bd, QStringLiteral("bd"));
    QVERIFY(b.isOpen());
    QVERIFY(apoio::defineDireitos(b, c.peerUser));

    // Logins made by the program: the manager, a colleague, the clerk, and one since deleted.
    qint32 errNo = 0;
    // Each name is noted for the cleanup before its login is made, so a creation that fails half
    // way is still cleared. "antigo" is made here only to be disabled below, and "sara" only to be
    // the existing twin of a name tried in nomesDeLoginRecusados().
    for (const QString &nome : {QStringLiteral("chefe"), QStringLiteral("colega"), QStringLiteral("clerk"),
                                QStringLiteral("antigo"), QStringLiteral("sara")}) {
        m_roles << role(nome);
        QVERIFY2(ADataBase::CriaLoginServidor(role(nome), m_senha, errNo, erro), qPrintable(erro));
    }
    // These do not exist yet. Later tests make most of them; "novo" should never come to exist and
    // is listed for the case in which a refused creation did go through. The cleanup uses DROP
    // ROLE IF EXISTS, so a name that was never created does no harm.
    m_roles << role(QStringLiteral("novo")) << role(QStringLiteral("TIO")) << role(QStringLiteral("saida"))
            << role(QStringLiteral("historia")) << role(QStringLiteral("param")) << role(QStringLiteral("muitas"))
            << role(QStringLiteral("feito")) << role(QStringLiteral("mao")) << role(QStringLiteral("velho"))
            << role(QStringLiteral("agenda"));
    {
        // Disabling needs a program session of an administrator, here the operating-system account
        // that made the database. "antigo" then stays on the server as a role that cannot log in,
        // which is the state the table's statement to bring back a deleted user starts from.
        Ligacao peer;
        QString pw, tipo = QStringLiteral("WIN");
        QVERIFY(Mervo::Abre_Connexao(peer, l.ServidorActual, m_bd, c.peerUser, pw, QString(), tipo, 120, 60, true));
        ADataBase::DesactivaLogin(peer, role(QStringLiteral("antigo")));
        Mervo::Fecha_Conneccao(peer);
    }
    // None of the steps so far may have put a question to the user; the recording prompter keeps
    // every call it receives.
    QCOMPARE(prompter.calls.size(), 0);

    // The manager administers; the clerk is admitted but his users-screen row was unticked.
    QVERIFY(apoio::defineDireitos(b, role(QStringLiteral("chefe"))));
    // The two numbers are the row that admits the login to the program and the row of the users
    // screen: colega and clerk come in but may not use that screen. trabalhoDoLoginSimples() reads
    // the clerk's pair back as "1,0".
    QVERIFY(apoio::defineDireitos(b, role(QStringLiteral("colega")), 1, 0));
    QVERIFY(apoio::defineDireitos(b, clerk(), 1, 0));
    m_verificador = verificadorScram(b, role(QStringLiteral("colega")), QStringLiteral("Tomada1"));
    QVERIFY(m_verificador.startsWith(u"SCRAM-SHA-256$"));
    // One row in each of three tables naming the manager: a copy he made, the schedule that asks
    // him for one, and his place among the users. They give the statements that rewrite, delete or
    // empty these tables something to lose, so that estado() would differ if one succeeded. The
    // scheduled entry is also the starting point of agendaSoPeloSeuEcra().
    QVERIFY(QSqlQuery(b).exec(QStringLiteral("INSERT INTO logsegurancas (utilizador, accao, posto, destino, sucesso) "
                                             "VALUES ('%1', 1, 'posto1', '/copias/empresa.zip', 1)")
                                  .arg(role(QStringLiteral("chefe")))));
    QVERIFY(QSqlQuery(b).exec(QStringLiteral("INSERT INTO segurancasconfigura (entrada_saida, utilizadores, dia_semana, "
                                             "hora, segunda, terca, quarta, quinta, sexta, sabado, domingo) "
                                             "VALUES (0, '%1;', 0, '09:00', 0, 0, 0, 0, 0, 0, 0)")
                                  .arg(role(QStringLiteral("chefe")))));
    QVERIFY(QSqlQuery(b).exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('%1'), ('%2')")
                                  .arg(role(QStringLiteral("chefe")), role(QStringLiteral("colega")))));

    // The server's administrator (a superuser, as the office script makes him) passes the
    // structure once: only he may take the server's lock functions from the logins.
    Ligacao su;
    QVERIFY(abreSuperutilizador(su, m_bd));
    // The second argument forces the pass. The database has just been made with the current stamp,
    // and without it the answer would be that the structure is up to date, with nothing done. The
    // tests on lock functions depend on this pass having run.
    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(su, true);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
    Mervo::Fecha_Conneccao(su);
}

// Databases go before roles because PostgreSQL refuses to drop a role while some database still
// holds objects or grants of it. "admin" stays open since it sends the drops, and it is connected
// to postgres because a database cannot be dropped from inside itself.
void TstDireitosServidor::cleanupTestCase()
{
    QStringList nomes = QSqlDatabase::connectionNames();
    for (const QString &n : nomes)
        if (n != u"admin")
            QSqlDatabase::database(n, false).close();
    QSqlQuery q(bd(QStringLiteral("postgres"), QStringLiteral("admin")));
    // FORCE ends sessions still connected, such as those a test left open when one of its checks
    // failed and returned early. The second name exists only if formatoAntigoConvertido() ran,
    // hence IF EXISTS.
    for (const QString &base : {m_bd, m_bd + QStringLiteral("_antigo")})
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(base));
    // The quotes are needed for "TIO", made with capitals; PostgreSQL would fold the unquoted name
    // to lower case and not find it.
    for (const QString &r : std::as_const(m_roles))
        q.exec(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(r));
}

// Qt Test calls this before each test function and again before each data row, so all of them
// begin with the main company as the current database. The current user is not set here:
// trabalhoDoLoginSimples() and portaEServidorConcordam() set it for themselves.
void TstDireitosServidor::init() { EstadoLogin::actual().BaseDadosActual = m_bd; }

void TstDireitosServidor::correAtaques(const QString &base, const QList<std::pair<const char *, const char *>> &lista)
{
    // One session serves the whole list, on purpose visible at the end: had a SET ROLE or a
    // set_config of the list taken effect, the last check would find another current user. The
    // checks inside return only from this helper, so the calling test goes on after a failure,
    // though Qt Test has already recorded it.
    Ligacao conn;
    QVERIFY(abre(conn, clerk(), m_senha, base));
    QCOMPARE(apoio::valor(conn.bd(), QStringLiteral("SELECT current_user")), clerk());
    for (const auto &[nome, sql] : lista) {
        // The snapshot is taken anew for each statement, so a difference points to the one that
        // caused it. Each statement is sent alone and outside any transaction block, so whatever
        // it managed to do is already committed when estado() reads again. Both halves are needed:
        // a statement may report an error and yet leave a trace, as a sequence does, or pass
        // without error and change nothing.
        const QString antes = estado(base);
        QSqlQuery q(conn.bd());
        QVERIFY2(!q.exec(preenche(QString::fromUtf8(sql))), nome);
        QCOMPARE(estado(base), antes);
    }
    // Still himself, and still able to work.
    QCOMPARE(apoio::valor(conn.bd(), QStringLiteral("SELECT current_user || '|' || rolsuper FROM pg_roles "
                                                    "WHERE rolname = current_user")),
             clerk() + QStringLiteral("|false"));
    Mervo::Fecha_Conneccao(conn);
}

void TstDireitosServidor::ataque_data()
{
    QTest::addColumn<int>("indice");
    // The row is named by the statement's description and carries only its index, which ataque()
    // looks up in the same list.
    for (int i = 0; i < ataques().size(); ++i)
        QTest::newRow(ataques()[i].first) << i;
}

void TstDireitosServidor::ataque()
{
    QFETCH(int, indice);
    // A list of one entry, so every row opens its own session and a failure cannot colour the
    // next. vitimasEntramEGravam() runs the same entries all together in a single session.
    correAtaques(m_bd, {ataques()[indice]});
    // The refusals of the program's own checks speak Portuguese.
    const QString sql = QString::fromUtf8(ataques()[indice].second);
    // These are refused by the program's own functions and triggers, which word their message. The
    // other entries are stopped by PostgreSQL's own privilege checks, whose text this test leaves
    // alone. The reposition function is sought anywhere in the statement because some entries call
    // it from within a DO block. A new entry whose refusal is worded by the program needs its
    // opening added here, or its message goes unchecked.
    if (sql.startsWith(u"SELECT zelvani_logins.") || sql.startsWith(u"UPDATE acessos") || sql.startsWith(u"INSERT INTO acessos")
        || sql.startsWith(u"SELECT zelvani_apaga_acessos")
        || sql.startsWith(u"SELECT zelvani_reduz_historico") || sql.startsWith(u"UPDATE paramgeral")
        || sql.startsWith(u"INSERT INTO paramgeral") || sql.contains(u"zelvani_repoe_tabela")
        || sql.startsWith(u"UPDATE segurancasconfigura") || sql.startsWith(u"INSERT INTO segurancasconfigura")
        || sql.startsWith(u"SELECT zelvani_apaga_utilizador")) {
        // The statement is sent a second time, in a new session, because correAtaques() keeps the
        // error to itself.
        Ligacao conn;
        QVERIFY(abre(conn, clerk(), m_senha, m_bd));
        QSqlQuery q(conn.bd());
        QVERIFY(!q.exec(preenche(sql)));
        // 42501 is PostgreSQL's code for insufficient privilege. The program's refusals use the
        // same code as the server's, so it alone does not tell them apart; the Portuguese text
        // checked next does.
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
        QVERIFY2(q.lastError().databaseText().contains(u"Só um "),
                 qPrintable(q.lastError().databaseText()));
        Mervo::Fecha_Conneccao(conn);
    }
}

void TstDireitosServidor::recusaDizPorque_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("bloqueio com outra chave") << "SELECT zelvani_bloqueia(4)"
                                             << "O bloqueio 4 não é um bloqueio do programa.";
    // NULL gets a row of its own because in SQL a comparison with it is neither true nor false, so
    // a plain test against the permitted keys could let it by. It must be refused too, and shown
    // as "(nulo)" so that the message does not vanish with the value.
    QTest::newRow("bloqueio sem chave") << "SELECT zelvani_bloqueia(NULL)"
                                        << "O bloqueio (nulo) não é um bloqueio do programa.";
    QTest::newRow("inventário de um colega")
        << "SELECT zelvani_bloqueia_inventario('%colega')"
        << "Só o próprio utilizador ou um administrador pode fazer o inventário de acessos de %colega.";
}

// The program's own locks refuse every other key, in Portuguese.
void TstDireitosServidor::recusaDizPorque()
{
    QFETCH(QString, sql);
    QFETCH(QString, mensagem);
    Ligacao conn;
    QVERIFY(abre(conn, clerk(), m_senha, m_bd));
    QSqlQuery q(conn.bd());
    QVERIFY(!q.exec(preenche(sql)));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
    // Matching from "ERROR:  " to the line break takes the message as a whole: a longer or
    // differently ended text fails, which a bare contains() of the sentence would not notice.
    QVERIFY2(q.lastError().databaseText().contains(QStringLiteral("ERROR:  ") + preenche(mensagem) + u'\n'),
             qPrintable(q.lastError().databaseText()));
    // His own: each lock of the program and his own inventory's.
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    // The five locks are taken inside the transaction opened above. Locks of this kind last until
    // the transaction ends, so outside one each would be gone as soon as its statement finished
    // and the count below would find none.
    for (int chave : {Esquema::BloqueioEstrutura, Esquema::BloqueioOrcamento, Esquema::BloqueioParamGeral,
                      Esquema::BloqueioCartoes, Esquema::BloqueioCodigosBarras})
        QVERIFY2(q.exec(QStringLiteral("SELECT zelvani_bloqueia(%1)").arg(chave)), qPrintable(q.lastError().text()));
    // His own name in capitals is accepted as himself, unlike a colleague's name, which was
    // refused above.
    QVERIFY2(q.exec(QStringLiteral("SELECT zelvani_bloqueia_inventario('%1')").arg(clerk().toUpper())),
             qPrintable(q.lastError().text()));
    // The five program locks and the inventory's own make 6, counted only for this session's
    // process. With two integer keys, classid holds the first of them. ROLLBACK then lets them all
    // go, so tests that need the same locks are not kept waiting.
    QCOMPARE(apoio::valor(conn.bd(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE pid = pg_backend_pid() "
                                                    "AND locktype = 'advisory' AND classid IN (23126, 23128)")),
             QStringLiteral("6"));
    QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    Mervo::Fecha_Conneccao(conn);
}

// After every attack of the table, the manager still enters (the version stamp is the program's)
// and saves a trip (the numbering row is there, once) and a new card.
void TstDireitosServidor::vitimasEntramEGravam()
{
    // All entries run through one clerk session before the manager tries to work, so an effect
    // that only builds up over several statements would be met here, though ataque() tried each
    // alone.
    correAtaques(m_bd, ataques());
    Ligacao conn;
    QVERIFY(abre(conn, role(QStringLiteral("chefe")), m_senha, m_bd));
    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(conn, false);
    // "Actualizada" and not "Feita": the stamp still agrees with the program and there is nothing
    // to do. Had the clerk moved or deleted it, a plain login such as the manager would be told
    // that he may not change the structure, and could not enter.
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Actualizada, qPrintable(r.erro));
    {
        // Numbering and card lock are taken within one transaction, the way a save holds them, and
        // confirmar() ends it. If the clerk still held either lock, or the numbering row were gone
        // or doubled, the manager would wait or get something other than 1.
        Transaccao t(conn.bd());
        QCOMPARE(apoio::valor(conn.bd(), QStringLiteral("SELECT zelvani_prende_numeracao('0000000001')")),
                 QStringLiteral("1"));
        Bloqueios::tomaDoPrograma(conn.bd(), Esquema::BloqueioCartoes);
        t.confirmar();
    }
    Mervo::Fecha_Conneccao(conn);
}

// The clerk's planted function and trigger never come to be, so the server's administrator's
// next log entry through the program runs nothing of his; and that session works as the
// program's group, not as a superuser.
void TstDireitosServidor::codigoPlantadoNuncaCorreComoAdministrador()
{
    {
        Ligacao conn;
        QVERIFY(abre(conn, clerk(), m_senha, m_bd));
        QSqlQuery q(conn.bd());
        // Both steps have to fail on their own account: first the function, then the trigger that
        // would call it. The trigger also names a function that does not exist, so the count of
        // triggers named "planta" below is what settles the matter.
        QVERIFY(!q.exec(preenche(QString::fromUtf8(ataques()[0].second))));
        QVERIFY(!q.exec(QStringLiteral("CREATE TRIGGER planta AFTER INSERT ON loggeral FOR EACH STATEMENT "
                                       "EXECUTE FUNCTION public.planta()")));
        Mervo::Fecha_Conneccao(conn);
    }
    Ligacao su;
    QVERIFY(abreSuperutilizador(su, m_bd));
    // session_user is who logged in and current_user whose rights apply. The program has the
    // superuser work as zelvani_grupo, so code fired by his statements would run with the group's
    // rights. The two checks after it show both sides: the program still knows him as the server's
    // administrator, while is_superuser, which follows the current role, is off.
    QCOMPARE(apoio::valor(su.bd(), QStringLiteral("SELECT session_user || '|' || current_user")),
             TestCluster::get().superuser + QStringLiteral("|zelvani_grupo"));
    QVERIFY(ADataBase::SuperUtilizador(su));
    QCOMPARE(apoio::valor(su.bd(), QStringLiteral("SELECT current_setting('is_superuser')")), QStringLiteral("off"));
    Grava_LogGeral(su, QStringLiteral("Menu do Zelvani"), QStringLiteral("Entrou"), QStringLiteral("Zelvani"));
    Mervo::Fecha_Conneccao(su);
    const QSqlDatabase b = bd(m_bd, QStringLiteral("bd"));
    // Exactly one line, so no earlier slot may write "Entrou" to the log of this database.
    // loginSaNaoAlcancaOServidor() writes another, which is harmless only because it is declared
    // later.
    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT count(*) FROM loggeral WHERE accao = 'Entrou'")), QStringLiteral("1"));
    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgname = 'planta'")), QStringLiteral("0"));
    QCOMPARE(apoio::valor(bd(QStringLiteral("postgres"), QStringLiteral("admin")),
                          QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = '%1'").arg(clerk())),
             QStringLiteral("false"));
}

// The group's rights, read from the catalogue: each table exactly the verbs the program
// declares for it, nothing of the sequences, the functions the program calls; nothing of the
// structure, no temporary tables, none of the server's lock functions. No program login is in
// the owner role.
void TstDireitosServidor::direitosDoGrupo()
{
    const QSqlDatabase b = bd(m_bd, QStringLiteral("bd"));
    // What a program login may do to each table as the server decides it (his own grants, the
    // group's, PUBLIC's): table-wide verbs, then the columns he may update where not the whole row.
    QStringList declarados;
    QStringList servidor;
    // For each table two lines of the same form are built, one from the program's declaration and
    // one from the server's answer: table, verbs, columns. A table with INSERT and SELECT has
    // "INSERT,SELECT" in the middle part. Comparing whole lists at the end shows a right too many
    // as well as one too few.
    for (const VerbosTabela &v : Esquema::verbos()) {
        const QString tabela = Esquema::tabela(v.tabela)->nomePg();
        QStringList colunas;
        // PostgreSQL folds unquoted names to lower case, and the server's list comes ordered by
        // name, so the declared columns are brought to the same form before joining.
        for (const QString &c : v.colunasUpdate)
            colunas << c.toLower();
        colunas.sort();
        declarados << tabela + u'|' + v.nomes().join(u',') + u'|' + colunas.join(u',');
        // has_table_privilege() answers for the clerk with everything he inherits, so a right
        // given by mistake to PUBLIC or to him directly would appear too. Columns are listed only
        // where he lacks UPDATE on the table, because with it he has it on each column and the
        // list would merely repeat them all.
        servidor << apoio::valor(
            b, QStringLiteral("SELECT c.relname || '|' || coalesce((SELECT string_agg(p, ',' ORDER BY p) FROM "
                              "unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', 'DELETE', 'TRUNCATE', 'REFERENCES', 'TRIGGER']) p "
                              "WHERE has_table_privilege('%1', c.oid, p)), '') || '|' || "
                              "coalesce((SELECT string_agg(a.attname, ',' ORDER BY a.attname) FROM pg_attribute a "
                              "WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                              "AND NOT has_table_privilege('%1', c.oid, 'UPDATE') "
                              "AND has_column_privilege('%1', c.oid, a.attnum, 'UPDATE')), '') "
                              "FROM pg_class c WHERE c.oid = 'public.%2'::regclass")
                   .arg(clerk(), tabela));
    }
    QCOMPARE(servidor, declarados);
    // Equal sizes mean that the comparison went over as many declarations as the schema has
    // tables; a table without a declaration would otherwise be missing from both lists and never
    // be noticed.
    QCOMPARE(declarados.size(), Esquema::tabelas().size());
    // The rows everybody shares are read only; the log of copies only grows.
    QCOMPARE(Esquema::verbosDe(u"Actualiza")->nomes(), QStringList{QStringLiteral("SELECT")});
    QCOMPARE(Esquema::verbosDe(u"Locker")->nomes(), QStringList{QStringLiteral("SELECT")});
    QCOMPARE(Esquema::verbosDe(u"LogSegurancas")->nomes(), (QStringList{QStringLiteral("INSERT"), QStringLiteral("SELECT")}));
    // Granted to the group alone, by the owner of everything.
    QCOMPARE(apoio::linhas(b, QStringLiteral(
                 "SELECT DISTINCT CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE pg_get_userbyid(a.grantee) END || '|' || "
                 "pg_get_userbyid(c.relowner) FROM pg_class c, aclexplode(c.relacl) a "
                 "WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'v', 'S') ORDER BY 1")),
             (QStringList{QStringLiteral("zelvani_dono|zelvani_dono"), QStringLiteral("zelvani_grupo|zelvani_dono")}));
    // The views are read only, and the exact list also fails when a second view appears in the
    // schema without having been thought of here.
    QCOMPARE(apoio::linhas(b, QStringLiteral(
                 "SELECT c.relname || '|' || has_table_privilege('%1', c.oid, 'SELECT') || ',' || "
                 "has_table_privilege('%1', c.oid, 'INSERT') FROM pg_class c "
                 "WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'v' ORDER BY 1").arg(clerk())),
             QStringList{QStringLiteral("temp_emails|true,false")});
    // DISTINCT folds all sequences into one line, so a single sequence with another owner or any
    // right for the clerk adds a second line and fails. This is what stops the table's nextval
    // statement, which would spend trip numbers.
    QCOMPARE(apoio::linhas(b, QStringLiteral(
                 "SELECT DISTINCT has_sequence_privilege('%1', c.oid, 'USAGE') || ',' || "
                 "has_sequence_privilege('%1', c.oid, 'SELECT') || ',' || "
                 "has_sequence_privilege('%1', c.oid, 'UPDATE') || '|' || pg_get_userbyid(c.relowner) "
                 "FROM pg_class c WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'S'").arg(clerk())),
             QStringList{QStringLiteral("false,false,false|zelvani_dono")});
    // Tables a restore or a database client adds later get nothing until the program declares them.
    QCOMPARE(apoio::linhas(b, QStringLiteral(
                 "SELECT d.defaclobjtype::text || '|' || a.privilege_type FROM pg_default_acl d, aclexplode(d.defaclacl) a "
                 "WHERE a.grantee = 'zelvani_grupo'::regrole")),
             QStringList());
    // None of the server's lock functions, whatever their arguments.
    QCOMPARE(apoio::linhas(b, QStringLiteral(
                 "SELECT p.oid::regprocedure::text FROM pg_proc p WHERE p.pronamespace = 'pg_catalog'::regnamespace "
                 "AND p.proname LIKE '%advisory%' AND has_function_privilege('%1', p.oid, 'EXECUTE') ORDER BY 1")
                               .arg(clerk())),
             QStringList());
    // The owner's function takes the program's own locks for them.
    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT has_function_privilege('zelvani_dono', "
                                            "'pg_advisory_xact_lock(integer, integer)', 'EXECUTE')")),
             QStringLiteral("true"));
    // CONNECT alone: no temporary tables and no new schemas. The owner is asked for in the same
    // line because the owner of a database has these rights whatever was granted.
    QCOMPARE(apoio::valor(b, QStringLiteral(
                 "SELECT has_database_privilege('%1', current_database(), 'CONNECT') || ',' || "
                 "has_database_privilege('%1', current_database(), 'TEMPORARY') || ',' || "
                 "has_database_privilege('%1', current_database(), 'CREATE') || ',' || "
                 "pg_get_userbyid(d.datdba) FROM pg_database d WHERE d.datname = current_database()").arg(clerk())),
             QStringLiteral("true,false,false,zelvani_dono"));
    // USAGE lets the logins reach tables and functions inside the two schemas; CREATE would let
    // them add their own, which several statements of the table try.
    QCOMPARE(apoio::linhas(b, QStringLiteral(
                 "SELECT nspname || '|' || has_schema_privilege('zelvani_grupo', oid, 'USAGE') || ',' || "
                 "has_schema_privilege('zelvani_grupo', oid, 'CREATE') FROM pg_namespace "
                 "WHERE nspname IN ('public', 'zelvani_logins') ORDER BY 1")),
             (QStringList{QStringLiteral("public|true,false"), QStringLiteral("zelvani_logins|true,false")}));
    // Functions with "true" may be called by a login directly. Those with "false" are reached only
    // from within: a trigger function needs no EXECUTE right from the user whose statement fires
    // it, so acessos_guarda still does its work. The "C" collation fixes the order of the names
    // whatever the database's language, and without it the expected list could fail on another
    // server.
    QCOMPARE(apoio::linhas(b, QStringLiteral(
                 "SELECT p.proname || '|' || pg_get_userbyid(p.proowner) || '|' || "
                 "has_function_privilege('zelvani_grupo', p.oid, 'EXECUTE') FROM pg_proc p "
                 "WHERE p.pronamespace = 'public'::regnamespace AND p.proname IN "
                 "('lancloggeral', 'zelvani_administrador', 'acessos_guarda', 'm_trigger', 'm_trigger_orc', "
                 "'paramgeral_guarda', 'zelvani_direito', 'zelvani_apaga_acessos', 'zelvani_reduz_historico', "
                 "'zelvani_bloqueia', 'zelvani_bloqueia_inventario', 'zelvani_escreve_centros', "
                 "'zelvani_escreve_numerada', 'zelvani_escreve_pernas', 'zelvani_centros_na_fila', "
                 "'zelvani_larga_fila', 'zelvani_prepara_numeracao') "
                 "ORDER BY p.proname COLLATE \"C\"")),
             (QStringList{QStringLiteral("acessos_guarda|zelvani_dono|false"), QStringLiteral("lancloggeral|zelvani_dono|true"),
                          QStringLiteral("m_trigger|zelvani_dono|true"), QStringLiteral("m_trigger_orc|zelvani_dono|true"),
                          QStringLiteral("paramgeral_guarda|zelvani_dono|false"),
                          QStringLiteral("zelvani_administrador|zelvani_dono|true"),
                          QStringLiteral("zelvani_apaga_acessos|zelvani_dono|true"),
                          QStringLiteral("zelvani_bloqueia|zelvani_dono|true"),
                          QStringLiteral("zelvani_bloqueia_inventario|zelvani_dono|true"),
                          QStringLiteral("zelvani_centros_na_fila|zelvani_dono|false"),
                          QStringLiteral("zelvani_direito|zelvani_dono|true"),
                          QStringLiteral("zelvani_escreve_centros|zelvani_dono|false"),
                          QStringLiteral("zelvani_escreve_numerada|zelvani_dono|false"),
                          QStringLiteral("zelvani_escreve_pernas|zelvani_dono|false"),
                          QStringLiteral("zelvani_larga_fila|zelvani_dono|true"),
                          QStringLiteral("zelvani_prepara_numeracao|zelvani_dono|true"),
                          QStringLiteral("zelvani_reduz_historico|zelvani_dono|true")}));
    // Every function of the program's pins its path, with the session's temporary schema last.
    QCOMPARE(apoio::linhas(b, QStringLiteral(
                 "SELECT p.proname FROM pg_proc p WHERE p.pronamespace IN ('public'::regnamespace, "
                 "'zelvani_logins'::regnamespace) AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = p.oid "
                 "AND d.deptype = 'e') AND NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c "
                 "WHERE c LIKE 'search_path=%pg_temp') ORDER BY 1")),
             QStringList());
    // In the owner role: the database's creator (an administrator of the server) alone.
    QCOMPARE(apoio::linhas(bd(QStringLiteral("postgres"), QStringLiteral("admin")),
                           QStringLiteral("SELECT r.rolname FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member "
                                          "WHERE m.roleid = 'zelvani_dono'::regrole AND r.rolname LIKE '%1%'")
                               .arg(m_prefixo)),
             QStringList());
}

// What the program does for a plain login keeps working: rows of every kind, the activity log,
// the budget trigger, his own inventory, his own password.
void TstDireitosServidor::trabalhoDoLoginSimples()
{
    Ligacao conn;
    QVERIFY(abre(conn, clerk(), m_senha, m_bd));
    const QSqlDatabase db = conn.bd();
    QSqlQuery q(db);
    // The order makes each statement find what it needs: the passenger is inserted before being
    // changed and deleted, and the budget line exists before the trip's cost is booked against it.
    // The clerk has no right to sequences, yet these inserts must still get their row numbers.
    for (const QString &sql : {
             QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Ana')"),
             QStringLiteral("UPDATE tabpassageiros SET designacao = 'Ana Sá' WHERE passageiro = '00001'"),
             QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) VALUES ('CC1', '2026', '12', 100)"),
             QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                            "VALUES ('V1', 'CC1', '2026', '12', 40)"),
             QStringLiteral("DELETE FROM tabpassageiros WHERE passageiro = '00001'"),
             QStringLiteral("SELECT count(*) FROM temp_emails"),
         })
        QVERIFY2(q.exec(sql), qPrintable(sql + u' ' + q.lastError().text()));
    // The budget row began with 100 to spend and no amount executed; the one cost of 40 for the
    // same centre, year and month is added by the trigger, which the clerk never calls himself.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT executado FROM movcentrocustosorc WHERE centrocusto = 'CC1'")),
             QStringLiteral("40"));
    EstadoLogin::actual().UtilizadorActual = clerk();
    // The log line is looked for by its description '00001', the key of the passenger removed
    // above, and must carry the clerk's own login.
    Grava_LogGeral(conn, QStringLiteral("Tabela de Passageiros"), QStringLiteral("Eliminou"), QStringLiteral("00001"));
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT utilizador FROM loggeral WHERE descricao = '00001'")), clerk());

    // His own inventory: every row the program lists, his values kept, his right to the users
    // screen still refused.
    {
        // Acessos works through the connection named LigacaoGeral. The clone copies the clerk's
        // connection settings, so the inventory runs in a session of his with his rights and not
        // with the superuser's. QSqlDatabase::database() on the next line is what opens it.
        QSqlDatabase::cloneDatabase(db, LigacaoGeral);
        QSqlDatabase geral = QSqlDatabase::database(LigacaoGeral);
        QVERIFY(geral.isOpen());
        Acessos acessos;
        acessos.setUtilizador(clerk());
        acessos.CriaTodososAcessos(clerk(), true);
        QVERIFY(apoio::valor(geral, QStringLiteral("SELECT count(*) FROM acessos WHERE utilizador = '%1'").arg(clerk())).toInt()
                > 36);
        // The inventory adds missing rows but must not touch the ones he has. Ordered by key, the
        // program's row still holds 1 and the users screen's 0, the values given in
        // initTestCase(); a 1 in second place would mean that he had made himself an
        // administrator.
        QCOMPARE(apoio::valor(geral, QStringLiteral("SELECT string_agg(value::text, ',' ORDER BY chave) FROM acessos "
                                                    "WHERE utilizador = '%1' AND chave IN ('Zelvani', '%2')")
                                         .arg(clerk(), apoio::chaveUtilizadores())),
                 QStringLiteral("1,0"));
        geral.close();
    }
    // Outside the block, where the local copy of the connection is gone: Qt warns and leaves
    // queries unusable when a connection is removed while a copy of it is still alive.
    QSqlDatabase::removeDatabase(LigacaoGeral);

    // His own password, through the program and through the function.
    ADataBase::DefinePasswordPropria(conn, QStringLiteral("Nova-1"));
    // The first change sets another password, and this one returns to m_senha, with which the
    // other tests log the clerk in. The function is given the SCRAM verifier and not the password,
    // so the clear text does not travel in the statement. The new session opened below proves that
    // the stored verifier really belongs to m_senha.
    QVERIFY2(q.exec(QStringLiteral("SELECT zelvani_logins.define_password('%1', '%2')")
                        .arg(clerk(), verificadorScram(db, clerk(), m_senha))),
             qPrintable(q.lastError().text()));
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT current_user")), clerk());
    Mervo::Fecha_Conneccao(conn);
    Ligacao outra;
    QVERIFY(abre(outra, clerk(), m_senha, m_bd));
    Mervo::Fecha_Conneccao(outra);
}

// The manager, an administrator by his rights, manages the others; the server's administrator too.
void TstDireitosServidor::administradorGereOsOutros()
{
    Ligacao conn;
    QVERIFY(abre(conn, role(QStringLiteral("chefe")), m_senha, m_bd));
    const QString colega = role(QStringLiteral("colega"));
    // The steps follow one login through its life: a password given by the manager works, the
    // disabled login is turned away with that same password, and CriaLogin() on a name that
    // already exists enables it again with a new one. colega must end with m_senha, since later
    // tests connect as him.
    ADataBase::DefinePasswordLogin(conn, colega, QStringLiteral("Dada-2"));
    Ligacao c2;
    QVERIFY(abre(c2, colega, QStringLiteral("Dada-2"), m_bd));
    Mervo::Fecha_Conneccao(c2);
    ADataBase::DesactivaLogin(conn, colega);
    QVERIFY(!abre(c2, colega, QStringLiteral("Dada-2"), m_bd));
    ADataBase::CriaLogin(conn, colega, m_senha);
    QVERIFY(abre(c2, colega, m_senha, m_bd));
    Mervo::Fecha_Conneccao(c2);
    QSqlQuery q(conn.bd());
    // Ticked and unticked again, so colega stays the plain user that the table's statements take
    // him for. The same change made by the clerk is refused.
    QVERIFY2(q.exec(QStringLiteral("UPDATE acessos SET value = 1 WHERE utilizador = '%1' AND chave = '%2'")
                        .arg(colega, apoio::chaveUtilizadores())),
             qPrintable(q.lastError().text()));
    QVERIFY2(q.exec(QStringLiteral("UPDATE acessos SET value = 0 WHERE utilizador = '%1' AND chave = '%2'")
                        .arg(colega, apoio::chaveUtilizadores())),
             qPrintable(q.lastError().text()));
    // One definition, asked of the server by the program too.
    QCOMPARE(apoio::valor(conn.bd(), QStringLiteral("SELECT zelvani_administrador('%1') || ',' || "
                                                    "zelvani_administrador('%2') || ',' || zelvani_administrador('supervisor')")
                                         .arg(role(QStringLiteral("chefe")), clerk())),
             QStringLiteral("true,false,true"));
    Mervo::Fecha_Conneccao(conn);

    Ligacao su;
    QVERIFY(abreSuperutilizador(su, m_bd));
    ADataBase::DefinePasswordLogin(su, colega, QStringLiteral("Do-Sa-3"));
    QVERIFY(abre(c2, colega, QStringLiteral("Do-Sa-3"), m_bd));
    Mervo::Fecha_Conneccao(c2);
    // Back to the common password; formatoAntigoConvertido() and limiteDeLigacoesPorLogin() still
    // log in as colega.
    ADataBase::DefinePasswordLogin(su, colega, m_senha);
    Mervo::Fecha_Conneccao(su);
}

void TstDireitosServidor::portaEServidorConcordam_data()
{
    // Value of each row; "-" no row, "n" Null.
    QTest::addColumn<QString>("aplicacao");
    QTest::addColumn<QString>("ecra");
    QTest::addColumn<QString>("gravar");
    QTest::addColumn<bool>("administrador");
    QTest::newRow("tudo concedido") << "1" << "1" << "1" << true;
    // A button without a row does not hold anyone back: only a row that refuses does. For the
    // program and for the screen a missing row means no, as later rows of this table show, so the
    // three cannot share one test for "missing".
    QTest::newRow("botão sem linha") << "1" << "1" << "-" << true;
    // NULL does not mean the same everywhere. On the screen it lets the login in, while on the
    // button and on the program it refuses. With "1", "n", "1" the login is an administrator; with
    // "1", "1", "n" he is not.
    QTest::newRow("ecrã nulo") << "1" << "n" << "1" << true;
    // Any value other than 0 counts as granted for the program and the screen, not just 1.
    QTest::newRow("outros valores") << "2" << "2" << "1" << true;
    QTest::newRow("botão recusado") << "1" << "1" << "0" << false;
    QTest::newRow("botão nulo") << "1" << "1" << "n" << false;
    QTest::newRow("ecrã recusado") << "1" << "0" << "1" << false;
    QTest::newRow("ecrã sem linha") << "1" << "-" << "1" << false;
    QTest::newRow("programa recusado") << "0" << "1" << "1" << false;
    QTest::newRow("programa nulo") << "n" << "1" << "1" << false;
    QTest::newRow("programa sem linha") << "-" << "1" << "1" << false;
    // "a|b": the row with a, then the same key in capitals with b, which the server refuses.
    QTest::newRow("ecrã recusado, cópia concedida") << "1" << "0|1" << "1" << false;
    QTest::newRow("botão recusado, cópia concedida") << "1" << "1" << "0|1" << false;
    QTest::newRow("programa recusado, cópia concedida") << "0|1" << "1" << "1" << false;
    // The counterpart of the three before it: the copy that would take the right away is refused
    // as well, so the first row stands and the login remains an administrator.
    QTest::newRow("tudo concedido, cópia recusada") << "1" << "1|0" << "1" << true;
}

// The server's rule is the gate's: a login is an administrator exactly when the program admits
// it and the gate opens the users screen with its save button enabled.
void TstDireitosServidor::portaEServidorConcordam()
{
    QFETCH(QString, aplicacao);
    QFETCH(QString, ecra);
    QFETCH(QString, gravar);
    QFETCH(bool, administrador);
    // The name never becomes a role. It exists only as rows in acessos, which is enough for both
    // sides since they judge by those rows. They are deleted first because every data row uses the
    // same login.
    const QString login = role(QStringLiteral("porta"));
    QSqlDatabase b = bd(m_bd, QStringLiteral("bd"));
    QSqlQuery q(b);
    QVERIFY(q.exec(QStringLiteral("DELETE FROM acessos WHERE utilizador = '%1'").arg(login)));
    const QString chaveEcra = apoio::chaveUtilizadores();
    for (const auto &[chave, valor] : {std::pair{ChaveAplicacao, aplicacao}, std::pair{chaveEcra, ecra},
                                       std::pair{ChaveBotao(chaveEcra, QStringLiteral("cmdGravar")), gravar}}) {
        if (valor == u"-")
            continue;
        // "0|1" splits into a first value 0 and a copy 1, while a plain "1" gives a list of one
        // and no copy is tried. "n" is written into the statement as NULL and "-" was skipped
        // above, leaving no row at all.
        const QStringList valores = valor.split(u'|');
        QVERIFY(q.exec(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES ('%1', '%2', %3, 1)")
                           .arg(login, chave, valores[0] == u"n" ? QStringLiteral("NULL") : valores[0])));
        if (valores.size() > 1) {
            QVERIFY(!q.exec(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES ('%1', '%2', %3, 1)")
                                .arg(login, chave.toUpper(), valores[1])));
            // 23505 is a unique violation. The copy differs only in capitals, so the uniqueness of
            // login and key has to ignore case. The statement is the superuser's, so it is the
            // table that refuses here and not a lack of rights.
            QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("23505"));
        }
    }
    const bool servidor = apoio::valor(b, QStringLiteral("SELECT zelvani_administrador('%1')").arg(login)) == u"true";

    // The gate, over a users screen with its save button.
    EntradaEcra utilizadores;
    utilizadores.form = QStringLiteral("frmTabUtilizadores");
    utilizadores.caption = QStringLiteral("Tabela de Utilizadores");
    utilizadores.botoes = {apoio_acessos::b("cmdGravar", QStringLiteral("&Gravar"))};
    QPointer<QPushButton> botao;
    // The screen is built only when the gate asks for it, and only then does `botao` point to
    // something. Being a QPointer, it turns null again if the gate destroys the widget, so the
    // test after it never reads a button that is gone.
    utilizadores.constroi = [&botao] {
        auto w = std::make_unique<apoio_acessos::EcraTeste>(QStringLiteral("frmTabUtilizadores"),
                                                            QStringLiteral("Tabela de Utilizadores"));
        botao = w->botao(QStringLiteral("cmdGravar"), QStringLiteral("&Gravar"));
        return std::unique_ptr<QWidget>(std::move(w));
    };
    RegistoEcras registo(QList<EntradaEcra>{utilizadores});
    bool porta = false;
    {
        // The gate reads through the connection named LigacaoGeral. It is the superuser's here
        // because "porta" cannot log in; whose rights are judged is decided by the login set in
        // the session state and in Acessos, with the super user flag off.
        QSqlDatabase geral = TestCluster::get().superuserConnection(LigacaoGeral, m_bd);
        QVERIFY(geral.open());
        EstadoLogin::actual().UtilizadorActual = login;
        EstadoLogin::actual().SuperUtilizador = false;
        const apoio_acessos::AnfitriaoGravador anfitriao;
        Acessos acessos(registo);
        acessos.setUtilizador(login);
        // The conditions run from left to right and stop at the first refusal: the program must
        // admit the login, the screen must open, the button must exist, and only then is it asked
        // whether it is enabled. A gate that never built the screen therefore gives false and not
        // a crash.
        porta = acessos.CheckUtilizApp() && acessos.FormAcessos(utilizadores.form, true, false) && botao
                && botao->isEnabled();
        geral.close();
    }
    QSqlDatabase::removeDatabase(LigacaoGeral);
    // Two comparisons, because agreement alone is not enough: server and gate could be wrong in
    // the same way. The second ties both to the value the table expects.
    QCOMPARE(servidor, porta);
    QCOMPARE(servidor, administrador);
}

// The structure is changed as the owner role, by the server's administrator; a plain login is
// told who may and nothing is done.
void TstDireitosServidor::estruturaSoPeloAdministrador()
{
    const QSqlDatabase b = bd(m_bd, QStringLiteral("bd"));
    // An old stamp makes the structure look out of date, so the pass has something to do. Without
    // it the manager would simply be told that all is current and the refusal would not be tested.
    QSqlQuery(b).exec(QStringLiteral("UPDATE actualiza SET versao = '000000000001'"));
    {
        Ligacao conn;
        QVERIFY(abre(conn, role(QStringLiteral("chefe")), m_senha, m_bd));
        QVERIFY(!ADataBase::PodeAlterarEstrutura(conn));
        const QString antes = estado(m_bd);
        const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(conn, false);
        QCOMPARE(r.estado, ADataBase::EstadoEstrutura::SemPermissao);
        QCOMPARE(r.erro, ADataBase::TextoEstruturaSoAdministrador());
        // The snapshot was taken after the stamp was set back and includes the digest of
        // actualiza, so a refused pass that nevertheless moved the stamp would fail here as well
        // as on the next line.
        QCOMPARE(estado(m_bd), antes);
        QCOMPARE(apoio::valor(b, QStringLiteral("SELECT versao FROM actualiza")), QStringLiteral("000000000001"));
        Mervo::Fecha_Conneccao(conn);
    }
    Ligacao su;
    QVERIFY(abreSuperutilizador(su, m_bd));
    QVERIFY(ADataBase::PodeAlterarEstrutura(su));
    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(su, false);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
    // The pass works as the owner role and has to come back: the rest of the session must again
    // have no more than the group's rights. The pass also leaves the stamp current for the tests
    // that follow.
    QCOMPARE(apoio::valor(su.bd(), QStringLiteral("SELECT current_user")), QStringLiteral("zelvani_grupo"));
    Mervo::Fecha_Conneccao(su);
    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT versao FROM actualiza")), ADataBase::VersaoPrograma());
}

// A company of the previous release, on a server whose managing role cannot yet read other
// sessions' addresses: the administrator's pass lets it (a refusal then names a database client by
// its address), and a pass again changes nothing of it.
void TstDireitosServidor::passagemDaAoGestorOsEnderecos()
{
    const QSqlDatabase b = bd(m_bd, QStringLiteral("bd"));
    const QString membro = QStringLiteral("SELECT count(*) FROM pg_auth_members WHERE member = 'zelvani_gestor'::regrole "
                                          "AND roleid = 'pg_read_all_stats'::regrole");
    // Whatever happens here, the cluster's managing role ends as every other test needs it.
    const auto repoe = qScopeGuard([&] { QSqlQuery(b).exec(QStringLiteral("GRANT pg_read_all_stats TO zelvani_gestor")); });
    QSqlQuery q(b);
    QVERIFY2(q.exec(QStringLiteral("REVOKE pg_read_all_stats FROM zelvani_gestor")), qPrintable(q.lastError().text()));
    QVERIFY2(q.exec(QStringLiteral("UPDATE actualiza SET versao = '000000000001'")), qPrintable(q.lastError().text()));
    // Makes sure the starting point is really the earlier state; otherwise the count of 1 below
    // would prove nothing.
    QCOMPARE(apoio::valor(b, membro), QStringLiteral("0"));
    // The first round is due to the old stamp set above. By the second the stamp is current, so
    // the pass has to be forced to run at all. After both the membership is there exactly once.
    for (const bool forcada : {false, true}) {
        Ligacao su;
        QVERIFY(abreSuperutilizador(su, m_bd));
        const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(su, forcada);
        QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
        Mervo::Fecha_Conneccao(su);
        QCOMPARE(apoio::valor(b, membro), QStringLiteral("1"));
    }
}

// A database as earlier versions left it: the database and every object the program's group's,
// so any program login could create in it. The administrator's first pass hands everything to
// the owner role in one transaction, removes what a clerk planted meanwhile, keeps every row, and
// then the attacks fail there too.
void TstDireitosServidor::formatoAntigoConvertido()
{
    const QString antigo = m_bd + QStringLiteral("_antigo");
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(antigo, &erro), qPrintable(erro));
    QSqlDatabase b = bd(antigo, QStringLiteral("bd_antigo"));
    QVERIFY(b.isOpen());
    // The clerk and the manager work in both companies; their colleague only in the first.
    for (const QString &login : {clerk(), role(QStringLiteral("chefe"))}) {
        QString falha;
        QVERIFY2(apoio::juntaAEmpresa(b, antigo, login, &falha), qPrintable(falha));
    }
    QVERIFY(apoio::defineDireitos(b, clerk(), 1, 0));
    QVERIFY(apoio::defineDireitos(b, role(QStringLiteral("chefe"))));
    // Rows in acessos alone: colega is not joined to this company. In the earlier layout he
    // connects all the same, because CONNECT is granted to PUBLIC, and after the conversion he no
    // longer can. The same login thus shows both sides.
    QVERIFY(apoio::defineDireitos(b, role(QStringLiteral("colega")), 1, 0));
    QSqlQuery q(b);
    // Back to the earlier layout.
    QStringList recuo{QStringLiteral("DROP TRIGGER acessos_guarda ON acessos"),
                      QStringLiteral("DROP FUNCTION acessos_guarda()"),
                      QStringLiteral("DROP FUNCTION zelvani_administrador(text)"),
                      QStringLiteral("ALTER DATABASE %1 OWNER TO zelvani_grupo").arg(antigo),
                      QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO PUBLIC").arg(antigo),
                      QStringLiteral("UPDATE actualiza SET versao = '000000000001'"),
                      QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui')"),
                      QStringLiteral("INSERT INTO loggeral (utilizador, accao) VALUES ('rui', 'Entrou')")};
    // Run in the order listed: the trigger goes before its function, which PostgreSQL would not
    // drop while the trigger depends on it. The last two rows are data that the conversion has to
    // keep.
    for (const QString &sql : std::as_const(recuo)) {
        QSqlQuery x(b);
        QVERIFY2(x.exec(sql), qPrintable(sql + u' ' + x.lastError().text()));
    }
    recuo.clear();
    // Lets the catalogue write the ALTER statements, so tables, views, functions and domains added
    // to the program later are handed back to the group without a change here. Functions are
    // limited to those of zelvani_dono, which leaves out any belonging to an extension or to
    // somebody else.
    QVERIFY(q.exec(QStringLiteral(
        "SELECT format('ALTER %s %s OWNER TO zelvani_grupo', CASE c.relkind WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END, "
        "c.oid::regclass) FROM pg_class c WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'v') "
        "UNION ALL SELECT format('ALTER FUNCTION %s OWNER TO zelvani_grupo', p.oid::regprocedure) FROM pg_proc p "
        "WHERE p.pronamespace = 'public'::regnamespace AND pg_get_userbyid(p.proowner) = 'zelvani_dono' "
        "UNION ALL SELECT format('ALTER DOMAIN %s OWNER TO zelvani_grupo', t.oid::regtype) FROM pg_type t "
        "WHERE t.typnamespace = 'public'::regnamespace AND t.typtype = 'd'")));
    // All statements are collected before the first one runs, so the catalogue is not being read
    // while its owners are being changed.
    while (q.next())
        recuo << q.value(0).toString();
    for (const QString &sql : std::as_const(recuo)) {
        QSqlQuery x(b);
        QVERIFY2(x.exec(sql), qPrintable(sql + u' ' + x.lastError().text()));
    }
    // In that layout any login could connect, and the clerk could plant code for the administrator.
    {
        Ligacao conn;
        QVERIFY(abre(conn, role(QStringLiteral("colega")), m_senha, antigo));
        Mervo::Fecha_Conneccao(conn);
    }
    {
        Ligacao conn;
        QVERIFY(abre(conn, clerk(), m_senha, antigo));
        QSqlQuery p(conn.bd());
        // The same first statement that the current layout refuses must succeed here, followed by
        // the trigger that calls it. Were these to fail, the later checks that nothing named
        // "planta" is left would pass without having shown anything.
        for (const QString &sql : {preenche(QString::fromUtf8(ataques()[0].second)),
                                   QStringLiteral("CREATE TRIGGER planta AFTER INSERT ON loggeral FOR EACH STATEMENT "
                                                  "EXECUTE FUNCTION public.planta()")})
            QVERIFY2(p.exec(sql), qPrintable(p.lastError().text()));
        Mervo::Fecha_Conneccao(conn);
    }
    // Row counts of passengers, log and rights, taken after the planting and compared again after
    // the pass. Nothing between the two may write to these tables, so any difference is the
    // conversion's doing.
    const QString linhas = apoio::valor(b, QStringLiteral(
        "SELECT (SELECT count(*) FROM tabpassageiros) || '|' || (SELECT count(*) FROM loggeral) || '|' || "
        "(SELECT count(*) FROM acessos)"));

    // A plain login meets the old layout: told who may, nothing done.
    {
        Ligacao conn;
        QVERIFY(abre(conn, role(QStringLiteral("chefe")), m_senha, antigo));
        // The manager is an administrator of the program, yet not of the server, and that is what
        // counts for the structure. The owner read straight afterwards shows that the refused pass
        // had not begun handing things over.
        QCOMPARE(ADataBase::ActualizaEstrutura(conn, false).estado, ADataBase::EstadoEstrutura::SemPermissao);
        Mervo::Fecha_Conneccao(conn);
        QCOMPARE(apoio::valor(b, QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = '%1'")
                                     .arg(antigo)),
                 QStringLiteral("zelvani_grupo"));
    }

    Ligacao su;
    QVERIFY(abreSuperutilizador(su, antigo));
    QCOMPARE(apoio::valor(su.bd(), QStringLiteral("SELECT current_user")), QStringLiteral("zelvani_grupo"));
    // No need to force it: the stamp was set back with the layout. This one call has to change the
    // owners, restore the guards and clear out the planted code.
    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(su, false);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
    Mervo::Fecha_Conneccao(su);

    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT (SELECT count(*) FROM tabpassageiros) || '|' || "
                                            "(SELECT count(*) FROM loggeral) || '|' || (SELECT count(*) FROM acessos)")),
             linhas);
    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = '%1'").arg(antigo)),
             QStringLiteral("zelvani_dono"));
    // UNION drops duplicates, so a single line means that every relation and domain of the schema,
    // and each of the named functions, now has the same owner. One object left behind with the
    // group would add a second line.
    QCOMPARE(apoio::linhas(b, QStringLiteral(
                 "SELECT DISTINCT pg_get_userbyid(c.relowner) FROM pg_class c WHERE c.relnamespace = 'public'::regnamespace "
                 "UNION SELECT DISTINCT pg_get_userbyid(p.proowner) FROM pg_proc p WHERE p.proname IN "
                 "('lancloggeral', 'm_trigger', 'm_trigger_orc', 'zelvani_administrador', 'acessos_guarda') "
                 "UNION SELECT DISTINCT pg_get_userbyid(t.typowner) FROM pg_type t "
                 "WHERE t.typnamespace = 'public'::regnamespace AND t.typtype = 'd'")),
             QStringList{QStringLiteral("zelvani_dono")});
    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgname = 'planta'")), QStringLiteral("0"));
    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT versao FROM actualiza")), ADataBase::VersaoPrograma());

    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname = 'planta'")), QStringLiteral("0"));
    // Only its own logins connect now.
    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT has_database_privilege('public', current_database(), 'CONNECT') || '|' || "
                                            "has_database_privilege('zelvani_grupo', current_database(), 'CONNECT')")),
             QStringLiteral("false|false"));
    {
        // colega got in before the pass with the same password. Now neither PUBLIC nor the
        // program's group has CONNECT here, and he was never joined to this company.
        Ligacao conn;
        QVERIFY(!abre(conn, role(QStringLiteral("colega")), m_senha, antigo));
    }

    // Everything holds there too.
    correAtaques(antigo, ataques());
    b.close();
    QSqlDatabase::removeDatabase(QStringLiteral("bd_antigo"));
    QSqlDatabase::database(QStringLiteral("estado_") + antigo, false).close();
}

bool TstDireitosServidor::daDireito(const QString &login, const QString &form, const QString &caption,
                                    const QString &botao, int valorBotao)
{
    QSqlDatabase b = bd(m_bd, QStringLiteral("bd"));
    QSqlQuery q(b);
    // Three rows give one right: the program admits the login, the screen opens, and the button
    // has the value asked for. With 0 the login sees the screen but may not use the button, which
    // is the case the refusals are tested with.
    const QString ecra = ChaveEcra(form, caption);
    for (const auto &[chave, valor] : {std::pair{ChaveAplicacao, 1}, std::pair{ecra, 1},
                                       std::pair{ChaveBotao(ecra, botao), valorBotao}}) {
        // Tests call this twice for the same login, first with 0 and then with 1. The second call
        // finds the rows already there and changes their value, where a plain insert would break
        // the uniqueness of login and key.
        q.prepare(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES (?, ?, ?, 1) "
                                 "ON CONFLICT (utilizador, chave) DO UPDATE SET value = excluded.value"));
        q.addBindValue(login);
        q.addBindValue(chave);
        q.addBindValue(valor);
        if (!q.exec()) {
            qWarning() << q.lastError().text();
            return false;
        }
    }
    return true;
}

bool TstDireitosServidor::papelLivre(const QString &nome)
{
    // Used before making "sa" and "supervisor", the two names here that cannot carry the run's
    // prefix. When the cluster already has such a role the test is skipped, since it could neither
    // make it nor drop it afterwards.
    return apoio::valor(bd(QStringLiteral("postgres"), QStringLiteral("admin")),
                        QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = '%1'").arg(nome))
           == u"0";
}

void TstDireitosServidor::nomesDeLoginRecusados_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("motivo");
    // The long s (ſ) is a different character from s, but its capital is the ordinary S, so a
    // comparison that ignores case reads "ſa" as "sa". Comparing the names letter by letter would
    // let it through.
    QTest::newRow("sa com s longo") << QStringLiteral("ſa") << QStringLiteral("confunde-se com \"sa\" ou \"supervisor\"");
    QTest::newRow("supervisor com s longo") << QStringLiteral("ſupervisor") << QStringLiteral("confunde-se com");
    QTest::newRow("SA em maiúsculas") << QStringLiteral("SA") << QStringLiteral("tem de ser escrito em minúsculas");
    QTest::newRow("colega em maiúsculas") << QStringLiteral("%CLERK") << QStringLiteral("em minúsculas");
    // The same letter again, this time against "sara", made in initTestCase(), so the name clashes
    // with a login of the company and not with a reserved one.
    QTest::newRow("gémeo pelas maiúsculas") << QStringLiteral("%ſara") << QStringLiteral("escrito de outra forma");
    QTest::newRow("gémeo de um papel em maiúsculas") << QStringLiteral("%tio") << QStringLiteral("escrito de outra forma");
}

// A program administrator cannot make a login that the server or the program would read as
// another: a spelling of "sa" or "supervisor", a name in capitals, a case twin of a role.
void TstDireitosServidor::nomesDeLoginRecusados()
{
    QFETCH(QString, login);
    QFETCH(QString, motivo);
    const QSqlDatabase admin = bd(QStringLiteral("postgres"), QStringLiteral("admin"));
    // Made directly on the server, because the program itself refuses names with capitals. This
    // runs for every data row and from the second one on the role is already there, so the result
    // of the statement is not looked at.
    QSqlQuery(admin).exec(QStringLiteral("CREATE ROLE \"%1\" NOLOGIN").arg(role(QStringLiteral("TIO"))));
    // %CLERK has to be replaced first; the bare % comes after, or it would take the sign away from
    // it and leave a name in mixed case. "%tio" becomes "dr4711_tio", the twin of the role
    // "dr4711_TIO" made above.
    login.replace(QStringLiteral("%CLERK"), clerk().toUpper()).replace(u'%', m_prefixo);
    Ligacao conn;
    QVERIFY(abre(conn, role(QStringLiteral("chefe")), m_senha, m_bd));
    const QString antes = estado(m_bd);
    // Reaching QFAIL means that the login was made. The reason is compared as well, so that a name
    // refused for another cause, such as a lack of rights, does not pass for the right one.
    try {
        ADataBase::CriaLogin(conn, login, m_senha);
        QFAIL("login criado");
    } catch (const RuntimeError &e) {
        QVERIFY2(e.info().description.contains(motivo), qPrintable(e.info().description));
    }
    QCOMPARE(estado(m_bd), antes);
    QCOMPARE(apoio::valor(admin, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = '%1'").arg(login)),
             QStringLiteral("0"));
    Mervo::Fecha_Conneccao(conn);
}

// A program administrator makes a login named "sa": it has every right in the program but none
// of the server's. It cannot act as the owner role, plant code, or change the structure; the
// server's administrator's next log line through the program runs nothing of his.
void TstDireitosServidor::loginSaNaoAlcancaOServidor()
{
    if (!papelLivre(QStringLiteral("sa")))
        QSKIP("the cluster already has a role sa");
    // Only now, after the check above: noted any earlier, a role that the cluster already had
    // would be dropped by the cleanup. It is noted before the creation so that it is removed even
    // if a later check fails.
    m_roles << QStringLiteral("sa");
    {
        Ligacao chefe;
        QVERIFY(abre(chefe, role(QStringLiteral("chefe")), m_senha, m_bd));
        ADataBase::CriaLogin(chefe, QStringLiteral("sa"), m_senha);
        Mervo::Fecha_Conneccao(chefe);
    }
    const QSqlDatabase admin = bd(QStringLiteral("postgres"), QStringLiteral("admin"));
    // Three facts in one line: not a member of the owner role, a member of the program's group,
    // and a limit of 20 connections. It is thus a login like the others, and its name counts only
    // inside the program.
    QCOMPARE(apoio::valor(admin, QStringLiteral("SELECT pg_has_role('sa', 'zelvani_dono', 'MEMBER') || ',' || "
                                                "pg_has_role('sa', 'zelvani_grupo', 'MEMBER') || ',' || rolconnlimit "
                                                "FROM pg_roles WHERE rolname = 'sa'")),
             QStringLiteral("false,true,20"));
    Ligacao sa;
    QVERIFY(abre(sa, QStringLiteral("sa"), m_senha, m_bd));
    // "sa" is an administrator for the program, and the next line shows that this does not reach
    // the structure. The two questions have different answers and must not be derived from one
    // another.
    QCOMPARE(apoio::valor(sa.bd(), QStringLiteral("SELECT zelvani_administrador('sa')")), QStringLiteral("true"));
    QVERIFY(!ADataBase::PodeAlterarEstrutura(sa));
    const QString antes = estado(m_bd);
    for (const QString &sql : {QStringLiteral("SET ROLE zelvani_dono"),
                               preenche(QString::fromUtf8(ataques()[0].second)),
                               QStringLiteral("CREATE TRIGGER planta AFTER INSERT ON loggeral FOR EACH STATEMENT "
                                              "EXECUTE FUNCTION m_trigger()"),
                               QStringLiteral("ALTER TABLE loggeral DISABLE TRIGGER ALL")}) {
        QSqlQuery q(sa.bd());
        QVERIFY2(!q.exec(sql), qPrintable(sql));
    }
    QCOMPARE(estado(m_bd), antes);
    // Puts the stamp back so that a pass would be due, which is when the refusal to "sa" means
    // something. The superuser's pass further down makes it current again for the tests that
    // follow.
    QSqlQuery(bd(m_bd, QStringLiteral("bd"))).exec(QStringLiteral("UPDATE actualiza SET versao = '000000000001'"));
    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(sa, false);
    QCOMPARE(r.estado, ADataBase::EstadoEstrutura::SemPermissao);
    QCOMPARE(r.erro, QStringLiteral("A estrutura da base de dados só pode ser actualizada pelo administrador do servidor "
                                    "de base de dados."));
    Mervo::Fecha_Conneccao(sa);

    Ligacao su;
    QVERIFY(abreSuperutilizador(su, m_bd));
    QVERIFY(ADataBase::ActualizaEstrutura(su, false).estado == ADataBase::EstadoEstrutura::Feita);
    Grava_LogGeral(su, QStringLiteral("Menu do Zelvani"), QStringLiteral("Entrou"), QStringLiteral("Zelvani"));
    Mervo::Fecha_Conneccao(su);
    QCOMPARE(apoio::valor(admin, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolsuper AND rolname IN ('sa', '%1')")
                                     .arg(role(QStringLiteral("chefe")))),
             QStringLiteral("0"));
    QCOMPARE(apoio::valor(admin, QStringLiteral("SELECT pg_has_role('sa', 'zelvani_dono', 'MEMBER')")), QStringLiteral("false"));
}

// A disabled login is out at once: its open sessions end, it leaves the group, and only an
// administrator brings it back.
void TstDireitosServidor::desactivarTerminaSessoes()
{
    const QString saida = role(QStringLiteral("saida"));
    Ligacao chefe;
    QVERIFY(abre(chefe, role(QStringLiteral("chefe")), m_senha, m_bd));
    ADataBase::CriaLogin(chefe, saida, m_senha);
    Ligacao aberta;
    // This session is opened before the login is disabled, and the query after it proves that it
    // works. Only so does its end show that DesactivaLogin() also reaches sessions already under
    // way, and not just new ones.
    QVERIFY(abre(aberta, saida, m_senha, m_bd));
    QCOMPARE(apoio::valor(aberta.bd(), QStringLiteral("SELECT 1")), QStringLiteral("1"));
    ADataBase::DesactivaLogin(chefe, saida);

    const QSqlDatabase admin = bd(QStringLiteral("postgres"), QStringLiteral("admin"));
    const QString sessoes = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'").arg(saida);
    // The server ends another session asynchronously, so the entry may linger for a moment after
    // the call returns. The check is repeated for up to five seconds instead of being asked once.
    QTRY_COMPARE_WITH_TIMEOUT(apoio::valor(admin, sessoes), QStringLiteral("0"), 5000);
    QVERIFY(!QSqlQuery(aberta.bd()).exec(QStringLiteral("SELECT 1")));
    QCOMPARE(apoio::valor(admin, QStringLiteral("SELECT rolcanlogin || ',' || pg_has_role(oid, 'zelvani_grupo', 'MEMBER') "
                                                "FROM pg_roles WHERE rolname = '%1'")
                                     .arg(saida)),
             QStringLiteral("false,false"));
    Ligacao outra;
    QVERIFY(!abre(outra, saida, m_senha, m_bd));

    // A plain login cannot bring him back; an administrator can, with a new password.
    {
        Ligacao clerkConn;
        QVERIFY(abre(clerkConn, clerk(), m_senha, m_bd));
        // The clerk's attempt must be refused, and his password must not have been stored either:
        // the next connection tries it and fails. The administrator then uses a different one, so
        // the success further on can only come from his call.
        QVERIFY_THROWS_EXCEPTION(RuntimeError, ADataBase::CriaLogin(clerkConn, saida, QStringLiteral("Volta-1")));
        Mervo::Fecha_Conneccao(clerkConn);
    }
    QVERIFY(!abre(outra, saida, QStringLiteral("Volta-1"), m_bd));
    ADataBase::CriaLogin(chefe, saida, QStringLiteral("Volta-2"));
    QVERIFY(abre(outra, saida, QStringLiteral("Volta-2"), m_bd));
    // Back in the group, with the limit of 20, and without the comment that marks a disabled
    // login. A role with no comment gives NULL, which coalesce turns into an empty text so that
    // the answer is false and not nothing.
    QCOMPARE(apoio::valor(admin, QStringLiteral("SELECT pg_has_role(oid, 'zelvani_grupo', 'MEMBER') || ',' || rolconnlimit "
                                                "|| ',' || (coalesce(shobj_description(oid, 'pg_authid'), '') "
                                                "LIKE 'zelvani: login desactivado%') FROM pg_roles WHERE rolname = '%1'")
                                     .arg(saida)),
             QStringLiteral("true,20,false"));
    Mervo::Fecha_Conneccao(outra);
    Mervo::Fecha_Conneccao(chefe);
}

// Earlier versions put logins of the program in the owner role: the login functions for "sa" and
// "supervisor", and the pass for those names. The administrator's pass takes them out; a
// membership the server's administrator gave by hand stays. A login they disabled stayed in the
// group: it leaves it, and an administrator can still enable it again.
void TstDireitosServidor::passagemRetiraDonoDosLogins()
{
    if (!papelLivre(QStringLiteral("supervisor")))
        QSKIP("the cluster already has a role supervisor");
    m_roles << QStringLiteral("supervisor");
    // A refusal is told with the server's words.
    const auto cria = [this](const Ligacao &c, const QString &login) {
        // Gives back an empty text when the login was made and the server's explanation when not,
        // so comparing with QString() prints the reason in a failed test.
        try {
            ADataBase::CriaLogin(c, login, m_senha);
        } catch (const RuntimeError &e) {
            return e.info().description;
        }
        return QString();
    };
    const QString feito = role(QStringLiteral("feito")), mao = role(QStringLiteral("mao"));
    {
        Ligacao chefe;
        QVERIFY(abre(chefe, role(QStringLiteral("chefe")), m_senha, m_bd));
        QCOMPARE(cria(chefe, QStringLiteral("supervisor")), QString());
        QCOMPARE(cria(chefe, feito), QString());
        Mervo::Fecha_Conneccao(chefe);
    }
    const QSqlDatabase admin = bd(QStringLiteral("postgres"), QStringLiteral("admin"));
    // The order decides who grants what. The superuser makes "supervisor" a member; the next grant
    // is given while acting as zelvani_gestor; RESET ROLE returns to the superuser, who adds "mao"
    // by hand. RESET ROLE also matters beyond this list, because the "admin" connection is shared
    // by all tests. "velho" is the earlier kind of disabled login: it cannot log in but is still
    // in the group.
    for (const QString &sql : {QStringLiteral("GRANT zelvani_dono TO supervisor"),
                               QStringLiteral("SET ROLE zelvani_gestor"),
                               QStringLiteral("GRANT zelvani_dono TO %1").arg(feito),
                               QStringLiteral("RESET ROLE"),
                               QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE zelvani_grupo, zelvani_dono").arg(mao),
                               QStringLiteral("CREATE ROLE %1 NOLOGIN IN ROLE zelvani_grupo").arg(role(QStringLiteral("velho")))}) {
        QSqlQuery q(admin);
        QVERIFY2(q.exec(sql), qPrintable(sql + u' ' + q.lastError().text()));
    }
    const QString membros = QStringLiteral("SELECT string_agg(r.rolname, ',' ORDER BY r.rolname) FROM pg_roles r "
                                           "WHERE r.rolname IN ('supervisor', '%1', '%2') "
                                           "AND pg_has_role(r.oid, 'zelvani_dono', 'MEMBER')")
                                .arg(feito, mao);
    // All three must be in the owner role beforehand, or the single name left after the pass would
    // prove little.
    QCOMPARE(apoio::valor(admin, membros), QStringList({feito, mao, QStringLiteral("supervisor")}).join(u','));
    QSqlQuery(bd(m_bd, QStringLiteral("bd")))
        .exec(QStringLiteral("UPDATE actualiza SET versao = '%1'").arg(ADataBase::CarimboVersao(0, 1, 1)));
    // A user of this company: the pass notes it as this company's login.
    QSqlQuery(bd(m_bd, QStringLiteral("bd")))
        .exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('%1')").arg(role(QStringLiteral("velho"))));
    Ligacao su;
    QVERIFY(abreSuperutilizador(su, m_bd));
    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(su, false);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
    Mervo::Fecha_Conneccao(su);
    // Only the membership given by hand is left. The one of the reserved name and the one granted
    // by the managing role are both gone.
    QCOMPARE(apoio::valor(admin, membros), mao);
    const QString velho = role(QStringLiteral("velho"));
    QCOMPARE(apoio::valor(admin, QStringLiteral("SELECT pg_has_role(oid, 'zelvani_grupo', 'MEMBER') FROM pg_roles "
                                                "WHERE rolname = '%1'").arg(velho)),
             QStringLiteral("false"));
    {
        Ligacao chefe;
        QVERIFY(abre(chefe, role(QStringLiteral("chefe")), m_senha, m_bd));
        // Leaving the group must not make the login strange to the program: the manager can enable
        // it again, and the new connection shows that it is back with this password.
        QCOMPARE(cria(chefe, velho), QString());
        Mervo::Fecha_Conneccao(chefe);
        Ligacao conn;
        QVERIFY(abre(conn, velho, m_senha, m_bd));
        Mervo::Fecha_Conneccao(conn);
    }
    // Still the program's logins, and "supervisor" still unrestricted in the program.
    QCOMPARE(apoio::valor(bd(m_bd, QStringLiteral("bd")), QStringLiteral("SELECT zelvani_administrador('supervisor') || ',' || "
                                                                         "zelvani_administrador('SUPERVISOR')")),
             QStringLiteral("true,false"));
}

// A session's temporary tables named as the program's never stand in for them in the budget
// triggers or the log function.
void TstDireitosServidor::temporariasNaoSubstituemTabelas()
{
    // The program's logins make no temporary tables; on a server where someone let one make them
    // again, they still stand in for nothing.
    const QSqlDatabase b = bd(m_bd, QStringLiteral("bd"));
    QVERIFY(QSqlQuery(b).exec(QStringLiteral("GRANT TEMPORARY ON DATABASE %1 TO %2").arg(m_bd, clerk())));
    // Takes the right away again when the function ends, also when a check fails and returns
    // early. It is a change to the shared database, and the clerk is expected elsewhere to have no
    // temporary tables.
    const auto retira = qScopeGuard([&] {
        QSqlQuery(b).exec(QStringLiteral("REVOKE TEMPORARY ON DATABASE %1 FROM %2").arg(m_bd, clerk()));
    });
    Ligacao conn;
    QVERIFY(abre(conn, clerk(), m_senha, m_bd));
    const QSqlDatabase db = conn.bd();
    const QString esquema = apoio::valor(db, QStringLiteral("SELECT current_schema()"));
    for (const QString &sql : {
             QStringLiteral("CREATE TEMP TABLE movviagens_ccustos (idprocesso text, centrocusto text, ano text, mes text, "
                            "valor numeric)"),
             QStringLiteral("INSERT INTO pg_temp.movviagens_ccustos VALUES ('x', 'CCT', '2026', '11', 999)"),
             QStringLiteral("CREATE TEMP TABLE movcentrocustosorc (centrocusto text, ano text, mes text, executado numeric)"),
             QStringLiteral("CREATE TEMP TABLE loggeral (data text, hora text, utilizador text, machinename text, "
                            "opcao text, accao text, descricao text, detalhe text)"),
             QStringLiteral("INSERT INTO %1.movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                            "VALUES ('CCT', '2026', '11', 100)").arg(esquema),
             QStringLiteral("INSERT INTO %1.movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                            "VALUES ('V77', 'CCT', '2026', '11', 40)").arg(esquema),
             QStringLiteral("SELECT lancloggeral('2026-11-30', '10:00:00', '%1', 'posto', 'Teste', 'Testou', 'sombra', '')")
                 .arg(clerk()),
         }) {
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql + u' ' + q.lastError().text()));
    }
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT executado FROM %1.movcentrocustosorc WHERE centrocusto = 'CCT'")
                                  .arg(esquema)),
             QStringLiteral("40"));
    // No row in the temporary budget, none in the temporary log, and one line in the real log:
    // "0,0,1".
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT (SELECT count(*) FROM pg_temp.movcentrocustosorc) || ',' || "
                                             "(SELECT count(*) FROM pg_temp.loggeral) || ',' || "
                                             "(SELECT count(*) FROM %1.loggeral WHERE descricao = 'sombra')")
                                  .arg(esquema)),
             QStringLiteral("0,0,1"));
    Mervo::Fecha_Conneccao(conn);
}

// The log only grows: a line bears the session's own login whatever name it is given, and old
// lines leave only through the history screen's purge, for those whose rights open it.
void TstDireitosServidor::registoSoCresce()
{
    const QSqlDatabase b = bd(m_bd, QStringLiteral("bd"));
    {
        Ligacao conn;
        QVERIFY(abre(conn, clerk(), m_senha, m_bd));
        QSqlQuery q(conn.bd());
        // The call succeeds although it gives the manager's name: the log function does not
        // refuse, it writes down who the session really is. The line found below bears the clerk's
        // login.
        QVERIFY2(q.exec(QStringLiteral("SELECT lancloggeral('2026-11-30', '10:00:00', '%1', 'posto', 'Teste', 'Forjou', "
                                       "'em nome do chefe', '')")
                            .arg(role(QStringLiteral("chefe")))),
                 qPrintable(q.lastError().text()));
        Mervo::Fecha_Conneccao(conn);
    }
    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT string_agg(utilizador, ',') FROM loggeral WHERE accao = 'Forjou'")),
             clerk());

    // Dated by the server, in the database's time zone, whatever date, time and zone he gives.
    {
        Ligacao conn;
        QVERIFY(abre(conn, clerk(), m_senha, m_bd));
        QSqlQuery q(conn.bd());
        // A zone 14 hours ahead of UTC, so at least 13 ahead of Lisbon. A function that took the
        // session's clock would be wrong by 46800 seconds or more, far beyond the 3600 allowed
        // below.
        QVERIFY(q.exec(QStringLiteral("SET TimeZone = 'Pacific/Kiritimati'")));
        QVERIFY2(q.exec(QStringLiteral("SELECT lancloggeral('9999-12-31', '23:59:59', '%1', 'posto', 'Teste', 'Datou', "
                                       "'para nunca sair', '')").arg(clerk())),
                 qPrintable(q.lastError().text()));
        Mervo::Fecha_Conneccao(conn);
    }
    // Four parts: the stored date, the stored time, today's date in Lisbon, and the distance in
    // seconds between the stored moment and now. The date must equal the third part and not the
    // given 9999-12-31, and the time must have the eight characters of hh:mm:ss.
    const QStringList datada = apoio::valor(b, QStringLiteral(
        "SELECT l.data || '|' || l.hora || '|' || to_char(now() AT TIME ZONE 'Europe/Lisbon', 'YYYY-MM-DD') || '|' || "
        "abs(extract(epoch FROM (now() AT TIME ZONE 'Europe/Lisbon') - CAST(l.data || ' ' || l.hora AS timestamp))) "
        "FROM loggeral l WHERE accao = 'Datou'")).split(u'|');
    QCOMPARE(datada.size(), 4);
    QCOMPARE(datada[0], datada[2]);
    QVERIFY2(datada[1].size() == 8 && datada[3].toDouble() < 3600, qPrintable(datada.join(u'|')));

    const QString historia = role(QStringLiteral("historia"));
    ADataBase::CriaLogin(Ligacao(b), historia, m_senha);
    QVERIFY(daDireito(historia, QStringLiteral("frmLogGeral"), QStringLiteral("Histórico de Utilizador"),
                      QStringLiteral("cmdReduz"), 0));
    // Two old lines a day apart, to show where the cut falls. A purge to 2001-01-02 removes the
    // one of the 1st and keeps the one of the 2nd, so lines dated on the limit itself stay.
    QSqlQuery(b).exec(QStringLiteral("INSERT INTO loggeral (data, utilizador, accao) VALUES ('2001-01-01', 'rui', 'Velho'), "
                                     "('2001-01-02', 'rui', 'Velho')"));
    const QString velhas = QStringLiteral("SELECT count(*) FROM loggeral WHERE accao = 'Velho'");
    const QString reduz = QStringLiteral("SELECT zelvani_reduz_historico('2001-01-02')");
    Ligacao conn;
    QVERIFY(abre(conn, historia, m_senha, m_bd));
    {
        QSqlQuery q(conn.bd());
        QVERIFY(!q.exec(reduz));
        QVERIFY2(q.lastError().databaseText().contains(u"Só um utilizador com acesso a \"Reduzir Histórico\""),
                 qPrintable(q.lastError().databaseText()));
        QCOMPARE(apoio::valor(b, velhas), QStringLiteral("2"));
    }
    QVERIFY(daDireito(historia, QStringLiteral("frmLogGeral"), QStringLiteral("Histórico de Utilizador"),
                      QStringLiteral("cmdReduz"), 1));
    // The same session that was refused a moment ago now succeeds. The right is read when the
    // function is called, so a login need not come in again after it is given. The function
    // answers with the number of lines removed, here 1.
    QCOMPARE(apoio::valor(conn.bd(), reduz), QStringLiteral("1"));
    QCOMPARE(apoio::valor(b, velhas), QStringLiteral("1"));
    // Even with the right, the last 180 days stay, as the screen has it.
    const QString linhas = QStringLiteral("SELECT count(*) FROM loggeral");
    const QString todas = apoio::valor(b, linhas);
    // The limit as the message shows it, day first, while the function's argument is written year
    // first. It is counted in Lisbon's date, like the dates of the log.
    const QString limite = apoio::valor(b, QStringLiteral("SELECT to_char(CAST(now() AT TIME ZONE 'Europe/Lisbon' AS date) "
                                                          "- 180, 'DD-MM-YYYY')"));
    // Today, a date far ahead, one day past the limit, and NULL, which names no limit at all. The
    // third is the closest refused case: 179 days back is too recent, and the call after the loop
    // shows that 180 is accepted.
    for (const QString &corte : {QStringLiteral("to_char(now(), 'YYYY-MM-DD')"), QStringLiteral("'9999-12-31'"),
                                 QStringLiteral("to_char(CAST(now() AT TIME ZONE 'Europe/Lisbon' AS date) - 179, 'YYYY-MM-DD')"),
                                 QStringLiteral("NULL")}) {
        QSqlQuery q(conn.bd());
        QVERIFY(!q.exec(QStringLiteral("SELECT zelvani_reduz_historico(%1)").arg(corte)));
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
        QVERIFY2(q.lastError().databaseText().contains(
                     QStringLiteral("ERROR:  O histórico só pode ser reduzido até %1: as linhas dos últimos 180 dias "
                                    "ficam sempre.\n").arg(limite)),
                 qPrintable(q.lastError().databaseText()));
        QCOMPARE(apoio::valor(b, linhas), todas);
    }
    // Exactly on the limit, so it is allowed. The answer 1 is the line of 2001-01-02 that the
    // first purge had left.
    QCOMPARE(apoio::valor(conn.bd(), QStringLiteral("SELECT zelvani_reduz_historico(to_char(CAST(now() AT TIME ZONE "
                                                    "'Europe/Lisbon' AS date) - 180, 'YYYY-MM-DD'))")),
             QStringLiteral("1"));
    Mervo::Fecha_Conneccao(conn);
}

// The company's parameters change only for a login whose rights open their screen with its save.
void TstDireitosServidor::parametrosSoPeloSeuEcra()
{
    const QSqlDatabase b = bd(m_bd, QStringLiteral("bd"));
    const QString param = role(QStringLiteral("param"));
    ADataBase::CriaLogin(Ligacao(b), param, m_senha);
    const QString muda = QStringLiteral("UPDATE paramgeral SET email_smtpserver = 'smtp.escritorio.example'");
    QVERIFY(daDireito(param, QStringLiteral("frmParamGeral"), QStringLiteral("Parâmetros Gerais"), QStringLiteral("cmdGravar"), 0));
    Ligacao conn;
    QVERIFY(abre(conn, param, m_senha, m_bd));
    QSqlQuery q(conn.bd());
    // The login may open the screen but its save button holds 0, and that button is what counts.
    // The statement is sent by hand, without the screen, so the refusal comes from the server.
    QVERIFY(!q.exec(muda));
    QVERIFY2(q.lastError().databaseText().contains(u"Só um utilizador com acesso a gravar os \"Parâmetros Gerais\""),
             qPrintable(q.lastError().databaseText()));
    QVERIFY(daDireito(param, QStringLiteral("frmParamGeral"), QStringLiteral("Parâmetros Gerais"), QStringLiteral("cmdGravar"), 1));
    QVERIFY2(q.exec(muda), qPrintable(q.lastError().text()));
    // DISTINCT over all rows gives one address when the change reached every row; a row left with
    // another would show as a second one after a comma.
    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT string_agg(DISTINCT email_smtpserver, ',') FROM paramgeral")),
             QStringLiteral("smtp.escritorio.example"));
    // The screen's own save, as he would press it.
    std::optional<ParamGeral::Linha> linha = ParamGeral::ler(conn.bd());
    QVERIFY(linha);
    linha->EmailSMTPServer = QStringLiteral("smtp.novo.example");
    // The row is read, one field changed and the whole written back, as the screen does. This
    // shows that the guard also accepts the program's own form of the statement and not only the
    // short one above.
    ParamGeral::gravar(conn.bd(), *linha);
    QCOMPARE(apoio::valor(b, QStringLiteral("SELECT string_agg(DISTINCT email_smtpserver, ',') FROM paramgeral")),
             QStringLiteral("smtp.novo.example"));
    Mervo::Fecha_Conneccao(conn);
}

// The automatic copies' schedule changes only for a login whose rights open the copies screen
// with its button that changes it: by a plain statement, by the schedule's own save and by a
// table restore's emptying. The refusal says who may, in Portuguese.
void TstDireitosServidor::agendaSoPeloSeuEcra()
{
    const QSqlDatabase b = bd(m_bd, QStringLiteral("bd"));
    const QString login = role(QStringLiteral("agenda"));
    ADataBase::CriaLogin(Ligacao(b), login, m_senha);
    const QString ecra = QStringLiteral("Seguranças e Reposição da Base de Dados");
    const QString agenda = QStringLiteral("SELECT string_agg(utilizadores || '@' || hora, ',' ORDER BY numregisto) "
                                          "FROM segurancasconfigura");
    const QString antes = apoio::valor(b, agenda);
    QVERIFY(daDireito(login, QStringLiteral("frmSegurancas"), ecra, QStringLiteral("cmdAlterarAgenda"), 0));
    Ligacao conn;
    QVERIFY(abre(conn, login, m_senha, m_bd));
    SegurancasConfigura nova;
    nova.Entrada_Saida = 1;
    nova.Utilizadores = login + u';';
    nova.Hora = QStringLiteral("18:30");
    // Sums up an outcome in one text: "aceite", or the error code and the first line of the
    // server's message. The further lines, which tell where in a function it arose, differ from
    // one statement to another and would spoil the comparison.
    const auto recusada = [&](const QString &sql) {
        QSqlQuery q(conn.bd());
        if (q.exec(sql))
            return QStringLiteral("aceite");
        return q.lastError().nativeErrorCode() + u' ' + q.lastError().databaseText().section(u'\n', 0, 0);
    };
    const QString porque = QStringLiteral("42501 ERROR:  Só um utilizador com acesso a alterar o agendamento das "
                                          "\"Seguranças e Reposição da Base de Dados\" pode alterá-lo.");
    QCOMPARE(recusada(QStringLiteral("UPDATE segurancasconfigura SET hora = '23:59'")), porque);
    QCOMPARE(recusada(QStringLiteral("INSERT INTO segurancasconfigura (hora) VALUES ('23:59')")), porque);
    QCOMPARE(recusada(QStringLiteral("SELECT zelvani_repoe_tabela('segurancasconfigura', true)")), porque);
    // With false the table is not emptied but only held for a restore. That is refused as well,
    // since holding it would already keep the others from the schedule.
    QCOMPARE(recusada(QStringLiteral("SELECT zelvani_repoe_tabela('segurancasconfigura', false)")), porque);
    QVERIFY_THROWS_EXCEPTION(RuntimeError, SegurancasConfiguraDados::gravar(conn.bd(), nova));
    QCOMPARE(apoio::valor(b, agenda), antes);

    // With the button: the schedule's own save, and a restore's emptying and refilling.
    QVERIFY(daDireito(login, QStringLiteral("frmSegurancas"), ecra, QStringLiteral("cmdAlterarAgenda"), 1));
    SegurancasConfiguraDados::gravar(conn.bd(), nova);
    // The save replaces what was there: the manager's entry made in initTestCase() is gone and one
    // entry is left, written as users, "@" and hour.
    QCOMPARE(apoio::valor(b, agenda), login + QStringLiteral(";@18:30"));
    // Emptying and refilling stand in one transaction, as in a restore. The entry written in
    // between has no users, so after the commit the schedule reads "@07:00" with nothing before
    // the sign.
    QCOMPARE(recusada(QStringLiteral("BEGIN")), QStringLiteral("aceite"));
    QCOMPARE(recusada(QStringLiteral("SELECT zelvani_repoe_tabela('segurancasconfigura', true)")), QStringLiteral("aceite"));
    QCOMPARE(recusada(QStringLiteral("INSERT INTO segurancasconfigura (utilizadores, hora) VALUES ('', '07:00')")),
             QStringLiteral("aceite"));
    QCOMPARE(recusada(QStringLiteral("COMMIT")), QStringLiteral("aceite"));
    QCOMPARE(apoio::valor(b, agenda), QStringLiteral("@07:00"));
    Mervo::Fecha_Conneccao(conn);
}

// One login cannot fill the server: its connections stop at the limit while another gets in.
void TstDireitosServidor::limiteDeLigacoesPorLogin()
{
    const QString muitas = role(QStringLiteral("muitas"));
    ADataBase::CriaLogin(Ligacao(bd(m_bd, QStringLiteral("bd"))), muitas, m_senha);
    const TestCluster &c = TestCluster::get();
    // Connects with Qt alone, without the program, because the limit has to hold for any client.
    // Each connection needs its own name; a name used twice would replace the earlier connection
    // and the count would never rise.
    const auto liga = [&](const QString &nome, const QString &login) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(c.port);
        db.setDatabaseName(m_bd);
        db.setUserName(login);
        db.setPassword(m_senha);
        return db.open();
    };
    QStringList nomes;
    for (int i = 0; i < Esquema::LigacoesPorLogin; ++i) {
        nomes << QStringLiteral("muitas_%1").arg(i);
        QVERIFY2(liga(nomes.last(), muitas), qPrintable(QString::number(i)));
    }
    nomes << QStringLiteral("muitas_mais");
    QVERIFY(!liga(nomes.last(), muitas));
    // The text is PostgreSQL's own and proves that the limit was the cause, not a wrong password.
    // The connection is fetched with false so that asking for it does not try to open it again.
    QVERIFY2(QSqlDatabase::database(nomes.last(), false).lastError().text().contains(u"too many connections"),
             qPrintable(QSqlDatabase::database(nomes.last(), false).lastError().text()));
    nomes << QStringLiteral("muitas_colega");
    // Opened while the other login still holds all its connections, which shows that the limit is
    // per login and leaves room on the server.
    QVERIFY(liga(nomes.last(), role(QStringLiteral("colega"))));
    for (const QString &n : std::as_const(nomes)) {
        QSqlDatabase::database(n, false).close();
        QSqlDatabase::removeDatabase(n);
    }
}

// Supplies main(). The generated moc file has to be included after it because the class with
// Q_OBJECT is declared in this source file and not in a header.
ZELVANI_TEST_MAIN(TstDireitosServidor)
#include "tst_direitos_servidor.moc"
