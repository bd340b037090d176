// The teller: every SQLSTATE the program can meet told in Portuguese, never in the server's
// words; the program's own refusals told as its functions raised them; real refusals of the
// test cluster (a deadlock between two sessions, a statement's and a lock's time limit, a
// missing right) told through the query kit; the deadlock's other sessions read from its detail.
#include "support/main_teste.h"
#include "support/test_database.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/frases_servidor.h"
#include "util/ligacao_pq.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <libpq-fe.h>

namespace {

// Written out in full here, so that a change to the sentence for a lost connection has to be made
// in the test too.
const QString SemResposta = QStringLiteral("Não foi possível comunicar com o servidor de base de dados: a ligação "
                                           "falhou ou foi perdida.");

// A refusal as the driver hands it over: libpq's message and QPSQL's "(SQLSTATE)" after it.
QSqlError doDriver(const QString &estado, const QString &mensagem)
{
    // The state travels twice, at the end of the text and as the native error code. With state
    // 55P03 the text ends in "(55P03)"; with an empty state nothing is added, which is how a
    // failure without any server answer is imitated.
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"),
                     mensagem + (estado.isEmpty() ? QString() : QStringLiteral("(%1)").arg(estado)),
                     QSqlError::StatementError, estado);
}

// The server's English words (six letters or more, outside the names it quotes) that a
// sentence holds; "password" is the program's word as well.
QStringList palavrasDoServidor(const QString &frase, const QString &servidor)
{
    // Quoted and parenthesised parts are dropped before the search, because the teller may repeat
    // the names and values the server quotes. From `role "ana" already exists` the words left to
    // look for are "already" and "exists"; "role" is too short to count.
    static const QRegularExpression citacao(QStringLiteral("\"[^\"]*\"|\\([^)]*\\)"));
    static const QRegularExpression palavra(QStringLiteral("\\b[A-Za-z_]{6,}\\b"));
    QString semCitacoes = servidor;
    semCitacoes.remove(citacao);
    QStringList r;
    for (const QRegularExpressionMatch &m : palavra.globalMatch(semCitacoes)) {
        const QString p = m.captured(0);
        // Settings the administrator must change are named as the server names them.
        if (!p.contains(u'_') && p != u"password" && frase.contains(p, Qt::CaseInsensitive) && !r.contains(p))
            r << p;
    }
    // ERROR and HINT have fewer than six letters and escape the pattern above, so the labels are
    // looked for on their own, in capitals, whatever the server's message held.
    if (frase.contains(QStringLiteral("ERROR")) || frase.contains(QStringLiteral("DETAIL"))
        || frase.contains(QStringLiteral("HINT")) || frase.contains(QStringLiteral("CONTEXT")))
        r << QStringLiteral("(rótulo do servidor)");
    // An empty list is the pass. Callers print the sentence when it is not empty, so a failure
    // shows what leaked.
    return r;
}

} // namespace

// The first group of slots feeds hand-made texts to the teller and opens no database. The second
// provokes real refusals on the test cluster, each in a database of its own, and compares them
// with the same sentences, so the hand-made texts are backed by what the server really sends.
class TstFrasesServidor : public QObject {
    Q_OBJECT

private slots:
    void cadaEstado_data();
    void cadaEstado();
    void recusasDoPrograma_data();
    void recusasDoPrograma();
    void erroFeitoPeloPrograma();
    void pidsDoImpasse_data();
    void pidsDoImpasse();

    void impasseReal();
    void tempoDoComando_data();
    void tempoDoComando();
    void esperaPorBloqueio();
    void semPermissao();
    void recusaPropriaReal();

private:
    // Opens another session on the database of bd. The caller closes it, lets its last copy go out
    // of scope and then removes the connection by name.
    static QSqlDatabase segunda(const TestDatabase &bd, const QString &nome);
};

// Each state the program's code tests or maps, and each its own server functions raise, with
// the server's message for it: told by the table, with the classic number kept.
void TstFrasesServidor::cadaEstado_data()
{
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("frase");

    // The row's name doubles as the state: its first five characters are the SQLSTATE, and
    // anything after them only keeps the names apart, as in "53200 bloqueios". An empty third
    // argument stands for the state's ordinary sentence, so a row passes one only when a name or
    // value must follow it.
    const auto linha = [](const char *estado, const QString &servidor, const QString &frase = QString()) {
        QTest::newRow(estado) << QString::fromLatin1(estado) << servidor
                              << (frase.isEmpty() ? FraseEstadoSql(QString::fromLatin1(estado).left(5)) : frase);
    };
    // The context names a PL/pgSQL function, but the line ends "at SQL statement" and not "at
    // RAISE": the refusal is the server's, so the sentence of the state is expected.
    linha("40P01",
          QStringLiteral("ERROR:  deadlock detected\nDETAIL:  Process 10721 waits for ShareLock on transaction 9171; "
                         "blocked by process 10722.\nProcess 10722 waits for ShareLock on transaction 9170; blocked by "
                         "process 10721.\nHINT:  See server log for query details.\nCONTEXT:  while updating tuple (0,1) "
                         "in relation \"movcentrocustosorc\"\nSQL statement \"UPDATE movcentrocustosorc SET executado = "
                         "executado + 1\"\nPL/pgSQL function m_trigger() line 40 at SQL statement\n"));
    linha("40001", QStringLiteral("ERROR:  could not serialize access due to concurrent update\n"));
    linha("57014",
          QStringLiteral("ERROR:  canceling statement due to statement timeout\nCONTEXT:  SQL statement \"INSERT INTO "
                         "public.movviagens_linhas (idprocesso) VALUES ($1)\"\n"));
    linha("55P03", QStringLiteral("ERROR:  canceling statement due to lock timeout\n"));
    // The database name is quoted here and still not expected in the sentence. Whether a quoted
    // name is repeated depends on the state, and rows without a third argument expect none.
    linha("55006", QStringLiteral("ERROR:  database \"zelvani\" is being accessed by other users\nDETAIL:  There is 1 other "
                                  "session using the database.\n"));
    linha("53100", QStringLiteral("ERROR:  could not extend file \"base/16384/16385\": No space left on device\nHINT:  Check "
                                  "free disk space.\n"));
    linha("53200", QStringLiteral("ERROR:  out of memory\nDETAIL:  Failed on request of size 8192.\n"));
    linha("53300", QStringLiteral("FATAL:  sorry, too many clients already\n"));
    linha("53400", QStringLiteral("ERROR:  temporary file size exceeds temp_file_limit (1024kB)\n"));
    linha("53000", QStringLiteral("ERROR:  insufficient resources\n"));
    linha("57P01", QStringLiteral("FATAL:  terminating connection due to administrator command\n"));
    linha("57P02", QStringLiteral("FATAL:  terminating connection because of crash of another server process\n"));
    linha("57P03", QStringLiteral("FATAL:  the database system is shutting down\n"));
    linha("57P05", QStringLiteral("FATAL:  terminating connection due to idle-session timeout\n"));
    linha("08000", QStringLiteral("ERROR:  connection exception\n"));
    // This text comes from libpq and not from the server, so it has no ERROR label and runs over
    // several lines with tabs.
    linha("08006", QStringLiteral("server closed the connection unexpectedly\n\tThis probably means the server terminated "
                                  "abnormally\n\tbefore or while processing the request.\n"));
    linha("08P01", QStringLiteral("FATAL:  invalid frontend message type 0\n"));
    linha("28P01", QStringLiteral("FATAL:  password authentication failed for user \"ana\"\n"));
    linha("28000", QStringLiteral("FATAL:  role \"ana\" is not permitted to log in\n"));
    linha("42501", QStringLiteral("ERROR:  permission denied for table movviagens\n"));
    // The constraint the server quotes follows the sentence in parentheses. The key's value, which
    // stands unquoted in the DETAIL line, must not.
    linha("23505",
          QStringLiteral("ERROR:  duplicate key value violates unique constraint \"movviagens_idx_idprocesso\"\nDETAIL:  "
                         "Key (idprocesso)=(0000000077) already exists.\n"),
          FraseEstadoSql(QStringLiteral("23505")) + QStringLiteral(" (movviagens_idx_idprocesso)"));
    // Two quoted names are both repeated, in the order of the message and parted by a comma.
    linha("23503", QStringLiteral("ERROR:  insert or update on table \"a\" violates foreign key constraint \"a_b_fkey\"\n"),
          FraseEstadoSql(QStringLiteral("23503")) + QStringLiteral(" (a, a_b_fkey)"));
    linha("23502", QStringLiteral("ERROR:  null value in column \"codigo\" of relation \"tabhoteis\" violates not-null "
                                  "constraint\n"),
          FraseEstadoSql(QStringLiteral("23502")) + QStringLiteral(" (codigo, tabhoteis)"));
    // The domain ci10 is not quoted by the server, so the constraint alone is repeated.
    linha("23514", QStringLiteral("ERROR:  value for domain ci10 violates check constraint \"ci10_check\"\n"),
          FraseEstadoSql(QStringLiteral("23514")) + QStringLiteral(" (ci10_check)"));
    linha("23000", QStringLiteral("ERROR:  integrity constraint violation\n"));
    linha("22001", QStringLiteral("ERROR:  value too long for type character varying(10)\n"));
    linha("22003", QStringLiteral("ERROR:  numeric field overflow\nDETAIL:  A field with precision 19, scale 4 must round "
                                  "to an absolute value less than 10^15.\n"));
    // What is quoted here is the value that was refused and not the name of an object; it is
    // repeated in the same way, as are the two dates below.
    linha("22P02", QStringLiteral("ERROR:  invalid input syntax for type integer: \"abc\"\n"),
          FraseEstadoSql(QStringLiteral("22P02")) + QStringLiteral(" (abc)"));
    linha("22007", QStringLiteral("ERROR:  invalid input syntax for type timestamp: \"31-02\"\n"),
          FraseEstadoSql(QStringLiteral("22007")) + QStringLiteral(" (31-02)"));
    linha("22008", QStringLiteral("ERROR:  date/time field value out of range: \"2024-13-01\"\n"),
          FraseEstadoSql(QStringLiteral("22008")) + QStringLiteral(" (2024-13-01)"));
    linha("22012", QStringLiteral("ERROR:  division by zero\n"));
    linha("22023", QStringLiteral("ERROR:  invalid value for parameter\n"));
    linha("21000", QStringLiteral("ERROR:  more than one row returned by a subquery used as an expression\n"));
    linha("42P01", QStringLiteral("ERROR:  relation \"tabinexistente\" does not exist\n"),
          FraseEstadoSql(QStringLiteral("42P01")) + QStringLiteral(" (tabinexistente)"));
    linha("42703", QStringLiteral("ERROR:  column \"inexistente\" does not exist\n"),
          FraseEstadoSql(QStringLiteral("42703")) + QStringLiteral(" (inexistente)"));
    linha("42704", QStringLiteral("ERROR:  role \"ninguem\" does not exist\n"),
          FraseEstadoSql(QStringLiteral("42704")) + QStringLiteral(" (ninguem)"));
    linha("42710", QStringLiteral("ERROR:  role \"ana\" already exists\n"),
          FraseEstadoSql(QStringLiteral("42710")) + QStringLiteral(" (ana)"));
    linha("42P04", QStringLiteral("ERROR:  database \"zelvani\" already exists\n"),
          FraseEstadoSql(QStringLiteral("42P04")) + QStringLiteral(" (zelvani)"));
    // Just the quoted word is repeated; the LINE part with the statement's text stays out of the
    // sentence.
    linha("42601", QStringLiteral("ERROR:  syntax error at or near \"FROM\"\nLINE 1: SELECT FROM FROM\n"),
          FraseEstadoSql(QStringLiteral("42601")) + QStringLiteral(" (FROM)"));
    // The server writes the function's name without quotes, so there is nothing to repeat, and the
    // hint is left out.
    linha("42883", QStringLiteral("ERROR:  function zelvani_numera_viagem(text) does not exist\nHINT:  No function matches "
                                  "the given name and argument types.\n"));
    linha("3D000", QStringLiteral("FATAL:  database \"nao_existe\" does not exist\n"),
          FraseEstadoSql(QStringLiteral("3D000")) + QStringLiteral(" (nao_existe)"));
    linha("3F000", QStringLiteral("ERROR:  schema \"zelvani_logins\" does not exist\n"),
          FraseEstadoSql(QStringLiteral("3F000")) + QStringLiteral(" (zelvani_logins)"));
    linha("25P02", QStringLiteral("ERROR:  current transaction is aborted, commands ignored until end of transaction "
                                  "block\n"));
    linha("25006", QStringLiteral("ERROR:  cannot execute INSERT in a read-only transaction\n"));
    linha("25001", QStringLiteral("ERROR:  SET TRANSACTION ISOLATION LEVEL must be called before any query\n"));
    linha("25P03", QStringLiteral("FATAL:  terminating connection due to idle-in-transaction timeout\n"));
    linha("54000", QStringLiteral("ERROR:  index row size 3000 exceeds btree version 4 maximum 2704\n"));
    linha("0A000", QStringLiteral("ERROR:  cannot use RETURNING in a rule\n"));
    linha("XX000", QStringLiteral("ERROR:  tuple concurrently updated\n"));
    linha("XX001", QStringLiteral("ERROR:  invalid page in block 7 of relation base/16384/16385\n"));
    // The one state exempt in cadaEstado from the rule that the sentence must not contain the
    // state's own code.
    linha("P0002", QStringLiteral("ERROR:  query returned no rows\n"));
    // The quoted text is a path on the server's disk, so the bare sentence is passed explicitly:
    // this is a state whose quoted part is not repeated.
    linha("58030", QStringLiteral("ERROR:  could not read block 0 in file \"base/1/2\": Input/output error\n"),
          FraseEstadoSql(QStringLiteral("58030")));
    // The server out of room for locks says which setting to raise: told as another's doing.
    linha("53200 bloqueios",
          QStringLiteral("ERROR:  out of shared memory\nHINT:  You might need to increase max_locks_per_transaction.\n"),
          QString());
    // A statement cancelled while it waited for another's row: a time limit or a cancel, told
    // alike, never as a lock (the lock kit names a bounded wait's holder).
    linha("57014 à espera de um registo",
          QStringLiteral("ERROR:  canceling statement due to statement timeout\nCONTEXT:  while updating tuple (0,2) in "
                         "relation \"locker\"\n"));
    linha("57014 cancelado à espera de um registo",
          QStringLiteral("ERROR:  canceling statement due to user request\nCONTEXT:  while locking tuple (0,2) in "
                         "relation \"locker\"\n"));
}

void TstFrasesServidor::cadaEstado()
{
    QFETCH(QString, estado);
    QFETCH(QString, servidor);
    QFETCH(QString, frase);
    // Drops what follows the code in names such as "57014 à espera de um registo", so that the
    // error carries a true five-character state.
    estado = estado.left(5);
    const ErrorInfo info = ErroBaseDados(doDriver(estado, servidor));
    QCOMPARE(info.number, NumeroErroSqlState(estado));
    QCOMPARE(info.source, QStringLiteral("PostgreSQL"));
    QCOMPARE(info.estadoSql, estado);
    // Only the beginning is compared, because doDriver puts the state in parentheses after the
    // server's text.
    QVERIFY(info.detalheServidor.startsWith(servidor));
    // The name is tested just for an ASCII ending, so the accents of other rows, misread as
    // Latin-1, do no harm.
    const QString linha = QString::fromLatin1(QTest::currentDataTag());
    if (linha.endsWith(u"bloqueios")) {
        // Another session filled it, and the administrator knows; not the user's save's doing.
        QVERIFY2(info.description.contains(QStringLiteral("outra sessão encheu a tabela de bloqueios"))
                     && info.description.contains(QStringLiteral("administrador do servidor foi avisado"))
                     && !info.description.contains(QStringLiteral("max_locks_per_transaction")),
                 qPrintable(info.description));
        // The empty third argument of this row became the ordinary sentence of 53200 in linha, so
        // frase cannot serve as the expectation. The row has to get a sentence different from that
        // one.
        QVERIFY(info.description != FraseEstadoSql(estado));
    } else {
        QCOMPARE(info.description, frase);
    }
    // A state the program meets has its sentence or its class's, never the general one.
    if (estado != u"P0002")
        QVERIFY2(!FraseEstadoSql(estado).contains(estado), qPrintable(FraseEstadoSql(estado)));
    // A name repeated in parentheses does not count as a leak, since the server's quoted parts are
    // removed before the words are compared.
    QVERIFY2(palavrasDoServidor(info.description, servidor).isEmpty(),
             qPrintable(palavrasDoServidor(info.description, servidor).join(u' ') + QStringLiteral(" em: ") + info.description));
    // A statement cancelled is never told as a lock.
    if (estado == u"57014")
        QVERIFY2(!info.description.contains(QStringLiteral("bloque")), qPrintable(info.description));
    // The same through libpq's own texts (the commit's and the copies' road).
    QCOMPARE(ErroServidor(estado, servidor).description, info.description);
}

// The program's own server functions speak Portuguese: their RAISE (any state, the server's
// standard ones too) and the program's own class reach the user as written. The server's
// refusal inside a program function (a statement it ran) is still the server's.
void TstFrasesServidor::recusasDoPrograma_data()
{
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("frase");

    const QString so = QStringLiteral("Só um administrador do programa pode alterar os acessos dos utilizadores.");
    // The state is the one the server uses for its own permission denied. What sets this row apart
    // from the later 42501 row is the first context line, "at RAISE" here and a statement the
    // function ran there.
    QTest::newRow("42501 do programa")
        << "42501"
        << "ERROR:  " + so + "\nCONTEXT:  PL/pgSQL function acessos_guarda() line 12 at RAISE\n" << so;
    const QString limite = QStringLiteral("Uma transação não pode fazer o inventário de acessos de mais de 10 utilizadores.");
    // Only the first context line tells who refused. The outer lines, a SQL statement and a
    // PERFORM, show how the function was called and must not turn the sentence into the server's.
    QTest::newRow("54000 do programa, chamada por outra função")
        << "54000"
        << "ERROR:  " + limite
               + "\nCONTEXT:  PL/pgSQL function zelvani_inventario(text) line 9 at RAISE\nSQL statement \"SELECT "
                 "zelvani_inventario(p_login)\"\nPL/pgSQL function zelvani_acessos(text) line 4 at PERFORM\n"
        << limite;
    const QString esgotada = QStringLiteral("O número de processo seguinte (10000000000) excede 10 dígitos: a viagem "
                                            "9999999999 tem o maior número de processo possível.");
    // A state of the program's own class needs no context line to be told as written.
    QTest::newRow("ZV001") << "ZV001" << "ERROR:  " + esgotada + "\n" << esgotada;
    const QString sessao = QStringLiteral("Esta sessão não tem nenhuma viagem por numerar.");
    // P0002 is also what the server gives for a query without rows, as in cadaEstado_data; raised
    // by a function of the program, its text wins.
    QTest::newRow("P0002 do programa")
        << "P0002" << "ERROR:  " + sessao + "\nCONTEXT:  PL/pgSQL function zelvani_numera_viagem(text,json,json) line 6 "
                                            "at RAISE\n"
        << sessao;
    // A passenger's name may hold a line break: the sentence keeps it.
    const QString duasLinhas = QStringLiteral("A viagem 0000000001 (passageiro Ana\nSilva) tem o maior número.");
    // The sentence runs up to the CONTEXT label and not to the first line break, or the
    // passenger's name would be cut after "Ana".
    QTest::newRow("frase em duas linhas")
        << "ZV001" << "ERROR:  " + duasLinhas + "\nCONTEXT:  PL/pgSQL function f() line 1 at RAISE\n" << duasLinhas;
    // A function of the program is named in the context, yet it raised nothing: a statement it ran
    // was refused, so the table's name and the server's English must not reach the user.
    QTest::newRow("recusa do servidor dentro de uma função do programa")
        << "42501"
        << "ERROR:  permission denied for table locker\nCONTEXT:  SQL statement \"UPDATE locker SET n = n + 1\"\n"
           "PL/pgSQL function zelvani_numera_viagem(text,json,json) line 30 at SQL statement\n"
        << FraseEstadoSql(QStringLiteral("42501"));
    QTest::newRow("impasse dentro do gatilho do orçamento")
        << "40P01"
        << "ERROR:  deadlock detected\nDETAIL:  Process 1 waits for ShareLock on transaction 2; blocked by process 3."
           "\nCONTEXT:  PL/pgSQL function m_trigger() line 40 at SQL statement\n"
        << FraseEstadoSql(QStringLiteral("40P01"));
    // Both "RAISE" and "PL/pgSQL" occur in this text, but in the quoted word and in the echoed
    // statement, not in a context line. A plain search for either word would take the server's
    // English for a sentence of the program.
    QTest::newRow("a palavra RAISE na mensagem do servidor")
        << "42601" << "ERROR:  syntax error at or near \"RAISE\"\nLINE 1: PL/pgSQL RAISE\n"
        << FraseEstadoSql(QStringLiteral("42601")) + QStringLiteral(" (RAISE)");
}

void TstFrasesServidor::recusasDoPrograma()
{
    QFETCH(QString, estado);
    QFETCH(QString, servidor);
    QFETCH(QString, frase);
    const ErrorInfo info = ErroBaseDados(doDriver(estado, servidor));
    QCOMPARE(info.description, frase);
    // Even when the program's text wins, the number still follows from the state, so code that
    // branches on it works alike for both kinds of refusal.
    QCOMPARE(info.number, NumeroErroSqlState(estado));
    // The detail keeps the whole text, labels and trailing state included; only the description is
    // reduced to the sentence.
    QCOMPARE(info.detalheServidor, servidor + QStringLiteral("(%1)").arg(estado));
}

// An error the program made itself to carry its sentence (a bounded wait naming its holder, the
// login's own values) keeps it; one with no server's answer is a connection failed or lost.
void TstFrasesServidor::erroFeitoPeloPrograma()
{
    const QString espera = QStringLiteral("A leitura esperou demasiado: a tabela está bloqueada por ana (posto1).");
    // Unlike the errors from doDriver, this one has an empty driver text and no label or trailing
    // state in its message. Its state is 55P03, and still the sentence naming the holder must win
    // over the general one for that state.
    const ErrorInfo propria =
        ErroBaseDados(QSqlError(QString(), espera, QSqlError::StatementError, QStringLiteral("55P03")));
    QCOMPARE(propria.description, espera);
    QCOMPARE(propria.number, NumeroErroSqlState(QStringLiteral("55P03")));

    // With no state, the English text of libpq must not be shown: the description is the fixed
    // sentence, and the number is that of an empty state.
    const ErrorInfo perdida = ErroBaseDados(doDriver(
        QString(), QStringLiteral("server closed the connection unexpectedly\n\tThis probably means the server "
                                  "terminated abnormally\n")));
    QCOMPARE(perdida.description, SemResposta);
    QCOMPARE(perdida.number, NumeroErroSqlState(QString()));
    const ErrorInfo semDriver = ErroBaseDados(QSqlError(QStringLiteral("Driver not loaded"),
                                                        QStringLiteral("Driver not loaded"), QSqlError::ConnectionError));
    QCOMPARE(semDriver.description, SemResposta);
    // Null pointers are valid input for both functions, for a connection or a result that never
    // came to exist, and mean that there was no answer.
    QCOMPARE(ErroLigacaoPq(nullptr).description, SemResposta);
    QCOMPARE(ErroResultadoPq(nullptr, nullptr).description, SemResposta);
}

void TstFrasesServidor::pidsDoImpasse_data()
{
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("detalhe");
    QTest::addColumn<int>("proprio");
    QTest::addColumn<QList<int>>("pids");

    // The detail names each waiting process and the one that blocks it, so both numbers occur
    // twice here, and neither may be repeated in the answer.
    const QString dois = QStringLiteral(
        "ERROR:  deadlock detected\nDETAIL:  Process 10721 waits for ShareLock on transaction 9171; blocked by process "
        "10722.\nProcess 10722 waits for ShareLock on transaction 9170; blocked by process 10721.\nHINT:  See server "
        "log for query details.\nCONTEXT:  while updating tuple (0,1) in relation \"t\"\n(40P01)");
    // An own number of 0 means unknown. The first process in the detail is then taken for the
    // refused session, so 10721 is left out and 10722 remains.
    QTest::newRow("dois, o primeiro é o recusado") << "40P01" << dois << 0 << QList<int>{10722};
    // A known own number overrides the order of the lines: with 10722 given, the other session is
    // 10721, although it is listed first.
    QTest::newRow("dois, dito qual é o próprio") << "40P01" << dois << 10722 << QList<int>{10721};
    // The lock descriptions are full of other numbers, such as 23126, 16390 and 77, which must not
    // be read as processes. With 300 as the refused session, 301 and 302 remain in the order of
    // the detail.
    const QString tres = QStringLiteral(
        "ERROR:  deadlock detected\nDETAIL:  Process 300 waits for ExclusiveLock on advisory lock [16384,0,23126,2,2]; "
        "blocked by process 301.\nProcess 301 waits for RowExclusiveLock on relation 16390 of database 16384; blocked "
        "by process 302.\nProcess 302 waits for ShareLock on transaction 77; blocked by process 300.\n");
    QTest::newRow("três, num bloqueio do programa") << "40P01" << tres << 0 << QList<int>{301, 302};
    // The text is that of a deadlock but the state is not, and the state decides: the list is
    // empty.
    QTest::newRow("outra recusa") << "55P03" << dois << 0 << QList<int>{};
    QTest::newRow("sem detalhe") << "40P01" << "ERROR:  deadlock detected\n" << 0 << QList<int>{};
}

void TstFrasesServidor::pidsDoImpasse()
{
    QFETCH(QString, estado);
    QFETCH(QString, detalhe);
    QFETCH(int, proprio);
    QFETCH(QList<int>, pids);
    // The state and the server's detail are the only fields filled in, so the answer cannot lean
    // on the description or the number.
    ErrorInfo info;
    info.estadoSql = estado;
    info.detalheServidor = detalhe;
    QCOMPARE(PidsDoImpasse(info, proprio), pids);
}

QSqlDatabase TstFrasesServidor::segunda(const TestDatabase &bd, const QString &nome)
{
    // The session is opened as superuser, which impasseReal needs to set deadlock_timeout. A
    // failure to open ends the run, because no slot could go on without its second session.
    QSqlDatabase db = TestCluster::get().superuserConnection(nome, bd.name());
    if (!db.open())
        qFatal("second connection: %s", qPrintable(db.lastError().text()));
    return db;
}

// Two sessions, each holding a row the other then asks for: the server refuses one with its
// own English text. The teller tells it, and the other session is read from the detail.
void TstFrasesServidor::impasseReal()
{
    TestDatabase bd(QStringLiteral("frases_impasse"));
    bd.exec(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, n int)"));
    bd.exec(QStringLiteral("INSERT INTO t VALUES (1, 0), (2, 0)"));
    const QSqlDatabase a = bd.connection();
    {
        // b lives in an inner block because Qt wants no copy of a connection in use when
        // removeDatabase is called after it.
        QSqlDatabase b = segunda(bd, QStringLiteral("impasse_b"));
        // Closes b on the early returns of the test macros too, which ends its session and with it
        // the row locks it holds.
        const auto fecha = qScopeGuard([&] { b.close(); });
        // The raw handle is needed to send a statement without waiting for its answer, which
        // QSqlQuery cannot do. It belongs to b's driver and must not be finished here.
        PGconn *pqB = ligacaoPq(b);
        QVERIFY(pqB);
        const int pidA = Consulta::primeiroValor(a, FragmentoSql("SELECT pg_backend_pid()")).toInt();
        const int pidB = PQbackendPID(pqB);
        // The session that waits longer than its deadlock_timeout looks for the cycle: a's.
        Consulta::executa(a, FragmentoSql("SET deadlock_timeout = '100ms'"));
        // With a minute before its own look for a cycle, b never gets to be the one refused: a
        // looks after 100 ms, so the test knows in advance which session gets the error.
        QVERIFY(QSqlQuery(b).exec(QStringLiteral("SET deadlock_timeout = '60s'")));
        Consulta::executa(a, FragmentoSql("BEGIN"));
        // The row lock taken here lasts until the transaction ends: a holds row 1, and b takes row
        // 2 in the same way below.
        Consulta::executa(a, FragmentoSql("UPDATE t SET n = 1 WHERE id = 1"));
        QVERIFY(QSqlQuery(b).exec(QStringLiteral("BEGIN")));
        QVERIFY(QSqlQuery(b).exec(QStringLiteral("UPDATE t SET n = 2 WHERE id = 2")));
        // b waits for a's row without blocking the test.
        QCOMPARE(PQsendQuery(pqB, "UPDATE t SET n = 2 WHERE id = 1"), 1);
        // a asks for b's row once b waits: a's one look for a cycle then finds it.
        QTRY_VERIFY_WITH_TIMEOUT(Consulta::primeiroValor(a, FragmentoSql("SELECT count(*) FROM pg_stat_activity WHERE "
                                                                         "pid = ? AND wait_event_type = 'Lock'",
                                                                         {pidB}))
                                         .toInt()
                                     == 1,
                                 10000);
        // Declared outside the try so that the checks can wait until both sessions are cleaned up;
        // a failed check then leaves no open transaction behind.
        ErrorInfo info;
        try {
            // Closes the circle: a holds row 1 and asks for row 2, while b holds row 2 and waits
            // for row 1. The call blocks for about the 100 ms of deadlock_timeout, until the
            // server refuses it.
            Consulta::executa(a, FragmentoSql("UPDATE t SET n = 1 WHERE id = 2"));
            QFAIL("no deadlock");
        } catch (const RuntimeError &e) {
            info = e.info();
        }
        // Must come before the loop below. The rollback is the end of the failed transaction of a,
        // and b's pending update can then finish.
        Consulta::executa(a, FragmentoSql("ROLLBACK"));
        // libpq takes no new command on a connection until PQgetResult has returned null, so the
        // answer to the statement sent is drained before b is used again through QSqlQuery.
        while (PGresult *r = PQgetResult(pqB))
            PQclear(r);
        QVERIFY(QSqlQuery(b).exec(QStringLiteral("ROLLBACK")));

        QCOMPARE(info.estadoSql, QStringLiteral("40P01"));
        QCOMPARE(info.number, ErroNumero::RepetirOperacao);
        QCOMPARE(info.description, FraseEstadoSql(QStringLiteral("40P01")));
        // The refused session is itself named in the detail, so leaving it out is real work for
        // PidsDoImpasse in the two checks below.
        QVERIFY2(info.detalheServidor.contains(QStringLiteral("Process %1").arg(pidA)), qPrintable(info.detalheServidor));
        QVERIFY2(palavrasDoServidor(info.description, info.detalheServidor).isEmpty(), qPrintable(info.description));
        // Asked once without the own number and once with it: the server lists the refused session
        // first, so both give b alone.
        QCOMPARE(PidsDoImpasse(info), QList<int>{pidB});
        QCOMPARE(PidsDoImpasse(info, pidA), QList<int>{pidB});
    }
    QSqlDatabase::removeDatabase(QStringLiteral("impasse_b"));
}

// A statement the server did not answer in time: told as such, never as a lock, also when it
// was waiting for another session's row.
void TstFrasesServidor::tempoDoComando_data()
{
    QTest::addColumn<bool>("aEsperaDeRegisto");
    QTest::newRow("comando lento") << false;
    QTest::newRow("à espera de um registo de outra sessão") << true;
}

void TstFrasesServidor::tempoDoComando()
{
    QFETCH(bool, aEsperaDeRegisto);
    TestDatabase bd(QStringLiteral("frases_tempo"));
    bd.exec(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, n int)"));
    bd.exec(QStringLiteral("INSERT INTO t VALUES (1, 0)"));
    const QSqlDatabase a = bd.connection();
    ErrorInfo info;
    {
        QSqlDatabase b = segunda(bd, QStringLiteral("tempo_b"));
        const auto fecha = qScopeGuard([&] { b.close(); });
        // The uncommitted update keeps row 1 locked, so the update of a has to wait until its time
        // runs out. In the other row of the table b stays idle and the statement is slow by
        // itself.
        if (aEsperaDeRegisto) {
            QVERIFY(QSqlQuery(b).exec(QStringLiteral("BEGIN")));
            QVERIFY(QSqlQuery(b).exec(QStringLiteral("UPDATE t SET n = 2 WHERE id = 1")));
        }
        // Far below the five seconds of pg_sleep, so the limit always strikes first and the test
        // stays short.
        Consulta::executa(a, FragmentoSql("SET statement_timeout = '150ms'"));
        try {
            Consulta::executa(a, FragmentoSql(aEsperaDeRegisto ? "UPDATE t SET n = 1 WHERE id = 1"
                                                               : "SELECT pg_sleep(5)"));
            QFAIL("the statement was answered");
        } catch (const RuntimeError &e) {
            info = e.info();
        }
        // a has no transaction open, so the cancelled statement was undone alone and the session
        // takes this command at once, without a rollback.
        Consulta::executa(a, FragmentoSql("RESET statement_timeout"));
        // The result is ignored: in the slow statement's case b has no transaction, and PostgreSQL
        // answers a ROLLBACK there with a mere warning.
        QSqlQuery(b).exec(QStringLiteral("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tempo_b"));
    QCOMPARE(info.estadoSql, QStringLiteral("57014"));
    QCOMPARE(info.number, ErroNumero::TempoExpirado);
    // Makes sure the cancel came from the time limit, since 57014 is also the state of a cancel
    // asked for by a user.
    QVERIFY2(info.detalheServidor.contains(QStringLiteral("statement timeout")), qPrintable(info.detalheServidor));
    QVERIFY2(palavrasDoServidor(info.description, info.detalheServidor).isEmpty(), qPrintable(info.description));
    QCOMPARE(info.description, FraseEstadoSql(QStringLiteral("57014")));
    // The stem covers "bloqueio" as well as "bloqueado". It matters most in the row where the
    // statement really was waiting for a lock.
    QVERIFY(!info.description.contains(QStringLiteral("bloque")));
}

// lock_timeout: the row another session holds.
void TstFrasesServidor::esperaPorBloqueio()
{
    TestDatabase bd(QStringLiteral("frases_bloqueio"));
    bd.exec(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, n int)"));
    bd.exec(QStringLiteral("INSERT INTO t VALUES (1, 0)"));
    const QSqlDatabase a = bd.connection();
    ErrorInfo info;
    {
        QSqlDatabase b = segunda(bd, QStringLiteral("bloqueio_b"));
        const auto fecha = qScopeGuard([&] { b.close(); });
        QVERIFY(QSqlQuery(b).exec(QStringLiteral("BEGIN")));
        // FOR UPDATE locks the row without changing it, which is enough to make the DELETE of a
        // wait.
        QVERIFY(QSqlQuery(b).exec(QStringLiteral("SELECT * FROM t WHERE id = 1 FOR UPDATE")));
        // This limit counts only the time spent waiting for a lock and gives 55P03;
        // statement_timeout, used in tempoDoComando, would give 57014 for the same wait. Here the
        // sentence may speak of a lock.
        Consulta::executa(a, FragmentoSql("SET lock_timeout = '150ms'"));
        try {
            Consulta::executa(a, FragmentoSql("DELETE FROM t WHERE id = 1"));
            QFAIL("the row was deleted");
        } catch (const RuntimeError &e) {
            info = e.info();
        }
        Consulta::executa(a, FragmentoSql("RESET lock_timeout"));
        QSqlQuery(b).exec(QStringLiteral("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bloqueio_b"));
    QCOMPARE(info.estadoSql, QStringLiteral("55P03"));
    QCOMPARE(info.number, ErroNumero::BloqueioIndisponivel);
    QCOMPARE(info.description, FraseEstadoSql(QStringLiteral("55P03")));
    QVERIFY2(palavrasDoServidor(info.description, info.detalheServidor).isEmpty(), qPrintable(info.description));
}

// The server's permission denied, for a role without the right.
void TstFrasesServidor::semPermissao()
{
    TestDatabase bd(QStringLiteral("frases_permissao"));
    // Roles belong to the whole cluster and not to one database, so the process number keeps two
    // runs at the same time from sharing a role. The DROP below clears one left by an earlier run
    // that had the same number.
    const QString papel = QStringLiteral("frases_sem_direitos_%1").arg(QCoreApplication::applicationPid());
    bd.exec(QStringLiteral("CREATE TABLE t (id int)"));
    bd.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(papel));
    bd.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(papel));
    const QSqlDatabase a = bd.connection();
    // The order counts: the role has no right to drop roles, so the session becomes itself again
    // first. Plain QSqlQuery calls are used because Consulta::executa throws on a refusal, and an
    // exception leaving a scope guard would end the program.
    const auto apaga = qScopeGuard([&] {
        QSqlQuery(a).exec(QStringLiteral("RESET ROLE"));
        QSqlQuery(a).exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(papel));
    });
    // A role name cannot be a bound parameter, so it is put into the text; it is made of fixed
    // letters and a number. From here on a has only the rights of the new role, which was granted
    // none on t.
    Consulta::executa(a, FragmentoSql(QStringLiteral("SET ROLE %1").arg(papel)));
    ErrorInfo info;
    try {
        Consulta::executa(a, FragmentoSql("SELECT * FROM t"));
        QFAIL("the table was read");
    } catch (const RuntimeError &e) {
        info = e.info();
    }
    QCOMPARE(info.estadoSql, QStringLiteral("42501"));
    QCOMPARE(info.number, ErroNumero::SemPermissao);
    QCOMPARE(info.description, FraseEstadoSql(QStringLiteral("42501")));
    QVERIFY2(info.detalheServidor.contains(QStringLiteral("permission denied")), qPrintable(info.detalheServidor));
}

// A function written as the program writes its own refuses in Portuguese with a server's
// standard state: the sentence reaches the user as raised; the server's own refusal of a
// statement inside it is the teller's.
void TstFrasesServidor::recusaPropriaReal()
{
    TestDatabase bd(QStringLiteral("frases_propria"));
    // The condition name insufficient_privilege is state 42501. Any p other than 1 goes on to read
    // a table that does not exist; PL/pgSQL resolves the tables of a statement only when it runs,
    // so creating the function succeeds.
    bd.exec(QStringLiteral(
        "CREATE FUNCTION recusa(p int) RETURNS int LANGUAGE plpgsql AS $$ BEGIN "
        "IF p = 1 THEN RAISE EXCEPTION 'Só um administrador do programa pode %.', 'fazê-lo' "
        "USING ERRCODE = 'insufficient_privilege'; END IF; "
        "RETURN (SELECT n FROM inexistente); END $$"));
    const QSqlDatabase a = bd.connection();
    // Turns the exception into a value so that both refusals can be compared side by side. A call
    // that is not refused gives an empty ErrorInfo, which then fails the check of the state.
    const auto chama = [&](int p) {
        try {
            Consulta::executa(a, FragmentoSql("SELECT recusa(CAST(? AS int))", {p}));
        } catch (const RuntimeError &e) {
            return e.info();
        }
        return ErrorInfo{};
    };
    const ErrorInfo propria = chama(1);
    QCOMPARE(propria.estadoSql, QStringLiteral("42501"));
    // The % in the function's text was filled in by the server, so the sentence arrives complete
    // and without its label or context.
    QCOMPARE(propria.description, QStringLiteral("Só um administrador do programa pode fazê-lo."));
    QCOMPARE(propria.number, ErroNumero::SemPermissao);
    // The same function with the other argument: now a statement inside it fails, so the state's
    // sentence is told, followed by the name the server quoted.
    const ErrorInfo doServidor = chama(2);
    QCOMPARE(doServidor.estadoSql, QStringLiteral("42P01"));
    QCOMPARE(doServidor.description, FraseEstadoSql(QStringLiteral("42P01")) + QStringLiteral(" (inexistente)"));
}

ZELVANI_TEST_MAIN(TstFrasesServidor)
#include "tst_frases_servidor.moc"
