// The insurance cost listing: its statement per filter, the trips each filter keeps, and the
// page of a small office with its total, on paper and in the PDF.
#include "apoio_listagens.h"
#include "report/apoio_pdf.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "reports/custos_seguros.h"

#include <QtTest>

using CustosSeguros::Filtros;

// Checks the insurance cost listing at three depths: the tail of its SQL text with the bound
// values, the trips read back from a seeded database, and the items drawn on the page and found in
// the PDF. The statement test needs no database; the other tests each create their own, so rows
// added by one do not reach the next. A page test builds a listing over a connection and a filter,
// hands it to a Corrida, and then reads the outcome and the drawn items from there. Filtros is
// declared a metatype for the columns of the data tables.
Q_DECLARE_METATYPE(Filtros)

class TstCustosSeguros : public QObject {
    Q_OBJECT
private slots:
    // Qt Test feeds a test from the slot of the same name ending in _data, once per row, so the
    // two names must change together.
    void consulta_data();
    void consulta();
    void filtros_data();
    void filtros();
    void pagina();
    void totalExacto();
    void totalNaUltimaLinha();
    void totalAlemDaMoeda();
    void semRegistos();

private:
    // The caller owns the database it gets; the tests keep it in a local so that it outlives the
    // listing that uses its connection.
    static std::unique_ptr<TestDatabase> escritorio();
};

// Each row gives the end of the statement from its Where on, spaces included, and the values in
// the order of the question marks. A condition moved in the text must move its value too, since
// the binding is by position.
void TstCustosSeguros::consulta_data()
{
    QTest::addColumn<Filtros>("f");
    QTest::addColumn<QString>("cauda");
    QTest::addColumn<QVariantList>("valores");
    QTest::newRow("sem filtros") << Filtros{}
                                 << " Where MovViagens.NumRegisto>0  Order by MovViagens.Data,lower(TabPassageiros.Designacao::text) "
                                 << QVariantList{};
    Filtros exemplo;
    exemplo.seguradora = QStringLiteral("00002");
    exemplo.dataInicial = QStringLiteral("2015-03-01");
    exemplo.dataFinal = QStringLiteral("2015-03-31");
    // The filter holds text, yet the expected bound value is the integer 1.
    exemplo.seguro = QStringLiteral("1");
    QTest::newRow("seguradora, datas, com seguro")
        << exemplo
        << " Where MovViagens.NumRegisto>0  and MovViagens.Seguradora=? and MovViagens.Data>=? and "
           "MovViagens.Data<=? and MovViagens.ComSeguro=? Order by MovViagens.Data,lower(TabPassageiros.Designacao::text) "
        << QVariantList{"00002", "2015-03-01", "2015-03-31", 1};
    // Filled by position: passenger, reason, ticket state, insurer, first date, last date,
    // insurance. Reordering the members of Filtros would silently send these texts to other
    // conditions. The insurer made of blanks and the empty first date must leave no condition
    // behind, and the apostrophe in O'N travels as a bound value, so it is not doubled.
    Filtros todos{QStringLiteral("O'N"), QStringLiteral("FOR"), QStringLiteral("EB"), QStringLiteral("   "),
                  QString(), QStringLiteral("2015-03-31"), QStringLiteral("0")};
    QTest::newRow("apóstrofo, brancos, só data final")
        << todos
        << " Where MovViagens.NumRegisto>0  and MovViagens.Passageiro=? and MovViagens.MotivoViagem=? and "
           "MovViagens.EstadoBilhete=? and MovViagens.Data<=? and MovViagens.ComSeguro=? Order by "
           "MovViagens.Data,lower(TabPassageiros.Designacao::text) "
        << QVariantList{"O'N", "FOR", "EB", "2015-03-31", 0};
}

void TstCustosSeguros::consulta()
{
    QFETCH(Filtros, f);
    QFETCH(QString, cauda);
    QFETCH(QVariantList, valores);
    const FragmentoSql sql = CustosSeguros::consulta(f);
    // Just the tail is compared, so the selected columns may change without touching this test; on
    // failure the whole statement is printed.
    QVERIFY2(sql.texto.endsWith(cauda), qPrintable(sql.texto));
    QCOMPARE(sql.valores, valores);
}

// Each trip is there for one edge: V2 and V3 share a day, so the name decides their order; V3 is
// uninsured; V4 has a Null insurance mark and a Null cost; V5 has an empty date, not a Null one;
// V6 belongs to passenger 00009, who has no record; V7 has Null days and a cost with four
// decimals.
std::unique_ptr<TestDatabase> TstCustosSeguros::escritorio()
{
    auto bd = apoio_listagens::baseDados(QStringLiteral("seguros"));
    for (const char *sql : {
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá'), ('00002', 'Eva Lobo'), "
             "('00003', 'Maximiliano Bartolomeu de Albuquerque e Vasconcelos Sampaio de Mendonça Furtado e Castro "
             "Pereira')",
             "INSERT INTO movviagens (idprocesso, data, passageiro, seguradora, motivoviagem, comseguro, diasviagem, "
             "custo_seguros) VALUES "
             "('V1', '2015-03-20', '00001', '00002', 'FOR', 1, 6, 25), "
             "('V2', '2015-03-04', '00002', '00002', 'FOR', 1, 3, 12.5), "
             "('V3', '2015-03-04', '00003', '00001', 'REU', 0, 2, 7.25), "
             "('V4', '2015-04-01', '00001', '00002', 'REU', NULL, 1, NULL), "
             "('V5', '', '00002', '00002', 'FOR', 1, 0, 3), "
             "('V6', '2015-03-10', '00009', '00002', 'FOR', 1, 4, 99), "
             "('V7', '2015-03-31', '00001', '00002', 'FOR', 1, NULL, 1.0001)"})
        bd->exec(QString::fromUtf8(sql));
    return bd;
}

void TstCustosSeguros::filtros_data()
{
    QTest::addColumn<Filtros>("f");
    QTest::addColumn<QStringList>("lidas");
    // "date passenger"; the trip of an unknown passenger is never listed.
    QTest::newRow("todas: sem data primeiro, depois data e nome")
        << Filtros{} << QStringList{" Eva Lobo", "2015-03-04 Eva Lobo", "2015-03-04 Maximiliano", "2015-03-20 Rui Sá",
                                    "2015-03-31 Rui Sá", "2015-04-01 Rui Sá"};
    // Dates compare as text, and an empty text sorts before any date, so V5 passes an upper bound.
    Filtros ate;
    ate.dataFinal = QStringLiteral("2015-03-04");
    QTest::newRow("só data final guarda as sem data") << ate << QStringList{" Eva Lobo", "2015-03-04 Eva Lobo",
                                                                            "2015-03-04 Maximiliano"};
    // Both bounds are inclusive: the same day at either end still finds V1.
    Filtros dia;
    dia.dataInicial = dia.dataFinal = QStringLiteral("2015-03-20");
    QTest::newRow("um só dia") << dia << QStringList{"2015-03-20 Rui Sá"};
    // Swapped dates are taken as they stand and simply match nothing.
    Filtros trocadas;
    trocadas.dataInicial = QStringLiteral("2015-03-31");
    trocadas.dataFinal = QStringLiteral("2015-03-01");
    QTest::newRow("datas trocadas") << trocadas << QStringList{};
    // In SQL a Null compared with 0 is not true, so V4 drops out with the insured trips.
    Filtros sem;
    sem.seguro = QStringLiteral("0");
    QTest::newRow("apenas sem seguro (nulo fora)") << sem << QStringList{"2015-03-04 Maximiliano"};
    Filtros com;
    // The lower bound removes V5, as the empty text is less than 2015-03-01; V6 would match too
    // but has no known passenger.
    com.seguro = QStringLiteral("1");
    com.dataInicial = QStringLiteral("2015-03-01");
    QTest::newRow("apenas com seguro desde") << com << QStringList{"2015-03-04 Eva Lobo", "2015-03-20 Rui Sá",
                                                                   "2015-03-31 Rui Sá"};
    // The stored reason is REU: the lower-case filter must find it, leaving V4 out of the three
    // trips of passenger 00001.
    Filtros codigos;
    codigos.passageiro = QStringLiteral("00001");
    codigos.motivo = QStringLiteral("reu");
    QTest::newRow("códigos, sem caixa") << codigos << QStringList{"2015-04-01 Rui Sá"};
    Filtros seguradora;
    seguradora.seguradora = QStringLiteral("00001");
    QTest::newRow("seguradora") << seguradora << QStringList{"2015-03-04 Maximiliano"};
}

void TstCustosSeguros::filtros()
{
    QFETCH(Filtros, f);
    QFETCH(QStringList, lidas);
    auto bd = escritorio();
    QStringList r;
    for (const auto &l : CustosSeguros::ler(bd->connection(), f))
        r << l.data.value_or(QStringLiteral("?")) + u' ' + l.passageiro.section(u' ', 0, l.passageiro.startsWith(u"Max") ? 0 : 1);
    QCOMPARE(r, lidas);
}

void TstCustosSeguros::pagina()
{
    // The March bounds keep V2, V3, V1 and V7. V4 falls in April, V5 has no date and V6 no known
    // passenger.
    auto bd = escritorio();
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    FixedClock relogio(QDate(2015, 4, 2), QTime(9, 30, 5));
    Filtros f;
    f.dataInicial = QStringLiteral("2015-03-01");
    f.dataFinal = QStringLiteral("2015-03-31");
    CustosSegurosListagem l(bd->connection(), f, QStringLiteral(" entre 01-03-2015 e 31-03-2015"));
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // Items read as page, vertical and horizontal position, then text; ">" marks those aligned
    // right. Trips start at 30 and step by 4, so four of them put the total at 46. The total adds
    // the stored costs: 12.50 + 7.25 + 25 + 1.0001 = 45.7501, shown as 45,75.
    const QStringList esperado{
        "1|8|9|Ostrel, Ldª*", "1|14|9|Relação de Seguros entre 01-03-2015 e 31-03-2015*",
        "1|25|10|Data*", "1|25|26|Passageiro*", "1|25|170|>Dias de Viagem*", "1|25|190|>Custos Seguro*",
        "1|30|10|04-03-2015", "1|30|26|Eva Lobo", "1|30|170|>3", "1|30|190|>12,50",
        "1|34|10|04-03-2015",
        "1|34|26|Maximiliano Bartolomeu de Albuquerque e Vasconcelos Sampaio de Mendonça Furtado e Castro Pereira",
        "1|34|170|>2", "1|34|190|>7,25",
        "1|38|10|20-03-2015", "1|38|26|Rui Sá", "1|38|170|>6", "1|38|190|>25,00",
        // No days stored: no figure.
        "1|42|10|31-03-2015", "1|42|26|Rui Sá", "1|42|190|>1,00",
        "1|46|170|>Total*", "1|46|190|>45,75*"};
    // Compares the leading items alone; the footer comes later and is looked up separately.
    QCOMPARE(c.desenhado.mid(0, esperado.size()), esperado);
    QCOMPARE(c.desenhado.filter(QStringLiteral("Página: 1 / 1")).size(), 1);
    // The days reach the page as a number, the amounts as their regional text.
    QStringList tipos;
    // Picks the right-aligned items of the first trip, in drawing order: days, then cost.
    for (const ItemRegisto &i : c.registados)
        if (i.pagina == 1 && i.posY == 30 && i.alinhamento == 2)
            tipos << QString::fromLatin1(i.valor.typeName());
    QCOMPARE(tipos, (QStringList{"int", "QString"}));
    // The long name is cut before the days' column.
    bool cortado = false;
    // The drawn item still carries the full name, as expected above; the shortening shows only in
    // the painted page.
    for (const QString &t : apoio::linhas(c.documento->pagina(1)))
        cortado = cortado || (t.startsWith(u"Maximiliano") && t.contains(u"..."));
    QVERIFY(cortado);
    const QString pdf = apoio::pdftotext(c.pasta.filePath(QStringLiteral("listagem.pdf")));
    for (const char *t : {"Relação de Seguros entre 01-03-2015 e 31-03-2015", "Custos Seguro", "12,50", "25,00",
                          "Total", "45,75", "Página: 1 / 1", "Data Emissão : 02-04-2015"})
        QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
    QVERIFY(prompter.operations().isEmpty());
}

// The total must add the stored costs and round once: 3 x 0.3333 = 0.9999 gives 1,00, while adding
// the printed 0,33 three times would give 0,99.
void TstCustosSeguros::totalExacto()
{
    auto bd = apoio_listagens::baseDados(QStringLiteral("seguros3"));
    bd->exec(QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá')"));
    bd->exec(QStringLiteral("INSERT INTO movviagens (idprocesso, data, passageiro, diasviagem, custo_seguros) VALUES "
                            "('V1', '2015-03-01', '00001', 1, 0.3333), ('V2', '2015-03-02', '00001', 1, 0.3333), "
                            "('V3', '2015-03-03', '00001', 1, 0.3333)"));
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    CustosSegurosListagem l(bd->connection(), Filtros{}, QString());
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QCOMPARE(c.desenhado.filter(QStringLiteral("|190|>0,33")).size(), 3);
    QVERIFY(c.desenhado.contains(QStringLiteral("1|42|190|>1,00*")));
    // With an empty period text the title ends right after its fixed words.
    QVERIFY(c.desenhado.contains(QStringLiteral("1|14|9|Relação de Seguros*")));
}

void TstCustosSeguros::totalNaUltimaLinha()
{
    // 58 trips fill an A4 page (rows 30 to 258); the total follows on the same page.
    auto bd = apoio_listagens::baseDados(QStringLiteral("seguros58"));
    bd->exec(QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá')"));
    // The last of the 58 trips lands at 30 + 57 x 4 = 258 and the total at 262, so a change of row
    // height or first row breaks these numbers.
    bd->exec(QStringLiteral("INSERT INTO movviagens (idprocesso, data, passageiro, diasviagem, custo_seguros) "
                            "SELECT 'V' || n, '2015-03-01', '00001', 1, 1 FROM generate_series(1, 58) n"));
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    CustosSegurosListagem l(bd->connection(), Filtros{}, QString());
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QCOMPARE(c.documento->numeroPaginas(), 1);
    QVERIFY(c.desenhado.contains(QStringLiteral("1|258|170|>1")));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|262|170|>Total*")));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|262|190|>58,00*")));
}

void TstCustosSeguros::semRegistos()
{
    auto bd = escritorio();
    RecordingPrompter prompter;
    Filtros f;
    // V6 does carry this passenger code, but without a passenger record it is not listed, so the
    // result is empty.
    f.passageiro = QStringLiteral("00009");
    CustosSegurosListagem l(bd->connection(), f, QString());
    apoio_listagens::Corrida c;
    // An empty result ends the run with one information message and leaves the choice counter at
    // 0.
    QCOMPARE(c.corre(l), FimListagem::SemRegistos);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Não existem registos para imprimir!"));
    QCOMPARE(c.escolhas, 0);
}

void TstCustosSeguros::totalAlemDaMoeda()
{
    // Three trips of 9 x 10^14 each fit a Moeda; their total does not, and comes out exact.
    auto bd = apoio_listagens::baseDados(QStringLiteral("seguros_largos"));
    bd->exec(QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá')"));
    bd->exec(QStringLiteral("INSERT INTO movviagens (idprocesso, data, passageiro, diasviagem, custo_seguros) "
                            "SELECT 'V' || n, '2015-03-01', '00001', 1, 900000000000000 FROM generate_series(1, 3) n"));
    // Checks the sum before any formatting, so a failure here points to the arithmetic and not to
    // the page.
    QCOMPARE(CustosSeguros::total(CustosSeguros::ler(bd->connection(), Filtros{}))->textoPonto(),
             QStringLiteral("2700000000000000"));
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    CustosSegurosListagem l(bd->connection(), Filtros{}, QString());
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QVERIFY(prompter.operations().isEmpty());
    QCOMPARE(c.desenhado.filter(QStringLiteral("|190|>900.000.000.000.000,00")).size(), 3);
    QVERIFY2(c.desenhado.contains(QStringLiteral("1|42|190|>2.700.000.000.000.000,00*")),
             qPrintable(c.desenhado.join(u'\n')));
    // No drawn item may hold an overflow text in place of a figure.
    QVERIFY(c.desenhado.filter(QStringLiteral("excede")).isEmpty());

    // A stored cost beyond a Moeda itself (numeric(19,4) allows it) is listed, not refused.
    bd->exec(QStringLiteral("INSERT INTO movviagens (idprocesso, data, passageiro, diasviagem, custo_seguros) VALUES "
                            "('V4', '2015-03-02', '00001', 1, 999999999999999.9999)"));
    // 2700000000000000 + 999999999999999.9999 keeps its four decimals here; the page rounds it up
    // to 3.700.000.000.000.000,00.
    QCOMPARE(CustosSeguros::total(CustosSeguros::ler(bd->connection(), Filtros{}))->textoPonto(),
             QStringLiteral("3699999999999999.9999"));
    // The same listing runs again and must read the database anew to show V4. A fresh Corrida
    // keeps the items of the first run out of the counts.
    apoio_listagens::Corrida c2;
    QCOMPARE(c2.corre(l), FimListagem::Mostrada);
    QVERIFY(prompter.operations().isEmpty());
    QCOMPARE(c2.desenhado.filter(QStringLiteral("|190|>1.000.000.000.000.000,00")).size(), 1);
    QCOMPARE(c2.desenhado.filter(QStringLiteral("|190|>3.700.000.000.000.000,00*")).size(), 1);
}

// The moc file is included after this because the Q_OBJECT class is defined in a .cpp; without it
// the meta-object code would be missing at link time.
ZELVANI_TEST_MAIN(TstCustosSeguros)
#include "tst_custos_seguros.moc"
