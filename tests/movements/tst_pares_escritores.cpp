// Every pair of the writers of the trips and the budgets (a table restore of each trip table alone
// among them), each pair in both orders, as the program runs them: the first is held where the trips' writers meet (a watcher of the query
// kit's statements on its thread, before the statement after the one that took MovViagens or
// lock 8; a writer of the budgets alone, after its first lock), the second comes and waits for
// it (or ends, when they share nothing), then the first goes on. No pair waits in a circle
// (the server's "deadlock detected", 40P01, on any statement of either), every budget row ends
// equal to its centre rows and the new trips' numbers follow the stored ones without a gap.
#include "apoio_viagens.h"
#include "support/main_teste.h"

#include "backup/apoio_transferencia.h"
#include "backup/cimport_export_xml.h"
#include "movements/importa_viagens_dados.h"
#include "movements/orcamentos_dados.h"
#include "movements/viagens_ecra_dados.h"
#include "transferencia/transferencia_dados.h"
#include "util/runtime_error.h"
#include "util/vigia_esperas.h"

#include <QMutex>
#include <QSqlDriver>
#include <QSqlResult>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace apoio_viagens;

namespace {

enum class Escritor {
    NovaInteira,       // a new trip written whole, numbered in the turn
    NovaLinhaALinha,   // a new trip the one-by-one writers write (a centre code beyond ASCII)
    Guardada,          // a stored trip saved again, its amounts changed
    Eliminacao,        // the same trip deleted
    Importacao,        // two trips imported
    OrcamentoGrava,    // a budget row saved
    OrcamentoElimina,  // a budget row the trips charge, deleted
    CopiaAno,          // the budgets copied into a month of the next year
    ReposicaoViagens,  // a table restore of the trips' tables, the numbering row and the log
    ReposicaoOrcamentos, // a table restore of the budgets
    // A table restore of one of the trips' tables alone.
    ReposicaoCabecalhos,
    ReposicaoPernas,
    ReposicaoCentros,
    ReposicaoDocumentos,
    ReposicaoDocumentosBin,
    ReposicaoLogGeral,
};

// The table each restore of one table alone puts back.
constexpr std::pair<Escritor, const char *> TabelaSo[] = {
    {Escritor::ReposicaoCabecalhos, "MovViagens"},     {Escritor::ReposicaoPernas, "MovViagens_Linhas"},
    {Escritor::ReposicaoCentros, "MovViagens_CCustos"}, {Escritor::ReposicaoDocumentos, "MovDocumentos"},
    {Escritor::ReposicaoDocumentosBin, "MovDocumentosBin"}, {Escritor::ReposicaoLogGeral, "LogGeral"}};

const char *tabelaSo(Escritor e)
{
    for (const auto &[r, t] : TabelaSo)
        if (r == e)
            return t;
    return nullptr;
}

constexpr Escritor Todos[] = {Escritor::NovaInteira,    Escritor::NovaLinhaALinha, Escritor::Guardada,
                              Escritor::Eliminacao,     Escritor::Importacao,      Escritor::OrcamentoGrava,
                              Escritor::OrcamentoElimina, Escritor::CopiaAno,      Escritor::ReposicaoViagens,
                              Escritor::ReposicaoOrcamentos};

const char *nome(Escritor e)
{
    switch (e) {
    case Escritor::NovaInteira: return "nova inteira";
    case Escritor::NovaLinhaALinha: return "nova linha a linha";
    case Escritor::Guardada: return "guardada";
    case Escritor::Eliminacao: return "eliminacao";
    case Escritor::Importacao: return "importacao";
    case Escritor::OrcamentoGrava: return "orcamento gravado";
    case Escritor::OrcamentoElimina: return "orcamento eliminado";
    case Escritor::CopiaAno: return "copia do ano";
    case Escritor::ReposicaoViagens: return "reposicao das viagens";
    case Escritor::ReposicaoOrcamentos: return "reposicao dos orcamentos";
    case Escritor::ReposicaoCabecalhos:
    case Escritor::ReposicaoPernas:
    case Escritor::ReposicaoCentros:
    case Escritor::ReposicaoDocumentos:
    case Escritor::ReposicaoDocumentosBin:
    case Escritor::ReposicaoLogGeral: return tabelaSo(e);
    }
    return "";
}

const QString Guardada = QStringLiteral("0000000001");
// The trips stored before each case (1 to 3).
constexpr int Guardadas = 3;

// Holds the statements of one thread, until solta(), before the first one that follows the
// table MovViagens held for writing or lock 8 (with `qualquer`: any advisory lock of the
// program's, or a table of the trips or the budgets held for writing); records every statement
// that the server ended as a deadlock, on any connection.
class PausaNaTomada : public VigiaEsperas {
public:
    // Watches `fio` from now on, afresh.
    void vigia(QThread *fio, bool qualquer = false)
    {
        m_qualquer = qualquer;
        m_fase = 0;
        m_pid = 0;
        {
            QMutexLocker l(&m_mutex);
            m_impasses.clear();
        }
        m_fio = fio;
    }
    bool parado() const { return m_fase.load() == 1; }
    int pid() const { return m_pid.load(); }
    void solta() { m_fase = 2; }
    QStringList impasses() const
    {
        QMutexLocker l(&m_mutex);
        return m_impasses;
    }

    void antesDoComando(QSqlDriver *driver) override
    {
        if (QThread::currentThread() != m_fio.load() || m_fase.load() != 0 || !driver)
            return;
        // On the writer's own connection, before its statement: what its session holds now.
        QSqlQuery q(driver->createResult());
        const QString chaves = m_qualquer ? QStringLiteral("2, 7, 8, 9") : QStringLiteral("8");
        const QString tabelas = m_qualquer ? QStringLiteral(
                                                 "'movviagens', 'movviagens_linhas', 'movviagens_ccustos', "
                                                 "'movcentrocustosorc', 'movdocumentos', 'movdocumentosbin', 'locker', "
                                                 "'loggeral'")
                                           : QStringLiteral("'movviagens'");
        if (!q.exec(QStringLiteral("SELECT pg_backend_pid(), EXISTS (SELECT 1 FROM pg_locks l WHERE l.pid = "
                                   "pg_backend_pid() AND l.granted AND ((l.locktype = 'advisory' AND l.classid = 23126 "
                                   "AND l.objsubid = 2 AND l.objid IN (%1)) OR (l.locktype = 'relation' AND l.mode <> "
                                   "'AccessShareLock' AND l.relation IN (SELECT to_regclass(t)::oid FROM "
                                   "unnest(ARRAY[%2]) AS t))))")
                        .arg(chaves, tabelas))
            || !q.next() || !q.value(1).toBool())
            return;
        m_pid = q.value(0).toInt();
        q.finish();
        m_fase = 1;
        while (m_fase.load() != 2)
            QThread::msleep(2);
    }
    void falhou(const QSqlDriver *, const QSqlError &erro, const QString &sql) override
    {
        if (erro.nativeErrorCode() != u"40P01")
            return;
        QMutexLocker l(&m_mutex);
        m_impasses << sql.left(200) + QStringLiteral(": ") + erro.databaseText();
    }
    bool falaPor(qint32) override { return false; }

private:
    std::atomic<QThread *> m_fio{nullptr};
    std::atomic<bool> m_qualquer{false};
    std::atomic<int> m_fase{0}; // 0 running, 1 held, 2 let go
    std::atomic<int> m_pid{0};
    mutable QMutex m_mutex;
    QStringList m_impasses;
};

// The observer of a save: nothing to do but make every statement of the save go through the
// query kit (the turn and the commit then come apart), where the watcher sees a deadlock.
void semObservar(Viagens::PassoGravacao, const QString &) {}

} // namespace

class TstParesEscritores : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void parSemImpasse_data();
    void parSemImpasse();

private:
    QSqlDatabase db() const { return m_bd->connection(); }
    // The writer's work on a thread of its own; "" or why it failed.
    QThread *fio(Escritor e, const QString &ligacao, QString &erro) const;
    CImportExportXML::Resultado repoe(const QString &excluidas) const;
    void apontaLogin(const QString &base) const;

    std::unique_ptr<TestDatabase> m_modelo;
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<QTemporaryDir> m_pasta;
    QString m_soViagens;     // the tables a restore of the trips leaves out
    QString m_soOrcamentos;  // the same for a restore of the budgets
    QStringList m_tabelas;   // every table of the archive
    qint64 m_orcamentoEliminado = 0;
    PausaNaTomada m_vigia;
};

void TstParesEscritores::apontaLogin(const QString &base) const
{
    // The restores open their own connection, as the cluster's superuser (owner of the guarded
    // tables); the saves log under the name given.
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.BaseDadosActual = base;
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.PasswordActual.clear();
    l.UtilizadorActual = c.superuser;
    l.NomeMaquina = QStringLiteral("posto1");
}

void TstParesEscritores::initTestCase()
{
    // Three trips in March 2024 over CC1 and CC2, and a centre whose code only the server
    // compares; the archive of the tables as they stand.
    m_modelo = baseDados(QStringLiteral("pares_modelo"), QStringLiteral("modelo_pares"));
    QSqlDatabase modelo = QSqlDatabase::database(QStringLiteral("modelo_pares"));
    executa(modelo, QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('CÇ4', 'Direcção')"));
    executa(modelo, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) "
                                   "VALUES ('CÇ4', '2024', '03', 1000, 0)"));
    for (int i = 1; i <= Guardadas; ++i)
        QCOMPARE(Viagens::GravaViagemCompleta(modelo, Opcao, QStringLiteral("ana"), Viagens::NovoRegisto, exemplo()),
                 QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')));
    m_orcamentoEliminado =
        valor(modelo, QStringLiteral("SELECT numregisto FROM movcentrocustosorc WHERE centrocusto = 'CC2' AND ano = '2024' "
                                     "AND mes = '03'"))
            .toLongLong();
    m_pasta = std::make_unique<QTemporaryDir>();
    apontaLogin(m_modelo->name());
    CImportExportXML copia;
    apoio_backup::configura(copia, m_pasta->filePath(QStringLiteral("Tabelas.zip")), m_pasta->path());
    QVERIFY(copia.ExportDataBin(false).feito);
    QStringList viagens, orcamentos;
    for (const TransferenciaDados::TabelaBd &t : TransferenciaDados::tabelas(modelo)) {
        m_tabelas << t.nome;
        if (!QStringList{"MovViagens", "MovViagens_Linhas", "MovViagens_CCustos", "MovDocumentos", "MovDocumentosBin",
                         "Locker", "LogGeral"}
                 .contains(t.nome, Qt::CaseInsensitive))
            viagens << t.nome;
        if (t.nome.compare(u"MovCentroCustosOrc", Qt::CaseInsensitive) != 0)
            orcamentos << t.nome;
    }
    m_soViagens = viagens.join(u',');
    m_soOrcamentos = orcamentos.join(u',');
    modelo.close();
    VigiaEsperas::instalar(&m_vigia);
}

void TstParesEscritores::cleanupTestCase()
{
    VigiaEsperas::instalar(nullptr);
    m_pasta.reset();
    m_modelo.reset();
}

void TstParesEscritores::init()
{
    m_bd = baseDadosDoModelo(QStringLiteral("pares"), *m_modelo);
    apontaLogin(m_bd->name());
}

void TstParesEscritores::cleanup()
{
    m_bd.reset();
}

CImportExportXML::Resultado TstParesEscritores::repoe(const QString &excluidas) const
{
    CImportExportXML x;
    apoio_backup::configura(x, m_pasta->filePath(QStringLiteral("Tabelas.zip")), QString());
    x.setStripExcludeTables(excluidas);
    return x.ImportDataBin(false);
}

QThread *TstParesEscritores::fio(Escritor e, const QString &ligacao, QString &erro) const
{
    if (e == Escritor::ReposicaoViagens || e == Escritor::ReposicaoOrcamentos || tabelaSo(e)) {
        QString excluidas = e == Escritor::ReposicaoViagens ? m_soViagens : m_soOrcamentos;
        if (const char *so = tabelaSo(e)) {
            QStringList outras = m_tabelas;
            outras.removeIf([so](const QString &t) { return t.compare(QLatin1String(so), Qt::CaseInsensitive) == 0; });
            excluidas = outras.join(u',');
        }
        return QThread::create([this, excluidas, &erro] {
            const CImportExportXML::Resultado r = repoe(excluidas);
            if (!r.feito)
                erro = QStringLiteral("reposição: ") + r.erro;
        });
    }
    const qint64 orcamento = m_orcamentoEliminado;
    return noutroFio(m_bd->name(), ligacao, [e, orcamento, &erro](QSqlDatabase &l) {
        try {
            switch (e) {
            case Escritor::NovaInteira:
                Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("w"), Viagens::NovoRegisto, exemplo(), semObservar);
                break;
            case Escritor::NovaLinhaALinha: {
                ViagemDados d = exemplo();
                d.centros = {{QStringLiteral("CÇ4"), m("100"), m("90")}};
                Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("w"), Viagens::NovoRegisto, d, semObservar);
                break;
            }
            case Escritor::Guardada: {
                ViagemDados d = exemplo();
                d.linhas[0].NumRegisto = 1;
                d.linhas[1].NumRegisto = 2;
                d.centros[0].Valor = m("200");
                d.centros[1].Valor = m("100");
                Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("w"), Guardada, d, semObservar);
                break;
            }
            case Escritor::Eliminacao:
                Viagens::EliminaViagem(l, Opcao, Guardada, QStringLiteral("Rui Sá"));
                break;
            case Escritor::Importacao:
                ImportaViagens::grava(l, QStringLiteral("w"), QStringLiteral("viagens.xlsx"), {exemplo(), exemplo()});
                break;
            case Escritor::OrcamentoGrava: {
                OrcamentoRegisto r;
                r.CentroCusto = QStringLiteral("CC1");
                r.Ano = QStringLiteral("2024");
                r.Mes = QStringLiteral("03");
                r.Orcamento = m("1500");
                Orcamentos::Grava(l, QStringLiteral("Orçamentos"), r);
                break;
            }
            case Escritor::OrcamentoElimina:
                Orcamentos::Elimina(l, QStringLiteral("Orçamentos"), orcamento, QStringLiteral("CC2"),
                                    QStringLiteral("2024"), QStringLiteral("03"),
                                    Orcamentos::Descricao(QStringLiteral("CC2"), QStringLiteral("2024"),
                                                          QStringLiteral("03")));
                break;
            case Escritor::CopiaAno:
                Orcamentos::CopiaRegistos(l, QStringLiteral("2025"), {QStringLiteral("01")});
                break;
            default:
                break;
            }
        } catch (const RuntimeError &x) {
            erro = x.info().description;
        }
    });
}

void TstParesEscritores::parSemImpasse_data()
{
    QTest::addColumn<int>("primeiro");
    QTest::addColumn<int>("segundo");
    for (Escritor a : Todos)
        for (Escritor b : Todos)
            if (a != b)
                QTest::addRow("%s, depois %s", nome(a), nome(b)) << int(a) << int(b);
    // A restore of one table alone against each writer but the other restores, both orders.
    for (const auto &[r, t] : TabelaSo)
        for (Escritor w : Todos) {
            if (w == Escritor::ReposicaoViagens || w == Escritor::ReposicaoOrcamentos)
                continue;
            QTest::addRow("reposicao de %s, depois %s", t, nome(w)) << int(r) << int(w);
            QTest::addRow("%s, depois reposicao de %s", nome(w), t) << int(w) << int(r);
        }
}

void TstParesEscritores::parSemImpasse()
{
    QFETCH(int, primeiro);
    QFETCH(int, segundo);
    QString erro1, erro2;
    std::unique_ptr<QThread> fio1(fio(Escritor(primeiro), QStringLiteral("escritor1"), erro1));
    std::unique_ptr<QThread> fio2(fio(Escritor(segundo), QStringLiteral("escritor2"), erro2));
    // The budget screen's writers take neither MovViagens nor lock 8.
    const auto soOrcamentos = [](Escritor e) {
        return e == Escritor::OrcamentoGrava || e == Escritor::OrcamentoElimina || e == Escritor::CopiaAno;
    };
    // A restore of one table alone may take neither MovViagens nor lock 8: held at its first lock.
    m_vigia.vigia(fio1.get(), soOrcamentos(Escritor(primeiro)) || tabelaSo(Escritor(primeiro)));
    // Whatever fails below, neither thread outlives the case.
    const auto espera = qScopeGuard([&] {
        m_vigia.solta();
        fio1->wait();
        fio2->wait();
        m_vigia.vigia(nullptr);
    });
    fio1->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_vigia.parado() || fio1->isFinished(), 20000);
    QVERIFY2(m_vigia.parado(), qPrintable(QStringLiteral("o primeiro não tomou nenhum bloqueio: ") + erro1));

    fio2->start();
    // The second waits for a lock (in this database, not the first nor this session) or ends. A
    // wait of a moment is not it: the readying of a session's first new trip gives up a table
    // held by a restore after 50 ms and goes on to the save, which waits there again.
    const QString aEsperar = QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                          "WHERE a.datname = current_database() AND NOT l.granted "
                                          "AND l.waitstart < clock_timestamp() - interval '200 milliseconds' "
                                          "AND l.pid NOT IN (%1, pg_backend_pid())")
                               .arg(m_vigia.pid());
    QTRY_VERIFY_WITH_TIMEOUT(fio2->isFinished() || valor(db(), aEsperar) != u"0", 20000);
    m_vigia.solta();
    QVERIFY(fio1->wait(60000));
    QVERIFY(fio2->wait(60000));

    QVERIFY2(m_vigia.impasses().isEmpty(), qPrintable(m_vigia.impasses().join(u'\n')));
    QCOMPARE(erro1, QString());
    QCOMPARE(erro2, QString());
    // Budgets equal to their centre rows.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT o.centrocusto, o.ano, o.mes, o.executado FROM movcentrocustosorc o "
                                         "WHERE o.executado IS DISTINCT FROM (SELECT coalesce(sum(c.valor), 0) FROM "
                                         "movviagens_ccustos c WHERE c.centrocusto = o.centrocusto AND c.ano = o.ano "
                                         "AND c.mes = o.mes)")),
             QStringList());
    // A restore of one table alone puts back that table as the copy holds it, whatever the other
    // tables hold by then.
    if (tabelaSo(Escritor(primeiro)) || tabelaSo(Escritor(segundo)))
        return;
    // The new trips' numbers: the next ones after the stored trips, none skipped, and no row
    // left under a key of a save's own.
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) = coalesce(max(idprocesso::numeric), %1) - %1 FROM movviagens "
                                        "WHERE idprocesso > '%2'")
                             .arg(Guardadas)
                             .arg(Guardadas, 10, 10, QLatin1Char('0'))),
             QStringLiteral("true"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT (SELECT count(*) FROM movviagens WHERE idprocesso !~ '^[0-9]{10}$') + "
                                        "(SELECT count(*) FROM movviagens_linhas l WHERE NOT EXISTS (SELECT 1 FROM "
                                        "movviagens v WHERE v.idprocesso = l.idprocesso))")),
             QStringLiteral("0"));
}

ZELVANI_TEST_GUILESS_MAIN(TstParesEscritores)
#include "tst_pares_escritores.moc"
