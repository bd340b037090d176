// The order of the program's locks, as the test cluster enforces it: a session that holds a lock
// of the program's and asks for another one placed before a lock or a table it holds is refused
// (ZV004), whatever statement asked; in order, or with the exception lock 8 makes, it goes on.
#include "support/main_teste.h"
#include "support/test_database.h"

#include "app/adatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

class TstOrdemBloqueios : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void ordem_data();
    void ordem();

private:
    std::unique_ptr<TestDatabase> m_bd;
};

void TstOrdemBloqueios::initTestCase()
{
    m_bd = std::make_unique<TestDatabase>(QStringLiteral("ordem_bloqueios"));
    QCOMPARE(ADataBase::ActualizaEstrutura(m_bd->connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
    // Without it nothing below is checked: the cluster the tests run on must ask for it.
    QSqlQuery q(m_bd->connection());
    QVERIFY(q.exec(QStringLiteral("SELECT current_setting('zelvani.verifica_ordem_bloqueios', true)")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("on"));
}

void TstOrdemBloqueios::cleanupTestCase() { m_bd.reset(); }

void TstOrdemBloqueios::ordem_data()
{
    QTest::addColumn<QStringList>("passos");
    QTest::addColumn<bool>("recusado"); // the last step refused, every one before it done
    const QString centros = QStringLiteral("LOCK TABLE movviagens_ccustos IN ROW EXCLUSIVE MODE");
    const QString vez = QStringLiteral("SELECT zelvani_prende_numeracao('x')");
    QTest::newRow("8 after the centre rows") << QStringList{"SELECT zelvani_bloqueia(9)", centros, "SELECT zelvani_bloqueia(8)"}
                                             << true;
    QTest::newRow("the numbering after 8") << QStringList{"SELECT zelvani_bloqueia(8)", "SELECT zelvani_bloqueia(9)"}
                                           << true;
    QTest::newRow("the turn after the centre rows, without 8")
        << QStringList{"SELECT zelvani_bloqueia(9)", centros, vez} << true;
    QTest::newRow("the budgets after the log, without 8")
        << QStringList{"SELECT zelvani_bloqueia(9)", "LOCK TABLE loggeral IN ROW EXCLUSIVE MODE",
                       "SELECT zelvani_bloqueia(2)"}
        << true;
    QTest::newRow("in order") << QStringList{"SELECT zelvani_bloqueia(9)", "SELECT zelvani_bloqueia(8)", centros,
                                             "SELECT zelvani_bloqueia(2)", vez}
                              << false;
    QTest::newRow("the turn after the centre rows, holding 8")
        << QStringList{"SELECT zelvani_bloqueia(8)", centros, "SELECT zelvani_bloqueia(2)", vez} << false;
    QTest::newRow("8 held already") << QStringList{"SELECT zelvani_bloqueia(8)", centros, "SELECT zelvani_bloqueia(8)"}
                                    << false;
    // A statement of a database client's own, holding nothing of the program's: not the
    // program's order to keep.
    QTest::newRow("no lock of the program's held") << QStringList{centros, "SELECT zelvani_bloqueia(8)"} << false;
}

void TstOrdemBloqueios::ordem()
{
    QFETCH(QStringList, passos);
    QFETCH(bool, recusado);
    QSqlDatabase db = m_bd->connection();
    QVERIFY(db.transaction());
    const auto fim = qScopeGuard([&] { db.rollback(); });
    QSqlQuery q(db);
    for (qsizetype i = 0; i < passos.size(); ++i) {
        const bool feito = q.exec(passos.at(i));
        if (i + 1 < passos.size() || !recusado) {
            QVERIFY2(feito, qPrintable(passos.at(i) + QStringLiteral(": ") + q.lastError().text()));
            continue;
        }
        QVERIFY(!feito);
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("ZV004"));
        QVERIFY2(q.lastError().databaseText().contains(QStringLiteral("fora da ordem dos bloqueios")),
                 qPrintable(q.lastError().databaseText()));
    }
}

ZELVANI_TEST_GUILESS_MAIN(TstOrdemBloqueios)
#include "tst_ordem_bloqueios.moc"
