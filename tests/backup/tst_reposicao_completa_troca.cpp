// A whole restore's swap and what stops it. The swap's wait for the company's other sessions
// runs off the window's thread: the window answers while the server keeps the swap waiting, and
// closing the program then ends it without waiting for them. Closing the program during the rows
// stops the loaders' work on the server. After the swap's commit nothing fails the restore: an
// older safety copy still open elsewhere is dropped all the same, one the server will not drop is
// left and told, and the restored company answers with the restore logged as done.
#include "apoio_backup.h"
#include "apoio_completa.h"
#include "backup/frm_segurancas.h"
#include "completa/reposicao_completa.h"
#include "services/bloqueios.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/titular_bloqueio.h"
#include "util/empresa.h"
#include "util/esquema.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

QSqlDatabase postgres()
{
    QSqlDatabase db = QSqlDatabase::contains("su_troca") ? QSqlDatabase::database("su_troca", false)
                                                         : TestCluster::get().superuserConnection("su_troca", "postgres");
    if (!db.isOpen() && !db.open())
        qFatal("postgres");
    return db;
}

QStringList basesComPrefixo(const QString &prefixo)
{
    return apoio::linhas(postgres(), QStringLiteral("SELECT datname FROM pg_database WHERE starts_with(datname, '%1') "
                                                    "ORDER BY datname")
                                         .arg(prefixo));
}

QStringList tabelas(const QSqlDatabase &db)
{
    QStringList r;
    for (const char *t : {"TabAgencias", "MovViagens", "TabUtilizadores"})
        r << apoio_backup::conteudo(db, QString::fromLatin1(t));
    return r;
}

// The program's sessions in `base` running a statement like `padrao` now (`aEspera`: only those
// the server keeps waiting on a lock).
int sessoes(const QString &base, const QString &padrao, bool aEspera = false)
{
    return apoio::linhas(postgres(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1' "
                                                    "AND application_name LIKE 'Zelvani:%' AND state = 'active' "
                                                    "AND query ILIKE '%2'%3")
                                         .arg(base, padrao,
                                              aEspera ? QStringLiteral(" AND wait_event_type = 'Lock'") : QString()))
        .value(0)
        .toInt();
}

// The test's loop runs (the restore goes on in it) until `condicao` holds, or `acabou` says there
// is nothing more to wait for, or `limiteMs` passes: whether `condicao` held.
bool aguarda(const std::function<bool()> &condicao, const std::function<bool()> &acabou = {}, int limiteMs = 120'000)
{
    const QDeadlineTimer prazo(limiteMs);
    while (!condicao()) {
        if (prazo.hasExpired() || (acabou && acabou()))
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Activity-log rows enough that their loading is seen on the server.
void enche(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    QVERIFY(q.exec("INSERT INTO loggeral (data, hora, utilizador, opcao, accao, descricao, detalhe) SELECT '2024-01-01', "
                   "'10:00:00', 'ana', 'o', 'a', 'linha ' || g, md5(g::text) || md5((g * 7)::text) "
                   "FROM generate_series(1, 300000) g"));
}

} // namespace

class TstReposicaoCompletaTroca : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void copiaAnteriorNaoImpede_data();
    void copiaAnteriorNaoImpede();
    void trocaForaDoEcra_data();
    void trocaForaDoEcra();
    void programaFechadoNaCarga();
    void estruturaPresaNaoFalha();

private:
    void copiaCompleta() { apoio_completa::copiaCompleta(m_destino->path()); }
    frmSegurancas *novaReposicao(RecordingPrompter &p)
    {
        p.answers = {1, 1, 1};
        m_ecra = apoio_completa::ecraDeReposicao(m_destino->path());
        return m_ecra.get();
    }

    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<QTemporaryDir> m_destino;
    std::unique_ptr<frmSegurancas> m_ecra;
    QString m_nome;
};

void TstReposicaoCompletaTroca::initTestCase()
{
    QCoreApplication::setOrganizationName("ZelvaniTestes");
    QCoreApplication::setApplicationName("tst_reposicao_completa_troca");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

void TstReposicaoCompletaTroca::init()
{
    m_bd = apoio_backup::baseDados("troca");
    m_nome = "zelvani_" + m_bd->name();
    apoio_completa::empresa(m_bd->name(), m_nome, postgres());
    m_destino = std::make_unique<QTemporaryDir>();
}

void TstReposicaoCompletaTroca::cleanup()
{
    m_ecra.reset();
    QSqlDatabase::database(LigacaoGeral, false).close();
    for (const QString &n : basesComPrefixo(m_nome)) {
        QSqlQuery(postgres()).exec(QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE false").arg(n));
        QSqlQuery(postgres()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(n));
    }
    m_bd.reset();
}

void TstReposicaoCompletaTroca::copiaAnteriorNaoImpede_data()
{
    QTest::addColumn<bool>("recusada");
    // Closed to new sessions, but one that came before is still in it: it is ended, the copy goes.
    QTest::newRow("aberta noutra sessão") << false;
    // A copy the server will not drop (made a template by hand): it stays, and the user is told.
    QTest::newRow("que o servidor não apaga") << true;
}

// An older safety copy of the company, left by an earlier restore, is dropped once the swap has
// committed. Whatever becomes of it, the restore is done: "Importação Completa!", the log says
// so, the restored company answers on the shared connection; a copy left is told with what to
// check.
void TstReposicaoCompletaTroca::copiaAnteriorNaoImpede()
{
    QFETCH(bool, recusada);
    copiaCompleta();
    const QString anterior = m_nome + QStringLiteral("_anterior_20000101000000");
    QVERIFY(QSqlQuery(postgres()).exec(QStringLiteral("CREATE DATABASE %1").arg(anterior)));
    QSqlDatabase dentro = TestCluster::get().superuserConnection(QStringLiteral("dentro_anterior"), anterior);
    const auto fechaDentro = qScopeGuard([&] {
        dentro.close();
        dentro = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("dentro_anterior"));
    });
    QVERIFY(dentro.open());
    QVERIFY(QSqlQuery(dentro).exec("SELECT 1"));
    QVERIFY(QSqlQuery(postgres()).exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(anterior)));
    if (recusada)
        QVERIFY(QSqlQuery(postgres()).exec(QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE true").arg(anterior)));
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    const QStringList antes = tabelas(g);
    QVERIFY(QSqlQuery(g).exec("UPDATE tabagencias SET designacao = 'mudou'"));

    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter)));
    QVERIFY2(!prompter.operations().contains("alertError"),
             qPrintable(prompter.calls.last().mensagem + ": " + prompter.calls.last().errorDescription));
    QStringList operacoes{"alertYesNo", "alertYesNo", "alertYesNo", "alertInfo"};
    if (recusada)
        operacoes << "alertInfo";
    QCOMPARE(prompter.operations(), operacoes);
    QCOMPARE(prompter.calls[3].mensagem, QStringLiteral("Importação Completa!"));
    if (recusada) {
        QCOMPARE(prompter.calls.last().icon, 2);
        QCOMPARE(prompter.calls.last().mensagem,
                 QStringLiteral("A cópia da empresa guardada por uma reposição anterior (base de dados \"%1\") não "
                                "foi apagada; verifique-a no servidor de base de dados: a próxima reposição completa "
                                "volta a tentar apagá-la.")
                     .arg(anterior));
    }
    // The company answers, restored, on the shared connection opened again.
    g = QSqlDatabase::database(LigacaoGeral, false);
    QVERIFY(g.isOpen());
    QCOMPARE(tabelas(g), antes);
    // Logged as done: the restore's entry, then the copy's saved one; the activity log's line.
    QCOMPARE(apoio::linhas(g, "SELECT accao, sucesso FROM logsegurancas ORDER BY numregisto"), QStringList({"2|1", "1|1"}));
    QCOMPARE(apoio::linhas(g, "SELECT accao, descricao FROM loggeral WHERE opcao = 'Seguranças e Reposição da Base de Dados'"),
             QStringList{"Executou|Reposição de Segurança"});
    const QStringList bases = basesComPrefixo(m_nome);
    QCOMPARE(bases.size(), recusada ? 3 : 2);
    QCOMPARE(bases.contains(anterior), recusada);
    QVERIFY(bases.last().startsWith(m_nome + "_anterior_") && bases.last() != anterior);
    // The session in the copy dropped was ended with it.
    QCOMPARE(QSqlQuery(dentro).exec("SELECT 1"), recusada);
}

void TstReposicaoCompletaTroca::trocaForaDoEcra_data()
{
    QTest::addColumn<bool>("fecha");
    // Another workstation in the company: the swap waits for it to leave, and gives up.
    QTest::newRow("à espera de outro posto") << false;
    // A session of the test's keeps the company locked for as long as it lives: the program is
    // closed while the swap waits for it.
    QTest::newRow("programa fechado") << true;
}

// The swap waits on the server (for the company's other sessions, or a lock on it) on a thread of
// its own: while the server shows it waiting, the test's loop goes on, Esc, closing the window and
// a second start are refused at once and without a word, and the restore ends as usual; or the
// program is closed then, and the window goes without waiting for the swap, whose statement ends
// on the server; the company is as it was.
void TstReposicaoCompletaTroca::trocaForaDoEcra()
{
    QFETCH(bool, fecha);
    copiaCompleta();
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    QVERIFY(QSqlQuery(g).exec("UPDATE tabagencias SET designacao = 'mudou'"));
    const QStringList antes = tabelas(g);
    QSqlDatabase outra = TestCluster::get().superuserConnection(QStringLiteral("outra_troca"), m_nome);
    const auto fechaOutra = qScopeGuard([&] {
        outra.close();
        outra = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("outra_troca"));
    });
    std::unique_ptr<apoio::TitularBloqueio> titular;
    if (fecha)
        // The swap's first rename waits for this lock on the company; the server ends the
        // session after a minute idle, should the swap not be stopped.
        titular = std::make_unique<apoio::TitularBloqueio>(
            QStringLiteral("postgres"),
            QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = '60s'; COMMENT ON DATABASE %1 IS 'presa'")
                .arg(m_nome));
    else
        QVERIFY(outra.open() && QSqlQuery(outra).exec("SELECT 1"));
    if (titular)
        QVERIFY2(titular->erro().isEmpty(), qPrintable(titular->erro()));

    RecordingPrompter prompter;
    frmSegurancas *f = novaReposicao(prompter);
    f->show();
    QSignalSpy fim(f, &frmSegurancas::execucaoTerminada);
    QTimer::singleShot(0, f, [f] { f->cmdExecutar_Click(); });
    const QString troca = QStringLiteral("ALTER DATABASE %1 RENAME%").arg(m_nome);
    // Seen by the test's loop while the server keeps it waiting.
    QVERIFY2(aguarda([&] { return sessoes(QStringLiteral("postgres"), troca, fecha) > 0; }, [&] { return !fim.isEmpty(); }),
             "the test's loop never ran while the swap waited");
    if (fecha) {
        QElapsedTimer relogio;
        relogio.start();
        m_ecra.reset();
        qInfo("the window went %lld ms after the program closed during the swap's wait", relogio.elapsed());
        // Nothing waited for the lock's holder: it holds on, and the swap's statement ends.
        QVERIFY(titular->valor(QStringLiteral("SELECT 1")).isValid());
        QVERIFY(aguarda([&] { return sessoes(QStringLiteral("postgres"), troca) == 0; }, {}, 30'000));
        QVERIFY(titular->valor(QStringLiteral("SELECT 1")).isValid());
        QVERIFY(titular->solta());
        // The company as it was, open; the half-made database is the administrator's next login's.
        QCOMPARE(basesComPrefixo(m_nome), QStringList({m_nome, m_nome + "_reposicao"}));
        QVERIFY(outra.open());
        QCOMPARE(tabelas(outra), antes);
        return;
    }
    const qsizetype chamadas = prompter.calls.size();
    f->cmdExecutar_Click();
    QTest::keyClick(f, Qt::Key_Escape);
    f->close();
    QVERIFY(f->isVisible());
    QCOMPARE(prompter.calls.size(), chamadas);
    QVERIFY(f->EmExecucao());
    QVERIFY(fim.wait(120'000));
    QCOMPARE(prompter.calls.last().mensagem,
             QStringLiteral("A base de dados está em uso por outros Utilizadores!\rA empresa está aberta pelo "
                            "utilizador ")
                 + TestCluster::get().superuser + QStringLiteral(". Tente novamente."));
    g = QSqlDatabase::database(LigacaoGeral, false);
    QVERIFY(g.isOpen());
    QCOMPARE(tabelas(g), antes);
    QCOMPARE(basesComPrefixo(m_nome), QStringList{m_nome});
}

// The program closed while the loaders fill the restored database: its objects stop the loaders
// before they wait for them. A session of the test's holds the activity log's table from the
// moment its rows load, so that the loaders' next statements on it (its indexes, its statistics)
// wait for as long as that session lives: the window goes while it still holds, and none of the
// loaders' sessions is left at work on the server.
void TstReposicaoCompletaTroca::programaFechadoNaCarga()
{
    enche(QSqlDatabase::database(LigacaoGeral));
    copiaCompleta();
    const QString nova = m_nome + QStringLiteral("_reposicao");
    RecordingPrompter prompter;
    frmSegurancas *f = novaReposicao(prompter);
    QSignalSpy fim(f, &frmSegurancas::execucaoTerminada);
    QTimer::singleShot(0, f, [f] { f->cmdExecutar_Click(); });
    QVERIFY2(aguarda([&] { return sessoes(nova, QStringLiteral("COPY loggeral %")) > 0; }, [&] { return !fim.isEmpty(); }),
             "the activity log's rows were never seen loading");
    // The rows' own lock (COPY's) lets it in; the table's indexes and statistics wait for it. The
    // server ends the session after half a minute idle, should the loaders not be stopped.
    apoio::TitularBloqueio titular(nova, QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = '30s'; "
                                                        "LOCK TABLE loggeral IN SHARE UPDATE EXCLUSIVE MODE NOWAIT"));
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));
    QVERIFY2(aguarda([&] { return sessoes(nova, QStringLiteral("%"), true) > 0; }, [&] { return !fim.isEmpty(); }),
             "no loader came to wait for the table");
    QVERIFY(fim.isEmpty());

    QElapsedTimer relogio;
    relogio.start();
    m_ecra.reset();
    qInfo("the window went %lld ms after the program closed during the rows", relogio.elapsed());
    QVERIFY(titular.valor(QStringLiteral("SELECT 1")).isValid());
    QVERIFY(aguarda(
        [&] {
            return apoio::linhas(postgres(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1' "
                                                            "AND application_name LIKE 'Zelvani:%'")
                                                 .arg(nova))
                   == QStringList{"0"};
        },
        {}, 20'000));
    QVERIFY(titular.valor(QStringLiteral("SELECT 1")).isValid());
    QVERIFY(titular.solta());
}

// After the swap's commit the structure pass on the restored company waits for its lock, which
// a session of the test's takes as that step begins, past the program's bound: the restore is
// done all the same, the shared connection open on the restored company, and the pass's failure
// is told with what to check. The sequence as the screen and the benchmark run it.
void TstReposicaoCompletaTroca::estruturaPresaNaoFalha()
{
    copiaCompleta();
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    const QStringList antes = tabelas(g);
    QVERIFY(QSqlQuery(g).exec("UPDATE tabagencias SET designacao = 'mudou'"));
    // The program's bound, shortened: what is checked is that the wait ends and what follows.
    const auto limiteAntes = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    const auto repoe = qScopeGuard([limiteAntes] { Bloqueios::defineLimite(limiteAntes); });
    QSqlDatabase admin = TestCluster::get().superuserConnection(QStringLiteral("admin_troca"), QStringLiteral("postgres"));
    QSqlDatabase presa = TestCluster::get().superuserConnection(QStringLiteral("estrutura_presa"), m_nome);
    const auto fecha = qScopeGuard([&] {
        admin.close();
        presa.close();
        admin = presa = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("admin_troca"));
        QSqlDatabase::removeDatabase(QStringLiteral("estrutura_presa"));
    });
    QVERIFY(admin.open());
    const EstadoLogin l = EstadoLogin::actual();
    QTemporaryDir pasta;
    const EmpresaCompleta::ArquivoCopia arquivo(m_destino->filePath("ExportMDF" + m_nome + ".zip"));
    EmpresaCompleta::Reposicao r;
    bool tomada = false;
    {
        EmpresaCompleta::ReposicaoCompleta reposicao(admin, l, pasta.path(), arquivo, l.UtilizadorActual);
        QObject::connect(&reposicao, &EmpresaCompleta::ReposicaoCompleta::passo, [&](EmpresaCompleta::Passo p) {
            // The restored company under its name: the lock is taken there.
            if (p == EmpresaCompleta::Passo::Estrutura)
                tomada = presa.open()
                         && QSqlQuery(presa).exec(QStringLiteral("SELECT pg_advisory_lock(%1, %2)")
                                                      .arg(Esquema::ChaveBloqueio)
                                                      .arg(Esquema::BloqueioEstrutura));
        });
        QSignalSpy fim(&reposicao, &EmpresaCompleta::ReposicaoCompleta::concluida);
        reposicao.comeca();
        QVERIFY(fim.wait(120'000));
        r = reposicao.resultado();
    }
    QVERIFY(tomada);
    QCOMPARE(r.fim, EmpresaCompleta::Reposicao::Fim::Feita);
    QVERIFY(!r.entregueDepois);
    QCOMPARE(r.avisos, QStringList{QStringLiteral("A estrutura da empresa reposta não foi actualizada porque o registo ou "
                                                  "a tabela está bloqueado por outra sessão da base de dados; verifique-a "
                                                  "com o administrador do servidor de base de dados.")});
    g = QSqlDatabase::database(LigacaoGeral, false);
    QVERIFY(g.isOpen());
    QCOMPARE(tabelas(g), antes);
}

ZELVANI_TEST_MAIN(TstReposicaoCompletaTroca)
#include "tst_reposicao_completa_troca.moc"
