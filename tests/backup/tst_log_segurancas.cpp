/*
 * Checks the backup log against a real database: writing a line as given, registering an event,
 * putting lost lines back after a restore, and reading lines for the viewer. Each test starts on a
 * new database from init, acts through the LogSegurancas functions, and mostly compares the whole
 * table as text. Grava_LogSegurancas stores the values it receives, whereas a new event from
 * Regista_LogSegurancas carries the server's time and session login. Le_LogSegurancas must run
 * before the data is replaced, since the list it fills is what Regista_LogSegurancas later uses to
 * find the missing lines.
 */
#include "apoio_backup.h"
#include "backup/log_segurancas_dados.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"

#include <QtTest>

using namespace LogSegurancas;

namespace {

// A line the server stamped this minute reads "agora".
QStringList tabela(const QSqlDatabase &db)
{
    // Gives one text per row, fields joined by bars and NULL as "<null>", so that NULL and empty
    // stay distinct. Ordering by numregisto shows the order of insertion, not of date.
    return apoio::linhas(db, "SELECT CASE WHEN datasys > localtimestamp - interval '1 minute' THEN 'agora' "
                             "ELSE coalesce(to_char(datasys, 'YYYY-MM-DD HH24:MI:SS'), '<null>') END, utilizador, accao, "
                             "posto, destino, sucesso FROM logsegurancas ORDER BY numregisto");
}

// Written as the program's work role, a line says what the server knows: its own clock, the
// session's login, and the workstation of the login's presence (none here, over the socket).
QString carimbada(const QString &resto)
{
    // The rest starts at the action: "0|||-1" is action 0, empty station, empty destination and
    // outcome -1.
    return QStringLiteral("agora|%1|%2").arg(TestCluster::get().superuser, resto);
}

} // namespace

class TstLogSegurancas : public QObject {
    Q_OBJECT
private slots:
    void init();
    void grava_data();
    void grava();
    void regista();
    void repoeSoOQueFalta();
    void semLigacaoNadaMuda();
    void visor_data();
    void visor();

private:
    // Owns the current test's database; replacing or resetting it drops the old object.
    std::unique_ptr<TestDatabase> m_bd;
};

void TstLogSegurancas::init()
{
    // Without this, the new database would be created while the old one still existed, because the
    // assignment destroys the old object only after its right side has run.
    m_bd.reset();
    m_bd = apoio_backup::baseDados("logseg");
}

void TstLogSegurancas::grava_data()
{
    // QVariant columns let a row pass a null, which an int column could not carry.
    QTest::addColumn<QVariant>("accao");
    QTest::addColumn<QVariant>("sucesso");
    QTest::addColumn<QString>("linha");
    // Action 0 has no success or failure, so the 0 passed as outcome is stored as -1. Action 2
    // with the same 0 keeps it.
    QTest::newRow("aviso guarda -1") << QVariant(0) << QVariant(0) << "2020-05-06 07:08:09|ana|0|P|<null>|-1";
    QTest::newRow("cópia bem sucedida") << QVariant(1) << QVariant(1) << "2020-05-06 07:08:09|ana|1|P|<null>|1";
    QTest::newRow("reposição falhada") << QVariant(2) << QVariant(0) << "2020-05-06 07:08:09|ana|2|P|<null>|0";
    QTest::newRow("acção nula") << QVariant() << QVariant() << "2020-05-06 07:08:09|ana|<null>|P|<null>|<null>";
}

void TstLogSegurancas::grava()
{
    QFETCH(QVariant, accao);
    QFETCH(QVariant, sucesso);
    QFETCH(QString, linha);
    // The date, user and station are stored as passed, and the null destination stays NULL instead
    // of becoming empty.
    QVERIFY(Grava_LogSegurancas(m_bd->connection(), {"2020-05-06 07:08:09", "ana", accao, "P", QVariant(), sucesso}));
    QCOMPARE(tabela(m_bd->connection()), QStringList{linha});
    // A refused row: false, nothing said.
    QVERIFY(!Grava_LogSegurancas(m_bd->connection(), {"não é data", "ana", 1, "P", "", 1}));
}

void TstLogSegurancas::regista()
{
    // The program's clock is set to 2024, yet the lines must read "agora": this proves the time
    // comes from the server.
    FixedClock relogio(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 750), Qt::UTC));
    // The name passed is not what ends up in the line; the expected text has the session's login.
    Regista_LogSegurancas("rui", 0, "", 0);
    Regista_LogSegurancas("rui", 1, "/copias/ExportaZelvani.zip", 1);
    QCOMPARE(tabela(m_bd->connection()),
             QStringList({carimbada("0|||-1"), carimbada("1||/copias/ExportaZelvani.zip|1")}));
}

void TstLogSegurancas::repoeSoOQueFalta()
{
    m_bd->exec("INSERT INTO logsegurancas (datasys, utilizador, accao, posto, destino, sucesso) VALUES "
               "('2020-01-01 10:00:00', 'ana', 1, 'P', 'a', 1), ('2020-01-01 10:00:00', 'ana', 1, 'P', 'a', 1), "
               "(NULL, NULL, NULL, NULL, NULL, NULL), ('2019-01-01 00:00:00', 'rui', 0, 'Q', '', -1)");
    // Read in date order: the NULL line, then 2019, then the two equal ones from 2020.
    QList<RegistoLogSegurancas> guardados;
    Le_LogSegurancas(guardados);
    QCOMPARE(guardados.size(), 4);
    // NULL dates first, NULL fields stay NULL.
    QVERIFY(guardados[0].DataSys.isNull() && guardados[0].Accao.isNull() && guardados[0].Sucesso.isNull());
    QCOMPARE(guardados[1].DataSys.toString(), QStringLiteral("2019-01-01 00:00:00"));

    // The restored data brought one of the two equal copies back and lost the rest.
    m_bd->exec("DELETE FROM logsegurancas");
    m_bd->exec("INSERT INTO logsegurancas (datasys, utilizador, accao, posto, destino, sucesso) VALUES "
               "('2020-01-01 10:00:00', 'ana', 1, 'P', 'a', 1)");
    FixedClock relogio(QDate(2024, 3, 1), QTime(12, 0));
    // Equal lines are matched by count, not just by presence: two were saved and one is there, so
    // one is added. The call's own entry goes in first, then the three missing lines in the order
    // read, with their original dates and users, making five in all.
    Regista_LogSegurancas("ana", 2, "/c/ExportaZelvani.zip", 1, guardados);
    QCOMPARE(tabela(m_bd->connection()),
             QStringList({"2020-01-01 10:00:00|ana|1|P|a|1", carimbada("2||/c/ExportaZelvani.zip|1"),
                          "<null>|<null>|<null>|<null>|<null>|<null>", "2019-01-01 00:00:00|rui|0|Q||-1",
                          "2020-01-01 10:00:00|ana|1|P|a|1"}));
    // Written back again (a second refused restore): nothing new but its own entry.
    Regista_LogSegurancas("ana", 2, "/c/ExportaZelvani.zip", 0, guardados);
    QCOMPARE(tabela(m_bd->connection()).size(), 6);
}

void TstLogSegurancas::semLigacaoNadaMuda()
{
    // Nothing is expected to answer on port 1, so both calls fail to connect. The table is still
    // read through the test database's own connection.
    EstadoLogin::actual().ServidorActual = "127.0.0.1:1";
    QList<RegistoLogSegurancas> guardados{{QVariant(), "x", 1, "", "", 1}};
    Le_LogSegurancas(guardados);
    // A failed read leaves the list as it was; emptying it would lose lines already saved.
    QCOMPARE(guardados.size(), 1);
    Regista_LogSegurancas("ana", 1, "d", 1);
    QVERIFY(tabela(m_bd->connection()).isEmpty());
}

void TstLogSegurancas::visor_data()
{
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    QTest::addColumn<QString>("accao");
    QTest::addColumn<QString>("utilizador");
    QTest::addColumn<QStringList>("destinos");
    // Newest first, with the undated line last.
    QTest::newRow("tudo") << "" << "" << "" << "" << QStringList{"d4", "d3", "d2", "d1", "d0"};
    // The end date covers its whole day: d3 is at 00:00:00 and d4 at 23:59:59.
    QTest::newRow("último dia inteiro") << "2024-03-01" << "2024-03-01" << "" << "" << QStringList{"d4", "d3"};
    // Reversed dates are not swapped; they simply find nothing.
    QTest::newRow("datas trocadas") << "2024-03-02" << "2024-03-01" << "" << "" << QStringList{};
    QTest::newRow("acção") << "" << "" << "2" << "" << QStringList{"d3"};
    // Matches any part of the name in either case: ana, joana and ANA.
    QTest::newRow("utilizador em parte") << "" << "" << "" << "AN" << QStringList{"d4", "d2", "d1"};
    QTest::newRow("sublinhado é curinga") << "" << "" << "" << "a_a" << QStringList{"d4", "d2", "d1"};
    // A single backslash once compiled. It is the default escape character in a PostgreSQL LIKE
    // pattern, so it has to be taken literally to find the user x\y.
    QTest::newRow("barra literal") << "" << "" << "" << "\\" << QStringList{"d0"};
}

void TstLogSegurancas::visor()
{
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    QFETCH(QString, accao);
    QFETCH(QString, utilizador);
    QFETCH(QStringList, destinos);
    m_bd->exec("INSERT INTO logsegurancas (datasys, utilizador, accao, posto, destino, sucesso) VALUES "
               "(NULL, 'x\\y', 1, 'P', 'd0', 0), ('2024-01-31 23:59:59', 'ana', 0, 'P', 'd1', -1), "
               "('2024-02-29 08:00:00', 'joana', 1, 'P', 'd2', 1), ('2024-03-01 00:00:00', 'rui', 2, 'P', 'd3', 0), "
               "('2024-03-01 23:59:59', 'ANA', 1, 'P', 'd4', 1)");
    const auto linhas = linhasVisor(m_bd->connection(), {inicio, fim, accao, utilizador});
    QStringList r;
    for (const LinhaVisor &l : linhas)
        r << l.Destino;
    QCOMPARE(r, destinos);
    // Only the unfiltered case returns five lines, and there the indexes are fixed: 0 is d4, 1 is
    // d3, 3 is d1 and 4 is d0.
    if (destinos.size() == 5) {
        QCOMPARE(linhas[0].Hora, QStringLiteral("23:59:59"));
        QCOMPARE(linhas[0].Accao, QStringLiteral("Segurança"));
        QCOMPARE(linhas[0].Sucesso, QStringLiteral("Bem Sucedido"));
        QCOMPARE(linhas[1].Accao, QStringLiteral("Reposição"));
        QCOMPARE(linhas[1].Sucesso, QStringLiteral("Mal Sucedido"));
        QCOMPARE(linhas[3].Accao, QStringLiteral("Aviso"));
        // Outcome -1 shows as blank, neither success nor failure.
        QCOMPARE(linhas[3].Sucesso, QString());
        QCOMPARE(linhas[4].Data, QString());
    }
}

ZELVANI_TEST_MAIN(TstLogSegurancas)
#include "tst_log_segurancas.moc"
