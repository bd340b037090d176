// Workstations saving and deleting trips at the same time, each on a connection of its own in a
// thread of its own: no number twice, no lost row, budgets equal to their centre rows.
#include "apoio_viagens.h"
#include "support/main_teste.h"

#include "movements/viagens_ecra_dados.h"

#include <QtTest>

#include <atomic>

using namespace apoio_viagens;
using Viagens::PassoGravacao;

// Runs the trip store from real threads against a database made afresh for each test and each data
// row, so the checks can count absolute numbers of rows. One test lets two workstations add trips
// freely and then checks totals. The other forces a fixed order between a save and a delete of one
// trip, using an atomic phase and PostgreSQL's own lock table instead of timed waits. Both finish
// by comparing the budgets with the centre rows.
class TstViagensConcorrencia : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void quinhentasNovasPorPosto();
    void gravarEEliminarAMesmaViagem_data();
    void gravarEEliminarAMesmaViagem();

private:
    QSqlDatabase db() const { return m_bd->connection(); }
    // Budget rows whose Executado differs from the sum of their centre rows.
    QStringList orcamentosErrados() const
    {
        // The LEFT JOIN keeps budgets with no centre rows, whose sum counts as 0, so an amount
        // left behind by a deleted trip shows up too. Centre rows with no matching budget are not
        // seen by this query.
        return linhas(db(), QStringLiteral(
            "SELECT o.centrocusto, o.ano, o.mes, o.executado, COALESCE(sum(c.valor), 0) FROM movcentrocustosorc o "
            "LEFT JOIN movviagens_ccustos c ON c.centrocusto = o.centrocusto AND c.ano = o.ano AND c.mes = o.mes "
            "GROUP BY o.numregisto, o.centrocusto, o.ano, o.mes, o.executado "
            "HAVING o.executado <> COALESCE(sum(c.valor), 0)"));
    }
    std::unique_ptr<TestDatabase> m_bd;
};

void TstViagensConcorrencia::init()
{
    m_bd = baseDados(QStringLiteral("viagens_conc"));
}

void TstViagensConcorrencia::cleanup()
{
    m_bd.reset();
}

void TstViagensConcorrencia::quinhentasNovasPorPosto()
{
    constexpr int PorPosto = 500;
    const QString nomeBd = m_bd->name();
    std::atomic<int> falhas{0};
    // Each thread appends to its own list, so the lists need no lock; they are read after both
    // threads have been waited for. The failure count is shared and therefore atomic.
    QStringList numeros[2];
    QThread *fios[2];
    for (int w = 0; w < 2; ++w) {
        fios[w] = noutroFio(nomeBd, QStringLiteral("posto%1").arg(w), [&, w](QSqlDatabase &ligacao) {
            for (int i = 0; i < PorPosto; ++i) {
                // March and April trips, each charging both centres of its month's budgets.
                ViagemDados d = exemplo();
                // Both legs move, because a centre row takes its year and month from the trip's
                // earliest leg: odd trips charge April, even ones March.
                if (i % 2) {
                    d.linhas[0].Data = QStringLiteral("2024-04-20");
                    d.linhas[1].Data = QStringLiteral("2024-04-18");
                }
                // The amounts vary so that a lost or doubled budget update changes the sum: the
                // first centre goes from 1.25 (i = 0) to 8.75 (i = 6), the second is 0.75 for one
                // workstation and 1.50 for the other.
                d.centros[0].Valor = m("1.25").vezes(i % 7 + 1);
                d.centros[1].Valor = m("0.75").vezes(w + 1);
                try {
                    numeros[w] << Viagens::GravaViagemCompleta(ligacao, Opcao, QStringLiteral("posto%1").arg(w),
                                                               Viagens::NovoRegisto, d);
                } catch (const RuntimeError &e) {
                    qWarning("%s", qPrintable(e.info().description));
                    ++falhas;
                }
            }
        });
        fios[w]->start();
    }
    for (QThread *f : fios) {
        QVERIFY(f->wait(600000));
        delete f;
    }
    QCOMPARE(falhas.load(), 0);
    const QStringList todos = numeros[0] + numeros[1];
    // A number given to both workstations would collapse in the set and leave fewer than 1000.
    QCOMPARE(QSet<QString>(todos.begin(), todos.end()).size(), 2 * PorPosto);
    // With 1000 distinct numbers, a highest of 0000001000 also shows that none was skipped.
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) || '|' || count(DISTINCT idprocesso) || '|' || max(idprocesso) "
                                        "FROM movviagens")),
             QStringLiteral("1000|1000|0000001000"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens_linhas")), QStringLiteral("2000"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens_ccustos")), QStringLiteral("2000"));
    // Each new trip logs five rows: its header, two legs and two centres.
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("5000"));
    QCOMPARE(orcamentosErrados(), QStringList());
    // Complements the check above: an amount stored in a centre row whose month has no budget row
    // would make these totals differ.
    QCOMPARE(valor(db(), QStringLiteral("SELECT sum(executado) FROM movcentrocustosorc")),
             valor(db(), QStringLiteral("SELECT sum(valor) FROM movviagens_ccustos")));
}

void TstViagensConcorrencia::gravarEEliminarAMesmaViagem_data()
{
    QTest::addColumn<bool>("gravaPrimeiro");
    QTest::newRow("save, then delete") << true;
    QTest::newRow("delete, then save") << false;
}

void TstViagensConcorrencia::gravarEEliminarAMesmaViagem()
{
    // The trip shown on two screens: one saves it again, the other deletes it. The delete takes
    // no Locker row; the database's row locks order the two.
    QFETCH(bool, gravaPrimeiro);
    const QString p = Viagens::GravaViagemCompleta(db(), Opcao, QStringLiteral("ana"), Viagens::NovoRegisto, exemplo());
    const QString nomeBd = m_bd->name();
    // Clears what the first save logged, so that the counts in the second branch cover just the
    // delete and the save after it.
    executa(db(), QStringLiteral("DELETE FROM loggeral"));

    if (gravaPrimeiro) {
        std::atomic<int> fase{0}; // 1: the save holds its transaction; 2: it may commit
        std::atomic<qint64> pidEliminar{0};
        QString erros;
        QThread *grava = noutroFio(nomeBd, QStringLiteral("grava"), [&](QSqlDatabase &l) {
            try {
                Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("w1"), p, exemplo(),
                                             [&](PassoGravacao passo, const QString &) {
                                                 // The callback is called at several steps; the save
                                                 // is held at this one, with its transaction still
                                                 // open.
                                                 if (passo != PassoGravacao::DataDias)
                                                     return;
                                                 paraAte(fase);
                                             });
            } catch (const RuntimeError &e) {
                erros += e.info().description;
            }
        });
        QThread *elimina = noutroFio(nomeBd, QStringLiteral("elimina"), [&](QSqlDatabase &l) {
            while (fase.load() != 1)
                QThread::msleep(5);
            // The delete reports the backend serving its own connection before it starts, so the
            // main thread can look up that backend's locks while the delete is blocked.
            QSqlQuery q(l);
            if (q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next())
                pidEliminar = q.value(0).toLongLong();
            q.finish();
            try {
                Viagens::EliminaViagem(l, Opcao, p, QStringLiteral("Rui Sá"));
            } catch (const RuntimeError &e) {
                erros += e.info().description;
            }
        });
        grava->start();
        elimina->start();
        QTRY_VERIFY_WITH_TIMEOUT(pidEliminar.load() != 0, 20000);
        // An ungranted lock for that backend proves the delete is already waiting behind the save.
        // Releasing the save earlier could let it commit before the two ever met.
        QTRY_COMPARE_WITH_TIMEOUT(valor(db(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = %1")
                                                  .arg(pidEliminar.load())),
                                  QStringLiteral("1"), 20000);
        fase = 2;
        QVERIFY(grava->wait(60000));
        QVERIFY(elimina->wait(60000));
        delete grava;
        delete elimina;
        QCOMPARE(erros, QString());
        // The delete, once let through, removed the header, legs and centres the save had just
        // written; a leftover of any of the three makes the sum non-zero.
        QCOMPARE(valor(db(), QStringLiteral("SELECT (SELECT count(*) FROM movviagens) + (SELECT count(*) FROM "
                                            "movviagens_linhas) + (SELECT count(*) FROM movviagens_ccustos)")),
                 QStringLiteral("0"));
    } else {
        Viagens::EliminaViagem(db(), Opcao, p, QStringLiteral("Rui Sá"));
        // The other screen still shows the trip and saves it: written again under its number.
        ViagemDados d = exemplo();
        // The stale screen still sends record numbers for legs that are gone, so these must be
        // added again instead of updated.
        d.linhas[0].NumRegisto = 1;
        d.linhas[1].NumRegisto = 2;
        QCOMPARE(Viagens::GravaViagemCompleta(db(), Opcao, QStringLiteral("w2"), p, d), p);
        // The delete logs one row for the whole trip. The save that follows logs five additions
        // and no Alterou, since nothing of the trip was left to change.
        QCOMPARE(linhas(db(), QStringLiteral("SELECT accao, count(*) FROM loggeral GROUP BY accao ORDER BY accao")),
                 QStringList({"Adicionou|5", "Eliminou|1"}));
        QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens_ccustos WHERE idprocesso = '%1'").arg(p)),
                 QStringLiteral("2"));
    }
    QCOMPARE(orcamentosErrados(), QStringList());
}

ZELVANI_TEST_GUILESS_MAIN(TstViagensConcorrencia)
#include "tst_viagens_concorrencia.moc"
