#include "apoio_backup.h"
#include "apoio_completa.h"
#include "apoio_zip.h"
#include "app/adatabase.h"
#include "app/loggeral.h"
#include "backup/frm_segurancas.h"
#include "completa/empresa_completa.h"
#include "services/bloqueios.h"
#include "services/pesquisa_tabelas.h"
#include "services/zip_archive.h"
#include "support/disco_servidor_pequeno.h"
#include "support/logins_empresa.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/titular_bloqueio.h"
#include "support/titular_sessao.h"
#include "transferencia/transferencia_dados.h"
#include "util/empresa.h"
#include "util/erros_numeros.h"
#include "util/relatorio_erro.h"
#include "util/transaccao.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

namespace {

QSqlDatabase postgres()
{
    QSqlDatabase db = QSqlDatabase::contains("su_completa") ? QSqlDatabase::database("su_completa", false)
                                                            : TestCluster::get().superuserConnection("su_completa", "postgres");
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

// Enough activity-log rows that the dump is some megabytes.
void enche(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    QVERIFY(q.exec("INSERT INTO loggeral (data, hora, utilizador, opcao, accao, descricao, detalhe) SELECT '2024-01-01', "
                   "'10:00:00', 'ana', 'o', 'a', 'linha ' || g, md5(g::text) || md5((g * 7)::text) "
                   "FROM generate_series(1, 100000) g"));
}

// A program login of the office, made superuser by code an archive carries if that code ever
// runs in the restore; the code does nothing in the live database, only in the one restored.
struct Balcao {
    QString role;
    QSqlDatabase su;

    explicit Balcao(const QString &base)
        : role(QStringLiteral("balcao_") + base.right(20)),
          su(TestCluster::get().superuserConnection(QStringLiteral("su_forja"), base))
    {
        if (!su.open())
            qFatal("su_forja");
        QSqlQuery q(postgres());
        q.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        q.exec(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER").arg(role));
    }
    ~Balcao()
    {
        su.close();
        su = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("su_forja"));
        QSqlQuery(postgres()).exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    }
    // The body that makes the clerk superuser, from the session's own login, once restored.
    QString promove() const
    {
        return QStringLiteral("IF current_database() LIKE '%\\_reposicao' THEN "
                              "PERFORM set_config('role', 'none', false); "
                              "EXECUTE 'ALTER ROLE %1 SUPERUSER'; END IF;")
            .arg(role);
    }
    bool superUtilizador() const
    {
        return apoio::linhas(postgres(), QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = '%1'").arg(role))
               == QStringList{"true"};
    }
    void executa(const QString &sql)
    {
        QSqlQuery q(su);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + ": " + sql));
    }
};

} // namespace

class TstEmpresaCompleta : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dbReport_data();
    void dbReport();
    void copia();
    void copiaEsperaLimitada_data();
    void copiaEsperaLimitada();
    void reposicaoTroca();
    void reposicaoEcraResponde();
    void estatisticasSoOndeFaltam();
    void estatisticasAdiadasParadas();
    void reposicaoLevaOsLoginsDaEmpresa();
    void reposicaoRecusas_data();
    void reposicaoRecusas();
    void reposicaoFalhadaApagaNova();
    void reposicaoDiscoCheio_data();
    void reposicaoDiscoCheio();
    void reposicaoSemCopiaNoDisco();
    void reposicaoArquivoDanificado_data();
    void reposicaoArquivoDanificado();
    void outraLigacaoImpedeTroca();
    void reposicaoDepoisDeFalhaReportada();
    void copiaForjadaRecusada();
    void copiaForjadaSoDados();
    void copiaForjadaNumeracaoNoFim();
    void reposicaoColunasAlargadas();
    void copiaRecusadaPeloServidor_data();
    void copiaRecusadaPeloServidor();
    void pastaTrabalhoCheia_data();
    void pastaTrabalhoCheia();

private:
    void copiaCompleta();
    frmSegurancas *novaReposicao(RecordingPrompter &p, QList<int> respostas);

    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<QTemporaryDir> m_destino;
    std::unique_ptr<frmSegurancas> m_ecra;
    QString m_nome;
};

void TstEmpresaCompleta::initTestCase()
{
    QCoreApplication::setOrganizationName("ZelvaniTestes");
    QCoreApplication::setApplicationName("tst_empresa_completa");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

void TstEmpresaCompleta::init()
{
    m_bd = apoio_backup::baseDados("completa");
    m_nome = "zelvani_" + m_bd->name();
    apoio_completa::empresa(m_bd->name(), m_nome, postgres());
    m_destino = std::make_unique<QTemporaryDir>();
}

void TstEmpresaCompleta::cleanup()
{
    m_ecra.reset();
    // Nothing of a restore's left running into the next test.
    apoio_completa::esperaEstatisticasAdiadas();
    QSqlDatabase::database(LigacaoGeral, false).close();
    for (const QString &n : basesComPrefixo(m_nome))
        QSqlQuery(postgres()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(n));
    m_bd.reset();
}

void TstEmpresaCompleta::dbReport_data()
{
    QTest::addColumn<QString>("empresa");
    QTest::newRow("simples") << "Viagens Lda";
    QTest::newRow("apóstrofo") << "Viagens d'Ouro";
    QTest::newRow("acentos") << "Agência São João";
}

void TstEmpresaCompleta::dbReport()
{
    QFETCH(QString, empresa);
    QTemporaryDir t;
    const QString f = t.filePath(EmpresaCompleta::NomeDbReport);
    QVERIFY(EmpresaCompleta::escreveDbReport(f, "Zelvani", empresa));
    QFile ficheiro(f);
    QVERIFY(ficheiro.open(QIODevice::ReadOnly));
    const QByteArray b = ficheiro.readAll();
    QVERIFY(b.startsWith("Zelvani'"));
    QVERIFY(b.endsWith("'''''''\r\n"));
    QCOMPARE(b.count('\''), 8 + empresa.count(u'\''));
    const auto d = EmpresaCompleta::leDbReport(f);
    QCOMPARE(d.baseDados, QStringLiteral("Zelvani"));
    QCOMPARE(d.empresa, empresa);
    QCOMPARE(d.terceiro, QString());
    const auto nada = EmpresaCompleta::leDbReport(t.filePath("nada.txt"));
    QVERIFY(nada.baseDados.isEmpty() && nada.empresa.isEmpty());
}

void TstEmpresaCompleta::copiaCompleta() { apoio_completa::copiaCompleta(m_destino->path()); }

void TstEmpresaCompleta::copia()
{
    copiaCompleta();
    const QString zip = m_destino->filePath("ExportMDF" + m_nome + ".zip");
    QTemporaryDir t;
    const auto x = ZipArchive::extract(zip, "*.*", t.path());
    QVERIFY2(x.ok, qPrintable(x.erro));
    QCOMPARE(x.ficheiros, QStringList({t.filePath(m_nome + ".dump"), t.filePath("DbReport.txt")}));
    QVERIFY(EmpresaCompleta::cabecalhoDump(x.ficheiros[0]));
    QVERIFY(EmpresaCompleta::verifica(EstadoLogin::actual(), t.path(), x.ficheiros[0]).ok);
    QCOMPARE(EmpresaCompleta::leDbReport(x.ficheiros[1]).empresa, QStringLiteral("Viagens d'Ouro"));
    QCOMPARE(apoio::linhas(QSqlDatabase::database(LigacaoGeral), "SELECT accao, destino, sucesso FROM logsegurancas"),
             QStringList{"1|" + QDir(m_destino->path()).absolutePath() + "/ExportMDF" + m_nome + ".zip|1"});
}

void TstEmpresaCompleta::copiaEsperaLimitada_data()
{
    QTest::addColumn<bool>("semLimite");
    QTest::newRow("pg_dump") << false;
    // Without its CHECK on the record numbers, the copy reads the table's first.
    QTest::newRow("números da tabela") << true;
}

// A table another session keeps locked ends pg_dump's wait within the saves' bound, as the
// program runs it, and the user reads the table and who holds it; the holder is left as it was.
void TstEmpresaCompleta::copiaEsperaLimitada()
{
    QFETCH(bool, semLimite);
    if (semLimite)
        QVERIFY(QSqlQuery(QSqlDatabase::database(LigacaoGeral))
                    .exec("ALTER TABLE tabagencias DROP CONSTRAINT tabagencias_numregisto_limite"));
    apoio::TitularBloqueio titular(m_nome, QStringLiteral("LOCK TABLE tabagencias IN ACCESS EXCLUSIVE MODE"));
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));
    // The program's bound, shortened: what is checked is that the wait ends and what it says.
    const auto limiteAntes = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    const auto repoe = qScopeGuard([limiteAntes] { Bloqueios::defineLimite(limiteAntes); });

    QTemporaryDir t;
    QElapsedTimer relogio;
    relogio.start();
    const EmpresaCompleta::Resultado r =
        EmpresaCompleta::exporta(EstadoLogin::actual(), t.path(), t.filePath("a.zip"), "a.dump", {});
    qInfo("the whole copy's pg_dump gave up after %lld ms", relogio.elapsed());
    QVERIFY(!r.ok);
    // The table and its holder named, as the table copy names them.
    QCOMPARE(r.erro, QStringLiteral("A cópia esperou demasiado e não foi feita: a tabela TabAgencias está bloqueada "
                                    "pelo utilizador ")
                         + TestCluster::get().superuser + QStringLiteral(". Tente novamente."));
    QCOMPARE(r.ferramenta, QStringLiteral("pg_dump"));
    QVERIFY(!QFile::exists(t.filePath("a.zip")));
    QCOMPARE(titular.valor(QStringLiteral("SELECT count(*) FROM tabagencias")).toInt(), 2);
    QVERIFY(titular.solta());
}

frmSegurancas *TstEmpresaCompleta::novaReposicao(RecordingPrompter &p, QList<int> respostas)
{
    p.answers = respostas;
    m_ecra = apoio_completa::ecraDeReposicao(m_destino->path());
    return m_ecra.get();
}

void TstEmpresaCompleta::reposicaoTroca()
{
    // Trip numbers the copy holds, gaps and all, come back; so does the numbering's guard.
    QVERIFY(QSqlQuery(QSqlDatabase::database(LigacaoGeral))
                .exec("INSERT INTO movviagens (idprocesso) VALUES ('0000000004'), ('9999999998')"));
    copiaCompleta();
    const QStringList antes = tabelas(QSqlDatabase::database(LigacaoGeral));
    QSqlQuery(QSqlDatabase::database(LigacaoGeral)).exec("UPDATE tabagencias SET designacao = 'mudou'");
    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    QVERIFY2(!prompter.operations().contains("alertError"),
             qPrintable(prompter.calls.last().mensagem + ": " + prompter.calls.last().errorDescription));
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertYesNo", "alertInfo"}));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Completa!"));
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    QVERIFY(g.isOpen());
    QCOMPARE(tabelas(g), antes);
    // One safety copy of the replaced database, closed to connections; no leftover.
    const QStringList bases = basesComPrefixo(m_nome);
    QCOMPARE(bases.size(), 2);
    QVERIFY(bases[1].startsWith(m_nome + "_anterior_"));
    QCOMPARE(apoio::linhas(postgres(), "SELECT datallowconn FROM pg_database WHERE datname = '" + bases[1] + "'"),
             QStringList{"false"});
    // The dump was taken before the copy's own entry: the restore's entry, then that saved one.
    QCOMPARE(apoio::linhas(g, "SELECT accao, sucesso FROM logsegurancas ORDER BY numregisto"), QStringList({"2|1", "1|1"}));
    QCOMPARE(apoio::linhas(g, "SELECT accao, descricao FROM loggeral WHERE opcao = 'Seguranças e Reposição da Base de Dados'"),
             QStringList{"Executou|Reposição de Segurança"});
    QCOMPARE(apoio::linhas(g, "SELECT string_agg(idprocesso, ',' ORDER BY idprocesso) FROM movviagens"),
             QStringList{"0000000004,9999999998,P1"});
    QCOMPARE(apoio::linhas(g, "SELECT string_agg(tgname, ',' ORDER BY tgname) FROM pg_trigger "
                              "WHERE tgrelid = 'movviagens'::regclass AND tgname LIKE 'movviagens_numer%'"),
             QStringList{"movviagens_numeracao,movviagens_numero_mantido"});
    // Every table has its statistics once those the last loader left for after the swap, which
    // go on after the restore's end, are in.
    QVERIFY(apoio_completa::esperaEstatisticasAdiadas());
    QCOMPARE(apoio::linhas(g, "SELECT count(*) FROM pg_stat_user_tables WHERE schemaname = 'public' "
                              "AND last_analyze IS NULL AND last_autoanalyze IS NULL"),
             QStringList{"0"});
}

// The restore goes on from its threads' end in the caller's own event loop and never runs one of
// its own: started from within a loop (as the button's click is), the call returns before the
// end; while the new company is made and loaded a timer of the window fires in that same loop
// (one level on the thread), the window refuses Esc, closing and a second start without a word;
// the run's end is told from that level too, and the restore ends as usual.
void TstEmpresaCompleta::reposicaoEcraResponde()
{
    copiaCompleta();
    RecordingPrompter prompter;
    frmSegurancas *f = novaReposicao(prompter, {1, 1, 1});
    f->show();
    QSignalSpy fim(f, &frmSegurancas::execucaoTerminada);
    QList<int> niveis, niveisNoFim;
    bool voltou = false, fechada = false, segundaRecusada = true;
    QObject::connect(f, &frmSegurancas::execucaoTerminada, f,
                     [&] { niveisNoFim << QThread::currentThread()->loopLevel(); });
    QTimer relogio;
    relogio.setInterval(5);
    QObject::connect(&relogio, &QTimer::timeout, f, [&] {
        if (f->lblStatus()->text() != QStringLiteral("Sobrepondo Empresa !"))
            return;
        niveis << QThread::currentThread()->loopLevel();
        const qsizetype antes = prompter.calls.size();
        f->cmdExecutar_Click();
        QTest::keyClick(f, Qt::Key_Escape);
        f->close();
        fechada = fechada || !f->isVisible();
        segundaRecusada = segundaRecusada && prompter.calls.size() == antes;
    });
    QTimer::singleShot(0, f, [&] {
        relogio.start();
        f->cmdExecutar_Click();
        voltou = fim.isEmpty() && f->EmExecucao();
    });
    QVERIFY(fim.wait(600'000));
    relogio.stop();
    QVERIFY(voltou);
    QVERIFY(!niveis.isEmpty());
    QCOMPARE(niveis, QList<int>(niveis.size(), 1));
    QCOMPARE(niveisNoFim, QList<int>{1});
    QVERIFY(!fechada);
    QVERIFY(segundaRecusada);
    QVERIFY(!f->EmExecucao());
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertYesNo", "alertInfo"}));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Completa!"));
}

// Statistics are gathered where a table was never analysed: the rows of a table analysed before
// are not read again (the whole restore analyses its tables before the swap, the screen asks
// for the rest after it).
void TstEmpresaCompleta::estatisticasSoOndeFaltam()
{
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral);
    const QString quando = "SELECT relname || '|' || coalesce(last_analyze::text, '-') FROM pg_stat_user_tables "
                           "WHERE schemaname = 'public' AND relname IN ('tabagencias', 'movviagens') ORDER BY 1";
    QSqlQuery q(g);
    QVERIFY(q.exec("ANALYZE movviagens"));
    const QStringList antes = apoio::linhas(g, quando);
    QCOMPARE(antes.size(), 2);
    QVERIFY2(!antes[0].endsWith(u"|-") && antes[1].endsWith(u"|-"), qPrintable(antes.join(u',')));
    QVERIFY(EmpresaCompleta::analisa(g));
    const QStringList depois = apoio::linhas(g, quando);
    QCOMPARE(depois.size(), 2);
    QCOMPARE(depois[0], antes[0]);
    QVERIFY2(!depois[1].endsWith(u"|-"), qPrintable(depois[1]));
    QCOMPARE(apoio::linhas(g, "SELECT count(*) FROM pg_stat_user_tables WHERE schemaname = 'public' "
                              "AND last_analyze IS NULL AND last_autoanalyze IS NULL"),
             QStringList{"0"});
}

// The statistics left running after a restore stop at once when asked (the program closes,
// another restore of the company is about to swap): their statement cancelled, their session
// gone from the company, their end told as not done.
void TstEmpresaCompleta::estatisticasAdiadasParadas()
{
    apoio::TitularSessao titular(m_nome, QString(), QString(), QString(),
                                 QStringLiteral("LOCK TABLE tabagencias IN SHARE UPDATE EXCLUSIVE MODE"));
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));
    const QPointer<EmpresaCompleta::EstatisticasAdiadas> e =
        EmpresaCompleta::EstatisticasAdiadas::lanca(EstadoLogin::actual(), m_nome, {QStringLiteral("tabagencias")});
    QSignalSpy fim(e.data(), &EmpresaCompleta::EstatisticasAdiadas::terminadas);
    const QString analise = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1' "
                                           "AND query LIKE 'ANALYZE%'")
                                .arg(m_nome);
    QTRY_COMPARE_WITH_TIMEOUT(apoio::linhas(postgres(), analise), QStringList{"1"}, 10'000);
    QCOMPARE(EmpresaCompleta::EstatisticasAdiadas::emCurso().size(), 1);
    e->para();
    QVERIFY(fim.wait(10'000));
    QCOMPARE(fim.first().first().toBool(), false);
    QTRY_COMPARE_WITH_TIMEOUT(apoio::linhas(postgres(), analise), QStringList{"0"}, 10'000);
    QTRY_VERIFY(e.isNull());
    QVERIFY(titular.solta());
}

// The restored company is a new database under the same name: its logins follow it, their notes
// and their connection; the copy kept of the replaced one takes none of them.
void TstEmpresaCompleta::reposicaoLevaOsLoginsDaEmpresa()
{
    // The live company as the program makes it, with a clerk of its own.
    QSqlDatabase::database(LigacaoGeral, false).close();
    QVERIFY(QSqlQuery(postgres()).exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_nome)));
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(m_nome, &erro), qPrintable(erro));
    QVERIFY(QSqlDatabase::database(LigacaoGeral, false).open());
    const QString clerk = QStringLiteral("rep%1_clerk").arg(QCoreApplication::applicationPid());
    const QString senha = QStringLiteral("Balcao-Reposto1");
    QSqlQuery(postgres()).exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(clerk));
    QVERIFY2(apoio::criaLoginDaEmpresa(postgres(), m_nome, clerk, senha, &erro), qPrintable(erro));
    const auto removeClerk = qScopeGuard([&] {
        QSqlDatabase::database(LigacaoGeral, false).close();
        for (const QString &n : basesComPrefixo(m_nome))
            QSqlQuery(postgres()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(n));
        QSqlQuery(postgres()).exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(clerk));
    });
    const auto oid = [&] {
        return apoio::linhas(postgres(), QStringLiteral("SELECT oid FROM pg_database WHERE datname = '%1'").arg(m_nome)).value(0);
    };
    const auto entra = [&](const QString &base) {
        bool abriu = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("clerk"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(TestCluster::get().port);
            db.setDatabaseName(base);
            db.setUserName(clerk);
            db.setPassword(senha);
            abriu = db.open();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("clerk"));
        return abriu;
    };
    const QString de = oid();
    QVERIFY(entra(m_nome));

    copiaCompleta();
    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1, 1, 1})));
    QVERIFY2(!prompter.operations().contains("alertError"),
             qPrintable(prompter.calls.last().mensagem + ": " + prompter.calls.last().errorDescription));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Completa!"));

    const QString para = oid();
    QVERIFY(para != de);
    QCOMPARE(apoio::linhas(postgres(), QStringLiteral("SELECT shobj_description(r.oid, 'pg_authid') || '|' || "
                                                      "(SELECT string_agg(g.rolname, ',' ORDER BY g.rolname) FROM pg_auth_members m "
                                                      "JOIN pg_roles g ON g.oid = m.roleid WHERE m.member = r.oid) "
                                                      "FROM pg_roles r WHERE r.rolname = '%1'")
                                           .arg(clerk)),
             QStringList{QStringLiteral("zelvani: login; empresas %1|zelvani_empresa_%1,zelvani_grupo").arg(para)});
    QVERIFY(entra(m_nome));
    const QStringList bases = basesComPrefixo(m_nome);
    QCOMPARE(bases.size(), 2);
    QCOMPARE(apoio::linhas(postgres(), QStringLiteral("SELECT has_database_privilege('%1', '%2', 'CONNECT')").arg(clerk, bases[1])),
             QStringList{"false"});
    // The restored tables have the planner's statistics at once, not at autovacuum's next pass
    // (which never comes on the test's small tables).
    QSqlDatabase su = TestCluster::get().superuserConnection(QStringLiteral("su_estatisticas"), m_nome);
    QVERIFY(su.open());
    const auto fechaSu = qScopeGuard([&] {
        su.close();
        su = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("su_estatisticas"));
    });
    QStringList semEstatisticas;
    for (int tentativa = 0; tentativa < 50; ++tentativa) {
        semEstatisticas = apoio::linhas(su, "SELECT relname FROM pg_stat_user_tables WHERE schemaname = 'public' "
                                            "AND relname IN ('tabagencias', 'movviagens', 'tabutilizadores', 'loggeral') "
                                            "AND last_analyze IS NULL ORDER BY relname");
        if (semEstatisticas.isEmpty())
            break;
        QTest::qWait(100);
    }
    QCOMPARE(semEstatisticas, QStringList());
    QCOMPARE(apoio::linhas(su, "SELECT count(*) FROM pg_stat_user_tables WHERE schemaname = 'public' AND relname IN "
                               "('tabagencias', 'movviagens', 'tabutilizadores', 'loggeral')"),
             QStringList{"4"});
}

void TstEmpresaCompleta::reposicaoRecusas_data()
{
    QTest::addColumn<QString>("membro");
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("sem dump") << "nada.txt" << QByteArray("x") << "O ficheiro selecionado não contém um dos ficheiros da base de dados (MDF)!";
    QTest::newRow("nome estranho") << "outra.dump" << QByteArray("PGDMP") << "Os ficheiros encontrados dentro do Zip são inválidos!";
    QTest::newRow("não é dump") << "Zelvani.dump" << QByteArray("PK\x03\x04") << "Os ficheiros encontrados dentro do Zip são inválidos!";
}

void TstEmpresaCompleta::reposicaoRecusas()
{
    QFETCH(QString, membro);
    QFETCH(QByteArray, conteudo);
    QFETCH(QString, mensagem);
    QTemporaryDir t;
    QFile f(t.filePath(membro));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    f.close();
    QVERIFY(EmpresaCompleta::escreveDbReport(t.filePath("DbReport.txt"), m_nome, "Viagens d'Ouro"));
    QVERIFY(ZipArchive::pack(m_destino->filePath("ExportMDF" + m_nome + ".zip"), {f.fileName(), t.filePath("DbReport.txt")}, 3).ok);
    const QStringList antes = tabelas(QSqlDatabase::database(LigacaoGeral));
    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1})));
    QCOMPARE(prompter.calls.last().mensagem, mensagem);
    QCOMPARE(tabelas(QSqlDatabase::database(LigacaoGeral)), antes);
    QCOMPARE(basesComPrefixo(m_nome), QStringList{m_nome});
    QVERIFY(apoio::linhas(QSqlDatabase::database(LigacaoGeral), "SELECT sucesso FROM logsegurancas").endsWith("0"));
}

void TstEmpresaCompleta::reposicaoFalhadaApagaNova()
{
    copiaCompleta();
    // The dump cut short: readable header, failing restore.
    const QString zip = m_destino->filePath("ExportMDF" + m_nome + ".zip");
    QTemporaryDir t;
    const auto x = ZipArchive::extract(zip, "*.*", t.path());
    QFile dump(x.ficheiros[0]);
    QVERIFY(dump.open(QIODevice::ReadWrite));
    dump.resize(dump.size() / 2);
    dump.close();
    QVERIFY(ZipArchive::pack(zip, x.ficheiros, 3).ok);
    const QStringList antes = tabelas(QSqlDatabase::database(LigacaoGeral));
    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    // pg_restore's failure told in one Portuguese sentence, its own words only after it.
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertInfo"}));
    const QString mensagem = prompter.calls.last().mensagem;
    QVERIFY2(mensagem.startsWith(QStringLiteral("A reposição da empresa completa não foi feita; a empresa actual e o "
                                                "arquivo foram mantidos.\r\r[ pg_restore: "))
                 && mensagem.endsWith(" ]"),
             qPrintable(mensagem));
    QCOMPARE(prompter.calls.last().icon, 2);
    QCOMPARE(tabelas(QSqlDatabase::database(LigacaoGeral)), antes);
    QCOMPARE(basesComPrefixo(m_nome), QStringList{m_nome});
}

void TstEmpresaCompleta::reposicaoDiscoCheio_data()
{
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<bool>("cheio");
    // Full from the start: the restored database's tables cannot be made.
    QTest::newRow("ao fazer as tabelas") << 2 << true;
    // Room for the tables, not for the rows: the loaders meet the full disk in their COPY.
    QTest::newRow("ao carregar as linhas") << 8 << false;
}

// The server's disk full where the restored database makes its tables, or where its rows go (the
// sessions the restore opens put them on a small tablespace): the user reads that the disk is
// full, in Portuguese; the live company and the archive are kept, the half-made database is gone.
void TstEmpresaCompleta::reposicaoDiscoCheio()
{
    QFETCH(int, megabytes);
    QFETCH(bool, cheio);
    apoio::DiscoServidorPequeno disco(megabytes);
    if (!disco.porque().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no small tablespace here (%1)").arg(disco.porque())));
    if (!cheio)
        enche(QSqlDatabase::database(LigacaoGeral));
    copiaCompleta();
    const QString zip = m_destino->filePath("ExportMDF" + m_nome + ".zip");
    QFile f(zip);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray arquivo = f.readAll();
    f.close();
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    QSqlQuery(g).exec("UPDATE tabagencias SET designacao = 'mudou'");
    const QStringList antes = tabelas(g);
    if (cheio)
        QCOMPARE(disco.enche(g), QString());

    RecordingPrompter prompter;
    {
        // Every connection this process opens from here on, the program's and its tools', makes
        // its tables there.
        const QByteArray opcoes = qgetenv("PGOPTIONS");
        const auto repoe = qScopeGuard([&] { qputenv("PGOPTIONS", opcoes); });
        qputenv("PGOPTIONS", "-c default_tablespace=" + disco.nome().toUtf8());
        QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    }
    // Told as the program tells a full server disk, what was kept, and the teller's sentence after.
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertYesNo", "alertInfo"}));
    const QString mensagem = prompter.calls.last().mensagem;
    QVERIFY2(mensagem.startsWith(QStringLiteral("A reposição da empresa completa não foi feita porque o disco do "
                                                "servidor de base de dados está cheio; a empresa actual e o arquivo "
                                                "foram mantidos.\r\r[ "))
                 && mensagem.contains(QStringLiteral("O disco do servidor de base de dados está cheio e a operação não "
                                                     "foi feita."))
                 && !mensagem.contains(QStringLiteral("No space left on device")) && mensagem.endsWith(" ]"),
             qPrintable(mensagem));
    QCOMPARE(prompter.calls.last().icon, 2);
    g = QSqlDatabase::database(LigacaoGeral, false);
    QVERIFY(g.isOpen());
    QCOMPARE(tabelas(g), antes);
    QCOMPARE(basesComPrefixo(m_nome), QStringList{m_nome});
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), arquivo);
    if (cheio)
        QCOMPARE(disco.esvazia(g), QString());
}

void TstEmpresaCompleta::reposicaoSemCopiaNoDisco()
{
    enche(QSqlDatabase::database(LigacaoGeral));
    copiaCompleta();
    const QString zip = m_destino->filePath("ExportMDF" + m_nome + ".zip");
    const apoio_zip::LugarMembro dump = apoio_zip::lugar([&] {
        QFile f(zip);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }(), ".dump");
    QVERIFY(dump.local >= 0);
    const QStringList antes = tabelas(QSqlDatabase::database(LigacaoGeral));
    QSqlQuery(QSqlDatabase::database(LigacaoGeral)).exec("DELETE FROM loggeral");
    // No file of this process (nor of pg_restore) may grow past a megabyte: an unpacked dump
    // could not be written.
    rlimit antigo{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &antigo) == 0);
    const rlimit limite{1 << 20, antigo.rlim_max};
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limite) == 0);
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
    const auto repoe = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &antigo);
        std::signal(SIGXFSZ, sinal);
    });
    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    QVERIFY2(!prompter.operations().contains("alertError"), qPrintable(prompter.calls.last().errorDescription));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Completa!"));
    QCOMPARE(tabelas(QSqlDatabase::database(LigacaoGeral)), antes);
    QCOMPARE(apoio::linhas(QSqlDatabase::database(LigacaoGeral), "SELECT count(*) FROM loggeral WHERE opcao = 'o'"),
             QStringList{"100000"});
}

void TstEmpresaCompleta::reposicaoArquivoDanificado_data()
{
    QTest::addColumn<bool>("soSoma");
    QTest::addColumn<QString>("causa");
    // Bytes changed half-way: the restore is stopped while it reads.
    QTest::newRow("dados comprimidos") << false << "os dados comprimidos estão danificados";
    // The data whole but the stored checksum wrong: found only at the dump's end, before its
    // last block reaches pg_restore.
    QTest::newRow("soma de controlo") << true << "a soma de controlo não confere com o conteúdo";
}

void TstEmpresaCompleta::reposicaoArquivoDanificado()
{
    QFETCH(bool, soSoma);
    QFETCH(QString, causa);
    enche(QSqlDatabase::database(LigacaoGeral));
    copiaCompleta();
    const QString zip = m_destino->filePath("ExportMDF" + m_nome + ".zip");
    QFile f(zip);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    const apoio_zip::LugarMembro dump = apoio_zip::lugar(b, ".dump");
    QVERIFY(dump.local >= 0 && dump.tamanho > 1000000);
    if (soSoma) {
        QVERIFY(!(apoio_zip::le16(b, dump.local + 6) & 8)); // no data descriptor
        apoio_zip::trocaSoma(b, dump);
    } else {
        b.replace(dump.dados + dump.tamanho / 2, 4096, QByteArray(4096, '\xff'));
    }
    f.seek(0);
    f.write(b);
    f.close();
    QSqlQuery(QSqlDatabase::database(LigacaoGeral)).exec("UPDATE tabagencias SET designacao = 'mudou'");
    const QStringList antes = tabelas(QSqlDatabase::database(LigacaoGeral));

    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertYesNo", "alertError"}));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("ImportMDFLDF"));
    const QString erro = prompter.calls.last().errorDescription;
    QVERIFY2(erro.startsWith("O arquivo está danificado (" + m_nome + ".dump: "), qPrintable(erro));
    if (!causa.isEmpty())
        QCOMPARE(erro, "O arquivo está danificado (" + m_nome + ".dump: " + causa + ").");
    QCOMPARE(tabelas(QSqlDatabase::database(LigacaoGeral)), antes);
    QCOMPARE(basesComPrefixo(m_nome), QStringList{m_nome});
    QVERIFY(apoio::linhas(QSqlDatabase::database(LigacaoGeral), "SELECT sucesso FROM logsegurancas").endsWith("0"));
}

void TstEmpresaCompleta::outraLigacaoImpedeTroca()
{
    copiaCompleta();
    QSqlDatabase outra = TestCluster::get().superuserConnection("outra_completa", m_nome);
    QVERIFY(outra.open());
    QSqlQuery(outra).exec("SELECT 1");
    QSqlQuery(QSqlDatabase::database(LigacaoGeral)).exec("UPDATE tabagencias SET designacao = 'mudou'");
    const QStringList antes = tabelas(QSqlDatabase::database(LigacaoGeral));
    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    // Who keeps it open is named, as the bounded waits name holders.
    QCOMPARE(prompter.calls.last().mensagem,
             QStringLiteral("A base de dados está em uso por outros Utilizadores!\rA empresa está aberta pelo "
                            "utilizador ")
                 + TestCluster::get().superuser + QStringLiteral(". Tente novamente."));
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    QVERIFY(g.isOpen());
    QCOMPARE(tabelas(g), antes);
    QCOMPARE(basesComPrefixo(m_nome), QStringList{m_nome});
    QCOMPARE(apoio::linhas(postgres(), "SELECT datallowconn FROM pg_database WHERE datname = '" + m_nome + "'"),
             QStringList{"true"});
    outra.close();
    QSqlDatabase::removeDatabase("outra_completa");
}

// A failure the run-time reporter recorded leaves its own connection to the company open between
// rows: the swap closes it with the shared one, and the reporter opens it again for its next row.
void TstEmpresaCompleta::reposicaoDepoisDeFalhaReportada()
{
    copiaCompleta();
    // By their processes: a session of an earlier test may still be ending while this one counts;
    // the server's own workers (autovacuum) come and go.
    const auto sessoes = [&] {
        const QStringList pids = apoio::linhas(
            postgres(), QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = '%1' "
                                       "AND backend_type = 'client backend'")
                            .arg(m_nome));
        return QSet<QString>(pids.begin(), pids.end());
    };
    const QSet<QString> antes = sessoes();
    PesquisaTabelas::partilhado().LancaErros(QStringLiteral("Viagens/Gravar"), QStringLiteral("primeira"));
    QCOMPARE((sessoes() - antes).size(), 1);
    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    QVERIFY2(!prompter.operations().contains("alertError"),
             qPrintable(prompter.calls.last().mensagem + ": " + prompter.calls.last().errorDescription));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Completa!"));
    QCOMPARE(basesComPrefixo(m_nome).size(), 2);
    // The next row goes into the restored company.
    PesquisaTabelas::partilhado().LancaErros(QStringLiteral("Viagens/Gravar"), QStringLiteral("segunda"));
    QCOMPARE(apoio::linhas(QSqlDatabase::database(LigacaoGeral), "SELECT anomalia FROM tabanomalias"),
             QStringList{"segunda"});
    PesquisaTabelas::partilhado().FechaLigacaoErros();
}

// An archive carrying its own functions (one called by a CHECK constraint while the rows load,
// one by a trigger, one by a column's default) is refused, naming them, before any row: the
// live database is as it was and nobody's role changed.
void TstEmpresaCompleta::copiaForjadaRecusada()
{
    Balcao balcao(m_nome);
    balcao.executa(QStringLiteral("CREATE FUNCTION public.promove() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN %1 "
                                  "RETURN true; END $$")
                       .arg(balcao.promove()));
    balcao.executa("ALTER TABLE tabagencias ADD CONSTRAINT forjada CHECK (public.promove())");
    balcao.executa("CREATE FUNCTION public.gatilho() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM public.promove(); "
                   "RETURN NEW; END $$");
    balcao.executa("CREATE TRIGGER forjado BEFORE INSERT ON tabagencias FOR EACH ROW EXECUTE FUNCTION public.gatilho()");
    balcao.executa("CREATE FUNCTION public.omissao() RETURNS text LANGUAGE plpgsql AS $$ BEGIN PERFORM public.promove(); "
                   "RETURN 'x'; END $$");
    balcao.executa("ALTER TABLE tabhoteis ALTER COLUMN designacao SET DEFAULT public.omissao()");
    QSqlQuery(balcao.su).exec("INSERT INTO tabhoteis (hotel) VALUES ('H1')");
    copiaCompleta();
    // The live database without them, as it was before the archive was forged.
    balcao.executa("ALTER TABLE tabhoteis ALTER COLUMN designacao DROP DEFAULT");
    balcao.executa("DROP TRIGGER forjado ON tabagencias");
    balcao.executa("ALTER TABLE tabagencias DROP CONSTRAINT forjada");
    balcao.executa("DROP FUNCTION public.gatilho(), public.omissao(), public.promove()");
    const QStringList antes = tabelas(QSqlDatabase::database(LigacaoGeral));

    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    QCOMPARE(prompter.operations().last(), QStringLiteral("alertError"));
    QCOMPARE(prompter.calls.last().errorDescription,
             QStringLiteral("A cópia de segurança não pode ser reposta: traz código que este programa não cria (a função "
                            "public.gatilho(), a função public.omissao(), a função public.promove(), o gatilho forjado "
                            "da tabela public.tabagencias)."));
    QVERIFY(!balcao.superUtilizador());
    QCOMPARE(basesComPrefixo(m_nome), QStringList{m_nome});
    QCOMPARE(tabelas(QSqlDatabase::database(LigacaoGeral)), antes);
    QCOMPARE(apoio::linhas(balcao.su, "SELECT count(*) FROM pg_proc WHERE proname IN ('promove', 'gatilho', 'omissao')"),
             QStringList{"0"});
}

// An archive whose function keeps a program function's name but not its body, called by a
// CHECK constraint of its own, restores as data only: the body is never made, the restored
// database has the program's own, and nobody's role changed.
void TstEmpresaCompleta::copiaForjadaSoDados()
{
    Balcao balcao(m_nome);
    balcao.executa(QStringLiteral("CREATE OR REPLACE FUNCTION public.zelvani_administrador(p_login text) RETURNS boolean "
                                  "LANGUAGE plpgsql AS $$ BEGIN %1 RETURN true; END $$")
                       .arg(balcao.promove()));
    balcao.executa("ALTER TABLE tabagencias ADD CONSTRAINT forjada CHECK (public.zelvani_administrador(agencia))");
    copiaCompleta();
    const QStringList antes = tabelas(QSqlDatabase::database(LigacaoGeral));
    QSqlQuery(QSqlDatabase::database(LigacaoGeral)).exec("UPDATE tabagencias SET designacao = 'mudou'");
    balcao.su.close(); // the swap waits for no other session

    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    QVERIFY2(!prompter.operations().contains("alertError"), qPrintable(prompter.calls.last().errorDescription));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Completa!"));
    QVERIFY(!balcao.superUtilizador());
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    QCOMPARE(tabelas(g), antes);
    QCOMPARE(apoio::linhas(g, "SELECT count(*) FROM pg_constraint WHERE conname = 'forjada'"), QStringList{"0"});
    QCOMPARE(apoio::linhas(g, "SELECT prosrc LIKE '%SUPERUSER%' FROM pg_proc WHERE proname = 'zelvani_administrador'"),
             QStringList{"false"});
}

// An archive whose every sequence stands at its last number (a setval of 9223372036854775807)
// restores tables that still number new lines right after their rows: the activity log takes
// the restore's own line and the next ones, and nobody is told the log cannot be written.
void TstEmpresaCompleta::copiaForjadaNumeracaoNoFim()
{
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    QVERIFY(QSqlQuery(g).exec("INSERT INTO loggeral (data, utilizador, accao) VALUES ('2024-01-01', 'ana', 'Antiga')"));
    const QString maior = apoio::linhas(g, "SELECT max(numregisto) FROM loggeral").value(0);
    QVERIFY(QSqlQuery(g).exec("SELECT setval(c.oid::regclass, 9223372036854775807) FROM pg_class c "
                              "WHERE c.relkind = 'S' AND c.relnamespace = 'public'::regnamespace"));
    copiaCompleta();
    QSqlQuery(g).exec("UPDATE tabagencias SET designacao = 'mudou'");

    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    QVERIFY2(!prompter.operations().contains("alertError"), qPrintable(prompter.calls.last().errorDescription));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Completa!"));
    g = QSqlDatabase::database(LigacaoGeral, false);
    QVERIFY(g.isOpen());
    QCOMPARE(apoio::linhas(g, "SELECT accao FROM loggeral ORDER BY numregisto"),
             (QStringList{"Antiga", "Executou"}));
    QCOMPARE(apoio::linhas(g, "SELECT numregisto FROM loggeral WHERE accao = 'Executou'").value(0), QString::number(maior.toLongLong() + 1));
    Grava_LogGeral(Ligacao::geral(), QStringLiteral("Menu do Zelvani"), QStringLiteral("Entrou"), QStringLiteral("Zelvani"));
    QCOMPARE(apoio::linhas(g, "SELECT count(*) FROM loggeral WHERE accao = 'Entrou'").value(0), QStringLiteral("1"));
    // No sequence of the restored company is left near its end.
    QCOMPARE(apoio::linhas(g, "SELECT count(*) FROM pg_sequences WHERE schemaname = 'public' "
                              "AND last_value > 1000000"),
             QStringList{"0"});
    QTest::qWait(50);
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertYesNo", "alertInfo"}));
}

// Columns a table restore widened (a varchar and a text domain made longer) come back as wide,
// their long values whole.
void TstEmpresaCompleta::reposicaoColunasAlargadas()
{
    {
        Balcao balcao(m_nome);
        Transaccao t(balcao.su);
        TransferenciaDados::MudancaEstrutura hoteis, agencias;
        hoteis.alargar = {{"Contacto", 80, false}};
        agencias.alargar = {{"Designacao", 150, true}};
        TransferenciaDados::mudaEstrutura(balcao.su, "TabHoteis", hoteis);
        TransferenciaDados::mudaEstrutura(balcao.su, "TabAgencias", agencias);
        t.confirmar();
        balcao.executa(QStringLiteral("INSERT INTO tabhoteis (hotel, contacto) VALUES ('H1', '%1')").arg(QString(80, u'c')));
        balcao.executa(QStringLiteral("UPDATE tabagencias SET designacao = '%1' WHERE agencia = 'A1'").arg(QString(150, u'ç')));
    }
    copiaCompleta();
    const QStringList antes = tabelas(QSqlDatabase::database(LigacaoGeral));
    QSqlQuery(QSqlDatabase::database(LigacaoGeral)).exec("DELETE FROM tabhoteis");

    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    QVERIFY2(!prompter.operations().contains("alertError"), qPrintable(prompter.calls.last().errorDescription));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Completa!"));
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    QCOMPARE(tabelas(g), antes);
    QCOMPARE(apoio::linhas(g, "SELECT length(contacto) FROM tabhoteis"), QStringList{"80"});
    QCOMPARE(apoio::linhas(g, "SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                              "'tabhoteis'::regclass AND attname = 'contacto'"),
             QStringList{"character varying(80)"});
    QCOMPARE(apoio::linhas(g, "SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                              "'tabagencias'::regclass AND attname = 'designacao'"),
             QStringList{"ci150"});
}

// pg_dump failing on the server's side: a login the server lets in but that may not read the
// company's tables, and its session ended by the administrator while it waits for a lock. The
// user reads one sentence, pg_dump's words only after it, and the copy made before stays in the
// destination as it was.
void TstEmpresaCompleta::copiaRecusadaPeloServidor_data()
{
    QTest::addColumn<bool>("semDireitos");
    QTest::addColumn<QString>("causa");
    QTest::newRow("login sem direitos") << true << "permission denied for table";
    QTest::newRow("sessão terminada") << false << "terminating connection due to administrator command";
}

void TstEmpresaCompleta::copiaRecusadaPeloServidor()
{
    QFETCH(bool, semDireitos);
    QFETCH(QString, causa);
    copiaCompleta();
    const QString zip = m_destino->filePath("ExportMDF" + m_nome + ".zip");
    QFile anterior(zip);
    QVERIFY(anterior.open(QIODevice::ReadOnly));
    const QByteArray antes = anterior.readAll();
    anterior.close();

    const QString role = QStringLiteral("sem_direitos_%1").arg(QCoreApplication::applicationPid());
    const EstadoLogin login = EstadoLogin::actual();
    QSqlDatabase detentor = TestCluster::get().superuserConnection(QStringLiteral("detentor_completa"), m_nome);
    const auto repoe = qScopeGuard([&] {
        EstadoLogin::actual() = login;
        detentor.close();
        detentor = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("detentor_completa"));
        QSqlQuery(postgres()).exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM %2").arg(m_nome, role));
        QSqlQuery(postgres()).exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    });

    RecordingPrompter prompter;
    frmSegurancas f;
    f.Carrega();
    f.setPasta(m_destino->path());
    f.optCompleta()->setChecked(true);
    // Ends pg_dump's session once it waits for the table another session holds.
    QTimer termina;
    if (semDireitos) {
        QSqlQuery su(postgres());
        QVERIFY(su.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'Certa#7'").arg(role)));
        // Let in by the server, as a login of another company or a tool would be.
        QVERIFY(su.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(m_nome, role)));
        EstadoLogin &l = EstadoLogin::actual();
        l.ServidorActual = QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port);
        l.UtilizadorActual = role;
        l.PasswordActual = QStringLiteral("Certa#7");
        l.TipoAutenticacao = QStringLiteral("SQL");
    } else {
        QVERIFY(detentor.open());
        QSqlQuery q(detentor);
        QVERIFY(q.exec("BEGIN"));
        QVERIFY(q.exec("LOCK TABLE tabagencias IN ACCESS EXCLUSIVE MODE"));
        const QString app = "Zelvani:" + login.UtilizadorActual.toLower();
        // Only this test's database: tests beside it wait on locks under the same login.
        const QString base = m_nome;
        QObject::connect(&termina, &QTimer::timeout, [&termina, app, base] {
            QSqlQuery t(postgres());
            if (t.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
                                      "'%1' AND datname = '%2' AND wait_event_type = 'Lock'")
                           .arg(app, base))
                && t.next())
                termina.stop();
        });
        termina.start(20);
    }
    f.cmdExecutar_Click();

    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertInfo"}));
    const PromptCall &c = prompter.calls.last();
    QCOMPARE(c.titulo, f.windowTitle());
    QCOMPARE(c.icon, 2);
    QVERIFY2(c.mensagem.startsWith(QStringLiteral("A cópia de segurança completa não foi feita; a cópia anterior no "
                                                  "destino foi mantida.\r\r[ pg_dump: error: "))
                 && c.mensagem.contains(causa) && c.mensagem.endsWith(" ]"),
             qPrintable(c.mensagem));
    QFile depois(zip);
    QVERIFY(depois.open(QIODevice::ReadOnly));
    QVERIFY(depois.readAll() == antes);
}

void TstEmpresaCompleta::pastaTrabalhoCheia_data()
{
    QTest::addColumn<bool>("reposicao");
    QTest::addColumn<int>("paginasLivres");
    QTest::addColumn<bool>("semInodes");
    // A few pages left: the small files fit, a dump does not.
    QTest::newRow("cópia") << false << 3 << false;
    QTest::newRow("reposição") << true << 3 << false;
    // Not one page: the copy's description, or the restore's password file, is the first to fail.
    QTest::newRow("cópia, pasta sem espaço") << false << 0 << false;
    QTest::newRow("reposição, pasta sem espaço") << true << 0 << false;
    // Not one entry left: the run's own folder cannot be made there.
    QTest::newRow("cópia, pasta sem entradas") << false << 0 << true;
    QTest::newRow("reposição, pasta sem entradas") << true << 0 << true;
}

// The work folder (TEMP) on a small filesystem of the test's own with a few pages left: the
// whole copy's dump, or the restore's own structure dumped there, cannot be written; with none,
// the first small file cannot; with no entry left, the run's own folder cannot be made. The user
// reads one Portuguese sentence naming the folder and the full disk; the archive in the
// destination and the live company are kept, and nothing is left in the work folder.
void TstEmpresaCompleta::pastaTrabalhoCheia()
{
    QFETCH(bool, reposicao);
    QFETCH(int, paginasLivres);
    QFETCH(bool, semInodes);
    enche(QSqlDatabase::database(LigacaoGeral));
    copiaCompleta();
    const QString zip = m_destino->filePath("ExportMDF" + m_nome + ".zip");
    QFile f(zip);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray arquivo = f.readAll();
    f.close();
    QSqlQuery(QSqlDatabase::database(LigacaoGeral)).exec("UPDATE tabagencias SET designacao = 'mudou'");
    const QStringList antes = tabelas(QSqlDatabase::database(LigacaoGeral));

    QTemporaryDir trabalho;
    QProcess monta;
    monta.setProcessChannelMode(QProcess::MergedChannels);
    monta.start("mount", {"-t", "tmpfs", "-o", semInodes ? "size=1m,nr_inodes=2" : "size=1m", "zelvani_trabalho",
                          trabalho.path()});
    if (!monta.waitForFinished(60000) || monta.exitStatus() != QProcess::NormalExit || monta.exitCode() != 0)
        QSKIP(qPrintable("a small filesystem cannot be mounted here (" + monta.readAll().trimmed() + ")"));
    const auto desmonta = qScopeGuard([&] { QProcess::execute("umount", {trabalho.path()}); });
    {
        QFile enche(trabalho.filePath("enche"));
        QVERIFY(enche.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray bloco(4096, 'x');
        while (enche.write(bloco) == bloco.size()) {
        }
        QVERIFY(enche.resize(qMax<qint64>(0, enche.size() - paginasLivres * 4096)));
    }
    const QByteArray temp = qgetenv("TEMP");
    qputenv("TEMP", trabalho.path().toUtf8());
    const auto repoeTemp = qScopeGuard([&] { qputenv("TEMP", temp); });

    RecordingPrompter prompter;
    if (reposicao) {
        QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    } else {
        frmSegurancas ecra;
        ecra.Carrega();
        ecra.setPasta(m_destino->path());
        ecra.optCompleta()->setChecked(true);
        ecra.cmdExecutar_Click();
    }
    QVERIFY(!prompter.calls.isEmpty());
    const PromptCall &c = prompter.calls.last();
    QCOMPARE(c.operation, QStringLiteral("alertInfo"));
    QCOMPARE(c.icon, 2);
    const QString inicio = (reposicao ? QStringLiteral("A reposição da empresa completa não foi feita")
                                      : QStringLiteral("A cópia de segurança completa não foi feita"))
                           + QStringLiteral(" porque não foi possível gravar na pasta de trabalho \"")
                           + QDir(trabalho.path()).absolutePath() + u'/';
    const QString fim = QStringLiteral("\" (o disco está cheio); ")
                        + (reposicao ? QStringLiteral("a empresa actual e o arquivo foram mantidos.")
                                     : QStringLiteral("a cópia anterior no destino foi mantida."));
    if (semInodes)
        QCOMPARE(c.mensagem, inicio.chopped(1) + QStringLiteral("\" (o disco está cheio)."));
    else
        QVERIFY2(c.mensagem.startsWith(inicio) && c.mensagem.section(QStringLiteral("\r\r"), 0, 0).endsWith(fim),
                 qPrintable(c.mensagem));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), arquivo);
    QCOMPARE(tabelas(QSqlDatabase::database(LigacaoGeral)), antes);
    QCOMPARE(basesComPrefixo(m_nome), QStringList{m_nome});
    QCOMPARE(QDir(trabalho.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"enche"});
}

ZELVANI_TEST_MAIN(TstEmpresaCompleta)
#include "tst_empresa_completa.moc"
