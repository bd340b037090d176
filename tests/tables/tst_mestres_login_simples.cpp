// Every master table but the users' (whose save also manages server logins) is added to,
// changed and emptied by a plain program login, with its own password over TCP, under the
// table of verbs: no refusal of the server on the way, each change in the activity log. A twin
// row under a record's number (nothing keeps NumRegisto unique) is another record to every
// read, save and delete.
#include "app/apoio_base_empresa.h"
#include "services/mervo.h"
#include "support/linhas_sql.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "tables/descricao_mestre.h"
#include "tables/mestre_dados.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QtTest>

#include <memory>

// Drives DadosMestre through add, change and delete on real PostgreSQL tables, one data row per
// master table, and then checks the outcome from outside. Two connections live for the whole run:
// the program's, opened in initTestCase under the plain login, and admin_bd, the superuser's,
// through which valor reads the results and executa plants rows. Both shared data-driven tests
// count on finding a table empty and end by checking that they left it so. The users' rows are
// handled apart, through a server function called directly in SQL.
class TstMestresLoginSimples : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void adicionaAlteraElimina_data();
    void adicionaAlteraElimina();
    void gemeoIntocado_data();
    void gemeoIntocado();
    void gemeoDoUtilizadorIntocado();

private:
    // Gives the first line of the result, or "<nada>" when the query returns no rows, so a check
    // can tell a missing row from one with empty text.
    QString valor(const QString &sql) const
    {
        const QStringList r = apoio::linhas(QSqlDatabase::database(QStringLiteral("admin_bd")), sql);
        return r.isEmpty() ? QStringLiteral("<nada>") : r.first();
    }
    // As the superuser: what a database client may write besides the program.
    static void executa(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("admin_bd")));
        // A failed statement ends the whole program through qFatal instead of failing one test, as
        // the checks after it would be judging rows that were never planted.
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_login;
    const QString m_senha = QStringLiteral("Senha-Mestres1");
};

void TstMestresLoginSimples::initTestCase()
{
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("mestres_login"));
    // PostgreSQL roles belong to the whole cluster, not to one database, so the process number
    // keeps parallel runs apart: process 4321 uses ml4321_rui. The drop that follows clears a role
    // left by an earlier run that had the same number.
    m_login = QStringLiteral("ml%1_rui").arg(QCoreApplication::applicationPid());
    apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_login));
    m_base->criaLogin(m_login, m_senha);
    // valor and executa find this connection by its name, so it must be open before either is
    // called.
    QVERIFY(TestCluster::get().superuserConnection(QStringLiteral("admin_bd"), m_base->nome()).open());
    EstadoLogin &l = EstadoLogin::actual();
    l.BaseDadosActual = m_base->nome();
    l.UtilizadorActual = m_login;
    l.NomeMaquina = QStringLiteral("posto1");
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), senha = m_senha;
    QVERIFY(Mervo::Abre_Connexao(geral, QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port), m_base->nome(),
                                 m_login, senha, QString(), tipo, 120, 60, true));
}

void TstMestresLoginSimples::cleanupTestCase()
{
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    // The handle is a temporary that dies with the statement. Kept in a variable, it would still
    // be in use when removeDatabase runs, and Qt would warn about it.
    QSqlDatabase::database(QStringLiteral("admin_bd")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("admin_bd"));
    // Released before the role is dropped, because PostgreSQL refuses DROP ROLE while some
    // database still holds objects or privileges tied to that role.
    m_base.reset();
    apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_login));
}

void TstMestresLoginSimples::adicionaAlteraElimina_data()
{
    QTest::addColumn<const DescricaoMestre *>("descricao");
    // The users' table is left out by comparing addresses, which relies on todas() listing the
    // very object that utilizadores() returns.
    for (const DescricaoMestre *d : DescricoesMestres::todas())
        if (d != &DescricoesMestres::utilizadores())
            QTest::newRow(qPrintable(d->tabela)) << d;
}

void TstMestresLoginSimples::adicionaAlteraElimina()
{
    QFETCH(const DescricaoMestre *, descricao);
    RecordingPrompter prompter;
    const DadosMestre dados(*descricao);
    const QString codigo = descricao->normalizaCodigo(QStringLiteral("7"));
    const QString tabela = descricao->tabela.toLower();
    // Tables without a Designacao get an empty list, so the same calls serve every table; their
    // second save carries no field values and must still answer Alterou.
    const auto designacao = [&](const char *texto) {
        return descricao->temDesignacao ? QList<ValorCampo>{{QStringLiteral("Designacao"), QString::fromUtf8(texto)}}
                                        : QList<ValorCampo>{};
    };
    // Filled in by the adding save; the later read and the delete need it.
    qint64 numero = 0;
    try {
        QCOMPARE(dados.grava(true, codigo, designacao("Primeira"), codigo, {}, &numero), DadosMestre::Gravacao::Adicionou);
        QCOMPARE(dados.grava(false, codigo, designacao("Segunda"), codigo), DadosMestre::Gravacao::Alterou);
        if (descricao->temDesignacao)
            QCOMPARE(valor(QStringLiteral("SELECT designacao FROM %1 WHERE numregisto = %2").arg(tabela).arg(numero)),
                     QStringLiteral("Segunda"));
        dados.elimina(numero, codigo, codigo);
    } catch (const RuntimeError &e) {
        QFAIL(qPrintable(e.info().description));
    }
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM %1").arg(tabela)), QStringLiteral("0"));
    // The log is not emptied between tests, and gemeoIntocado writes under the same captions. The
    // exact three entries therefore hold only while this test runs first, which Qt ensures by
    // running slots in the order of their declaration.
    QCOMPARE(valor(QStringLiteral("SELECT string_agg(accao || '|' || utilizador, ',' ORDER BY numregisto) FROM loggeral "
                                  "WHERE opcao = '%1'").arg(descricao->caption)),
             QStringLiteral("Adicionou|%1,Alterou|%1,Eliminou|%1").arg(m_login));
    QVERIFY(prompter.calls.isEmpty());
}

void TstMestresLoginSimples::gemeoIntocado_data() { adicionaAlteraElimina_data(); }

// A clerk's database client writes a twin of C07 under its record number; the colleague's save
// and delete of C07 leave the twin as it was, and deleting the twin leaves C07.
void TstMestresLoginSimples::gemeoIntocado()
{
    QFETCH(const DescricaoMestre *, descricao);
    RecordingPrompter prompter;
    const DadosMestre dados(*descricao);
    const QString codigo = descricao->normalizaCodigo(QStringLiteral("7"));
    const QString gemeo = descricao->normalizaCodigo(QStringLiteral("8"));
    const QString tabela = descricao->tabela.toLower();
    const QString colunaCodigo = descricao->colunaCodigo.toLower();
    const auto designacao = [&](const char *texto) {
        return descricao->temDesignacao ? QList<ValorCampo>{{QStringLiteral("Designacao"), QString::fromUtf8(texto)}}
                                        : QList<ValorCampo>{};
    };
    // Casts the whole row to text, so one comparison covers every column. It searches by code
    // because the number is shared by two rows.
    const auto linha = [&](const QString &c) {
        return valor(QStringLiteral("SELECT t::text FROM %1 t WHERE %2 = '%3'").arg(tabela, colunaCodigo, c));
    };
    const auto planta = [&](qint64 numero) {
        // OVERRIDING SYSTEM VALUE lets the insert choose a number for an identity column that the
        // server would otherwise insist on generating. With a Designacao, the %3 and %6 pieces add
        // a third column and its value; without one, both are empty and two columns remain.
        executa(QStringLiteral("INSERT INTO %1 (numregisto, %2%3) OVERRIDING SYSTEM VALUE VALUES (%4, '%5'%6)")
                    .arg(tabela, colunaCodigo, descricao->temDesignacao ? QStringLiteral(", designacao") : QString())
                    .arg(numero)
                    .arg(gemeo, descricao->temDesignacao ? QStringLiteral(", 'Gémeo'") : QString()));
    };
    try {
        qint64 numero = 0;
        QCOMPARE(dados.grava(true, codigo, designacao("Primeira"), codigo, {}, &numero), DadosMestre::Gravacao::Adicionou);
        planta(numero);
        const QString doGemeo = linha(gemeo);
        // The number alone matches two rows here, so the code that comes back shows which one was
        // read.
        const auto lido = dados.leRegisto(numero, gemeo);
        QVERIFY(lido);
        QCOMPARE(lido->value(colunaCodigo).toString(), gemeo);

        QCOMPARE(dados.grava(false, codigo, designacao("Segunda"), codigo), DadosMestre::Gravacao::Alterou);
        QCOMPARE(linha(gemeo), doGemeo);
        if (descricao->temDesignacao)
            QCOMPARE(valor(QStringLiteral("SELECT designacao FROM %1 WHERE %2 = '%3'").arg(tabela, colunaCodigo, codigo)),
                     QStringLiteral("Segunda"));
        dados.elimina(numero, codigo, codigo);
        QCOMPARE(linha(gemeo), doGemeo);
        QCOMPARE(linha(codigo), QStringLiteral("<nada>"));

        // The other way round: the twin deleted, the record kept.
        QCOMPARE(dados.grava(true, codigo, designacao("Terceira"), codigo, {}, &numero), DadosMestre::Gravacao::Adicionou);
        // The new record may have received another number, so the twin is moved onto it. If the
        // first was 12 and this one is 13, the twin goes from 12 to 13 and the two share a number
        // again.
        executa(QStringLiteral("UPDATE %1 SET numregisto = %2 WHERE %3 = '%4'").arg(tabela).arg(numero).arg(colunaCodigo, gemeo));
        const QString doRegisto = linha(codigo);
        dados.elimina(numero, gemeo, gemeo);
        QCOMPARE(linha(codigo), doRegisto);
        QCOMPARE(linha(gemeo), QStringLiteral("<nada>"));
        dados.elimina(numero, codigo, codigo);
    } catch (const RuntimeError &e) {
        QFAIL(qPrintable(e.info().description));
    }
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM %1").arg(tabela)), QStringLiteral("0"));
    QVERIFY(prompter.calls.isEmpty());
}

// The users leave only through the server's function, by the same number and login.
void TstMestresLoginSimples::gemeoDoUtilizadorIntocado()
{
    executa(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('ml_chefe')"));
    const QString numero = valor(QStringLiteral("SELECT numregisto FROM tabutilizadores WHERE utilizador = 'ml_chefe'"));
    executa(QStringLiteral("INSERT INTO tabutilizadores (numregisto, utilizador) OVERRIDING SYSTEM VALUE "
                           "VALUES (%1, 'ml_gemeo')")
                .arg(numero));
    QCOMPARE(valor(QStringLiteral("SELECT zelvani_apaga_utilizador(%1, 'ml_gemeo')").arg(numero)), QStringLiteral("1"));
    // Both rows still present would give two names, and both deleted would give NULL, so only the
    // removal of the twin alone passes.
    QCOMPARE(valor(QStringLiteral("SELECT string_agg(utilizador, ',') FROM tabutilizadores WHERE numregisto = %1")
                       .arg(numero)),
             QStringLiteral("ml_chefe"));
    QCOMPARE(valor(QStringLiteral("SELECT zelvani_apaga_utilizador(%1, 'ml_chefe')").arg(numero)), QStringLiteral("1"));
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM tabutilizadores WHERE numregisto = %1").arg(numero)),
             QStringLiteral("0"));
}

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file; without
// it the class's meta-object code would be missing at link time.
ZELVANI_TEST_MAIN(TstMestresLoginSimples)
#include "tst_mestres_login_simples.moc"
