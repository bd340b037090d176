// A number pasted into an amount or integer box is read whole, in the box's own form or the
// regional one, or not at all.
#include "controls/numero_lido.h"
#include "support/regionais_guard.h"

#include <QtTest>

// Checks how NumeroLido reads numbers. formaDaCaixa turns pasted text into the form a box holds,
// or refuses it, and numeroCompleto and ler judge text already in that form. The first depends on
// the regional settings, so each of its rows carries a DefRegionais that is put in place before
// the call. The type is declared to Qt's meta-type system here because it travels as a column of
// the test table.
Q_DECLARE_METATYPE(DefRegionais)

class TstNumeroColado : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formaDaCaixa_data();
    void formaDaCaixa();
    void numeroCompleto_data();
    void numeroCompleto();
};

void TstNumeroColado::formaDaCaixa_data()
{
    QTest::addColumn<DefRegionais>("regionais");
    QTest::addColumn<QString>("colado");
    QTest::addColumn<bool>("comFraccao");
    QTest::addColumn<QString>("caixa"); // "<nada>" when refused

    const DefRegionais pt = RegionaisGuard::diaMesAno();
    const DefRegionais us = RegionaisGuard::mesDiaAno();
    const QString nada = QStringLiteral("<nada>");
    QTest::newRow("vírgula regional") << pt << "12,50" << true << "12.50";
    // With Portuguese settings the points group and the comma is decimal; the result drops the
    // groups and uses a point, 1234.50.
    QTest::newRow("agrupado regional") << pt << "1.234,50" << true << "1234.50";
    QTest::newRow("milhões agrupados") << pt << "1.234.567" << true << "1234567";
    QTest::newRow("a forma da caixa") << pt << "1234.5" << true << "1234.5";
    // This could also be a grouped 1234, but a text already valid in the box's form is taken as it
    // stands. In an integer box, which has no decimals, the same shape is a group: 1.500 gives
    // 1500 below.
    QTest::newRow("ponto é o da caixa") << pt << "1.234" << true << "1.234";
    QTest::newRow("negativo") << pt << "-12,5" << true << "-12.5";
    QTest::newRow("brancos à volta") << pt << " \t7\n" << true << "7";
    QTest::newRow("só fracção") << pt << ",5" << true << ".5";
    QTest::newRow("vírgula no fim") << pt << "12," << true << "12.";
    QTest::newRow("letras") << pt << "abc" << true << nada;
    QTest::newRow("vazio") << pt << "" << true << nada;
    QTest::newRow("só o sinal") << pt << "-" << true << nada;
    QTest::newRow("moeda atrás") << pt << "12,50 €" << true << nada;
    // A group needs three digits; 23 has two, so the whole text is refused and nothing is rescued
    // from it.
    QTest::newRow("grupo curto") << pt << "1.23,4" << true << nada;
    QTest::newRow("sinal a meio") << pt << "12-3" << true << nada;
    QTest::newRow("duas vírgulas") << pt << "1,2,3" << true << nada;
    QTest::newRow("dois sinais") << pt << "--5" << true << nada;
    QTest::newRow("agrupado com ponto decimal") << us << "1,234.5" << true << "1234.5";
    // The comma groups thousands here and only two digits follow it, so the text is refused
    // instead of becoming 1250.
    QTest::newRow("vírgula de milhares sem grupo") << us << "12,50" << true << nada;
    QTest::newRow("vírgula de milhares") << us << "1,234" << true << "1234";
    QTest::newRow("inteiro agrupado") << pt << "1.500" << false << "1500";
    QTest::newRow("inteiro negativo") << pt << "-40" << false << "-40";
    QTest::newRow("inteiro com decimais") << pt << "12,50" << false << nada;
    QTest::newRow("inteiro com ponto") << pt << "1.5" << false << nada;
}

void TstNumeroColado::formaDaCaixa()
{
    QFETCH(DefRegionais, regionais);
    QFETCH(QString, colado);
    QFETCH(bool, comFraccao);
    QFETCH(QString, caixa);
    RegionaisGuard r(regionais);
    // A refusal is an empty optional; the marker keeps it apart from an accepted text that happens
    // to be empty.
    QCOMPARE(NumeroLido::formaDaCaixa(colado, comFraccao).value_or(QStringLiteral("<nada>")), caixa);
}

void TstNumeroColado::numeroCompleto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("completo");
    QTest::addColumn<int>("casas");
    QTest::newRow("inteiro") << "12" << true << 0;
    // Trailing zeros count as decimal places, so .500 gives 3.
    QTest::newRow("decimais com zeros") << "-12.500" << true << 3;
    QTest::newRow("ponto no fim") << "12." << true << 0;
    QTest::newRow("só fracção") << ".05" << true << 2;
    QTest::newRow("vazio") << "" << false << 0;
    QTest::newRow("só sinal e ponto") << "-." << false << 0;
    // The places are counted even when the text is not a whole number: here 1, for the digit
    // between the two points.
    QTest::newRow("dois pontos") << "1.2.3" << false << 1;
    QTest::newRow("sinal a meio") << "12-3" << false << 0;
    QTest::newRow("vírgula") << "12,5" << false << 0;
}

void TstNumeroColado::numeroCompleto()
{
    QFETCH(QString, texto);
    QFETCH(bool, completo);
    QFETCH(int, casas);
    QCOMPARE(NumeroLido::numeroCompleto(texto), completo);
    QCOMPARE(NumeroLido::ler(texto).casasDecimais(), casas);
}

// No application object is created, so nothing tested here may need widgets or an event loop.
QTEST_APPLESS_MAIN(TstNumeroColado)
#include "tst_numero_colado.moc"
