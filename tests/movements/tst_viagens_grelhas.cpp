// The trip screen's inner lists: the ten cost rows, the trip days from the legs and the centre
// amounts from the total, as pure functions and over the lists.
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "movements/viagens_grelhas.h"
#include "support/main_teste.h"
#include "support/regionais_guard.h"

#include <QtTest>

// Tests the calculations with plain values first, then through GridView objects whose cells are
// read back as displayed text. Each _data slot fills a table and the slot of the same name runs
// once per row, fetching the columns by name. The grid tests follow one path: CriaGrelhasViagem
// sets up the lists, rows are added or loaded, and the calculation reads or rewrites cells. They
// hold a RegionaisGuard throughout, because the expected texts use decimal commas and day-first
// dates.
class TstViagensGrelhas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void diasViagem_data();
    void diasViagem();
    void valorCentro_data();
    void valorCentro();
    void custosNaGrelha();
    void diasECentrosNasGrelhas();
};

namespace {

// The parse result is dereferenced unchecked, so pass only literals that parse; they take a
// decimal point, unlike the cell texts with their comma.
Moeda m(const char *t)
{
    return *Moeda::deTextoExacto(QString::fromLatin1(t));
}

} // namespace

void TstViagensGrelhas::diasViagem_data()
{
    QTest::addColumn<QStringList>("datas");
    QTest::addColumn<int>("dias");
    QTest::newRow("no legs") << QStringList() << 0;
    QTest::newRow("one leg") << QStringList{"2024-05-03"} << 1;
    // The later date comes first, so the span must run from earliest to latest whatever the order;
    // both ends count: 30 and 31 January, 1 and 2 February make 4.
    QTest::newRow("30 January to 2 February") << QStringList{"2024-02-02", "2024-01-30"} << 4;
    QTest::newRow("3rd to 5th, middle leg") << QStringList{"2024-05-03", "2024-05-04", "2024-05-05"} << 3;
    QTest::newRow("over 29 February") << QStringList{"2024-02-28", "2024-03-01"} << 3;
    // Legs without any date still make one day, while an empty list makes 0.
    QTest::newRow("undated legs only") << QStringList{"", ""} << 1;
    // Month 13 is no date, so that entry must not stretch the span; 10 and 11 May leave 2.
    QTest::newRow("undated and unreadable passed over") << QStringList{"", "2024-13-40", "2024-05-10", "2024-05-11"} << 2;
}

void TstViagensGrelhas::diasViagem()
{
    QFETCH(QStringList, datas);
    QFETCH(int, dias);
    QCOMPARE(int(Viagens::DiasViagem(datas)), dias);
}

void TstViagensGrelhas::valorCentro_data()
{
    QTest::addColumn<Moeda>("total");
    QTest::addColumn<Moeda>("peso");
    QTest::addColumn<Moeda>("valor");
    QTest::newRow("12.5 % of 10.10") << m("10.10") << m("12.5") << m("1.26");
    // 0.25 * 50 / 100 is 0.125, which rounding half to even would turn into 0.12.
    QTest::newRow("50 % of 0.25, half away from zero") << m("0.25") << m("50") << m("0.13");
    QTest::newRow("50 % of -0.25") << m("-0.25") << m("50") << m("-0.13");
    QTest::newRow("33.33 % of 100") << m("100") << m("33.33") << m("33.33");
    QTest::newRow("total 0") << m("0") << m("60") << m("0");
    // Rounding 0.00495 straight to two decimals would give 0.00; the step through four decimals
    // lifts it to 0.01.
    QTest::newRow("to four decimals first: 0.00495 -> 0.0050 -> 0.01") << m("0.0099") << m("50") << m("0.01");
}

void TstViagensGrelhas::valorCentro()
{
    QFETCH(Moeda, total);
    QFETCH(Moeda, peso);
    QFETCH(Moeda, valor);
    QCOMPARE(Viagens::ValorCentro(total, peso), valor);
}

void TstViagensGrelhas::custosNaGrelha()
{
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    GridView custos;
    Viagens::CriaGrelhasViagem(nullptr, &custos, nullptr);
    // A list created but not yet loaded must read as a default CustosViagem.
    QCOMPARE(Viagens::LeCustos(&custos), Viagens::CustosViagem());

    // All ten figures differ, so two swapped rows would show. The first seven add up to 1915.06,
    // but the balance of 50 is not derived from the others, so the list must show it as given.
    const Viagens::CustosViagem c{m("500"), m("120.5"), m("0"), m("30"), m("20"), m("10"), m("1234.56"),
                                  m("1915.06"), m("100"), m("50")};
    Viagens::CarregaCustos(&custos, c);
    QStringList linhas;
    for (int n = 1; n <= custos.linhas(); ++n)
        linhas << MervoListas::lvw_GetValue(&custos, n, QStringLiteral("Custo")) + u'|'
                      + MervoListas::lvw_GetValue(&custos, n, QStringLiteral("Valor"));
    QCOMPARE(linhas, QStringList({"Custo com Avião|500,00", "Custos c/ Alojamento|120,50", "Custo com Viaturas|0,00",
                                  "Custos c/ Alimentação|30,00", "Custo com Transportes|20,00",
                                  "Custo com Seguros|10,00", "Outros Custos|1.234,56", "Total de Custos|1.915,06",
                                  "Adiantamento|100,00", "SALDO|50,00"}));
    QCOMPARE(Viagens::LeCustos(&custos), c);
}

void TstViagensGrelhas::diasECentrosNasGrelhas()
{
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    GridView viagens, custos, ccusto;
    Viagens::CriaGrelhasViagem(&viagens, &custos, &ccusto);
    QCOMPARE(viagens.colunas(), 12);
    QCOMPARE(ccusto.colunas(), 5);
    // Out of order and with a blank between, these are the dates of the 4-day case above, now in
    // the list's day-first form.
    for (const char *data : {"02-02-2024", "", "30-01-2024"}) {
        const qint32 n = MervoListas::lvw_AddLinha(&viagens);
        MervoListas::lvw_PutValue(&viagens, n, QStringLiteral("Data"), QString::fromLatin1(data));
    }
    QCOMPARE(int(Viagens::CalculaDiasViagem_Local(&viagens)), 4);
    QCOMPARE(Viagens::TextoDiasViagem(4), QStringLiteral("Dias de viagem -> 4"));

    // The weights add up to 100. The 9,99 is a marker: any cell the calculation fails to rewrite
    // would still show it.
    for (const char *peso : {"33,33", "33,33", "33,34"}) {
        const qint32 n = MervoListas::lvw_AddLinha(&ccusto);
        MervoListas::lvw_PutValue(&ccusto, n, QStringLiteral("Peso"), QString::fromLatin1(peso));
        MervoListas::lvw_PutValue(&ccusto, n, QStringLiteral("Valor"), QStringLiteral("9,99"));
    }
    Viagens::CalculaCustosLocais(&custos, &ccusto); // no cost rows: total 0
    QCOMPARE(MervoListas::lvw_GetValue(&ccusto, 3, QStringLiteral("Valor")), QStringLiteral("0,00"));
    Viagens::CustosViagem c;
    // Only the total is set and the single costs stay at their defaults, so the shares must come
    // from the total row, not from a sum of the rows above it. With 100 each amount equals its
    // weight.
    c.Total = m("100");
    Viagens::CarregaCustos(&custos, c);
    Viagens::CalculaCustosLocais(&custos, &ccusto);
    QStringList valores;
    for (int n = 1; n <= 3; ++n)
        valores << MervoListas::lvw_GetValue(&ccusto, n, QStringLiteral("Valor"));
    QCOMPARE(valores, QStringList({"33,33", "33,33", "33,34"}));
}

ZELVANI_TEST_MAIN(TstViagensGrelhas)
#include "tst_viagens_grelhas.moc"
