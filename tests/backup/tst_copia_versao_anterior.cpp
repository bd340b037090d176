// A whole copy made under the last release's structure (its new trip's functions, three of them
// dropped since, its stamp and no digest) restores: what that release made is no code of a
// stranger, and the restored company has this program's structure, stamp and digest. The same
// copy with one function nobody's release made is refused, naming only that one.
#include "apoio_backup.h"
#include "apoio_completa.h"
#include "app/adatabase.h"
#include "support/estrutura_anterior.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include <QSettings>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QSqlDatabase postgres()
{
    // Passing false fetches the named connection without opening it, so the open() below is the
    // one place where a failure shows, and it ends the run.
    QSqlDatabase db = QSqlDatabase::contains("su_anterior") ? QSqlDatabase::database("su_anterior", false)
                                                            : TestCluster::get().superuserConnection("su_anterior", "postgres");
    if (!db.open())
        qFatal("postgres");
    return db;
}

QStringList basesComPrefixo(const QString &prefixo)
{
    // starts_with takes the prefix literally; in a LIKE pattern the underscores of a name such as
    // zelvani_x would match any character.
    return apoio::linhas(postgres(), QStringLiteral("SELECT datname FROM pg_database WHERE starts_with(datname, '%1') "
                                                    "ORDER BY datname")
                                         .arg(prefixo));
}

// The program's functions in the company, each with its body's digest.
QStringList funcoes(const QSqlDatabase &db)
{
    // The regprocedure text carries the argument types, so overloads stay apart, and the md5 shows
    // a body changed under an unchanged name. The fixed order lets two lists be compared directly.
    return apoio::linhas(db, QStringLiteral("SELECT p.oid::regprocedure::text || ' ' || md5(p.prosrc) FROM pg_proc p "
                                            "WHERE p.pronamespace = 'public'::regnamespace ORDER BY 1"));
}

} // namespace

// QtTest runs init() and cleanup() around each data row, so both rows start from a newly made
// company, and cleanup() runs even when a check fails midway.
class TstCopiaVersaoAnterior : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reposta_data();
    void reposta();

private:
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<QTemporaryDir> m_destino;
    std::unique_ptr<frmSegurancas> m_ecra;
    // The company's database name, and also the prefix by which cleanup() finds whatever a restore
    // made beside it.
    QString m_nome;
};

void TstCopiaVersaoAnterior::initTestCase()
{
    QCoreApplication::setOrganizationName("ZelvaniTestes");
    QCoreApplication::setApplicationName("tst_copia_versao_anterior");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

void TstCopiaVersaoAnterior::init()
{
    m_bd = apoio_backup::baseDados("anterior");
    m_nome = "zelvani_" + m_bd->name();
    apoio_completa::empresa(m_bd->name(), m_nome, postgres());
    m_destino = std::make_unique<QTemporaryDir>();
}

void TstCopiaVersaoAnterior::cleanup()
{
    // The screen and the deferred statistics end before the shared connection closes and the
    // databases are dropped, so nothing is still working in them.
    m_ecra.reset();
    apoio_completa::esperaEstatisticasAdiadas();
    QSqlDatabase::database(LigacaoGeral, false).close();
    // A successful restore keeps the replaced database under a longer name with this prefix, so
    // dropping m_nome alone would leave one behind.
    for (const QString &n : basesComPrefixo(m_nome))
        QSqlQuery(postgres()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(n));
    m_bd.reset();
}

void TstCopiaVersaoAnterior::reposta_data()
{
    QTest::addColumn<bool>("plantada");
    QTest::newRow("como a versão anterior a deixou") << false;
    QTest::newRow("com uma função de ninguém") << true;
}

void TstCopiaVersaoAnterior::reposta()
{
    QFETCH(bool, plantada);
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral);
    // Taken before the structure is changed, as the list the restored company must match at the
    // end.
    const QStringList proprias = funcoes(g);
    {
        // The inner block destroys this handle before removeDatabase(), which needs the connection
        // unused; an open session here would also stand in the way of the swap.
        QSqlDatabase su = TestCluster::get().superuserConnection(QStringLiteral("su_empresa"), m_nome);
        QVERIFY(su.open());
        QString erro;
        QVERIFY2(apoio::estruturaAnterior(su, &erro), qPrintable(erro));
        if (plantada)
            QVERIFY(QSqlQuery(su).exec("CREATE FUNCTION public.zelvani_plantada() RETURNS void LANGUAGE sql AS ''"));
        su.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("su_empresa"));
    // Proves the older structure is really in place; otherwise the restore could pass without
    // testing anything.
    QCOMPARE(apoio::linhas(g, "SELECT to_regprocedure('zelvani_escreve_prevista(text, text, json)') IS NOT NULL"),
             QStringList{"true"});
    apoio_completa::copiaCompleta(m_destino->path());
    // Changed after the copy, so the value tells which data is live: 'mudou' if the company was
    // kept, 'Łódź' if the copy came back.
    QVERIFY(QSqlQuery(g).exec("UPDATE tabagencias SET designacao = 'mudou'"));

    RecordingPrompter prompter;
    prompter.answers = {1, 1, 1};
    m_ecra = apoio_completa::ecraDeReposicao(m_destino->path());
    QVERIFY(apoio_completa::executa(*m_ecra));
    // Fetched without opening, so the isOpen() check below tells whether the restore itself left
    // the shared connection open.
    g = QSqlDatabase::database(LigacaoGeral, false);
    if (plantada) {
        QCOMPARE(prompter.operations().last(), QStringLiteral("alertError"));
        // The whole sentence is compared, so naming any of the last release's functions as well
        // would fail.
        QCOMPARE(prompter.calls.last().errorDescription,
                 QStringLiteral("A cópia de segurança não pode ser reposta: traz código que este programa não cria (a "
                                "função public.zelvani_plantada())."));
        // A refusal leaves neither a half-made database nor a safety copy.
        QCOMPARE(basesComPrefixo(m_nome), QStringList{m_nome});
        QCOMPARE(apoio::linhas(g, "SELECT designacao FROM tabagencias WHERE agencia = 'A1'"), QStringList{"mudou"});
        return;
    }
    QVERIFY2(!prompter.operations().contains("alertError"), qPrintable(prompter.calls.last().errorDescription));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Completa!"));
    QVERIFY(g.isOpen());
    QCOMPARE(apoio::linhas(g, "SELECT designacao FROM tabagencias WHERE agencia = 'A1'"), QStringList{"Łódź"});
    // This program's structure: its functions as it makes them, none of the last release's, and
    // its stamp and digest.
    QCOMPARE(funcoes(g), proprias);
    // In SQL a null digest would make the whole joined text null, so a match also proves the
    // digest was filled in.
    QCOMPARE(apoio::linhas(g, "SELECT versao || '|' || resumoestrutura FROM actualiza"),
             QStringList{ADataBase::VersaoPrograma() + u'|' + ADataBase::ResumoEstrutura()});
}

ZELVANI_TEST_MAIN(TstCopiaVersaoAnterior)
#include "tst_copia_versao_anterior.moc"
