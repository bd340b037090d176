// What a whole-company archive's list of contents is allowed to hold: code only where the
// program's own schema has the same object, rows only of the catalogue's tables.

#include "apoio_backup.h"
#include "completa/carga_script.h"
#include "completa/leitura_script.h"
#include "support/main_teste.h"
#include "util/esquema.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QtTest>

#include <memory>

namespace {

// The program's own list, as pg_restore --list gives it.
const QByteArray Proprio = ";\n"
                           "; Selected TOC Entries:\n"
                           ";\n"
                           "2; 3079 16385 EXTENSION - citext \n"
                           "216; 1255 16392 FUNCTION public m_trigger() zelvani_dono\n"
                           "217; 1255 16393 FUNCTION zelvani_logins cria_login(p_login text, p_verificador text) zelvani_gestor\n"
                           "215; 1259 16385 TABLE public tabhoteis zelvani_dono\n"
                           "3344; 0 16385 TABLE DATA public tabhoteis zelvani_dono\n"
                           "3200; 2606 16394 CONSTRAINT public tabhoteis tabhoteis_pkey zelvani_dono\n"
                           "3201; 2620 16395 TRIGGER public movviagens m_trigger_ins zelvani_dono\n";

} // namespace

// leToc, codigoEstranho, tabelas and alargamentos work on text alone. The other tests load a COPY
// script into a database through CargaScript, mostly as a transaction, the owner's role, the
// loader, its pieces, termina and the commit, in that order.
class TstCopiaSoDados : public QObject {
    Q_OBJECT
private slots:
    void leToc();
    void codigoEstranho_data();
    void codigoEstranho();
    void tabelas();
    void alargamentos();
    void cargaAosPedacos_data();
    void cargaAosPedacos();
    void numeracao_data();
    void numeracao();
    void dinheiroNan_data();
    void dinheiroNan();
    void detalheNulo_data();
    void detalheNulo();
    void gatilhosRefeitos();
    void doisCarregadores();
};

// Each entry reads as number, two catalogue ids, type, schema, name and owner, parted by blanks,
// though type and name may hold blanks themselves.
void TstCopiaSoDados::leToc()
{
    const QList<CopiaSoDados::EntradaToc> toc = CopiaSoDados::leToc(Proprio);
    // Ten lines give seven entries: the three that begin with a semicolon are remarks and are
    // skipped.
    QCOMPARE(toc.size(), 7);
    QCOMPARE(toc[0].tipo, QStringLiteral("EXTENSION"));
    // An extension belongs to no schema, which the list writes as a dash, and its line ends in a
    // blank where the owner would be; the name must come out without it.
    QCOMPARE(toc[0].esquema, QStringLiteral("-"));
    QCOMPARE(toc[0].nome, QStringLiteral("citext"));
    // The arguments hold blanks, so the name cannot end at the first one: it runs up to the last
    // word, the owner.
    QCOMPARE(toc[2].nome, QStringLiteral("cria_login(p_login text, p_verificador text)"));
    QCOMPARE(toc[2].dono, QStringLiteral("zelvani_gestor"));
    // The two-word type has to be recognised as a whole; read as TABLE, it would leave DATA as the
    // schema.
    QCOMPARE(toc[4].tipo, QStringLiteral("TABLE DATA"));
    QCOMPARE(toc[4].nome, QStringLiteral("tabhoteis"));
    QCOMPARE(toc[6].tipo, QStringLiteral("TRIGGER"));
    // For a trigger the list puts the table before the trigger's own name, and both stay together
    // in nome.
    QCOMPARE(toc[6].nome, QStringLiteral("movviagens m_trigger_ins"));
}

// Each row holds entries to add to the program's own list and the message expected for them; an
// empty message means that they are accepted.
void TstCopiaSoDados::codigoEstranho_data()
{
    QTest::addColumn<QByteArray>("mais");
    QTest::addColumn<QString>("mensagem");
    const QString inicio = QStringLiteral("A cópia de segurança não pode ser reposta: traz código que este programa não cria (");
    // Another owner is another office's server, not other code.
    QTest::newRow("o mesmo, outro dono") << QByteArray("216; 1255 1 FUNCTION public m_trigger() postgres\n") << QString();
    // Refused objects are named in the order of the list, each by its kind. The entry name
    // "tabhoteis forjado" is split again here, into the table and the trigger.
    QTest::newRow("função e gatilho")
        << QByteArray("9; 1255 1 FUNCTION public promove() postgres\n"
                      "10; 2620 2 TRIGGER public tabhoteis forjado postgres\n")
        << inicio + "a função public.promove(), o gatilho forjado da tabela public.tabhoteis).";
    // Each kind has its own wording: a default is named by its column, and an extension or a cast
    // goes without a schema, since the list gives only a dash for it.
    QTest::newRow("restrição, valor por omissão, extensão, conversão")
        << QByteArray("11; 2606 3 CHECK CONSTRAINT public tabhoteis forjada postgres\n"
                      "12; 2604 4 DEFAULT public tabhoteis designacao postgres\n"
                      "13; 3079 5 EXTENSION - dblink \n"
                      "14; 2605 6 CAST - CAST (text AS integer) postgres\n")
        << inicio
               + "a restrição forjada da tabela public.tabhoteis, o valor por omissão da coluna designacao da tabela "
                 "public.tabhoteis, a extensão dblink, a conversão CAST (text AS integer)).";
    // A CHECK of the program's not yet validated (its table held a number above the bound): it
    // comes apart from its table, and the restore makes its own.
    QTest::newRow("restrição do programa por validar")
        << QByteArray("16; 2606 9 CHECK CONSTRAINT public tabanomalias tabanomalias_numregisto_limite zelvani_dono\n"
                      "17; 2606 10 CHECK CONSTRAINT public movviagens movviagens_custo_total_numero zelvani_dono\n")
        << QString();
    // The allowance holds for type, table and name together. The name accepted above as a CHECK on
    // tabanomalias is refused on tabhoteis, and refused on tabanomalias itself when it comes as a
    // foreign key.
    QTest::newRow("nome de uma restrição do programa noutra tabela")
        << QByteArray("18; 2606 11 CHECK CONSTRAINT public tabhoteis tabanomalias_numregisto_limite postgres\n"
                      "19; 2606 12 FK CONSTRAINT public tabanomalias tabanomalias_numregisto_limite postgres\n")
        << inicio + "a restrição tabanomalias_numregisto_limite da tabela public.tabhoteis, a restrição "
                    "tabanomalias_numregisto_limite da tabela public.tabanomalias).";
    // The program has this very signature in zelvani_logins, so only the schema tells the two
    // apart.
    QTest::newRow("uma função de outro esquema com o nome de uma do programa")
        << QByteArray("15; 1255 7 FUNCTION public cria_login(p_login text, p_verificador text) postgres\n")
        << inicio + "a função public.cria_login(p_login text, p_verificador text)).";
    // What an earlier release made and this one drops: never run, the restore makes its own.
    QTest::newRow("código de versões anteriores")
        << QByteArray("21; 1255 13 FUNCTION public zelvani_escreve_prevista(text, text, json) zelvani_dono\n"
                      "22; 1255 14 FUNCTION public zelvani_numera_viagem(character varying, character varying, "
                      "character varying, character varying, json) zelvani_dono\n"
                      "23; 2620 15 TRIGGER public movviagens_ccustos m_trigger_ins zelvani_dono\n")
        << QString();
    // The allowance for earlier releases is just as narrow: one argument less, another schema or
    // another table and the entry counts as foreign code.
    QTest::newRow("nome de uma versão anterior, outra assinatura, outro esquema, outra tabela")
        << QByteArray("24; 1255 16 FUNCTION public zelvani_escreve_prevista(text) postgres\n"
                      "25; 1255 17 FUNCTION outro zelvani_escreve_prevista(text, text, json) postgres\n"
                      "26; 2620 18 TRIGGER public tabhoteis m_trigger_ins postgres\n")
        << inicio + "a função public.zelvani_escreve_prevista(text), a função "
                    "outro.zelvani_escreve_prevista(text, text, json), o gatilho m_trigger_ins da tabela "
                    "public.tabhoteis).";
    // Of the twelve functions f0 to f11 the message names the first ten and counts the rest: 12 -
    // 10 gives "e mais 2".
    QByteArray muitas;
    for (int i = 0; i < 12; ++i)
        muitas += "20; 1255 8 FUNCTION public f" + QByteArray::number(i) + "() postgres\n";
    QTest::newRow("mais de dez") << muitas
                                 << inicio + "a função public.f0(), a função public.f1(), a função public.f2(), a função "
                                             "public.f3(), a função public.f4(), a função public.f5(), a função "
                                             "public.f6(), a função public.f7(), a função public.f8(), a função "
                                             "public.f9() e mais 2).";
}

// The row's entries go after the program's own list, which alone gives an empty message, so the
// text compared comes from the additions only. The function returns its refusal as text and does
// not throw it.
void TstCopiaSoDados::codigoEstranho()
{
    QFETCH(QByteArray, mais);
    QFETCH(QString, mensagem);
    const auto proprio = CopiaSoDados::leToc(Proprio);
    QCOMPARE(CopiaSoDados::codigoEstranho(CopiaSoDados::leToc(Proprio + mais), proprio), mensagem);
}

void TstCopiaSoDados::tabelas()
{
    // Two more accepted cases: a table written with capitals, and presencas, which lives outside
    // public.
    const auto toc = CopiaSoDados::leToc(Proprio
                                         + "3345; 0 16386 TABLE DATA public TabAgencias zelvani_dono\n"
                                           "3346; 0 16387 TABLE DATA zelvani_logins presencas zelvani_gestor\n");
    QCOMPARE(CopiaSoDados::tabelasEstranhas(toc), QString());
    // The names come back in the catalogue's spelling and the list's order, so tabhoteis becomes
    // TabHoteis. presencas is accepted above but is not among the tables to load.
    QCOMPARE(CopiaSoDados::tabelasComDados(toc), (QStringList{"TabHoteis", "TabAgencias"}));
    // outro.tabhoteis has a known name in the wrong schema: the table name alone is not enough to
    // be accepted.
    const auto estranha = CopiaSoDados::leToc(Proprio + "3347; 0 16388 TABLE DATA public intrusa postgres\n"
                                                        "3348; 0 16389 TABLE DATA outro tabhoteis postgres\n");
    QCOMPARE(CopiaSoDados::tabelasEstranhas(estranha),
             QStringLiteral("A cópia de segurança não pode ser reposta: traz dados de tabelas que este programa não "
                            "conhece (public.intrusa, outro.tabhoteis)."));
}

// Only the catalogue's text columns, only wider than it makes them, as the domain or varchar they are.
void TstCopiaSoDados::alargamentos()
{
    // Beside the two columns that qualify, the text holds cases to pass over: a number column,
    // texts no wider than the catalogue's, an unknown column, an unknown table, and a length of
    // 20000000, above the 10485760 that PostgreSQL allows for varchar.
    const QByteArray definicoes = "CREATE TABLE public.tabhoteis (\n"
                                  "    numregisto bigint NOT NULL,\n"
                                  "    hotel public.ci5,\n"
                                  "    designacao public.ci150 NOT NULL,\n"
                                  "    contacto character varying(80),\n"
                                  "    email public.ci100,\n"
                                  "    \"desconhecida\" character varying(999)\n"
                                  ");\n"
                                  "CREATE TABLE public.intrusa (\n"
                                  "    contacto character varying(900)\n"
                                  ");\n"
                                  "CREATE TABLE public.\"TabAgencias\" (\n"
                                  "    contacto character varying(20000000)\n"
                                  ");\n";
    const auto a = CopiaSoDados::alargamentos(definicoes);
    // TabAgencias is missing as well, although the catalogue has it: its only column asks for the
    // impossible length, and a table with nothing to widen gets no key.
    QCOMPARE(a.keys(), QStringList{"TabHoteis"});
    const auto &l = a.value("TabHoteis").alargar;
    QCOMPARE(l.size(), 2);
    QCOMPARE(l[0].coluna, QStringLiteral("Designacao"));
    QCOMPARE(l[0].tamanho, 150);
    // Tells a column of a ci domain, here ci150, from a plain character varying such as Contacto,
    // so that each is widened as its own type.
    QVERIFY(l[0].dominioCi);
    QCOMPARE(l[1].coluna, QStringLiteral("Contacto"));
    QCOMPARE(l[1].tamanho, 80);
    QVERIFY(!l[1].dominioCi);
}

// Pieces of 1 and 3 bytes cut through escapes, line ends and the closing mark, so the loader must
// carry its state from one call to the next. At 65536 bytes only the long value is spread over
// several pieces.
void TstCopiaSoDados::cargaAosPedacos_data()
{
    QTest::addColumn<int>("pedaco");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("3 bytes") << 3;
    QTest::newRow("64 KB") << 65536;
}

// The script as pg_restore writes it, in pieces of any size: the rows go in whole (a "\." inside
// a value is no end), the statements around them are never sent, the numbering goes on after
// the rows' highest number.
void TstCopiaSoDados::cargaAosPedacos()
{
    QFETCH(int, pedaco);
    const auto bd = apoio_backup::baseDados("copia_so_dados");
    const QSqlDatabase db = bd->connection();
    // Longer than the largest piece, so that at every size a single value spans several calls.
    const QByteArray longa = QByteArray("x").repeated(300000);
    // In COPY text a doubled backslash stands for one, so the first row holds "barra \." as its
    // value, while the lone \. on its own line ends the data. The ALTER TABLE before the rows must
    // not reach the server.
    const QByteArray script = "SET client_encoding = 'UTF8';\n"
                              "ALTER TABLE tabagencias ADD COLUMN intrusa integer;\n"
                              "COPY public.tabagencias (numregisto, agencia, observacoes) FROM stdin;\n"
                              "7\tA1\tbarra \\\\.\n"
                              "8\tA2\t\\N\n"
                              "9\tA3\t" + longa + "\n"
                              "\\.\n"
                              "\n"
                              "SELECT pg_catalog.setval('public.tabagencias_numregisto_seq', 20, true);\n";
    try {
        // Locals are destroyed in reverse order: when the block ends, by the commit or by an
        // exception, the loader goes first, then the role, and the transaction last.
        Transaccao t(db);
        const ADataBase::PapelDono dono(db);
        CopiaSoDados::CargaScript carga(db, {"TabAgencias"});
        // The last piece is usually shorter; qMin keeps sliced within the script, as its range
        // must not pass the end.
        for (qsizetype i = 0; i < script.size(); i += pedaco)
            carga.bloco(QByteArrayView(script).sliced(i, qMin<qsizetype>(pedaco, script.size() - i)));
        // Must come before the commit, so that what it completes is committed together with the
        // rows.
        carga.termina();
        t.confirmar();
    } catch (const RuntimeError &e) {
        QFAIL(qPrintable(e.info().description));
    }
    // Row 9 is left out because of its size. The value "barra \." has 8 characters, and the null
    // length in row 8 shows that \N came in as null, not as text.
    QCOMPARE(apoio::linhas(db, "SELECT numregisto, agencia, coalesce(observacoes, 'NULL'), length(observacoes) FROM "
                               "tabagencias WHERE numregisto < 9 ORDER BY numregisto"),
             (QStringList{"7|A1|barra \\.|8", "8|A2|NULL|<null>"}));
    QCOMPARE(apoio::linhas(db, "SELECT length(observacoes) FROM tabagencias WHERE numregisto = 9"), QStringList{"300000"});
    // Zero columns of that name: the ALTER TABLE in the script was passed over.
    QCOMPARE(apoio::linhas(db, "SELECT count(*) FROM pg_attribute WHERE attrelid = 'tabagencias'::regclass AND "
                               "attname = 'intrusa'"),
             QStringList{"0"});
    // The archive's setval to 20 would make the next number 21; the highest row is 9, so the new
    // one gets 10.
    bd->exec("INSERT INTO tabagencias (agencia) VALUES ('A4')");
    QCOMPARE(apoio::linhas(db, "SELECT numregisto FROM tabagencias WHERE agencia = 'A4'"), QStringList{"10"});
}

// sequencia is what the script's setval is given after the sequence name, and proximo the number
// that the next inserted row must take. An empty proximo means that the whole load is refused.
void TstCopiaSoDados::numeracao_data()
{
    QTest::addColumn<QByteArray>("copia");
    QTest::addColumn<QByteArray>("linhas");
    QTest::addColumn<QByteArray>("sequencia");
    QTest::addColumn<QString>("proximo");
    const QByteArray colunas = "COPY public.tabagencias (numregisto, agencia) FROM stdin;\n";
    // The highest number, 30, is neither the last row's nor the archive's 20, so following either
    // of those would fail.
    QTest::newRow("archive behind its rows") << colunas << QByteArray("7\tA1\n30\tA2\n12\tA3\n") << QByteArray("20, true")
                                             << "31";
    // Followed as written, the archive would give 51; the rows end at 8, so 9 is right.
    QTest::newRow("archive ahead of its rows") << colunas << QByteArray("7\tA1\n8\tA2\n") << QByteArray("50, true")
                                               << "9";
    // Its last number: every later line of the table refused.
    QTest::newRow("archive at the last number") << colunas << QByteArray("7\tA1\n8\tA2\n")
                                                << QByteArray("9223372036854775807, true") << "9";
    // setval with false makes 9 itself the next number; the rows end at 3, so 4 is expected
    // instead.
    QTest::newRow("not yet called") << colunas << QByteArray("3\tA1\n") << QByteArray("9, false") << "4";
    QTest::newRow("no rows") << colunas << QByteArray() << QByteArray("9, false") << "1";
    QTest::newRow("no rows, archive at the last number") << colunas << QByteArray()
                                                         << QByteArray("9223372036854775807, true") << "1";
    // The highest of -5 and 2 is 2, so signs have to count in the comparison.
    QTest::newRow("negative numbers") << colunas << QByteArray("-5\tA1\n2\tA2\n") << QByteArray("1, false") << "3";
    // The number is the second column here, so it has to be found through the COPY's column list
    // and not by its position.
    QTest::newRow("identity not first") << QByteArray("COPY public.tabagencias (agencia, numregisto) FROM stdin;\n")
                                        << QByteArray("A1\t40\nA2\t6\n") << QByteArray("5, true") << "41";
    // Values the server reads as numbers though they are not plain digits.
    QTest::newRow("blanks around") << colunas << QByteArray("7\tA1\n 45 \tA2\n") << QByteArray("20, true") << "46";
    // The octal escape \065 is the digit 5, so the server reads 45 and the next number is 46.
    QTest::newRow("escaped digits") << colunas << QByteArray("7\tA1\n4\\065\tA2\n") << QByteArray("20, true")
                                    << "46";
    QTest::newRow("a sign") << colunas << QByteArray("7\tA1\n+45\tA2\n") << QByteArray("20, true") << "46";
    // The server cannot read 4x as a number, so the refusal comes in its own words.
    QTest::newRow("not a number, refused by the server") << colunas << QByteArray("7\tA1\n4x\tA2\n")
                                                         << QByteArray("20, true") << "";
    // Ten to the eighteenth has nineteen digits, as many as the bound 4611686018427387903, but is
    // smaller: the digit count alone must not set it aside.
    QTest::newRow("nineteen digits") << colunas << QByteArray("7\tA1\n1000000000000000000\tA2\n")
                                     << QByteArray("20, true") << "1000000000000000001";
    // Rows whose own numbers leave none for new lines: refused ("" below), nothing loaded.
    QTest::newRow("rows at the last number") << colunas << QByteArray("7\tA1\n9223372036854775807\tA2\n")
                                             << QByteArray("20, true") << "";
    // 4611686018427387904 is one more than the highest number accepted, and the blank in front
    // keeps it from being plain digits.
    QTest::newRow("rows past half the numbers, read by the server")
        << colunas << QByteArray("7\tA1\n 4611686018427387904\tA2\n") << QByteArray("20, true") << "";
    // Once unescaped this is a tab, a plus sign, 4611686018427387904 and a line end: \064 is 4 and
    // \x36 is 6, a hex escape taking two digits at most.
    QTest::newRow("rows past half the numbers, escaped and signed")
        << colunas << QByteArray("7\tA1\n\\t+\\064\\x3611686018427387904\\n\tA2\n") << QByteArray("20, true") << "";
    // Up to the bound the tables' CHECK keeps, the rows restore; numbers a client typed far above
    // the honest ones leave the numbering where the others put it, so that new lines still get
    // numbers the CHECK takes.
    QTest::newRow("rows at half the numbers") << colunas << QByteArray("4611686018427387903\tA2\n")
                                              << QByteArray("20, true") << "1";
    // The number close to the bound is stored but left out of the count; the highest of the others
    // is 12, so the next is 13.
    QTest::newRow("a row typed near the bound")
        << colunas << QByteArray("7\tA1\n4611686018427387000\tA2\n12\tA3\n") << QByteArray("20, true") << "13";
}

// Whatever the archive says of its numbering, the next row takes the number right after its
// rows' highest: never one they took, never one far ahead that would leave none for new lines.
void TstCopiaSoDados::numeracao()
{
    QFETCH(QByteArray, copia);
    QFETCH(QByteArray, linhas);
    QFETCH(QByteArray, sequencia);
    QFETCH(QString, proximo);
    const auto bd = apoio_backup::baseDados("copia_so_dados");
    const QSqlDatabase db = bd->connection();
    // After a refusal this row must be all that the table holds. After a load it has no weight on
    // the numbering: "no rows" still expects 1.
    bd->exec("INSERT INTO tabagencias (agencia) VALUES ('Antes')");
    const QByteArray script = copia + linhas + "\\.\n\nSELECT pg_catalog.setval('public.tabagencias_numregisto_seq', "
                              + sequencia + ");\n";
    QString recusa;
    try {
        Transaccao t(db);
        const ADataBase::PapelDono dono(db);
        CopiaSoDados::CargaScript carga(db, {"TabAgencias"});
        // Five bytes a piece split every long number over several calls.
        for (qsizetype i = 0; i < script.size(); i += 5)
            carga.bloco(QByteArrayView(script).sliced(i, qMin<qsizetype>(5, script.size() - i)));
        carga.termina();
        t.confirmar();
    } catch (const RuntimeError &e) {
        // The exception has left the block before confirmar, so the transaction ends without a
        // commit. The text is kept for the checks below, and an empty one means that the load was
        // accepted.
        recusa = e.info().description;
    }
    if (proximo.isEmpty()) {
        // For 4x the wording is the server's, so only its presence is checked; the other refusals
        // must be the program's own and name the table.
        if (!linhas.contains("4x"))
            QVERIFY2(recusa.startsWith(QStringLiteral("A cópia de segurança não pode ser reposta: a tabela TabAgencias "
                                                      "traz o número de registo ")),
                     qPrintable(recusa));
        else
            QVERIFY(!recusa.isEmpty());
        QCOMPARE(apoio::linhas(db, "SELECT agencia FROM tabagencias"), QStringList{"Antes"});
        return;
    }
    QVERIFY2(recusa.isEmpty(), qPrintable(recusa));
    // Inserted without a number, so the column's own numbering has to supply it.
    bd->exec("INSERT INTO tabagencias (agencia) VALUES ('Nova')");
    QCOMPARE(apoio::linhas(db, "SELECT numregisto FROM tabagencias WHERE agencia = 'Nova'"), QStringList{proximo});
}

// The same piece sizes serve here: 1 byte splits each NaN over three calls.
void TstCopiaSoDados::dinheiroNan_data() { cargaAosPedacos_data(); }

// An archive of an earlier version with NaN amounts: they come in as 0 (the tables' CHECKs refuse
// NaN), and a text that reads "NaN" stays.
void TstCopiaSoDados::dinheiroNan()
{
    QFETCH(int, pedaco);
    const auto bd = apoio_backup::baseDados("copia_so_dados");
    const QSqlDatabase db = bd->connection();
    // Row 1 has the same three letters side by side in idprocesso, a text, and in peso, an amount,
    // so the replacement must go by column. Rows 2 and 3 have NaN in valor with a value and a null
    // after it.
    const QByteArray script = "COPY public.movviagens_ccustos (numregisto, idprocesso, peso, valor, eliminar) FROM stdin;\n"
                              "1\tNaN\tNaN\t5.5\tN\n"
                              "2\tP2\t1\tNaN\tS\n"
                              "3\tP3\t7\tNaN\t\\N\n"
                              "\\.\n";
    try {
        Transaccao t(db);
        const ADataBase::PapelDono dono(db);
        CopiaSoDados::CargaScript carga(db, {"MovViagens_CCustos"});
        for (qsizetype i = 0; i < script.size(); i += pedaco)
            carga.bloco(QByteArrayView(script).sliced(i, qMin<qsizetype>(pedaco, script.size() - i)));
        // Marks the end of the pieces, after the last bloco and before termina. cargaAosPedacos
        // goes straight to termina, so both ways are covered.
        carga.fimDosDados();
        carga.termina();
        t.confirmar();
    } catch (const RuntimeError &e) {
        QFAIL(qPrintable(e.info().description));
    }
    // The amounts show four decimals, so a replaced NaN reads 0.0000. The coalesce is needed
    // because || with a null would make the whole line null.
    QCOMPARE(apoio::linhas(db, "SELECT idprocesso || '|' || peso || '|' || valor || '|' || coalesce(eliminar, 'NULL') "
                               "FROM movviagens_ccustos ORDER BY numregisto"),
             (QStringList{"NaN|0.0000|5.5000|N", "P2|1.0000|0.0000|S", "P3|7.0000|0.0000|NULL"}));
}

void TstCopiaSoDados::detalheNulo_data()
{
    QTest::addColumn<int>("pedaco");
    QTest::addColumn<QByteArray>("script");
    const QByteArray noFim = "COPY public.loggeral (numregisto, accao, detalhe) FROM stdin;\n"
                             "1\ta\t\\N\n"
                             "2\tb\tx\n"
                             "3\tc\t\\\\N\n"
                             "4\t\\N\t\\N\n"
                             "5\te\ty\\t\\\\N\n"
                             "\\.\n";
    // The same five rows with the detail in the middle, where a tab ends it, so both results must
    // be equal.
    const QByteArray noMeio = "COPY public.loggeral (numregisto, detalhe, accao) FROM stdin;\n"
                              "1\t\\N\ta\n"
                              "2\tx\tb\n"
                              "3\t\\\\N\tc\n"
                              "4\t\\N\t\\N\n"
                              "5\ty\\t\\\\N\te\n"
                              "\\.\n";
    for (const int pedaco : {1, 3, 65536}) {
        QTest::addRow("detail last, %d bytes", pedaco) << pedaco << noFim;
        QTest::addRow("detail first, %d bytes", pedaco) << pedaco << noMeio;
    }
}

// A log line's null detail (an archive of an earlier version, or rows written past the log
// function) comes in as an empty text, as the schema pass makes it; a detail that reads "\N"
// stays, and so does any other column's null.
void TstCopiaSoDados::detalheNulo()
{
    QFETCH(int, pedaco);
    QFETCH(QByteArray, script);
    const auto bd = apoio_backup::baseDados("copia_so_dados");
    const QSqlDatabase db = bd->connection();
    try {
        Transaccao t(db);
        const ADataBase::PapelDono dono(db);
        CopiaSoDados::CargaScript carga(db, {"LogGeral"});
        for (qsizetype i = 0; i < script.size(); i += pedaco)
            carga.bloco(QByteArrayView(script).sliced(i, qMin<qsizetype>(pedaco, script.size() - i)));
        carga.fimDosDados();
        carga.termina();
        t.confirmar();
    } catch (const RuntimeError &e) {
        QFAIL(qPrintable(e.info().description));
    }
    // coalesce tells a null from an empty text: "a|" is an empty detail, while in "NULL|" the null
    // accao was kept and the null detail beside it emptied.
    QCOMPARE(apoio::linhas(db, "SELECT coalesce(accao, 'NULL') || '|' || coalesce(detalhe, 'NULL') FROM loggeral "
                               "ORDER BY numregisto"),
             (QStringList{"a|", "b|x", "c|\\N", "NULL|", "e|y\t\\N"}));
}

// The tables' triggers are not there while the rows load (a row trigger, even disabled, makes the
// server insert COPY's rows one by one), and come back after as they were, a disabled one
// disabled, whatever rows went in.
void TstCopiaSoDados::gatilhosRefeitos()
{
    const auto bd = apoio_backup::baseDados("copia_so_dados");
    const QSqlDatabase db = bd->connection();
    // One trigger is disabled beforehand; otherwise remaking them all as enabled would go
    // unnoticed.
    bd->exec("ALTER TABLE loggeral DISABLE TRIGGER loggeral_detalhe");
    // The enabled state is read apart because the trigger's definition does not carry it. Internal
    // triggers, which the server makes for constraints, are left out, and the order makes the two
    // lists comparable.
    const char *gatilhos = "SELECT tgrelid::regclass || '|' || tgenabled::text || '|' || pg_get_triggerdef(oid) FROM pg_trigger "
                           "WHERE NOT tgisinternal ORDER BY 1";
    const QStringList antes = apoio::linhas(db, gatilhos);
    // Keeps the later comparison from passing on an empty or nearly empty list.
    QVERIFY(antes.size() > 5);
    QVERIFY(antes.contains(QStringLiteral("loggeral|D|") + apoio::linhas(db, "SELECT pg_get_triggerdef(oid) FROM "
                                                                             "pg_trigger WHERE tgname = 'loggeral_detalhe'")
                                                               .value(0)));
    // All the catalogue's tables are handed to the loader, because the check inside the
    // transaction looks for triggers in the whole database.
    QStringList todas;
    for (const TabelaEsquema &t : Esquema::tabelas())
        todas << t.nome;
    const QByteArray script = "COPY public.loggeral (numregisto, accao, detalhe) FROM stdin;\n1\ta\t\\N\n\\.\n";
    try {
        Transaccao t(db);
        const ADataBase::PapelDono dono(db);
        CopiaSoDados::CargaScript carga(db, todas);
        // The triggers are gone as soon as the loader is constructed, before the first row; the
        // query sees this because it runs on the same connection, inside the open transaction.
        QCOMPARE(apoio::linhas(db, gatilhos), QStringList{});
        carga.bloco(script);
        carga.fimDosDados();
        carga.termina();
        t.confirmar();
    } catch (const RuntimeError &e) {
        QFAIL(qPrintable(e.info().description));
    }
    QCOMPARE(apoio::linhas(db, gatilhos), antes);
    // The null became an empty text with the table's triggers away, so the loader itself did it.
    QCOMPARE(apoio::linhas(db, "SELECT coalesce(detalhe, 'NULL') FROM loggeral"), QStringList{""});
}

// Two loaders of one script, each on its own connection: each table's rows go in once, by the
// loader that reached them first, while the other passes over them; each makes the indexes of
// its own tables, and the numbering goes on behind the rows once both are joined. A loader that
// fails stops the other.
void TstCopiaSoDados::doisCarregadores()
{
    const auto bd = apoio_backup::baseDados("copia_so_dados");
    const QSqlDatabase db = bd->connection();
    const QByteArray agencias = "COPY public.tabagencias (numregisto, agencia) FROM stdin;\n7\tA1\n8\tA2\n\\.\n";
    const QByteArray log = "COPY public.loggeral (numregisto, accao, detalhe) FROM stdin;\n3\ta\t\\N\n\\.\n";
    const QString indices = QStringLiteral("SELECT count(*) FROM pg_indexes WHERE tablename IN ('tabagencias', 'loggeral')");
    const QString antes = apoio::linhas(db, indices).value(0);
    // A connection holds one transaction at a time, so each loader needs its own. A clone copies
    // only the settings and has to be opened.
    QSqlDatabase a = QSqlDatabase::cloneDatabase(db, QStringLiteral("carregador_a"));
    QSqlDatabase b = QSqlDatabase::cloneDatabase(db, QStringLiteral("carregador_b"));
    QVERIFY(a.open() && b.open());
    const auto reparto = std::make_shared<CopiaSoDados::Reparto>();
    try {
        // Prepared in a transaction of its own and committed before the loaders start: the other
        // connections would not see changes still uncommitted, and could wait on their locks.
        std::unique_ptr<CopiaSoDados::CargaScript> preparada;
        {
            Transaccao t(db);
            preparada = std::make_unique<CopiaSoDados::CargaScript>(db, QStringList{"TabAgencias", "LogGeral"});
            t.confirmar();
        }
        CopiaSoDados::CargaScript::Lido lidoA, lidoB;
        {
            // Both loaders are built from the prepared one and share one Reparto, through which a
            // table taken by one is passed over by the other.
            CopiaSoDados::CargaScript cargaA(*preparada, {a}, reparto);
            CopiaSoDados::CargaScript cargaB(*preparada, {b}, reparto);
            Transaccao ta(a);
            Transaccao tb(b);
            // A is given the agencies first and takes them, so B passes over them and takes the
            // log, which A then passes over in turn. Calling them from one thread fixes this
            // order, so the result is the same at each run.
            cargaA.bloco(agencias);
            cargaB.bloco(agencias + log);
            cargaA.bloco(log);
            cargaA.fimDosDados();
            cargaB.fimDosDados();
            cargaA.fazIndices();
            cargaB.fazIndices();
            ta.confirmar();
            tb.confirmar();
            // Taken before the block ends, since the loaders are destroyed with it and the
            // prepared one still needs their results.
            lidoA = cargaA.lido();
            lidoB = cargaB.lido();
        }
        QCOMPARE(lidoA.carregadas, QStringList{"TabAgencias"});
        QCOMPARE(lidoB.carregadas, QStringList{"LogGeral"});
        Transaccao t(db);
        // Both results must be joined before termina, which sets the numbering from them: neither
        // loader alone knows the highest number of both tables.
        preparada->junta(lidoA);
        preparada->junta(lidoB);
        preparada->fazIndices();
        preparada->termina();
        t.confirmar();
        // After this a loader sharing the Reparto can still be constructed, but its next bloco
        // throws, which is how one loader halts another.
        reparto->para();
        CopiaSoDados::CargaScript parada(*preparada, {a}, reparto);
        QVERIFY_THROWS_EXCEPTION(RuntimeError, parada.bloco(log));
    } catch (const RuntimeError &e) {
        QFAIL(qPrintable(e.info().description));
    }
    // Each agency appears once although both loaders were given its rows.
    QCOMPARE(apoio::linhas(db, "SELECT string_agg(agencia, ',' ORDER BY numregisto) FROM tabagencias"), QStringList{"A1,A2"});
    QCOMPARE(apoio::linhas(db, "SELECT coalesce(detalhe, 'NULL') FROM loggeral"), QStringList{""});
    // As many indexes as before the load: none missing and none made twice.
    QCOMPARE(apoio::linhas(db, indices).value(0), antes);
    bd->exec("INSERT INTO tabagencias (agencia) VALUES ('A3')");
    bd->exec("INSERT INTO loggeral (accao) VALUES ('b')");
    // The rows ended at 8 and 3, so the new lines take 9 and 4.
    QCOMPARE(apoio::linhas(db, "SELECT (SELECT max(numregisto) FROM tabagencias) || '|' || (SELECT max(numregisto) FROM "
                               "loggeral)"),
             QStringList{"9|4"});
}

ZELVANI_TEST_GUILESS_MAIN(TstCopiaSoDados)
#include "tst_copia_so_dados.moc"
