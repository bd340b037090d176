// A trip save on the screen that meets a lock another session keeps in an open transaction (a
// clerk's database client, a workstation stuck in the middle of a save) gives up after a bounded
// wait: nothing is written, the user reads who holds the record, the screen keeps what he typed,
// and the same save goes through once the lock is gone. On a company database the server names
// a program session's workstation too; on a database made before its presence functions, the
// session's login.
#include "apoio_postos.h"
#include "util/locale_numerico.h"

#include "app/apoio_base_empresa.h"
#include "services/bloqueios.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>

#include <thread>

using namespace apoio_postos;

namespace {

const QString Viagem = QStringLiteral("0000000001");
const QString SqlBilhete = QStringLiteral("SELECT numerobilhete FROM movviagens WHERE idprocesso = '0000000001'");
const QString SqlPesos = QStringLiteral("SELECT string_agg(trim_scale(peso)::text, '/' ORDER BY centrocusto) "
                                        "FROM movviagens_ccustos WHERE idprocesso = '0000000001'");
const QString PostoRui = QStringLiteral("POSTO-RUI");

// A session holding locks: "rui" is a program session whose presence the server keeps, on the
// computer POSTO-RUI; "cliente" a plain database client.
struct Titular {
    QString quem;
    QStringList bloqueios;
};

QString mensagem(const QStringList &quem)
{
    const QString inicio = QStringLiteral("ATENÇÃO!|A gravação esperou demasiado e nada foi gravado: o registo está "
                                          "bloqueado ");
    const QString fim = QStringLiteral(". Tente novamente.");
    if (quem.size() == 1)
        return inicio + QStringLiteral("pelo utilizador ") + quem.first() + fim;
    return inicio + QStringLiteral("pelos utilizadores ") + quem.join(QStringLiteral(" e ")) + fim;
}

} // namespace

Q_DECLARE_METATYPE(QList<Titular>)

class TstGravacaoBloqueada : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void esperaLimitada_data();
    void esperaLimitada();
    void limiteAbaixoDoTempoDeComando_data();
    void limiteAbaixoDoTempoDeComando();

private:
    static QSqlDatabase geral() { return QSqlDatabase::database(LigacaoGeral, false); }
    // The shared connection on `base`, as the screen uses it.
    static void usa(const QString &base);
    static void semeia(const QSqlDatabase &db);

    std::unique_ptr<TestDatabase> m_anterior;
    std::unique_ptr<apoio::BaseEmpresa> m_empresa;
    std::unique_ptr<RegionaisGuard> m_regionais;
    QStringList m_titulares; // connection names of the current case
};

void TstGravacaoBloqueada::usa(const QString &base)
{
    QSqlDatabase db = geral();
    if (db.databaseName() != base) {
        db.close();
        db.setDatabaseName(base);
    }
    if (!db.isOpen() && !db.open())
        qFatal("%s", qPrintable(db.lastError().text()));
}

void TstGravacaoBloqueada::semeia(const QSqlDatabase &db)
{
    executa(db, QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) "
                               "VALUES ('CC1', 'Comercial'), ('CC2', 'Produção')"));
    executa(db, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) VALUES "
                               "('CC1', '2024', '03', 1000, 0), ('CC2', '2024', '03', 1000, 0)"));
    apoio_ecra_viagens::semeia(db);
    executa(db, QStringLiteral("INSERT INTO utilconfig_div (utilizador, nomeform, chave, conteudo, tipoconteudo) "
                               "VALUES ('ana', 'frmMovViagens', 'Estado_EMI', '1', 'String')"));
}

void TstGravacaoBloqueada::initTestCase()
{
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
    m_empresa = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("gravacao_bloqueada"));
    // Short enough for a test, and what the save really sets; only now, since the creation above
    // waits with it for the other tests' creations.
    Bloqueios::defineLimite(std::chrono::milliseconds(300));
    m_anterior = std::make_unique<TestDatabase>(QStringLiteral("gravacao_bloqueada_ant"), QStringLiteral("anterior"));
    const auto r = ADataBase::ActualizaEstrutura(m_anterior->connection(), true);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
    TestCluster::get().superuserConnection(LigacaoGeral, m_empresa->nome());
    for (const QString &base : {m_empresa->nome(), m_anterior->name()}) {
        usa(base);
        semeia(geral());
    }
    EstadoLogin &l = EstadoLogin::actual();
    l.UtilizadorActual = QStringLiteral("ana");
    l.NomeMaquina = QStringLiteral("posto1");
}

void TstGravacaoBloqueada::cleanupTestCase()
{
    geral().close();
    QSqlDatabase::removeDatabase(LigacaoGeral);
    m_anterior.reset();
    m_empresa.reset();
    m_regionais.reset();
}

void TstGravacaoBloqueada::cleanup()
{
    for (const QString &nome : std::as_const(m_titulares)) {
        QSqlDatabase::database(nome, false).close();
        QSqlDatabase::removeDatabase(nome);
    }
    m_titulares.clear();
}

void TstGravacaoBloqueada::esperaLimitada_data()
{
    QTest::addColumn<bool>("empresa");
    QTest::addColumn<QList<Titular>>("titulares");
    // What the user changes on the trip, and how the database shows it.
    QTest::addColumn<QStringList>("campos");
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("gravado");
    QTest::addColumn<QString>("texto");

    const QString su = TestCluster::get().superuser;
    // rui's program reached the server over its socket: no address, the name it gave beside.
    const QString rui = QStringLiteral("rui (no próprio servidor, que se identifica como ") + PostoRui + u')';
    const QStringList bilhete{QStringLiteral("txtNumeroBilhete")};
    // New weights and the amounts they give: a split that moves no amount leaves the budgets,
    // and their lock, alone.
    const QStringList pesos{QStringLiteral("lvwCCusto:1:Peso"), QStringLiteral("lvwCCusto:2:Peso"),
                            QStringLiteral("lvwCCusto:1:Valor"), QStringLiteral("lvwCCusto:2:Valor")};
    const QString orcamento = QStringLiteral("SELECT pg_advisory_xact_lock(23126, 2)");
    const QString locker = QStringLiteral("SELECT 1 FROM locker FOR UPDATE");
    QTest::newRow("budget lock, rui's workstation")
        << true << QList<Titular>{{QStringLiteral("rui"), {orcamento}}} << pesos << QStringList{"70,00", "30,00", "70,00", "30,00"}
        << SqlPesos << "70/30" << mensagem({rui});
    QTest::newRow("Locker row, a database client")
        << true << QList<Titular>{{QStringLiteral("cliente"), {locker}}} << bilhete << QStringList{"TK2"} << SqlBilhete
        << "TK2" << mensagem({su});
    QTest::newRow("the trip's row, rui's workstation")
        << true
        << QList<Titular>{{QStringLiteral("rui"),
                           {QStringLiteral("UPDATE movviagens SET observacoes = observacoes WHERE idprocesso = '") + Viagem
                            + u'\''}}}
        << bilhete << QStringList{"TK3"} << SqlBilhete << "TK3" << mensagem({rui});
    // The ticket moves no amount: the save never waits for the budget lock, and rui is not named.
    QTest::newRow("Locker row and budget lock, two sessions")
        << true
        << QList<Titular>{{QStringLiteral("cliente"), {locker}}, {QStringLiteral("rui"), {orcamento}}} << bilhete
        << QStringList{"TK4"} << SqlBilhete << "TK4" << mensagem({su});
    QTest::newRow("budget lock, a database made before the presence functions")
        << false << QList<Titular>{{QStringLiteral("cliente"), {orcamento}}} << pesos << QStringList{"65,00", "35,00", "65,00", "35,00"}
        << SqlPesos << "65/35" << mensagem({su});
}

void TstGravacaoBloqueada::esperaLimitada()
{
    QFETCH(bool, empresa);
    QFETCH(QList<Titular>, titulares);
    QFETCH(QStringList, campos);
    QFETCH(QStringList, valores);
    QFETCH(QString, sql);
    QFETCH(QString, gravado);
    QFETCH(QString, texto);
    const QString base = empresa ? m_empresa->nome() : m_anterior->name();
    usa(base);
    const qint64 n = valor(geral(), QStringLiteral("SELECT numregisto FROM movviagens WHERE idprocesso = '%1'").arg(Viagem))
                         .toLongLong();
    const QString antes = valor(geral(), sql);
    const QString registos = valor(geral(), QStringLiteral("SELECT count(*) FROM loggeral"));

    PostoLocal posto;
    posto.abre(Ecra::Viagens);
    posto.mostra(n);
    for (qsizetype i = 0; i < campos.size(); ++i)
        posto.altera(campos[i], valores[i]);

    // Of two holders only the one the save waits for is named: seen by the lock kit's watcher,
    // idle for half the bound, which a loaded machine must leave it time to see.
    if (titulares.size() > 1)
        Bloqueios::defineLimite(std::chrono::milliseconds(3000));
    const auto repoe = qScopeGuard([] { Bloqueios::defineLimite(std::chrono::milliseconds(300)); });

    // The holders, each in a transaction left open.
    QList<QSqlDatabase> abertas;
    for (const Titular &t : titulares) {
        const QString nome = QStringLiteral("titular%1").arg(m_titulares.size());
        m_titulares << nome;
        QSqlDatabase db = TestCluster::get().superuserConnection(nome, base);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        if (t.quem == u"rui")
            executa(db, QStringLiteral("SELECT zelvani_logins.presenca_entra('rui', '%1')").arg(PostoRui));
        QVERIFY(db.transaction());
        for (const QString &s : t.bloqueios)
            executa(db, s);
        abertas << db;
    }

    // Who holds it, in one sentence; nothing written, the screen as the user left it.
    QCOMPARE(posto.grava(), QStringList{texto});
    QCOMPARE(valor(geral(), sql), antes);
    QCOMPARE(valor(geral(), QStringLiteral("SELECT count(*) FROM loggeral")), registos);
    QCOMPARE(valor(geral(), QStringLiteral("SELECT count(*) FROM movviagens")), QStringLiteral("3"));
    for (qsizetype i = 0; i < campos.size(); ++i)
        QCOMPARE(posto.le(campos[i]), valores[i]);
    QCOMPARE(posto.le(QStringLiteral("lblIdProcesso")), Viagem);

    // Once the locks are gone the same save goes through.
    for (QSqlDatabase &db : abertas)
        QVERIFY(db.rollback());
    QCOMPARE(posto.grava(), QStringList());
    QCOMPARE(valor(geral(), sql), gravado);
}

void TstGravacaoBloqueada::limiteAbaixoDoTempoDeComando_data()
{
    QTest::addColumn<int>("limite");
    QTest::addColumn<bool>("cancela");
    QTest::newRow("the save's own limit") << int(Bloqueios::LimiteNormal.count()) << false;
    QTest::newRow("a limit past the statement time-out") << 20'000 << false;
    QTest::newRow("the administrator cancels the wait") << int(Bloqueios::LimiteNormal.count()) << true;
}

// As the program's sessions run (15 s statement time-out): the lock wait ends first, naming who
// holds the Locker row; a cancel is not taken for a lock.
void TstGravacaoBloqueada::limiteAbaixoDoTempoDeComando()
{
    QFETCH(int, limite);
    QFETCH(bool, cancela);
    const QString base = m_empresa->nome();
    usa(base);
    Bloqueios::defineLimite(std::chrono::milliseconds(limite));
    const auto repoe = qScopeGuard([&] {
        Bloqueios::defineLimite(std::chrono::milliseconds(300));
        executa(geral(), QStringLiteral("RESET statement_timeout"));
    });
    executa(geral(), QStringLiteral("SET statement_timeout = '15s'"));
    const qint64 n = valor(geral(), QStringLiteral("SELECT numregisto FROM movviagens WHERE idprocesso = '%1'").arg(Viagem))
                         .toLongLong();
    const QString antes = valor(geral(), SqlBilhete);
    const QString meu = valor(geral(), QStringLiteral("SELECT pg_backend_pid()"));

    PostoLocal posto;
    posto.abre(Ecra::Viagens);
    posto.mostra(n);
    posto.altera(QStringLiteral("txtNumeroBilhete"), QStringLiteral("TK9"));

    m_titulares << QStringLiteral("titular0");
    QSqlDatabase titular = TestCluster::get().superuserConnection(m_titulares.last(), base);
    QVERIFY2(titular.open(), qPrintable(titular.lastError().text()));
    QVERIFY(titular.transaction());
    executa(titular, QStringLiteral("SELECT 1 FROM locker FOR UPDATE"));

    // The administrator, on his own connection, cancels the save once it waits.
    std::thread administrador;
    if (cancela)
        administrador = std::thread([base, meu] {
            const QString nome = QStringLiteral("administrador");
            {
                QSqlDatabase db = TestCluster::get().superuserConnection(nome, base);
                db.open();
                QSqlQuery q(db);
                for (int i = 0; db.isOpen() && i < 500; ++i) {
                    if (q.exec(QStringLiteral("SELECT pg_cancel_backend(pid) FROM pg_locks "
                                              "WHERE NOT granted AND pid = %1")
                                   .arg(meu))
                        && q.next())
                        break;
                    QThread::msleep(20);
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(nome);
        });
    QElapsedTimer relogio;
    relogio.start();
    const QStringList avisos = posto.grava();
    const qint64 ms = relogio.elapsed();
    if (administrador.joinable())
        administrador.join();
    qInfo("limit %d ms, statement time-out 15 s: the save ended after %lld ms", limite, ms);

    const QString lock = mensagem({TestCluster::get().superuser});
    if (cancela) {
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos.first() != lock && !avisos.first().contains(QStringLiteral("bloqueado")), qPrintable(avisos.first()));
    } else {
        QCOMPARE(avisos, QStringList{lock});
    }
    QCOMPARE(valor(geral(), SqlBilhete), antes);
    QCOMPARE(posto.le(QStringLiteral("txtNumeroBilhete")), QStringLiteral("TK9"));
    QVERIFY(titular.rollback());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    TstGravacaoBloqueada tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_gravacao_bloqueada.moc"
