// A whole restore whose server restarts at its swap, on a cluster of this test's own (other
// tests keep theirs): while the swap waits for another session to leave, the restore is told
// through the reconnection as not done, and nothing is sent on the dead connection; right after
// the swap's commit (dropping the older safety copy), it is told as made and the reconnection
// asks the user to check, never to repeat it.
#include "apoio_backup.h"
#include "apoio_completa.h"
#include "app/recupera_ligacao.h"
#include "backup/frm_segurancas.h"
#include "support/cluster_proprio.h"
#include "util/locale_numerico.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// The server restarted by a thread of its own as soon as a session runs a statement like
// `padrao`, seen in pg_stat_activity on a connection of that thread.
class ReinicioAoVer {
public:
    explicit ReinicioAoVer(const QString &padrao)
        : m_linha([this, padrao] {
              const QString nome = QStringLiteral("tst_vigia_reinicio");
              {
                  QSqlDatabase db = TestCluster::get().superuserConnection(nome, QStringLiteral("postgres"));
                  bool visto = false;
                  if (db.open()) {
                      const QDeadlineTimer limite(120'000);
                      QSqlQuery q(db);
                      while (!visto && !m_fim && !limite.hasExpired()) {
                          visto = q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                                                        "AND pid <> pg_backend_pid() AND query LIKE '%1'")
                                             .arg(padrao))
                                  && q.next() && q.value(0).toInt() > 0;
                          if (!visto)
                              QThread::msleep(10);
                      }
                  }
                  db.close();
                  if (visto)
                      m_reiniciado = apoio::clusterProprio(QStringLiteral("restart"), {QStringLiteral("fast")}, &m_saida);
              }
              QSqlDatabase::removeDatabase(nome);
          })
    {
    }
    ~ReinicioAoVer() { termina(); }
    ReinicioAoVer(const ReinicioAoVer &) = delete;
    ReinicioAoVer &operator=(const ReinicioAoVer &) = delete;

    // True when the server was restarted.
    bool termina()
    {
        m_fim = true;
        if (m_linha.joinable())
            m_linha.join();
        return m_reiniciado;
    }
    const QString &saida() const { return m_saida; }

private:
    std::atomic<bool> m_fim{false};
    bool m_reiniciado = false;
    QString m_saida;
    std::thread m_linha;
};

QStringList tabelas(const QSqlDatabase &db)
{
    QStringList r;
    for (const char *t : {"TabAgencias", "MovViagens", "TabUtilizadores"})
        r << apoio_backup::conteudo(db, QString::fromLatin1(t));
    return r;
}

} // namespace

class TstReposicaoCompletaReiniciada : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reinicioNaTroca();
    void reinicioDepoisDaConfirmacao();

private:
    QSqlDatabase postgres()
    {
        QSqlDatabase db = QSqlDatabase::contains("su_reiniciada")
                              ? QSqlDatabase::database("su_reiniciada", false)
                              : TestCluster::get().superuserConnection("su_reiniciada", "postgres");
        // After a restart the connection is opened again.
        if (!(db.isOpen() && QSqlQuery(db).exec("SELECT 1"))) {
            db.close();
            if (!db.open())
                qFatal("postgres");
        }
        return db;
    }
    QStringList bases() { return apoio::linhas(postgres(), "SELECT datname FROM pg_database WHERE starts_with(datname, '" + m_nome + "') ORDER BY datname"); }
    void repoe(RecordingPrompter &p)
    {
        p.answers = {1, 1, 1};
        m_ecra = apoio_completa::ecraDeReposicao(m_destino->path());
        QVERIFY(apoio_completa::executa(*m_ecra));
    }

    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<QTemporaryDir> m_destino;
    std::unique_ptr<frmSegurancas> m_ecra;
    std::unique_ptr<RecuperaLigacao> m_recupera;
    QString m_nome;
};

void TstReposicaoCompletaReiniciada::initTestCase()
{
    QCoreApplication::setOrganizationName("ZelvaniTestes");
    QCoreApplication::setApplicationName("tst_reposicao_completa_reiniciada");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

void TstReposicaoCompletaReiniciada::init()
{
    m_bd = apoio_backup::baseDados("reiniciada");
    m_nome = "zelvani_" + m_bd->name();
    apoio_completa::empresa(m_bd->name(), m_nome, postgres());
    m_destino = std::make_unique<QTemporaryDir>();
    m_recupera = std::make_unique<RecuperaLigacao>(GanchosRecuperacao{{}, {}, 60});
}

void TstReposicaoCompletaReiniciada::cleanup()
{
    m_ecra.reset();
    m_recupera.reset();
    QSqlDatabase::database(LigacaoGeral, false).close();
    for (const QString &n : bases())
        QSqlQuery(postgres()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(n));
    m_bd.reset();
}

// The swap waits for a session another workstation keeps open when the server restarts: the
// reconnection says the restore was not done and is to be repeated; no error of a dead
// connection is shown, and the company is as it was.
void TstReposicaoCompletaReiniciada::reinicioNaTroca()
{
    apoio_completa::copiaCompleta(m_destino->path());
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    QSqlQuery(g).exec("UPDATE tabagencias SET designacao = 'mudou'");
    const QStringList antes = tabelas(g);
    QSqlDatabase outra = TestCluster::get().superuserConnection("outra_reiniciada", m_nome);
    QVERIFY(outra.open());
    RecordingPrompter prompter;
    {
        ReinicioAoVer reinicio(QStringLiteral("ALTER DATABASE %RENAME TO %"));
        repoe(prompter);
        QVERIFY2(reinicio.termina(), qPrintable(reinicio.saida()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_recupera->pendente(), 90'000);
    outra.close();
    QSqlDatabase::removeDatabase("outra_reiniciada");
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertYesNo", "alertInfo"}));
    QCOMPARE(prompter.calls.last().titulo, RecuperaLigacao::Titulo);
    QCOMPARE(prompter.calls.last().mensagem, RecuperaLigacao::TextoReposta);
    g = QSqlDatabase::database(LigacaoGeral, false);
    QVERIFY(g.isOpen());
    QCOMPARE(tabelas(g), antes);
    QVERIFY(bases().contains(m_nome));
}

// The server restarts right after the swap's commit, while the older safety copy is dropped (a
// session keeps it locked, so that the drop waits): the restore is told done, and the
// reconnection asks the user to check before repeating it, never that it was not done.
void TstReposicaoCompletaReiniciada::reinicioDepoisDaConfirmacao()
{
    apoio_completa::copiaCompleta(m_destino->path());
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    const QStringList copiadas = tabelas(g);
    QSqlQuery(g).exec("UPDATE tabagencias SET designacao = 'mudou'");
    const QString velha = m_nome + QStringLiteral("_anterior_20000101000000");
    QVERIFY(QSqlQuery(postgres()).exec(QStringLiteral("CREATE DATABASE %1").arg(velha)));
    QSqlDatabase presa = TestCluster::get().superuserConnection("presa_reiniciada", "postgres");
    QVERIFY(presa.open());
    QSqlQuery bloqueio(presa);
    QVERIFY(bloqueio.exec("BEGIN"));
    QVERIFY(bloqueio.exec(QStringLiteral("COMMENT ON DATABASE %1 IS 'presa'").arg(velha)));
    RecordingPrompter prompter;
    {
        ReinicioAoVer reinicio(QStringLiteral("DROP DATABASE %_anterior_2000%"));
        repoe(prompter);
        QVERIFY2(reinicio.termina(), qPrintable(reinicio.saida()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_recupera->pendente(), 90'000);
    bloqueio = QSqlQuery();
    presa.close();
    presa = QSqlDatabase();
    QSqlDatabase::removeDatabase("presa_reiniciada");
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertYesNo", "alertInfo", "alertInfo"}));
    QCOMPARE(prompter.calls.at(3).mensagem, QStringLiteral("Importação Completa!"));
    QCOMPARE(prompter.calls.last().titulo, RecuperaLigacao::Titulo);
    QCOMPARE(prompter.calls.last().mensagem, RecuperaLigacao::TextoRepostaNaGravacao);
    g = QSqlDatabase::database(LigacaoGeral, false);
    QVERIFY(g.isOpen());
    QCOMPARE(tabelas(g), copiadas);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    TstReposicaoCompletaReiniciada tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return apoio::correNoClusterProprio(tc, argc, argv);
}

#include "tst_reposicao_completa_reiniciada.moc"
