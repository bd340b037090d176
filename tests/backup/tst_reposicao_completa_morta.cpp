// A whole restore killed (SIGKILL, in a child process) at each of its steps, while another
// workstation is connected: the company stays open with its rows, and the next start leaves
// nothing behind: the work folder and its password file go, and the administrator's login drops
// the half-made database, saying so. A company an older version left closed is opened again by
// that login, and told in Portuguese to anyone else who tries to connect.
#include "apoio_backup.h"
#include "apoio_completa.h"
#include "app/adatabase.h"
#include "app/procedimento_login.h"
#include "app/reposicao_interrompida.h"
#include "backup/frm_segurancas.h"
#include "services/falha_ligacao.h"
#include "support/logins_empresa.h"
#include "support/processo_filho.h"
#include "transferencia/pasta_execucao.h"
#include "util/empresa.h"
#include "util/locale_numerico.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QRadioButton>
#include <QSettings>
#include <QSqlError>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

namespace {

const QString Empresa = QStringLiteral("Viagens d'Ouro");

void nomesDaAplicacao()
{
    QCoreApplication::setOrganizationName("ZelvaniTestes");
    QCoreApplication::setApplicationName("tst_reposicao_completa_morta");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

void apontaPara(const QString &base)
{
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.BaseDadosActual = base;
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.UtilizadorActual = c.superuser;
    l.PasswordActual.clear();
    DadosEmpresa::actual().EmpresaNome = Empresa;
}

// The child: one whole restore of the archive in `destino` over the company `base`, its work
// folder under `temp`. Every connection it opens is named "Zelvani:...".
int filho(const QStringList &a)
{
    nomesDaAplicacao();
    const QString base = a.value(2), destino = a.value(3);
    qputenv("TEMP", a.value(4).toUtf8());
    qputenv("PGAPPNAME", "Zelvani:filho");
    apontaPara(base);
    if (!TestCluster::get().superuserConnection(LigacaoGeral, base).open())
        return 1;
    RecordingPrompter prompter;
    prompter.answers = {1, 1, 1};
    auto f = apoio_completa::ecraDeReposicao(destino);
    std::puts("comecou");
    std::fflush(stdout);
    apoio_completa::executa(*f);
    std::puts(qPrintable(QStringLiteral("acabou: ") + (prompter.calls.isEmpty() ? QString() : prompter.calls.last().mensagem)));
    std::fflush(stdout);
    return 0;
}

// The login window as the procedure sees it, nothing more.
class Vista final : public VistaLogin {
public:
    QString textos[3];
    QString escolhido = QStringLiteral("SQL");
    bool janela = true;
    void setCaption(const QString &) override {}
    void setListaTipos(const QString &) override {}
    void setTipo(const QString &chave) override { escolhido = chave; }
    QString tipo() const override { return escolhido; }
    QString texto(Caixa c) const override { return textos[int(c)]; }
    void setTexto(Caixa c, const QString &t) override { textos[int(c)] = t; }
    bool caixaActiva(Caixa) const override { return true; }
    void setCaixaActiva(Caixa, bool) override {}
    void foco(Caixa) override {}
    bool activa() const override { return janela; }
    void setActiva(bool a) override { janela = a; }
    void mostra() override {}
    void repinta() override {}
    void descarrega() override {}
};

// A fresh start of the program: the administrator logs in to `base`. True when the main window
// would show.
bool administradorEntra(const QString &base, QSettings &settings)
{
    int menus = 0;
    Vista v;
    GanchosLogin g;
    g.mostraMenu = [&menus] { ++menus; };
    g.terminar = [](int) {};
    ProcedimentoLogin proc(v, std::move(g), base, &settings);
    EstadoLogin::actual().BaseDadosActual = base;
    const TestCluster &c = TestCluster::get();
    v.textos[int(VistaLogin::Caixa::Servidor)] = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    v.textos[int(VistaLogin::Caixa::Login)] = c.superuser;
    proc.cmdOK_Click();
    return menus == 1;
}

QSqlDatabase postgres()
{
    QSqlDatabase db = QSqlDatabase::contains("su_morta") ? QSqlDatabase::database("su_morta", false)
                                                         : TestCluster::get().superuserConnection("su_morta", "postgres");
    if (!db.isOpen() && !db.open())
        qFatal("postgres");
    return db;
}

QString valor(const QString &sql)
{
    const QStringList l = apoio::linhas(postgres(), sql);
    return l.value(0);
}

// Waits (polling the server, at most a minute) until `condicao` holds there.
bool aguarda(const QString &condicao)
{
    const QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired()) {
        if (valor(QStringLiteral("SELECT ") + condicao) == u"true")
            return true;
        QThread::msleep(5);
    }
    return false;
}

QStringList linhasDaEmpresa(const QString &base)
{
    QStringList r;
    {
        QSqlDatabase db = TestCluster::get().superuserConnection("empresa_morta", base);
        if (!db.open())
            return {db.lastError().text()};
        r = apoio::linhas(db, "SELECT count(*), md5(string_agg(descricao, ',' ORDER BY numregisto)) FROM loggeral "
                              "UNION ALL SELECT count(*), md5(string_agg(agencia || designacao, ',' ORDER BY numregisto)) "
                              "FROM tabagencias");
        db.close();
    }
    QSqlDatabase::removeDatabase("empresa_morta");
    return r;
}

QStringList ficheirosSob(const QString &pasta)
{
    QStringList r;
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << QDir(pasta).relativeFilePath(it.next());
    return r;
}

// Runs a whole restore of the archive in `destino` over `base` in a child process, with its
// work folder under `temp`, and kills it once `momento` holds on the server; returns once the
// server has ended all its sessions.
void mataNoMomento(const QString &base, const QString &destino, const QString &momento, const QString &temp,
                   bool comPassword)
{
    const QString antes = valor("SELECT coalesce(string_agg(pid::text, ',' ORDER BY pid), '') FROM pg_stat_activity "
                                "WHERE application_name LIKE 'Zelvani:%'");
    {
        ProcessoFilho p(QCoreApplication::applicationFilePath(),
                        {"--filho", base, destino, temp});
        QCOMPARE(p.linha(30000), QStringLiteral("comecou"));
        QVERIFY2(aguarda(momento), "the restore never reached the step");
        if (comPassword)
            QVERIFY2(!ficheirosSob(temp).filter(QStringLiteral(".pgpass")).isEmpty(),
                     qPrintable(ficheirosSob(temp).join(u',')));
        p.mata();
    }
    QVERIFY(aguarda(QStringLiteral("NOT EXISTS (SELECT 1 FROM pg_stat_activity WHERE application_name LIKE 'Zelvani:%' "
                                   "AND NOT pid::text = ANY (string_to_array('%1', ',')))")
                        .arg(antes)));
}

} // namespace

class TstReposicaoCompletaMorta : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void mortaEmCadaPasso_data();
    void mortaEmCadaPasso();
    void fechadaPorVersaoAnterior();
    void reposicaoEmCursoIntocada();
    void mortaDepoisDaTroca();

private:
    std::unique_ptr<TestDatabase> m_bd;
    QString m_nome;
    QTemporaryDir m_destino;
    QStringList m_antes;
    QStringList m_arquivo;
};

void TstReposicaoCompletaMorta::initTestCase()
{
    nomesDaAplicacao();
    m_bd = apoio_backup::baseDados("morta");
    // The archive's dump is named as the product's: the database takes its name.
    m_nome = "zelvani_" + m_bd->name();
    QSqlDatabase::database(LigacaoGeral, false).close();
    // The company as the program makes it: owned by its owner role, its own role alone connects.
    apontaPara(m_nome);
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(m_nome, &erro), qPrintable(erro));
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    g.close();
    g.setDatabaseName(m_nome);
    QVERIFY(g.open());
    QSqlQuery q(g);
    // Enough rows that loading them takes a while.
    QVERIFY(q.exec("INSERT INTO loggeral (data, hora, utilizador, opcao, accao, descricao, detalhe) SELECT '2024-01-01', "
                   "'10:00:00', 'ana', 'o', 'a', 'linha ' || g, md5(g::text) FROM generate_series(1, 300000) g"));
    QVERIFY(q.exec("INSERT INTO tabagencias (agencia, designacao) VALUES ('A1', 'Lisboa'), ('A2', 'Porto')"));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('%1')").arg(EstadoLogin::actual().UtilizadorActual)));
    {
        RecordingPrompter prompter;
        frmSegurancas f;
        f.Carrega();
        f.setPasta(m_destino.path());
        f.optCompleta()->setChecked(true);
        f.cmdExecutar_Click();
        QCOMPARE(prompter.operations(), QStringList{"alertYesNo"});
    }
    QVERIFY(QFile::exists(m_destino.filePath("ExportMDF" + m_nome + ".zip")));
    g.close();
    m_arquivo = linhasDaEmpresa(m_nome);
    QVERIFY(g.open());
    // The live company differs from the archive: a swap that went through would show.
    QVERIFY(q.exec("UPDATE tabagencias SET designacao = 'mudou'"));
    QVERIFY(q.exec("DELETE FROM loggeral WHERE numregisto % 3 = 0"));
    g.close();
    m_antes = linhasDaEmpresa(m_nome);
}

void TstReposicaoCompletaMorta::cleanupTestCase()
{
    QSqlDatabase::database(LigacaoGeral, false).close();
    QSqlQuery(postgres()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_nome));
    const QStringList outras =
        apoio::linhas(postgres(), QStringLiteral("SELECT datname FROM pg_database WHERE starts_with(datname, '%1_')").arg(m_nome));
    for (const QString &n : outras)
        QSqlQuery(postgres()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(n));
}

void TstReposicaoCompletaMorta::cleanup()
{
    QSqlDatabase::database(LigacaoGeral, false).close();
    QSqlQuery(postgres()).exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(m_nome));
    QSqlQuery(postgres()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1_reposicao WITH (FORCE)").arg(m_nome));
}

void TstReposicaoCompletaMorta::mortaEmCadaPasso_data()
{
    // When, on the server, the restore is killed.
    QTest::addColumn<QString>("momento");
    QTest::addColumn<bool>("comPassword");
    QTest::newRow("base nova acabada de fazer")
        << "EXISTS (SELECT 1 FROM pg_database WHERE datname = '%1_reposicao')" << false;
    QTest::newRow("linhas a carregar")
        << "EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = '%1_reposicao' AND state = 'active' "
           "AND query ILIKE 'COPY %')"
        << true;
    // The other workstation keeps it there for up to 5 s.
    QTest::newRow("troca à espera")
        << "EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = 'postgres' AND state = 'active' "
           "AND query ILIKE 'ALTER DATABASE %1 RENAME%')"
        << false;
}

void TstReposicaoCompletaMorta::mortaEmCadaPasso()
{
    QFETCH(QString, momento);
    QFETCH(bool, comPassword);
    // Another workstation at work in the company all along.
    QSqlDatabase outra = TestCluster::get().superuserConnection("outra_morta", m_nome);
    QVERIFY(outra.open());
    const auto fechaOutra = qScopeGuard([&] {
        outra.close();
        outra = QSqlDatabase();
        QSqlDatabase::removeDatabase("outra_morta");
    });
    QTemporaryDir temp;
    mataNoMomento(m_nome, m_destino.path(), momento.arg(m_nome), temp.path(), comPassword);
    if (QTest::currentTestFailed())
        return;

    // The company is open, with the rows it had, for the workstation there and for a new one.
    QCOMPARE(valor(QStringLiteral("SELECT datallowconn FROM pg_database WHERE datname = '%1'").arg(m_nome)),
             QStringLiteral("true"));
    QCOMPARE(apoio::linhas(outra, "SELECT count(*) FROM tabagencias"), QStringList{"2"});
    QCOMPARE(linhasDaEmpresa(m_nome), m_antes);

    // The next start: the killed run's folder goes, with its password file.
    QVERIFY(!QDir(temp.path()).entryList({"Zelvani-execucao-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
    {
        const QByteArray t = qgetenv("TEMP");
        qputenv("TEMP", temp.path().toUtf8());
        PastaExecucao::removeAbandonadas();
        qputenv("TEMP", t);
    }
    QCOMPARE(ficheirosSob(temp.path()), QStringList());
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // The administrator's login drops the half-made database, and says so.
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1_reposicao'").arg(m_nome)),
             QStringLiteral("1"));
    RecordingPrompter prompter;
    QSettings settings(temp.filePath("Zelvani.ini"), QSettings::IniFormat);
    QVERIFY2(administradorEntra(m_nome, settings), qPrintable(prompter.operations().join(u',')));
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Reposição da empresa completa"));
    QCOMPARE(prompter.calls.first().mensagem,
             QStringLiteral("A base de dados \"%1_reposicao\", deixada a meio por uma reposição completa que não "
                            "terminou, foi apagada; a empresa não foi alterada por ela.")
                 .arg(m_nome));
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM pg_database WHERE starts_with(datname, '%1_')").arg(m_nome)),
             QStringLiteral("0"));
    QCOMPARE(linhasDaEmpresa(m_nome), m_antes);
}

// A company an older version left closed in its swap, with the restored database beside it:
// every connection is refused, and told why in Portuguese; the administrator's login opens it
// again, with its own rows, drops the other and says both.
void TstReposicaoCompletaMorta::fechadaPorVersaoAnterior()
{
    QVERIFY(QSqlQuery(postgres()).exec(QStringLiteral("CREATE DATABASE %1_reposicao").arg(m_nome)));
    QVERIFY(QSqlQuery(postgres()).exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(m_nome)));
    {
        QSqlDatabase db = TestCluster::get().superuserConnection("fechada", m_nome);
        QVERIFY(!db.open());
        QCOMPARE(CausaDaFalhaLigacao(db.lastError()), CausaFalhaLigacao::BaseFechada);
        QCOMPARE(DescricaoFalhaLigacao(db.lastError()),
                 QStringLiteral("A empresa (base de dados \"%1\") está fechada a novas ligações no servidor, como fica "
                                "quando uma reposição completa é interrompida.\rO administrador do servidor de base de "
                                "dados abre-a de novo ao entrar no programa.")
                     .arg(m_nome));
    }
    QSqlDatabase::removeDatabase("fechada");

    QTemporaryDir pasta;
    QSettings settings(pasta.filePath("Zelvani.ini"), QSettings::IniFormat);
    RecordingPrompter prompter;
    QVERIFY2(administradorEntra(m_nome, settings), qPrintable(prompter.operations().join(u',')));
    QVERIFY(!prompter.calls.isEmpty());
    QCOMPARE(prompter.calls.first().operation, QStringLiteral("alertInfo"));
    QCOMPARE(prompter.calls.first().mensagem,
             QStringLiteral("A empresa (base de dados \"%1\") estava fechada a novas ligações por uma reposição completa "
                            "que não terminou; foi aberta de novo, com os dados que tinha.\r"
                            "A base de dados \"%1_reposicao\", deixada a meio por uma reposição completa que não "
                            "terminou, foi apagada; a empresa não foi alterada por ela.")
                 .arg(m_nome));
    QCOMPARE(valor(QStringLiteral("SELECT datallowconn FROM pg_database WHERE datname = '%1'").arg(m_nome)),
             QStringLiteral("true"));
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM pg_database WHERE starts_with(datname, '%1_')").arg(m_nome)),
             QStringLiteral("0"));
    QCOMPARE(linhasDaEmpresa(m_nome), m_antes);

    // Nothing left: the next login says nothing.
    QSqlDatabase::database(LigacaoGeral, false).close();
    prompter.clear();
    QVERIFY(administradorEntra(m_nome, settings));
    QCOMPARE(prompter.operations(), QStringList());
}

// While a whole restore runs (its lock held on the server), what it makes is not a leftover: an
// administrator's login elsewhere leaves it alone, and a second restore of the company is
// refused before it makes anything. Once the lock goes, the next login drops it.
void TstReposicaoCompletaMorta::reposicaoEmCursoIntocada()
{
    QSqlDatabase outra = TestCluster::get().superuserConnection("reposicao_em_curso", "postgres");
    QVERIFY(outra.open());
    QVERIFY(ReposicaoInterrompida::toma(outra, m_nome));
    QVERIFY(QSqlQuery(postgres()).exec(QStringLiteral("CREATE DATABASE %1_reposicao").arg(m_nome)));

    QTemporaryDir pasta;
    QSettings settings(pasta.filePath("Zelvani.ini"), QSettings::IniFormat);
    {
        RecordingPrompter prompter;
        QVERIFY(administradorEntra(m_nome, settings));
        QCOMPARE(prompter.operations(), QStringList());
    }
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1_reposicao'").arg(m_nome)),
             QStringLiteral("1"));
    {
        apontaPara(m_nome);
        RecordingPrompter prompter;
        prompter.answers = {1, 1, 1};
        auto f = apoio_completa::ecraDeReposicao(m_destino.path());
        QVERIFY(apoio_completa::executa(*f));
        QVERIFY(!prompter.calls.isEmpty());
        QCOMPARE(prompter.calls.last().operation, QStringLiteral("alertInfo"));
        QCOMPARE(prompter.calls.last().mensagem,
                 QStringLiteral("A reposição da empresa completa não foi feita: outra reposição desta empresa está a "
                                "ser feita pelo utilizador ")
                     + TestCluster::get().superuser + QStringLiteral(". Tente novamente."));
    }
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1_reposicao'").arg(m_nome)),
             QStringLiteral("1"));
    QCOMPARE(linhasDaEmpresa(m_nome), m_antes);

    outra.close();
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase("reposicao_em_curso");
    QSqlDatabase::database(LigacaoGeral, false).close();
    RecordingPrompter prompter;
    QVERIFY(administradorEntra(m_nome, settings));
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1_reposicao'").arg(m_nome)),
             QStringLiteral("0"));
}

// Killed once the swap has committed (in whatever follows it): the company is the restored one,
// open, and the administrator gets in without a word; the copy of the replaced one is kept.
void TstReposicaoCompletaMorta::mortaDepoisDaTroca()
{
    // A clerk of the company: he follows it to the restored database.
    const QString clerk = QStringLiteral("morta%1_clerk").arg(QCoreApplication::applicationPid());
    const QString senha = QStringLiteral("Balcao-Reposto1");
    QSqlQuery(postgres()).exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(clerk));
    QString erro;
    QVERIFY2(apoio::criaLoginDaEmpresa(postgres(), m_nome, clerk, senha, &erro), qPrintable(erro));
    const auto removeClerk = qScopeGuard([&] { QSqlQuery(postgres()).exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(clerk)); });
    const auto entra = [&] {
        bool abriu = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("clerk"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(TestCluster::get().port);
            db.setDatabaseName(m_nome);
            db.setUserName(clerk);
            db.setPassword(senha);
            abriu = db.open();
            if (!abriu)
                qWarning("%s", qPrintable(db.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("clerk"));
        return abriu;
    };
    QVERIFY(entra());
    QTemporaryDir temp;
    mataNoMomento(m_nome, m_destino.path(),
                  QStringLiteral("EXISTS (SELECT 1 FROM pg_database WHERE starts_with(datname, '%1_anterior_'))").arg(m_nome),
                  temp.path(), false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(valor(QStringLiteral("SELECT datallowconn FROM pg_database WHERE datname = '%1'").arg(m_nome)),
             QStringLiteral("true"));
    QCOMPARE(linhasDaEmpresa(m_nome), m_arquivo);
    QVERIFY(entra());
    QSettings settings(temp.filePath("Zelvani.ini"), QSettings::IniFormat);
    RecordingPrompter prompter;
    QVERIFY2(administradorEntra(m_nome, settings), qPrintable(prompter.operations().join(u',')));
    QCOMPARE(prompter.operations(), QStringList());
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1_reposicao'").arg(m_nome)),
             QStringLiteral("0"));
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM pg_database WHERE starts_with(datname, '%1_anterior_')").arg(m_nome)),
             QStringLiteral("1"));
    QCOMPARE(linhasDaEmpresa(m_nome), m_arquivo);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    const QStringList a = app.arguments();
    if (a.value(1) == u"--filho")
        return filho(a);
    TstReposicaoCompletaMorta t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reposicao_completa_morta.moc"
