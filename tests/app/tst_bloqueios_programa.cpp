// The program's own locks held by another session (a clerk's database client over TCP with his own
// password, a workstation stuck half way): whoever waits for one gives up after the bounded wait,
// with a sentence naming the holder, never the server's English; the work goes through once the
// holder lets go. The structure pass, the general parameters' save, a barcode's numbering, a
// login's rights inventory and the database creation. And an administrator naming names by the
// thousand to the rights inventory is stopped after a handful in one transaction. The holder is
// named with the workstation the server saw him connect from, the name his program gave only
// beside it; a colleague merely queued behind him is not named; a deadlock of the parameters'
// save names the other session of it.
#include "apoio_direitos.h"
#include "apoio_esquema.h"
#include "support/espera_bloqueio.h"
#include "support/main_teste.h"

#include "app/acessos_direitos.h"
#include "app/adatabase.h"
#include "app/apoio_base_empresa.h"
#include "app/param_geral_dados.h"
#include "app/registo_ecras.h"
#include "services/bloqueios.h"
#include "services/mervo.h"
#include "util/esquema.h"
#include "util/ligacao_pq.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <libpq-fe.h>

#include <memory>

namespace {

const QString PostoRui = QStringLiteral("POSTO-RUI");
// The clerk as named: from the address the server saw (his database client over TCP), with the
// workstation's name his program gave beside it.
const QString NoPostoRui = QStringLiteral(" (no posto 127.0.0.1, que se identifica como POSTO-RUI)");

enum class Operacao { Estrutura, Parametros, CodigoBarras, Inventario };

QString frase(const QString &inicio, const QString &quem)
{
    return inicio + QStringLiteral(" pelo utilizador ") + quem + QStringLiteral(". Tente novamente.");
}

} // namespace

Q_DECLARE_METATYPE(Operacao)

class TstBloqueiosPrograma : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void esperaNomeiaQuemBloqueia_data();
    void esperaNomeiaQuemBloqueia();
    void inventarioNaTransaccaoDeQuemChama();
    void criacaoNomeiaQuemBloqueia();
    void inventarioLimitadoPorTransaccao();
    void administradorNaoEncheATabelaDeBloqueios();
    void colegaNaFilaNaoENomeado();
    void impasseDosParametrosNomeiaOColega();

private:
    static QSqlDatabase geral() { return QSqlDatabase::database(LigacaoGeral, false); }
    // `login` over TCP with his password, as any SQL client would.
    QSqlDatabase pelaRede(const QString &nome, const QString &login) const;
    // The clerk at POSTO-RUI, in a transaction left open after `sql`.
    QSqlDatabase clerkPrende(const QString &sql);
    // `login` at `posto` over TCP under `nome`, in a transaction left open after `sql`.
    QSqlDatabase prende(const QString &nome, const QString &login, const QString &posto, const QString &sql);
    // Runs `operacao` on the shared connection: "" when it went through, else what the user reads.
    QString corre(Operacao operacao);

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    std::unique_ptr<RegistoEcras> m_registo;
    std::unique_ptr<Acessos> m_acessos;
    QString m_clerk;
    QString m_chefe;
    QStringList m_ligacoes;
    const QString m_senha = QStringLiteral("Senha-Bloqueios1");
};

QSqlDatabase TstBloqueiosPrograma::pelaRede(const QString &nome, const QString &login) const
{
    QSqlDatabase c = m_base->pelaRede(nome, login, m_senha);
    if (!c.open())
        qWarning("%s", qPrintable(c.lastError().text()));
    return c;
}

QSqlDatabase TstBloqueiosPrograma::clerkPrende(const QString &sql)
{
    return prende(QStringLiteral("titular"), m_clerk, PostoRui, sql);
}

QSqlDatabase TstBloqueiosPrograma::prende(const QString &nome, const QString &login, const QString &posto,
                                          const QString &sql)
{
    m_ligacoes << nome;
    QSqlDatabase c = pelaRede(nome, login);
    QSqlQuery q(c);
    if (!q.exec(QStringLiteral("SELECT zelvani_logins.presenca_entra('%1', '%2')").arg(login, posto))
        || !c.transaction() || !q.exec(sql))
        qWarning("%s", qPrintable(q.lastError().text()));
    return c;
}

QString TstBloqueiosPrograma::corre(Operacao operacao)
{
    try {
        switch (operacao) {
        case Operacao::Estrutura: {
            const auto r = ADataBase::ActualizaEstrutura(Ligacao::geral(), true);
            return r.estado == ADataBase::EstadoEstrutura::Feita ? QString() : r.erro;
        }
        case Operacao::Parametros: {
            ParamGeral::Linha linha;
            linha.EmpresaLocalidade = QStringLiteral("Braga");
            ParamGeral::gravar(geral(), linha);
            return QString();
        }
        case Operacao::CodigoBarras: {
            Ligacao conn;
            const QString codigo = Mervo::CodigoBarras_Retorna_NovoCodigoBarras(QStringLiteral("P1"), false, conn);
            return codigo.isEmpty() ? QStringLiteral("sem código") : QString();
        }
        case Operacao::Inventario:
            m_acessos->setUtilizador(TestCluster::get().superuser);
            m_acessos->CriaTodososAcessos(m_clerk, true);
            return QString();
        }
    } catch (const RuntimeError &e) {
        return e.info().description;
    }
    return QString();
}

void TstBloqueiosPrograma::initTestCase()
{
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("bloqueios_prog"));
    // Short enough for a test, set once the company database is made (its creation waits with it).
    Bloqueios::defineLimite(std::chrono::milliseconds(300));
    const qint64 pid = QCoreApplication::applicationPid();
    m_clerk = QStringLiteral("bq%1_clerk").arg(pid);
    m_chefe = QStringLiteral("bq%1_chefe").arg(pid);
    for (const QString &login : {m_clerk, m_chefe}) {
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
        m_base->criaLogin(login, m_senha);
    }
    QSqlDatabase db = TestCluster::get().superuserConnection(LigacaoGeral, m_base->nome());
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QVERIFY(apoio::defineDireitos(db, m_chefe));
    // The products' table and the barcodes' switch are another program's: the numbering needs
    // only these columns.
    QSqlQuery q(db);
    for (const QString &sql : {QStringLiteral("CREATE TABLE movproduto (codigo varchar(20), codigobarras varchar(15))"),
                               QStringLiteral("ALTER TABLE movproduto OWNER TO zelvani_dono"),
                               QStringLiteral("ALTER TABLE paramgeral ADD COLUMN codigobarras varchar(1)"),
                               QStringLiteral("INSERT INTO paramgeral (codigobarras) SELECT '1' "
                                              "WHERE NOT EXISTS (SELECT 1 FROM paramgeral)"),
                               QStringLiteral("UPDATE paramgeral SET codigobarras = '1'")})
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    m_registo = std::make_unique<RegistoEcras>();
    m_acessos = std::make_unique<Acessos>(*m_registo);
}

void TstBloqueiosPrograma::cleanupTestCase()
{
    m_acessos.reset();
    m_registo.reset();
    geral().close();
    QSqlDatabase::removeDatabase(LigacaoGeral);
    m_base.reset();
    for (const QString &login : {m_clerk, m_chefe})
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
}

void TstBloqueiosPrograma::cleanup()
{
    for (const QString &nome : std::as_const(m_ligacoes)) {
        QSqlDatabase::database(nome, false).close();
        QSqlDatabase::removeDatabase(nome);
    }
    m_ligacoes.clear();
    QSqlQuery q(geral());
    q.exec(QStringLiteral("RESET statement_timeout"));
}

void TstBloqueiosPrograma::esperaNomeiaQuemBloqueia_data()
{
    QTest::addColumn<Operacao>("operacao");
    QTest::addColumn<bool>("doClerk");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("inicio");
    const QString gravacao = QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado");
    QTest::newRow("structure")
        << Operacao::Estrutura << true << QStringLiteral("SELECT zelvani_bloqueia(1)")
        << QStringLiteral("A actualização da estrutura da base de dados esperou demasiado e não foi feita: a estrutura "
                          "está bloqueada");
    QTest::newRow("general parameters") << Operacao::Parametros << true << QStringLiteral("SELECT zelvani_bloqueia(3)")
                                        << gravacao;
    QTest::newRow("general parameters' row")
        << Operacao::Parametros << false << QStringLiteral("SELECT 1 FROM paramgeral FOR UPDATE") << gravacao;
    QTest::newRow("general parameters' table")
        << Operacao::Parametros << false << QStringLiteral("LOCK TABLE paramgeral IN ACCESS EXCLUSIVE MODE") << gravacao;
    QTest::newRow("barcodes")
        << Operacao::CodigoBarras << true << QStringLiteral("SELECT zelvani_bloqueia(6)")
        << QStringLiteral("O código de barras esperou demasiado e não foi numerado: a numeração está bloqueada");
    QTest::newRow("rights inventory")
        << Operacao::Inventario << true << QStringLiteral("SELECT zelvani_bloqueia_inventario('%clerk')")
        << QStringLiteral("O inventário de acessos esperou demasiado e não foi feito: os acessos de %clerk estão "
                          "bloqueados");
}

// The holder named with his workstation (a database client without the program: his login);
// nothing of the work done meanwhile, all of it once he lets go.
void TstBloqueiosPrograma::esperaNomeiaQuemBloqueia()
{
    QFETCH(Operacao, operacao);
    QFETCH(bool, doClerk);
    QFETCH(QString, sql);
    QFETCH(QString, inicio);
    sql.replace(QStringLiteral("%clerk"), m_clerk);
    inicio.replace(QStringLiteral("%clerk"), m_clerk);
    QSqlQuery q(geral());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM movproduto; INSERT INTO movproduto (codigo, codigobarras) VALUES ('P1', '');"
                                  "UPDATE paramgeral SET empresa_localidade = 'Porto'")));
    // As the program's sessions run: the lock wait ends before the statement's time limit.
    QVERIFY(q.exec(QStringLiteral("SET statement_timeout = '15s'")));

    QSqlDatabase titular;
    if (doClerk) {
        titular = clerkPrende(sql);
    } else {
        m_ligacoes << QStringLiteral("titular");
        titular = TestCluster::get().superuserConnection(m_ligacoes.last(), m_base->nome());
        QVERIFY(titular.open() && titular.transaction());
        QSqlQuery t(titular);
        QVERIFY2(t.exec(sql), qPrintable(t.lastError().text()));
    }
    const QString quem = doClerk ? m_clerk + NoPostoRui : TestCluster::get().superuser;

    QCOMPARE(corre(operacao), frase(inicio, quem));
    QVERIFY(titular.rollback());
    QCOMPARE(apoio::valor(geral(), QStringLiteral("SELECT empresa_localidade FROM paramgeral")), QStringLiteral("Porto"));
    QCOMPARE(apoio::valor(geral(), QStringLiteral("SELECT codigobarras FROM movproduto")), QString());

    QCOMPARE(corre(operacao), QString());
    if (operacao == Operacao::Parametros)
        QCOMPARE(apoio::valor(geral(), QStringLiteral("SELECT empresa_localidade FROM paramgeral")),
                 QStringLiteral("Braga"));
    if (operacao == Operacao::CodigoBarras)
        QCOMPARE(apoio::valor(geral(), QStringLiteral("SELECT codigobarras FROM movproduto")),
                 QStringLiteral("654321000000001"));
}

// An inventory inside the caller's transaction (the gate meeting a new screen) that gives up
// leaves that transaction as it was, its own lock time-out included.
void TstBloqueiosPrograma::inventarioNaTransaccaoDeQuemChama()
{
    QSqlDatabase titular = clerkPrende(QStringLiteral("SELECT zelvani_bloqueia_inventario('%1')").arg(m_clerk));
    Transaccao t(geral());
    QSqlQuery q(geral());
    QVERIFY(q.exec(QStringLiteral("SET LOCAL lock_timeout = '42s'")));
    QVERIFY(q.exec(QStringLiteral("UPDATE paramgeral SET empresa_contactos = 'antes'")));
    QVERIFY(corre(Operacao::Inventario).contains(m_clerk + NoPostoRui));
    QCOMPARE(apoio::valor(geral(), QStringLiteral("SELECT current_setting('lock_timeout')")), QStringLiteral("42s"));
    QVERIFY(titular.rollback());
    QCOMPARE(corre(Operacao::Inventario), QString());
    QCOMPARE(apoio::valor(geral(), QStringLiteral("SELECT current_setting('lock_timeout')")), QStringLiteral("42s"));
    QCOMPARE(apoio::valor(geral(), QStringLiteral("SELECT empresa_contactos FROM paramgeral")), QStringLiteral("antes"));
    t.confirmar();
}

// Another creation under way on the server: the second gives up naming who creates, and makes
// nothing. The lock is the whole server's: held for a moment only, other tests create too.
void TstBloqueiosPrograma::criacaoNomeiaQuemBloqueia()
{
    const QString nome = QStringLiteral("t_bloqueios_criacao_%1").arg(QCoreApplication::applicationPid());
    const EstadoLogin anterior = EstadoLogin::actual();
    const auto repoe = qScopeGuard([&] { EstadoLogin::actual() = anterior; });
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.UtilizadorActual = c.superuser;
    l.PasswordActual.clear();

    QString erro;
    bool jaExiste = true;
    bool criada = true;
    {
        m_ligacoes << QStringLiteral("titular");
        QSqlDatabase titular = c.superuserConnection(m_ligacoes.last(), QStringLiteral("postgres"));
        QVERIFY(titular.open() && titular.transaction());
        QSqlQuery q(titular);
        QVERIFY(q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)")
                           .arg(Esquema::ChaveBloqueio)
                           .arg(Esquema::BloqueioCriacao)));
        criada = ADataBase::CriaBaseDados(nome, &erro, &jaExiste);
        titular.rollback();
    }
    QVERIFY(!criada);
    QVERIFY(!jaExiste);
    QCOMPARE(erro, frase(QStringLiteral("A criação da base de dados esperou demasiado e não foi feita: a criação está "
                                        "bloqueada"),
                         c.superuser));
    QCOMPARE(apoio::valor(geral(), QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(nome)),
             QStringLiteral("0"));
}

// A few logins in one transaction, each as often as wanted; the next refused in Portuguese; a new
// transaction starts afresh.
void TstBloqueiosPrograma::inventarioLimitadoPorTransaccao()
{
    m_ligacoes << QStringLiteral("chefe");
    QSqlDatabase chefe = pelaRede(m_ligacoes.last(), m_chefe);
    QVERIFY(chefe.isOpen());
    const QString bloqueios = QStringLiteral("SELECT count(*) FROM pg_locks WHERE pid = pg_backend_pid() "
                                             "AND locktype = 'advisory'");
    for (int volta = 0; volta < 2; ++volta) {
        QVERIFY(chefe.transaction());
        QSqlQuery q(chefe);
        for (int i = 1; i <= 10; ++i)
            QVERIFY2(q.exec(QStringLiteral("SELECT zelvani_bloqueia_inventario('nome%1')").arg(i)),
                     qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(QStringLiteral("SELECT zelvani_bloqueia_inventario('NOME10')")), qPrintable(q.lastError().text()));
        QCOMPARE(apoio::valor(chefe, bloqueios), QStringLiteral("10"));
        QVERIFY(!q.exec(QStringLiteral("SELECT zelvani_bloqueia_inventario('nome11')")));
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("54000"));
        QVERIFY2(q.lastError().databaseText().contains(
                     QStringLiteral("Uma transação não pode fazer o inventário de acessos de mais de 10 utilizadores.")),
                 qPrintable(q.lastError().databaseText()));
        QVERIFY(chefe.rollback());
    }
}

// The attack: one DO block naming 100,000 logins, the refusals swallowed one by one. He holds
// the bound and no more.
void TstBloqueiosPrograma::administradorNaoEncheATabelaDeBloqueios()
{
    m_ligacoes << QStringLiteral("chefe");
    QSqlDatabase chefe = pelaRede(m_ligacoes.last(), m_chefe);
    QVERIFY(chefe.isOpen());
    QVERIFY(chefe.transaction());
    QSqlQuery q(chefe);
    QVERIFY(q.exec(QStringLiteral("SET LOCAL statement_timeout = 0")));
    QVERIFY2(q.exec(QStringLiteral(
                 "DO $d$BEGIN FOR i IN 1..100000 LOOP BEGIN PERFORM zelvani_bloqueia_inventario('intruso' || i); "
                 "EXCEPTION WHEN program_limit_exceeded THEN NULL; END; END LOOP; END$d$")),
             qPrintable(q.lastError().text()));
    QCOMPARE(apoio::valor(chefe, QStringLiteral("SELECT count(*) FROM pg_locks WHERE pid = pg_backend_pid() "
                                                "AND locktype = 'advisory'")),
             QStringLiteral("10"));
    // Not swallowed, the refusal ends the block at the eleventh name.
    QVERIFY(!q.exec(QStringLiteral("DO $d$BEGIN FOR i IN 1..100000 LOOP "
                                   "PERFORM zelvani_bloqueia_inventario('outro' || i); END LOOP; END$d$")));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("54000"));
    QVERIFY(chefe.rollback());
}

// The clerk holds the parameters' lock; the chefe, who holds a lock of his own on the table (as
// any writer of it does), asks for it and queues behind him; the save then waits behind both and
// gives up. Only the clerk holds what it waited for: the chefe keeps nobody waiting.
void TstBloqueiosPrograma::colegaNaFilaNaoENomeado()
{
    QSqlQuery q(geral());
    QVERIFY(q.exec(QStringLiteral("UPDATE paramgeral SET empresa_localidade = 'Porto'")));
    QSqlDatabase clerk = clerkPrende(QStringLiteral("SELECT zelvani_bloqueia(3)"));
    QSqlDatabase chefe = prende(QStringLiteral("chefe"), m_chefe, QStringLiteral("POSTO-CHEFE"),
                                QStringLiteral("SELECT 1 FROM paramgeral WHERE false FOR UPDATE"));
    pg_conn *c = ligacaoPq(chefe);
    QVERIFY(PQsendQuery(c, "SELECT zelvani_bloqueia(3)") == 1);
    QVERIFY(outraSessaoEspera(geral(), [] { return false; }));

    QCOMPARE(corre(Operacao::Parametros),
             frase(QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado"),
                   m_clerk + NoPostoRui));
    QVERIFY(clerk.rollback());
    while (PGresult *r = PQgetResult(c))
        PQclear(r);
    QVERIFY(chefe.rollback());
    QCOMPARE(apoio::valor(geral(), QStringLiteral("SELECT empresa_localidade FROM paramgeral")), QStringLiteral("Porto"));
}

// The clerk holds the parameters' row; once the save (holding lock 3) waits for it, he asks for
// lock 3 in the same statement. The server ends the save, the first to wait (its deadlock check
// comes well before its lock wait's bound): the clerk, who stays, is named with his workstation.
void TstBloqueiosPrograma::impasseDosParametrosNomeiaOColega()
{
    Bloqueios::defineLimite(std::chrono::milliseconds(3000));
    QSqlQuery q(geral());
    const auto repoe = qScopeGuard([&] {
        Bloqueios::defineLimite(std::chrono::milliseconds(300));
        q.exec(QStringLiteral("RESET deadlock_timeout"));
    });
    QVERIFY(q.exec(QStringLiteral("UPDATE paramgeral SET empresa_localidade = 'Porto'")));
    QVERIFY(q.exec(QStringLiteral("SET deadlock_timeout = '300ms'")));
    const QString meu = apoio::valor(geral(), QStringLiteral("SELECT pg_backend_pid()"));
    QSqlDatabase clerk = clerkPrende(QStringLiteral("SELECT 1 FROM paramgeral FOR UPDATE"));
    pg_conn *c = ligacaoPq(clerk);
    const QString pedido =
        QStringLiteral("DO $$ BEGIN WHILE NOT EXISTS (SELECT 1 FROM pg_locks WHERE pid = %1 AND NOT granted) LOOP "
                       "PERFORM pg_sleep(0.005); END LOOP; PERFORM zelvani_bloqueia(3); END $$")
            .arg(meu);
    QVERIFY(PQsendQuery(c, pedido.toUtf8().constData()) == 1);

    QCOMPARE(corre(Operacao::Parametros),
             QStringLiteral("A operação e a do utilizador ") + m_clerk + NoPostoRui
                 + QStringLiteral(" esperavam uma pela outra, e o servidor anulou-a: nada foi alterado. "
                                  "Tente novamente."));
    PGresult *r = PQgetResult(c);
    QCOMPARE(PQresultStatus(r), PGRES_COMMAND_OK);
    PQclear(r);
    while ((r = PQgetResult(c)))
        PQclear(r);
    QVERIFY(clerk.rollback());
    QCOMPARE(apoio::valor(geral(), QStringLiteral("SELECT empresa_localidade FROM paramgeral")), QStringLiteral("Porto"));
}

ZELVANI_TEST_MAIN(TstBloqueiosPrograma)

#include "tst_bloqueios_programa.moc"
