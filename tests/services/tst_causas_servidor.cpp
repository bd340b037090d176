// The server's failures an office meets reach the user by their Portuguese cause, with the
// server's own text only in the report's detail.
#include "services/pesquisa_tabelas.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/sessao.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// The dialog text breaks its lines with a lone carriage return, and falhasReais compares the whole
// message exactly, so a line feed here would fail.
const QString CR = QStringLiteral("\r");

} // namespace

// Two data-driven tests. causas checks the lookup tables alone, from SQLSTATE to number and from
// number to text. falhasReais makes a live server fail and follows that failure through the
// exception's number and description into the recorded dialog.
class TstCausasServidor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void causas_data();
    void causas();
    void falhasReais_data();
    void falhasReais();
};

// The texts are looked up by number, so states that share a number must share their wording. For
// example 57P02 and 57P03 both give -2147023781, and 40001 and 40P01 both give -2147023765.
void TstCausasServidor::causas_data()
{
    QTest::addColumn<QString>("estado");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("relatorio");   // the run-time error report's explanation
    QTest::addColumn<QString>("reportado");   // the error reporter's text

    const QString disco = QStringLiteral("O disco do servidor de base de dados está cheio");
    const QString memoria = QStringLiteral("O servidor de base de dados ficou sem memória");
    const QString ligacoes = QStringLiteral("O servidor de base de dados não aceita mais ligações");
    const QString recursos = QStringLiteral("O servidor de base de dados não tem recursos livres para executar o comando");
    const QString bloqueio = QStringLiteral("O registo ou a tabela está bloqueado por outra sessão da base de dados");
    const QString terminada = QStringLiteral("A sessão foi terminada pelo administrador ou pelo encerramento do servidor");
    const QString encerrado = QStringLiteral("O servidor de base de dados está a ser encerrado ou reiniciado");
    const QString repetir =
        QStringLiteral("A operação colidiu com outra sessão da base de dados e foi anulada: tente novamente");
    const QString permissao = QStringLiteral("O login não tem permissão para esta operação no servidor de base de dados");

    QTest::newRow("disk full") << "53100" << -2147024784 << disco << disco;
    QTest::newRow("out of memory") << "53200" << -2147024882 << memoria << memoria;
    QTest::newRow("too many connections") << "53300" << -2147024825 << ligacoes << ligacoes;
    QTest::newRow("configuration limit") << "53400" << -2147023446 << recursos << recursos;
    QTest::newRow("lock not available") << "55P03" << -2147024863 << bloqueio << bloqueio;
    QTest::newRow("ended by the administrator") << "57P01" << -2147023660 << terminada << terminada;
    QTest::newRow("crash shutdown") << "57P02" << -2147023781 << encerrado << encerrado;
    QTest::newRow("cannot connect now") << "57P03" << -2147023781 << encerrado << encerrado;
    QTest::newRow("serialization") << "40001" << -2147023765 << repetir << repetir;
    QTest::newRow("deadlock") << "40P01" << -2147023765 << repetir << repetir;
    QTest::newRow("no permission") << "42501" << -2147217911 << permissao << permissao;
    // Cancelled by its time limit or by a cancel request: still the time-out of old.
    QTest::newRow("cancelled")
        << "57014" << -2147217871 << "O tempo máximo de ligação / execução do comando foi expirado"
        << "Expirou o tempo da ligação/Execução";
    // In this row and the one before, the report and the reporter word the cause differently,
    // which is why the table needs two text columns.
    QTest::newRow("internal error stays the general failure")
        << "XX000" << -2147467259 << "Falha na ligação ao servidor ou não pode abrir mais ligações na transação corrente"
        << "Falha na Ligação ao Servidor ou não pode abrir mais Ligações na Transacção";
}

void TstCausasServidor::causas()
{
    QFETCH(QString, estado);
    QFETCH(int, numero);
    QFETCH(QString, relatorio);
    QFETCH(QString, reportado);
    // A mismatch leaves the function here, so the two text checks below run only once the state is
    // known to give this number.
    QCOMPARE(NumeroErroSqlState(estado), numero);
    QCOMPARE(TextoErro(numero), relatorio);
    QCOMPARE(PesquisaTabelas::TextoErroReportado(numero), reportado);
}

// The flag bloqueio picks both the time limit to set and the statement to run. The state and the
// cause are what that pair must produce.
void TstCausasServidor::falhasReais_data()
{
    QTest::addColumn<bool>("bloqueio");
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("causa");
    QTest::newRow("statement time limit") << false << "57014" << "Expirou o tempo da ligação/Execução";
    QTest::newRow("lock held by another session")
        << true << "55P03" << "O registo ou a tabela está bloqueado por outra sessão da base de dados";
}

void TstCausasServidor::falhasReais()
{
    QFETCH(bool, bloqueio);
    QFETCH(QString, estado);
    QFETCH(QString, causa);

    TestDatabase bd(QStringLiteral("causas_servidor"));
    bd.exec(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, nome text)"));
    bd.exec(QStringLiteral("INSERT INTO t VALUES (1, 'a')"));

    // The other session keeps the row locked in an open transaction.
    QSqlDatabase outra = TestCluster::get().superuserConnection(QStringLiteral("outra"), bd.name());
    QVERIFY(outra.open());
    QSqlQuery qo(outra);
    QVERIFY(qo.exec(QStringLiteral("BEGIN")));
    // FOR UPDATE makes any other session's UPDATE of row 1 wait until this transaction ends. The
    // pg_sleep row never touches t, so the lock has no effect there.
    QVERIFY(qo.exec(QStringLiteral("SELECT * FROM t WHERE id = 1 FOR UPDATE")));

    const QSqlDatabase db = bd.connection();
    // A plain SET lasts for the session, so it still applies to the next statement on db. Without
    // the limit the UPDATE would wait forever, because the lock is released only further down in
    // this same function. The 200 ms are far below the 5 seconds of pg_sleep.
    Consulta::executa(db, bloqueio ? "SET lock_timeout = '200ms'" : "SET statement_timeout = '200ms'");
    QString descricao;
    qint32 numero = 0;
    try {
        Consulta::executa(db, bloqueio ? "UPDATE t SET nome = 'b' WHERE id = 1" : "SELECT pg_sleep(5)");
        // Reached only if the server let the statement finish. QFAIL leaves the function, so the
        // checks below never run with numero still 0.
        QFAIL("the statement should have failed");
    } catch (const RuntimeError &e) {
        numero = e.number();
        descricao = e.info().description;
    }
    QCOMPARE(numero, NumeroErroSqlState(estado));
    // The description is quoted in the message compared below. An empty one would let that
    // comparison pass without showing any server text.
    QVERIFY(!descricao.isEmpty());

    // Created before the call to Erros so that the dialog is recorded in calls.
    RecordingPrompter prompter;
    PesquisaTabelas::partilhado().Erros(numero, std::as_const(descricao), QStringLiteral("Viagens"),
                                        QStringLiteral("Gravar"));
    // Exactly one dialog is expected, and this check also makes calls[0] valid on the next line.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    // The expected layout is a heading, a blank line, the Portuguese cause, a blank line, and the
    // server's own text between "[ " and " ]".
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Processo/Validação não Executado") + CR + CR + causa + CR + CR
                                             + QStringLiteral("[ ") + descricao + QStringLiteral(" ]"));

    QVERIFY(qo.exec(QStringLiteral("ROLLBACK")));
    // Qt wants no query or handle left on a connection when it is removed. The query is therefore
    // emptied first, then the connection is closed and its handle replaced, and only then is the
    // name removed. The name must be free again because the next data row also registers "outra".
    qo = QSqlQuery();
    outra.close();
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("outra"));
    // Called while bd still exists, since bd is destroyed on leaving this function.
    PesquisaTabelas::partilhado().FechaLigacaoErros();
}

ZELVANI_TEST_GUILESS_MAIN(TstCausasServidor)
#include "tst_causas_servidor.moc"
