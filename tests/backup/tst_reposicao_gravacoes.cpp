// A table restore of the trips' centre rows and the budget rows while trips are saved on other
// workstations. A stored trip's save takes its centre rows' lock (23126/8), marks its centre rows,
// writes their amounts (the budget trigger then takes the savers' turn, 23126/7, and moves the
// budget rows) and commits; a new trip's save holds the turn while it writes its rows. The test
// orders the sessions: the restore and the save each find the other one half-way, and neither
// waits for the other in a circle: both finish, no deadlock, the budgets equal their centre rows.
// A turn kept past the bounded wait makes the restore give up, naming who keeps it.
#include "apoio_backup.h"
#include "apoio_transferencia.h"
#include "backup/cimport_export_xml.h"
#include "services/bloqueios.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/titular_bloqueio.h"
#include "transferencia/transferencia_dados.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <libpq-fe.h>

#include <memory>

namespace {

const QString Processo = QStringLiteral("0000000001");

// A session of its own on the test's database, each statement sent without waiting for it: the
// test sees it wait on the server and lets it go on by what the others do.
class Sessao {
public:
    explicit Sessao(const QString &base)
    {
        const TestCluster &c = TestCluster::get();
        const QByteArray info = QStringLiteral("host='%1' port=%2 dbname='%3' user='%4'")
                                    .arg(c.socketDir)
                                    .arg(c.port)
                                    .arg(base, c.superuser)
                                    .toUtf8();
        m_pq.reset(PQconnectdb(info.constData()));
    }
    bool aberta() const { return PQstatus(m_pq.get()) == CONNECTION_OK; }
    int pid() const { return PQbackendPID(m_pq.get()); }
    bool envia(const QString &sql) { return PQsendQuery(m_pq.get(), sql.toUtf8().constData()) == 1; }
    // Waits for what was sent: "" when every statement ran, else the server's first error.
    QString resultado()
    {
        QString erro;
        while (PGresult *r = PQgetResult(m_pq.get())) {
            const ExecStatusType s = PQresultStatus(r);
            if (erro.isEmpty() && s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
                erro = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
        }
        return erro;
    }
    QString corre(const QString &sql) { return envia(sql) ? resultado() : QString::fromUtf8(PQerrorMessage(m_pq.get())); }

private:
    struct Fecha {
        void operator()(PGconn *c) const { PQfinish(c); }
    };
    std::unique_ptr<PGconn, Fecha> m_pq;
};

// The statements of a stored trip's save that reach its centre rows, in its order.
const QString CentrosDaViagem = QStringLiteral("BEGIN; SELECT zelvani_bloqueia(8); "
                                               "UPDATE movviagens_ccustos SET eliminar = 'S' WHERE idprocesso = '%1'")
                                    .arg(Processo);
const QString ValoresDaViagem = QStringLiteral("UPDATE movviagens_ccustos SET valor = valor + 5, eliminar = 'N' "
                                               "WHERE idprocesso = '%1'")
                                    .arg(Processo);

} // namespace

class TstReposicaoGravacoes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void reposicaoEGravacaoSemImpasse_data();
    void reposicaoEGravacaoSemImpasse();
    void vezDosGravadoresRetidaNomeiaQuem();

private:
    QSqlDatabase db() const { return m_bd->connection(); }
    QString valor(const QString &sql) const { return apoio::linhas(db(), sql).value(0); }
    // The table restore of the two tables, as the backup screen runs it.
    CImportExportXML::Resultado repoe() const;
    // Whether session `pid` waits for a lock.
    bool espera(int pid) const
    {
        return valor(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1 AND wait_event_type = 'Lock'")
                         .arg(pid))
               == u"1";
    }
    // The budget rows whose Executado is not the sum of their centre rows.
    QStringList orcamentosErrados() const
    {
        return apoio::linhas(db(), QStringLiteral(
            "SELECT o.centrocusto, o.ano, o.mes, o.executado FROM movcentrocustosorc o LEFT JOIN movviagens_ccustos c "
            "ON c.centrocusto = o.centrocusto AND c.ano = o.ano AND c.mes = o.mes "
            "GROUP BY o.numregisto, o.centrocusto, o.ano, o.mes, o.executado "
            "HAVING o.executado <> COALESCE(sum(c.valor), 0)"));
    }

    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<QTemporaryDir> m_pasta;
    QString m_excluidas;
};

void TstReposicaoGravacoes::init()
{
    m_bd = apoio_backup::baseDados(QStringLiteral("reposicao_gravacoes"));
    m_bd->exec("INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('CC1', 'Comercial'), ('CC2', 'Produção')");
    m_bd->exec("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) VALUES ('CC1', '2024', '03', 1000), "
               "('CC2', '2024', '03', 1000)");
    m_bd->exec(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                              "VALUES ('%1', 'CC1', '2024', '03', 60, 60, 'N'), ('%1', 'CC2', '2024', '03', 40, 40, 'N')")
                   .arg(Processo));
    m_pasta = std::make_unique<QTemporaryDir>();
    CImportExportXML copia;
    apoio_backup::configura(copia, m_pasta->filePath(QStringLiteral("Tabelas.zip")), m_pasta->path());
    QVERIFY(copia.ExportDataBin(false).feito);
    // Only the two tables go back.
    QStringList outras;
    for (const TransferenciaDados::TabelaBd &t : TransferenciaDados::tabelas(db()))
        if (t.nome != u"MovViagens_CCustos" && t.nome != u"MovCentroCustosOrc")
            outras << t.nome;
    m_excluidas = outras.join(u',');
}

void TstReposicaoGravacoes::cleanup()
{
    m_pasta.reset();
    m_bd.reset();
}

CImportExportXML::Resultado TstReposicaoGravacoes::repoe() const
{
    CImportExportXML x;
    apoio_backup::configura(x, m_pasta->filePath(QStringLiteral("Tabelas.zip")), QString());
    x.setStripExcludeTables(m_excluidas);
    return x.ImportDataBin(false);
}

void TstReposicaoGravacoes::reposicaoEGravacaoSemImpasse_data()
{
    QTest::addColumn<bool>("gravacaoPrimeiro");
    QTest::addColumn<QString>("soma"); // of the centre rows at the end
    // The restore comes after the save's commit: the archive's rows.
    QTest::newRow("a gravação já marcou os seus centros") << true << "100.0000";
    // The save comes after the restore's commit, on the restored rows.
    QTest::newRow("a reposição já tem a sua vez") << false << "110.0000";
}

void TstReposicaoGravacoes::reposicaoEGravacaoSemImpasse()
{
    QFETCH(bool, gravacaoPrimeiro);
    QFETCH(QString, soma);
    Sessao gravacao(m_bd->name());
    Sessao outraViagem(m_bd->name());
    QVERIFY(gravacao.aberta() && outraViagem.aberta());
    const QString impasses = QStringLiteral("SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()");
    const QString impassesAntes = valor(impasses);

    CImportExportXML::Resultado reposicao;
    std::unique_ptr<QThread> fio(QThread::create([&] { reposicao = repoe(); }));
    const auto reposicaoEspera = [&] {
        return fio->isFinished()
               || valor(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                       "AND wait_event_type = 'Lock' AND pid NOT IN (%1, %2)")
                            .arg(gravacao.pid())
                            .arg(outraViagem.pid()))
                      == u"1";
    };
    if (gravacaoPrimeiro) {
        // The save has marked its centre rows; the restore comes and waits; the save writes their
        // amounts and commits.
        QCOMPARE(gravacao.corre(CentrosDaViagem), QString());
        fio->start();
        QTRY_VERIFY_WITH_TIMEOUT(reposicaoEspera(), 20000);
        QVERIFY(!fio->isFinished());
        QCOMPARE(gravacao.corre(ValoresDaViagem), QString());
        QCOMPARE(gravacao.corre(QStringLiteral("COMMIT")), QString());
    } else {
        // A new trip's save on a third workstation holds the turn; the restore comes and waits
        // for it; the stored trip's save comes and waits; the new trip's save ends.
        QCOMPARE(outraViagem.corre(QStringLiteral("BEGIN; SELECT zelvani_prende_numeracao('Nova viagem')")), QString());
        fio->start();
        QTRY_VERIFY_WITH_TIMEOUT(reposicaoEspera(), 20000);
        QVERIFY(!fio->isFinished());
        QVERIFY(gravacao.envia(CentrosDaViagem + QStringLiteral("; ") + ValoresDaViagem));
        QTRY_VERIFY_WITH_TIMEOUT(espera(gravacao.pid()), 20000);
        QCOMPARE(outraViagem.corre(QStringLiteral("ROLLBACK")), QString());
        QCOMPARE(gravacao.resultado(), QString());
        QCOMPARE(gravacao.corre(QStringLiteral("COMMIT")), QString());
    }
    QVERIFY(fio->wait(60000));
    QCOMPARE(reposicao.erro, QString());
    QVERIFY(reposicao.feito);
    QCOMPARE(valor(QStringLiteral("SELECT sum(valor)::text FROM movviagens_ccustos")), soma);
    QCOMPARE(orcamentosErrados(), QStringList());
    QCOMPARE(valor(QStringLiteral("SELECT sum(executado)::text FROM movcentrocustosorc")), soma);
    QCOMPARE(valor(impasses), impassesAntes);
}

// A save on another workstation keeps the savers' turn (stuck half-way): the restore gives up
// after the bounded wait, changes nothing and names who keeps it.
void TstReposicaoGravacoes::vezDosGravadoresRetidaNomeiaQuem()
{
    const auto limite = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    const auto repoeLimite = qScopeGuard([limite] { Bloqueios::defineLimite(limite); });
    m_bd->exec(QStringLiteral("UPDATE movviagens_ccustos SET valor = 7 WHERE idprocesso = '%1'").arg(Processo));
    const QString estado = QStringLiteral("SELECT string_agg(t::text, ',' ORDER BY t::text) FROM (SELECT centrocusto, "
                                          "valor FROM movviagens_ccustos UNION ALL SELECT centrocusto, executado "
                                          "FROM movcentrocustosorc) t");
    const QString antes = valor(estado);
    apoio::TitularBloqueio titular(m_bd->name(), QStringLiteral("SELECT zelvani_prende_numeracao('Viagem presa')"));
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));

    RecordingPrompter prompter;
    const CImportExportXML::Resultado r = repoe();
    QVERIFY(!r.feito);
    QCOMPARE(r.erro, QStringLiteral("A reposição esperou demasiado e nada foi alterado: a tabela MovViagens_CCustos "
                                    "está bloqueada pelo utilizador %1. Tente novamente.")
                         .arg(TestCluster::get().superuser));
    QCOMPARE(prompter.calls.size(), 0);
    QVERIFY(titular.solta());
    QCOMPARE(valor(estado), antes);
}

ZELVANI_TEST_GUILESS_MAIN(TstReposicaoGravacoes)
#include "tst_reposicao_gravacoes.moc"
