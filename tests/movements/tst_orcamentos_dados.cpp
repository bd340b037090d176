// The budget store on a database built by the schema pass: the grid's search, a save new and
// existing with the annual percentage spread over the centre's year, the proposal, the copy
// forward, the delete, each write's log rows, and a failure at any step leaving everything as
// it was. Executado always comes from the trips' centre rows.
#include "apoio_viagens.h"
#include "support/main_teste.h"

#include "movements/orcamentos_dados.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "support/titular_bloqueio.h"
#include "util/runtime_error.h"
#include "util/transaccao_aberta.h"

#include <QtTest>

using namespace apoio_viagens;

namespace {

// Grava and Elimina receive this text and store it as the option of the log row, so the log checks
// below expect each entry to start with it.
const QString OpcaoOrc = QStringLiteral("Definição do Orçamento nos Centros de Custo");

// Amounts are passed as text with a decimal point ("12.5") and turned into money by m(), so no
// binary fraction gets into an expected value. Executado is not set here: the tests expect it from
// the database. Notes left out are a null string, which a save stores as empty text, not as SQL
// null.
OrcamentoRegisto registo(const QString &centro, const QString &ano, const QString &mes, const char *orcamento,
                         const char *mensal, const char *anual, const QString &observacoes = QString())
{
    OrcamentoRegisto r;
    r.CentroCusto = centro;
    r.Ano = ano;
    r.Mes = mes;
    r.Orcamento = m(orcamento);
    r.AlertPercentMensal = m(mensal);
    r.AlertPercentAnual = m(anual);
    r.Observacoes = observacoes;
    return r;
}

// Every budget row: centre|year|month|budget|executed|monthly|annual|notes.
QStringList orcamentos(const QSqlDatabase &db)
{
    // The order by centre, year and month lets the tests pick rows by position with mid(), and the
    // column order matters to copia(), which takes the month as the third "|" section. An SQL null
    // reads as "<null>", which keeps it apart from empty text.
    return linhas(db, QStringLiteral("SELECT centrocusto, ano, mes, orcamento, executado, alertpercentmensal, "
                                     "alertpercentanual, observacoes FROM movcentrocustosorc "
                                     "ORDER BY centrocusto, ano, mes"));
}

QStringList registosLog(const QSqlDatabase &db)
{
    // Ordering by record number gives the entries in the order they were written, so at(0) is the
    // first save of a test and at(1) the second.
    return linhas(db, QStringLiteral("SELECT opcao, accao, descricao, detalhe FROM loggeral ORDER BY numregisto"));
}

// Everything a budget write may touch.
QStringList estadoOrcamentos(const QSqlDatabase &db)
{
    // All columns of both tables are read, record numbers included. Comparing two of these lists
    // therefore shows a row rewritten in place, a month touched by the annual spread, or a log row
    // left by a write that failed.
    return linhas(db, QStringLiteral("SELECT * FROM movcentrocustosorc ORDER BY numregisto")) +
           linhas(db, QStringLiteral("SELECT * FROM loggeral ORDER BY numregisto"));
}

// A trip's centre row: the budget trigger recomputes Executado from these.
void viagem(const QSqlDatabase &db, const QString &centro, const QString &ano, const QString &mes, const char *valor)
{
    // The amount goes into the statement unquoted, so it must be a plain SQL number. The centre,
    // year and month go between quotes as they are and must hold no apostrophe.
    executa(db, QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                               "VALUES ('0000000009', '%1', '%2', '%3', 100, %4, 'N')")
                    .arg(centro, ano, mes, QLatin1String(valor)));
}

} // namespace

// QtTest runs init() and cleanup() around each data row as well as around each plain test, so
// every row starts on a database of its own and may add triggers or break data freely.
class TstOrcamentosDados : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void grelha_data();
    void grelha();
    void gravaNovoEExistente();
    void textoHostilVoltaIgual();
    void falhaNaGravacao_data();
    void falhaNaGravacao();
    void proposta();
    void copia_data();
    void copia();
    void copiaQueFalhaNadaDeixa();
    void elimina();
    void esperaNomeiaQuemBloqueia_data();
    void esperaNomeiaQuemBloqueia();

private:
    // The handle belongs to the current m_bd, so it may be used between init() and cleanup() but
    // must not be kept beyond them.
    QSqlDatabase db() const { return m_bd->connection(); }
    std::unique_ptr<TestDatabase> m_bd;
};

// The ZZ9 row inserted here also matters to the copy tests: it makes a third centre with a budget,
// in March 2024 and no other month, and their expected counts include it.
void TstOrcamentosDados::init()
{
    // CC1 and CC2 with March and April 2024 (budget 1000 each); CC3 has no budget.
    m_bd = baseDados(QStringLiteral("orcamentos"));
    // A centre the master table no longer holds never reaches the grid.
    executa(db(), QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                                 "VALUES ('ZZ9', '2024', '03', 5)"));
}

void TstOrcamentosDados::cleanup()
{
    // Letting go of the database here also removes any failing trigger a test created, so the next
    // init() can create falha() again without a name clash.
    m_bd.reset();
}

// The first three columns are what is typed in the search; esperado lists the rows found as
// centre|designation|year|month|amount, in grid order.
void TstOrcamentosDados::grelha_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("ano");
    QTest::addColumn<QString>("mes");
    QTest::addColumn<QStringList>("esperado");
    const QString cc1m3 = QStringLiteral("CC1|Comercial|2024|03|1000.0000");
    const QString cc1m4 = QStringLiteral("CC1|Comercial|2024|04|1000.0000");
    const QString cc2m3 = QStringLiteral("CC2|Produção|2024|03|1000.0000");
    const QString cc2m4 = QStringLiteral("CC2|Produção|2024|04|1000.0000");
    QTest::newRow("everything") << "" << "" << "" << QStringList{cc1m3, cc1m4, cc2m3, cc2m4};
    QTest::newRow("year and month") << "" << "2024" << "03" << QStringList{cc1m3, cc2m3};
    // A text of blanks alone counts as no filter, and "2024 " and "04  " still match "2024" and
    // "04". The " C1" row below shows the other side: a text with something in it keeps its
    // leading blank and so finds nothing.
    QTest::newRow("trailing blanks of year and month") << "   " << "2024 " << "04  " << QStringList{cc1m4, cc2m4};
    // The designation is searched as well as the code: "DUÇ" is found inside "Produção", so
    // ignoring case has to work for accented letters too.
    QTest::newRow("part of a designation, any case") << "DUÇ" << "" << "" << QStringList{cc2m3, cc2m4};
    QTest::newRow("part of a code") << "c1" << "" << "04" << QStringList{cc1m4};
    // The underscore keeps its LIKE meaning of any one character: "C_2" matches CC2, and the month
    // filter then leaves its March row.
    QTest::newRow("wildcard typed") << "C_2" << "" << "03" << QStringList{cc2m3};
    QTest::newRow("text untrimmed") << " C1" << "" << "" << QStringList{};
    // The apostrophe must be searched for as text. If it closed the SQL literal, the OR would be
    // true for each row and the grid would come back full instead of empty.
    QTest::newRow("apostrophe") << "x' OR '1'='1" << "" << "" << QStringList{};
    // The backslash is LIKE's escape character; typed alone it has to give an empty grid and not a
    // database error.
    QTest::newRow("backslash") << "\\" << "" << "" << QStringList{};
    QTest::newRow("other year") << "" << "2023" << "" << QStringList{};
}

void TstOrcamentosDados::grelha()
{
    QFETCH(QString, texto);
    QFETCH(QString, ano);
    QFETCH(QString, mes);
    QFETCH(QStringList, esperado);
    QStringList r;
    for (const OrcamentoGrelha &l : Orcamentos::CarregaGrelha(db(), texto, ano, mes)) {
        // Le and Elimina are given this record number, so a grid row without a real one could be
        // neither opened nor deleted.
        QVERIFY(l.NumRegisto > 0);
        r << QStringList{l.CentroCusto, l.CentroCustoDesignacao, l.Ano, l.Mes, l.Orcamento.textoPonto()}.join(u'|');
    }
    // The stored text of the amount ("1000.0000") and the value read agree.
    for (QString &s : esperado)
        s = s.section(u'|', 0, 3) + u'|' + m(s.section(u'|', 4).toLatin1().constData()).textoPonto();
    // The lists are compared in order, so this checks the grid's sorting as well as its contents.
    QCOMPARE(r, esperado);
}

void TstOrcamentosDados::gravaNovoEExistente()
{
    // The trip comes before May has a budget row, so the 300 expected below can only come from a
    // sum made when that row is inserted.
    viagem(db(), QStringLiteral("CC1"), QStringLiteral("2024"), QStringLiteral("05"), "300");
    // The returned word tells which way the save went: CC1 had no May row, so it is an insert. The
    // same word is the action stored in the log.
    QCOMPARE(Orcamentos::Grava(db(), OpcaoOrc, registo("CC1", "2024", "05", "0", "50", "12.5", "Nova")),
             QStringLiteral("Adicionou"));
    QVERIFY(!TransaccaoAberta);
    // The new row's executed amount is its trips' sum, and every month of the year takes 12.5.
    QCOMPARE(orcamentos(db()).mid(0, 3),
             QStringList({"CC1|2024|03|1000.0000|0.0000|<null>|12.5000|<null>",
                          "CC1|2024|04|1000.0000|0.0000|<null>|12.5000|<null>",
                          "CC1|2024|05|0.0000|300.0000|50.0000|12.5000|Nova"}));

    // April already exists, so the same call updates it. The 20 must replace the 12.5 that the
    // first save spread over March, April and May.
    QCOMPARE(Orcamentos::Grava(db(), OpcaoOrc, registo("CC1", "2024", "04", "1500", "0", "20")),
             QStringLiteral("Alterou"));
    // A monthly percentage of 0 is stored as 0.0000 and missing notes as empty text, while March
    // keeps its nulls. The fourth row is CC2's: its null annual percentage shows that the spread
    // stays within the saved centre.
    QCOMPARE(orcamentos(db()).mid(0, 4),
             QStringList({"CC1|2024|03|1000.0000|0.0000|<null>|20.0000|<null>",
                          "CC1|2024|04|1500.0000|0.0000|0.0000|20.0000|",
                          "CC1|2024|05|0.0000|300.0000|50.0000|20.0000|Nova",
                          "CC2|2024|03|1000.0000|0.0000|<null>|<null>|<null>"}));
    const QStringList log = registosLog(db());
    // Two saves make two entries: the other months changed by the spread get no log row of their
    // own.
    QCOMPARE(log.size(), 2);
    QVERIFY2(log.at(0).startsWith(OpcaoOrc + QStringLiteral("|Adicionou|C.C.:CC1 Ano:2024 Mês:05|")), qPrintable(log.at(0)));
    // A new row logs its fields with nothing before the arrow, hence the two blanks in "[Ano]  ->
    // 2024". The 300 of Executado was not in the record passed to the save; it is the database's
    // sum. Amounts are written with a decimal comma.
    for (const char *linha : {"[CentroCusto]  -> CC1", "[Ano]  -> 2024", "[Mes]  -> 05", "[Executado]  -> 300",
                              "[AlertPercentAnual]  -> 12,5", "[Observacoes]  -> Nova"})
        QVERIFY2(log.at(0).contains(QLatin1String(linha)), qPrintable(log.at(0)));
    QVERIFY2(log.at(1).startsWith(OpcaoOrc + QStringLiteral("|Alterou|C.C.:CC1 Ano:2024 Mês:04|")), qPrintable(log.at(1)));
    // The old annual value is 12,5 although April was not saved before: it came from the spread of
    // the first save, so the log compares with the stored row.
    for (const char *linha : {"[Orcamento] 1000 -> 1500", "[AlertPercentAnual] 12,5 -> 20"})
        QVERIFY2(log.at(1).contains(QLatin1String(linha)), qPrintable(log.at(1)));
    // A field that did not change is left out of the entry of an update.
    QVERIFY(!log.at(1).contains(QLatin1String("[Executado]")));
}

void TstOrcamentosDados::textoHostilVoltaIgual()
{
    // The text mixes an apostrophe, a statement end, an SQL comment mark, a backslash, LIKE
    // wildcards, a double quote, an accented letter and closing line-break and tab characters. Any
    // escaping left in, or trimming at the end, would make the last comparison fail.
    const QString hostil = QStringLiteral("'; DROP TABLE movcentrocustosorc; --\\ %_ \"ç\r\n\t");
    QCOMPARE(Orcamentos::Grava(db(), OpcaoOrc, registo("CC3", "2024", "03", "1", "0", "0", hostil)),
             QStringLiteral("Adicionou"));
    const auto linhasGrelha = Orcamentos::CarregaGrelha(db(), QStringLiteral("CC3"), QString(), QString());
    QCOMPARE(linhasGrelha.size(), 1);
    const OrcamentoGrelha &g = linhasGrelha.first();
    // The row is read by its record number together with centre, year and month, all taken from
    // the grid row, as the budget screen's data gives them.
    const auto lido = Orcamentos::Le(db(), g.NumRegisto, g.CentroCusto, g.Ano, g.Mes);
    QVERIFY(lido);
    QCOMPARE(lido->Observacoes, hostil);
}

void TstOrcamentosDados::falhaNaGravacao_data()
{
    // condicao goes into the IF of a trigger that raises an error, and mes is the month saved: 05
    // has no row and takes the insert path, 03 has one and takes the update path.
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<QString>("mes");
    QTest::newRow("the insert") << "TG_OP = 'INSERT'" << "05";
    // The saved budget is 7 and the stored ones are 1000, so this condition is met by the update
    // of the edited row itself.
    QTest::newRow("the update") << "TG_OP = 'UPDATE' AND NEW.orcamento = 7" << "03";
    // The save is of March, so April is written just by the spread of the annual percentage. The
    // failure thus comes at a later step than the row's own update.
    QTest::newRow("the spread") << "TG_OP = 'UPDATE' AND NEW.mes = '04'" << "03";
}

void TstOrcamentosDados::falhaNaGravacao()
{
    QFETCH(QString, condicao);
    QFETCH(QString, mes);
    executa(db(), QStringLiteral("CREATE FUNCTION falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                 "IF %1 THEN RAISE EXCEPTION 'injected'; END IF; RETURN NEW; END $$")
                      .arg(condicao));
    executa(db(), QStringLiteral("CREATE TRIGGER falha BEFORE INSERT OR UPDATE ON movcentrocustosorc "
                                 "FOR EACH ROW EXECUTE FUNCTION falha()"));
    // The state is taken after the trigger is in place and before the save, so any difference
    // found later comes from the failed save.
    const QStringList antes = estadoOrcamentos(db());
    QVERIFY_THROWS_EXCEPTION(RuntimeError,
                             Orcamentos::Grava(db(), OpcaoOrc, registo("CC1", "2024", mes, "7", "0", "33")));
    QVERIFY(!TransaccaoAberta);
    QCOMPARE(estadoOrcamentos(db()), antes);
}

void TstOrcamentosDados::proposta()
{
    // A centre with no budget rows gives an empty result, not a percentage of zero.
    QVERIFY(!Orcamentos::PropoePercentAnual(db(), QStringLiteral("CC3"), QStringLiteral("2024")));
    executa(db(), QStringLiteral("UPDATE movcentrocustosorc SET alertpercentanual = 70 WHERE mes = '03'"));
    executa(db(), QStringLiteral("UPDATE movcentrocustosorc SET alertpercentanual = 80 WHERE mes = '04'"));
    // A row without a month is never the latest month.
    executa(db(), QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, alertpercentanual) "
                                 "VALUES ('CC1', '2024', NULL, 99)"));
    // April's 80 is expected. PostgreSQL puts nulls first in a descending order, so a plain
    // "latest month first" would pick the row without a month and propose 99.
    const auto p = Orcamentos::PropoePercentAnual(db(), QStringLiteral("CC1"), QStringLiteral("2024"));
    QVERIFY(p);
    QCOMPARE(p->textoPonto(), m("80").textoPonto());
    // The proposal looks at the year asked for and does not fall back on the percentage of 2024.
    QVERIFY(!Orcamentos::PropoePercentAnual(db(), QStringLiteral("CC1"), QStringLiteral("2025")));
}

void TstOrcamentosDados::copia_data()
{
    QTest::addColumn<QString>("ano");
    QTest::addColumn<QStringList>("meses");
    QTest::addColumn<int>("feitas");
    QTest::addColumn<QStringList>("cc1");
    const QStringList todos = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};
    // CC1's latest row is June 2025 for the next year (copied from, never overwritten), April
    // 2024 (notes "abr", annual 80) for this year. CC2 and ZZ9 (no longer in the master table,
    // still a centre with a budget) are copied too.
    QStringList proximo;
    // Each month carries the 9 and the notes of the June 2025 row. February alone has an executed
    // amount, from the trip of 50 that copia() inserts.
    for (const QString &mes : todos)
        proximo << QStringLiteral("CC1|2025|%1|9.0000|%2|<null>|<null>|já")
                       .arg(mes, mes == u"02" ? QStringLiteral("50.0000") : QStringLiteral("0.0000"));
    // CC1 already has June 2025, so 11 months are made for it; CC2 and ZZ9 have nothing in 2025
    // and get 12 each, 35 in all.
    QTest::newRow("the next year") << "2025" << todos << 11 + 12 + 12 << proximo;
    // January and February repeat April's budget, percentages and notes but not its executed 200.
    // March existed already and keeps its nulls.
    QStringList este = {QStringLiteral("CC1|2024|01|1000.0000|0.0000|5.0000|80.0000|abr"),
                        QStringLiteral("CC1|2024|02|1000.0000|0.0000|5.0000|80.0000|abr"),
                        QStringLiteral("CC1|2024|03|1000.0000|0.0000|<null>|<null>|<null>"),
                        QStringLiteral("CC1|2024|04|1000.0000|200.0000|5.0000|80.0000|abr")};
    for (const QString &mes : todos.mid(4))
        este << QStringLiteral("CC1|2024|%1|1000.0000|0.0000|5.0000|80.0000|abr").arg(mes);
    // The source may lie in a later month of the target year itself.
    QTest::newRow("this year") << "2024" << todos << 10 + 10 + 11 << este;
    // July is missing for CC1, CC2 and ZZ9, so one row is made for each; index 6 of the year's
    // list is July.
    QTest::newRow("one month") << "2024" << QStringList{"07"} << 3 << QStringList{este.at(6)};
    // CC1 and CC2 have both months and ZZ9 has March, so ZZ9's April is the single row made and
    // CC1's two rows stay as they were.
    QTest::newRow("only ZZ9 lacks a month") << "2024" << QStringList{"03", "04"} << 1 << QStringList{este.at(2), este.at(3)};
}

void TstOrcamentosDados::copia()
{
    QFETCH(QString, ano);
    QFETCH(QStringList, meses);
    QFETCH(int, feitas);
    QFETCH(QStringList, cc1);
    viagem(db(), QStringLiteral("CC1"), QStringLiteral("2024"), QStringLiteral("04"), "200");
    // February 2025 has no budget row yet. Its copied row must show this 50, not the executed
    // amount of the row it is copied from.
    viagem(db(), QStringLiteral("CC1"), QStringLiteral("2025"), QStringLiteral("02"), "50");
    executa(db(), QStringLiteral("UPDATE movcentrocustosorc SET alertpercentmensal = 5, alertpercentanual = 80, "
                                 "observacoes = 'abr' WHERE centrocusto = 'CC1' AND mes = '04'"));
    executa(db(), QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, observacoes) "
                                 "VALUES ('CC1', '2025', '06', 9, 'já')"));
    const int logAntes = registosLog(db()).size();

    QCOMPARE(Orcamentos::CopiaRegistos(db(), ano, meses), feitas);
    QVERIFY(!TransaccaoAberta);
    QStringList r;
    // The rows are narrowed to CC1, the target year and the months asked for, so the source row of
    // another year does not get into the comparison.
    for (const QString &l : orcamentos(db()))
        if (l.startsWith(QStringLiteral("CC1|") + ano) && meses.contains(l.section(u'|', 2, 2)))
            r << l;
    QCOMPARE(r, cc1);
    // The copy writes no log entry; copying again makes nothing.
    QCOMPARE(registosLog(db()).size(), logAntes);
    // After the first call none of the months asked for is missing, and rows that exist are left
    // alone, so the count is 0.
    QCOMPARE(Orcamentos::CopiaRegistos(db(), ano, meses), 0);
}

void TstOrcamentosDados::copiaQueFalhaNadaDeixa()
{
    // The trigger fails for CC2 alone. Rows the copy may have made for other centres before
    // reaching it must disappear too, which needs the whole copy in one transaction.
    executa(db(), QStringLiteral("CREATE FUNCTION falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                 "IF NEW.centrocusto = 'CC2' THEN RAISE EXCEPTION 'injected'; END IF; RETURN NEW; END $$"));
    executa(db(), QStringLiteral("CREATE TRIGGER falha BEFORE INSERT ON movcentrocustosorc "
                                 "FOR EACH ROW EXECUTE FUNCTION falha()"));
    const QStringList antes = estadoOrcamentos(db());
    QVERIFY_THROWS_EXCEPTION(RuntimeError, Orcamentos::CopiaRegistos(db(), QStringLiteral("2025"), {"01", "02"}));
    QVERIFY(!TransaccaoAberta);
    QCOMPARE(estadoOrcamentos(db()), antes);
}

void TstOrcamentosDados::elimina()
{
    // The filter by CC2 and month 04 matches one row of the starting data, so first() has a row to
    // take.
    const qint64 n = Orcamentos::CarregaGrelha(db(), QStringLiteral("CC2"), QString(), QStringLiteral("04"))
                         .first()
                         .NumRegisto;
    const QString descricao = Orcamentos::Descricao(QStringLiteral("CC2"), QStringLiteral("2024"), QStringLiteral("04"));
    const QString cc = QStringLiteral("CC2"), ano = QStringLiteral("2024"), mes = QStringLiteral("04");
    // The result tells whether a row was deleted. The description is built by the caller and
    // passed in, because it becomes the text of the log entry.
    QVERIFY(Orcamentos::Elimina(db(), OpcaoOrc, n, cc, ano, mes, descricao));
    QVERIFY(!Orcamentos::Le(db(), n, cc, ano, mes));
    // The entry of a delete has an empty detail, hence the closing "|". Comparing the whole list
    // also shows that nothing else was logged.
    QCOMPARE(registosLog(db()), QStringList{OpcaoOrc + QStringLiteral("|Eliminou|C.C.:CC2 Ano:2024 Mês:04|")});
    // Gone already: nothing deleted, nothing logged.
    QVERIFY(!Orcamentos::Elimina(db(), OpcaoOrc, n, cc, ano, mes, descricao));
    QCOMPARE(registosLog(db()).size(), 1);
}

void TstOrcamentosDados::esperaNomeiaQuemBloqueia_data()
{
    QTest::addColumn<QString>("escrita"); // grava, copia, elimina
    QTest::addColumn<QString>("bloqueio"); // what another session holds, its transaction open
    QTest::addColumn<QString>("inicio");
    // A transaction-level advisory lock stays held until its transaction ends, so the other
    // session blocks the budgets without touching a row.
    const QString orcamento = QStringLiteral("SELECT pg_advisory_xact_lock(23126, 2)");
    const QString linha = QStringLiteral("UPDATE movcentrocustosorc SET observacoes = 'outro posto' "
                                         "WHERE centrocusto = 'CC1' AND mes = '04'");
    QTest::newRow("a gravação, com o orçamento de outra sessão")
        << "grava" << orcamento << "A gravação esperou demasiado e nada foi gravado: os orçamentos estão bloqueados";
    QTest::newRow("a cópia do ano, com o orçamento de outra sessão")
        << "copia" << orcamento << "A cópia esperou demasiado e nada foi copiado: os orçamentos estão bloqueados";
    // The save spreads the annual percentage over every month of the centre's year.
    QTest::newRow("a gravação, com outro mês do ano noutra sessão")
        << "grava" << linha << "A gravação esperou demasiado e nada foi gravado: o registo está bloqueado";
    // Here the locked row is the one to delete, CC1's April, so the wait is on that row and the
    // message speaks of the record.
    QTest::newRow("a eliminação, com a linha noutra sessão")
        << "elimina" << linha << "A eliminação esperou demasiado e nada foi eliminado: o registo está bloqueado";
}

// Another session keeps the budget's lock (a save left half-way on another workstation, a
// database client) or a budget row: the write gives up after the bounded wait, changes nothing and
// names who holds it.
void TstOrcamentosDados::esperaNomeiaQuemBloqueia()
{
    QFETCH(QString, escrita);
    QFETCH(QString, bloqueio);
    QFETCH(QString, inicio);
    const auto limite = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    // The limit is set outside this test object and would stay at 1500 ms for the tests that
    // follow. The guard puts it back on every way out, including the early return of a failed
    // check.
    const auto repoe = qScopeGuard([limite] { Bloqueios::defineLimite(limite); });
    // The state is read before the other session starts. Its change of the notes stays
    // uncommitted, so it is not visible from this connection in any case.
    const QStringList antes = estadoOrcamentos(db());
    apoio::TitularBloqueio titular(m_bd->name(), bloqueio);
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));

    QString mensagem;
    try {
        if (escrita == u"grava") {
            Orcamentos::Grava(db(), OpcaoOrc, registo("CC1", "2024", "03", "7", "0", "33"));
        } else if (escrita == u"copia") {
            Orcamentos::CopiaRegistos(db(), QStringLiteral("2025"), {"01", "02"});
        } else {
            // Finding the record number does not wait: in PostgreSQL a plain read is not blocked
            // by another session's uncommitted update. The wait comes with the delete.
            const qint64 n = Orcamentos::CarregaGrelha(db(), QStringLiteral("CC1"), QString(), QStringLiteral("04"))
                                 .first()
                                 .NumRegisto;
            Orcamentos::Elimina(db(), OpcaoOrc, n, QStringLiteral("CC1"), QStringLiteral("2024"), QStringLiteral("04"),
                                QStringLiteral("C.C.:CC1 Ano:2024 Mês:04"));
        }
        // Reaching this line means that the write finished despite the lock. An exception of an
        // unrelated type is not caught below and fails the test as well.
        QFAIL("the write did not wait");
    } catch (const EsperaExcedida &e) {
        mensagem = e.info().description;
    }
    // The name expected is the login of the session holding the lock, the test cluster's
    // superuser, and not that of the session that waited.
    QCOMPARE(mensagem, inicio + QStringLiteral(" pelo utilizador ") + TestCluster::get().superuser
                           + QStringLiteral(". Tente novamente."));
    QVERIFY(!TransaccaoAberta);
    // The holder must let go before the state is read again. The comparison then also needs its
    // own 'outro posto' change to have been undone.
    QVERIFY(titular.solta());
    QCOMPARE(estadoOrcamentos(db()), antes);
}

// The class with Q_OBJECT is declared in a .cpp, so its generated moc code has to be included
// after it, as the next line does.
ZELVANI_TEST_GUILESS_MAIN(TstOrcamentosDados)
#include "tst_orcamentos_dados.moc"
