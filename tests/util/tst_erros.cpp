// The run-time error report's exact lines, the error texts and the database error numbers,
// these last from real PostgreSQL failures.
#include "support/main_teste.h"
#include "support/test_database.h"
#include "util/erros_numeros.h"
#include "util/relatorio_erro.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <stdexcept>

// Follows a failure from its origin to the text the user sees. ErroDeExcepcao and ErroBaseDados
// turn a C++ exception or a Qt database error into an ErrorInfo, NumeroErroSqlState gives the
// number for a PostgreSQL state, TextoErro gives the Portuguese text for a number, and
// ComporRelatorioErro joins it all into lines. The number is the link between these steps: a
// number without a text makes the report lose its explanation line. The tables check each function
// by plain calls, while databaseFailuresMapped needs a running PostgreSQL server and
// failedConnectionIsGeneralFailure needs the QPSQL driver.
class TstErros : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportLines_data();
    void reportLines();
    void errorTexts_data();
    void errorTexts();
    void sqlStateNumbers_data();
    void sqlStateNumbers();
    void databaseFailuresMapped_data();
    void databaseFailuresMapped();
    void failedConnectionIsGeneralFailure();
    void exceptionsCarryClassicNumbers();
};

// The first four columns are the caller's own arguments and the three that begin with p are the
// pending error. Report lines are parted by a lone carriage return, with none after the last.
// Procedure, step, source and explanation lines are left out when they have nothing to show.
void TstErros::reportLines_data()
{
    QTest::addColumn<QString>("procName");
    QTest::addColumn<int>("passo");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<int>("pNumero");
    QTest::addColumn<QString>("pFonte");
    QTest::addColumn<QString>("pDescricao");
    QTest::addColumn<QString>("esperado");

    // The caller passes 0 and no description, so number, source and internal description all come
    // from the pending error. The space after "tabela" is part of the text from TextoErro.
    QTest::newRow("pending 3265 in a handler")
        << "cmdGravar_Click" << 0 << 0 << "" << 3265 << "ADODB.Recordset" << "Item cannot be found"
        << "Nome da opção:Agências\rProcedimento: cmdGravar_Click\rFonte: ADODB.Recordset\r"
           "Descrição do Erro: Campo inexistente na tabela \rNúmero do Erro: 3265\r"
           "Descrição do Erro (Interna):Item cannot be found";
    // A pending number of 0 means no pending error, so the arguments are used. -151 has no text in
    // TextoErro, so the explanation line is missing and just the internal description remains.
    QTest::newRow("own number, no pending error")
        << "AddDate" << 0 << -151 << "Conteudo não suportado!" << 0 << "" << ""
        << "Nome da opção:Agências\rProcedimento: AddDate\rNúmero do Erro: -151\r"
           "Descrição do Erro (Interna):Conteudo não suportado!";
    // 0x80004005 does not fit a signed 32-bit int as a positive number; the cast makes it
    // -2147467259, and the report prints it in that form.
    QTest::newRow("80004005 explained")
        << "" << 0 << 0 << "" << int(0x80004005) << "Microsoft OLE DB Provider" << "Falhou"
        << "Nome da opção:Agências\rFonte: Microsoft OLE DB Provider\rDescrição do Erro: Falha na ligação ao "
           "servidor ou não pode abrir mais ligações na transação corrente\rNúmero do Erro: -2147467259\r"
           "Descrição do Erro (Interna):Falhou";
    // A procedure name made of spaces drops its line, and a step other than 0 adds one.
    QTest::newRow("blank procedure name, step shown")
        << "   " << 3 << 11 << "Divisão" << 0 << "" << ""
        << "Nome da opção:Agências\rPasso: 3\rDescrição do Erro: Divisão por zero\rNúmero do Erro: 11\r"
           "Descrição do Erro (Interna):Divisão";
    // Both sides carry an error: 13 and "argumentos" are replaced by 53 and "ficheiro". The
    // negative step is still printed, and the empty source leaves no Fonte line.
    QTest::newRow("pending error wins over the arguments")
        << "p" << -2 << 13 << "argumentos" << 53 << "" << "ficheiro"
        << "Nome da opção:Agências\rProcedimento: p\rPasso: -2\rDescrição do Erro: Ficheiro não encontrado\r"
           "Número do Erro: 53\rDescrição do Erro (Interna):ficheiro";
    // Trimming here covers spaces but not tabs, so the procedure line stays. The number and
    // internal description lines are written even for 0 and empty text.
    QTest::newRow("tab is not a blank")
        << "\t" << 0 << 0 << "" << 0 << "" << ""
        << "Nome da opção:Agências\rProcedimento: \t\rNúmero do Erro: 0\rDescrição do Erro (Interna):";
}

void TstErros::reportLines()
{
    QFETCH(QString, procName);
    QFETCH(int, passo);
    QFETCH(int, numero);
    QFETCH(QString, descricao);
    QFETCH(int, pNumero);
    QFETCH(QString, pFonte);
    QFETCH(QString, pDescricao);
    QFETCH(QString, esperado);
    // The report function receives this by address, so it has to stay alive through the call
    // below.
    const ErrorInfo pendente{pNumero, pFonte, pDescricao};
    QCOMPARE(ComporRelatorioErro(QStringLiteral("Agências"), procName, passo, numero, descricao, &pendente),
             esperado);
    // With neither number nor source pending, leaving out the last argument must give the same
    // text as passing an empty error.
    if (pNumero == 0 && pFonte.isEmpty())
        QCOMPARE(ComporRelatorioErro(QStringLiteral("Agências"), procName, passo, numero, descricao), esperado);
}

void TstErros::errorTexts_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("texto");
    QTest::newRow("5") << 5 << "Tentativa de acesso inválida / falha de argumentos";
    QTest::newRow("6") << 6 << "Conteúdo máximo da variável excedido";
    QTest::newRow("7") << 7 << "Falha de memória";
    QTest::newRow("9") << 9 << "Índice do array / coleção fora do alcance do mesmo";
    QTest::newRow("10") << 10 << "O array/coleção é de tamanho fixo ou está temporáriamente trancado";
    QTest::newRow("11") << 11 << "Divisão por zero";
    QTest::newRow("13") << 13 << "Falha de concordância de tipos";
    QTest::newRow("53") << 53 << "Ficheiro não encontrado";
    QTest::newRow("75") << 75 << "Acesso negado ao ficheiro";
    QTest::newRow("76") << 76 << "Caminho inválido";
    QTest::newRow("91") << 91 << "Variável não inicializada";
    QTest::newRow("94") << 94 << "Campo com conteúdo Nulo";
    QTest::newRow("1002") << 1002 << "Falha de cálculo, verifique a sintaxe";
    QTest::newRow("1004") << 1004 << "Ficheiro não encontrado";
    QTest::newRow("3021") << 3021 << "Fim de ficheiro e o registo não foi encontrado ou foi eliminado";
    // The space at the end is part of the expected text, as in 3265 and 3709. The comparison is
    // exact, so trimming the text would fail here and change the report.
    QTest::newRow("3219") << 3219 << "Adicionar novo registo sem efetuar update ";
    QTest::newRow("3265") << 3265 << "Campo inexistente na tabela ";
    QTest::newRow("3704") << 3704 << "Tentativa de encerramento de um objecto já fechado";
    QTest::newRow("3705") << 3705 << "Abertura de um objecto já aberto";
    QTest::newRow("3709") << 3709 << "Falha na Ligação à base de dados / tabela ";
    // From here on most numbers are written in hexadecimal and cast, because as int they are
    // negative; sqlStateNumbers_data lists the same kind of numbers in decimal.
    QTest::newRow("80020005") << int(0x80020005) << "Conteúdo não suportado";
    QTest::newRow("80004005") << int(0x80004005)
                              << "Falha na ligação ao servidor ou não pode abrir mais ligações na transação corrente";
    QTest::newRow("80040E37") << int(0x80040E37) << "Tabela inexistente ou base de dados inexistente";
    QTest::newRow("80040E21") << int(0x80040E21) << "Conteúdo não suportado (tamanho / tipo";
    QTest::newRow("80040E4D") << int(0x80040E4D) << "O utilizador(login) introduzido ou a password são inválidos";
    QTest::newRow("8004D013") << int(0x8004D013) << "Não pode abrir novamente a mesma transação";
    QTest::newRow("80040E07") << int(0x80040E07) << "Conteúdo não compatível com o campo [tipo de dados]";
    QTest::newRow("80040E31") << int(0x80040E31) << "O tempo máximo de ligação / execução do comando foi expirado";
    QTest::newRow("80040E14") << int(0x80040E14) << "Campo inexistente na tabela";
    QTest::newRow("80040E2F") << int(0x80040E2F)
                              << "Existência de Chaves Duplicadas. Verifique se não existe já um registo com a chave "
                                 "que está a tentar introduzir (Ex. Código)";
    // An unknown number gives an empty text, not a general message. ComporRelatorioErro relies on
    // this to leave out its explanation line.
    QTest::newRow("unknown 0") << 0 << "";
    QTest::newRow("unknown -151") << -151 << "";
    QTest::newRow("unknown 438") << 438 << "";
}

void TstErros::errorTexts()
{
    QFETCH(int, numero);
    QFETCH(QString, texto);
    QCOMPARE(TextoErro(numero), texto);
}

// The decimal numbers are the signed form of the hexadecimal ones in errorTexts_data: -2147217873
// is 0x80040E2F, the duplicate key text. Several states share one number, and so one text.
void TstErros::sqlStateNumbers_data()
{
    QTest::addColumn<QString>("estado");
    QTest::addColumn<int>("numero");
    QTest::newRow("unique") << "23505" << -2147217873;
    QTest::newRow("no table") << "42P01" << -2147217865;
    QTest::newRow("no schema") << "3F000" << -2147217865;
    QTest::newRow("no database") << "3D000" << -2147217865;
    QTest::newRow("no column") << "42703" << -2147217900;
    QTest::newRow("syntax") << "42601" << -2147217900;
    QTest::newRow("object exists") << "42710" << -2147217900;
    QTest::newRow("password") << "28P01" << -2147217843;
    QTest::newRow("authorization") << "28000" << -2147217843;
    QTest::newRow("cancelled") << "57014" << -2147217871;
    // This number and the one for deadlock are not among those that errorTexts_data checks.
    QTest::newRow("lock waited too long") << "55P03" << -2147024863;
    QTest::newRow("too long") << "22001" << -2147217887;
    QTest::newRow("out of range") << "22003" << -2147217887;
    // Length limits can be CHECK constraints on a domain, as ci5 is in databaseFailuresMapped, and
    // these fail with 23514 instead of 22001. The function sees the state alone, so a check that
    // has nothing to do with length gets the same number.
    QTest::newRow("length domain check") << "23514" << -2147217887;
    QTest::newRow("bad text") << "22P02" << -2147217913;
    QTest::newRow("bad date") << "22007" << -2147217913;
    QTest::newRow("date overflow") << "22008" << -2147217913;
    QTest::newRow("transaction state") << "25001" << -2147168237;
    QTest::newRow("aborted transaction") << "25P02" << -2147168237;
    QTest::newRow("connection class") << "08006" << -2147467259;
    // An empty state and an unlisted one such as XX000 both end at the number used for connection
    // errors.
    QTest::newRow("no state") << "" << -2147467259;
    QTest::newRow("deadlock") << "40P01" << -2147023765;
    QTest::newRow("other") << "XX000" << -2147467259;
}

void TstErros::sqlStateNumbers()
{
    QFETCH(QString, estado);
    QFETCH(int, numero);
    QCOMPARE(NumeroErroSqlState(estado), numero);
}

// The statements depend on the table that databaseFailuresMapped builds: code 00001 is already
// taken, nome holds 10 characters and chave holds 5.
void TstErros::databaseFailuresMapped_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("numero");
    QTest::newRow("duplicate key") << "INSERT INTO t (codigo, nome) VALUES ('00001', 'B')" << -2147217873;
    // Eleven letters for a varchar(10), which PostgreSQL refuses with 22001 instead of cutting the
    // text.
    QTest::newRow("varchar too long") << "INSERT INTO t (codigo, nome) VALUES ('00002', 'ABCDEFGHIJK')" << -2147217887;
    // Six letters for a domain limited to five. The CHECK fails rather than the type, yet the
    // number must match the varchar row.
    QTest::newRow("length domain") << "INSERT INTO t (codigo, chave) VALUES ('00003', 'ABCDEF')" << -2147217887;
    QTest::newRow("missing table") << "SELECT * FROM naoexiste" << -2147217865;
    QTest::newRow("missing column") << "SELECT naoexiste FROM t" << -2147217900;
    QTest::newRow("not a number") << "SELECT 'abc'::integer" << -2147217913;
}

void TstErros::databaseFailuresMapped()
{
    QFETCH(QString, sql);
    QFETCH(int, numero);
    // The function runs once per row and creates the domain and table each time, so the database
    // has to start without them.
    TestDatabase db(QStringLiteral("erros"));
    // The domain has to exist before the table that uses it, and the citext type has to be present
    // in the database already.
    db.exec(QStringLiteral("CREATE DOMAIN ci5 AS citext CHECK (char_length(VALUE) <= 5)"));
    db.exec(QStringLiteral("CREATE TABLE t (codigo varchar(5) UNIQUE, nome varchar(10), chave ci5)"));
    db.exec(QStringLiteral("INSERT INTO t (codigo, nome) VALUES ('00001', 'A')"));
    QSqlQuery q(db.connection());
    QVERIFY(!q.exec(sql));
    // The error is read from the query that failed, which holds the server's state and message
    // until it runs again.
    const ErrorInfo info = ErroBaseDados(q.lastError());
    QCOMPARE(info.number, numero);
    QCOMPARE(info.source, QStringLiteral("PostgreSQL"));
    QVERIFY(!info.description.isEmpty());
    // Ties the two tables together: a number that the database mapping yields but TextoErro does
    // not know would leave the report without an explanation.
    QVERIFY(!TextoErro(info.number).isEmpty());
}

void TstErros::failedConnectionIsGeneralFailure()
{
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("falhada"));
    // libpq takes a host that starts with a slash as a socket directory, so the attempt fails
    // locally without a name lookup or a network wait.
    c.setHostName(QStringLiteral("/nonexistent-socket-dir"));
    c.setDatabaseName(QStringLiteral("zelvani"));
    QVERIFY(!c.open());
    const ErrorInfo info = ErroBaseDados(c.lastError());
    QCOMPARE(info.number, -2147467259);
    QVERIFY(!info.description.isEmpty());
    // The handle must let go of the connection before removeDatabase, or Qt warns that it is still
    // in use. The error was copied out beforehand.
    c = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("falhada"));
}

void TstErros::exceptionsCarryClassicNumbers()
{
    // A RuntimeError keeps the number and source it was thrown with; the standard exceptions below
    // are given a number by their type.
    QCOMPARE(ErroDeExcepcao(RuntimeError(76, QStringLiteral("Caminho"), QStringLiteral("EDiv"))).number, 76);
    QCOMPARE(ErroDeExcepcao(RuntimeError(76, QStringLiteral("Caminho"), QStringLiteral("EDiv"))).source,
             QStringLiteral("EDiv"));
    QCOMPARE(ErroDeExcepcao(std::out_of_range("at")).number, 9);
    // std::overflow_error derives from std::runtime_error, so the mapping has to test for it
    // first; otherwise it would give 5, as the last case does, instead of 6.
    QCOMPARE(ErroDeExcepcao(std::overflow_error("big")).number, 6);
    QCOMPARE(ErroDeExcepcao(std::bad_alloc()).number, 7);
    // An exception with no number of its own falls back to 5, and its what() text is kept as the
    // description so that the cause still reaches the report.
    const ErrorInfo outro = ErroDeExcepcao(std::runtime_error("falhou"));
    QCOMPARE(outro.number, 5);
    QCOMPARE(outro.description, QStringLiteral("falhou"));
}

ZELVANI_TEST_MAIN(TstErros)
#include "tst_erros.moc"
