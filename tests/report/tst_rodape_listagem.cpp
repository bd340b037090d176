// The listing footer: rule, program line and emission date on the usable bottom.
#include "apoio_relatorio.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/regionais_guard.h"

#include "app/adatabase.h"
#include "report/cprinter.h"
#include "report/rodape_listagem.h"

#include <QtTest>

// The version line is checked as plain text. The footer is checked twice over, through the item
// log in the caller's units and through the document page in its drawing units.
class TstRodapeListagem : public QObject {
    Q_OBJECT
private slots:
    void linhaVersao();
    void rodape_data();
    void rodape();
};

void TstRodapeListagem::linhaVersao()
{
    // The version is read as groups of four digits with leading zeros dropped: 0002, 0005 and 0013
    // give 2.5.13.
    QCOMPARE(linhaVersaoRodape(QStringLiteral("000200050013")),
             QStringLiteral("      Zelvani (versão 2.5.13 / Ostrel, Ldª)"));
}

void TstRodapeListagem::rodape_data()
{
    QTest::addColumn<int>("orientacao");
    QTest::addColumn<QVariant>("direita");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("linhaData");
    // An empty or blank date is replaced by the clock's date and time followed by a space. A given
    // date is printed as it stands and the closing text follows it directly.
    QTest::newRow("ao alto") << 0 << QVariant(190) << "" << "Data Emissão : 05-01-2026 14:07:05 fim";
    QTest::newRow("em branco") << 0 << QVariant(190) << "   " << "Data Emissão : 05-01-2026 14:07:05 fim";
    // The right edge may come as text, and "190 mm" counts as 190.
    QTest::newRow("direita em texto") << 0 << QVariant(QStringLiteral("190 mm")) << "31-12-2025"
                                      << "Data Emissão : 31-12-2025fim";
    QTest::newRow("deitado") << 1 << QVariant(270) << "" << "Data Emissão : 05-01-2026 14:07:05 fim";
}

void TstRodapeListagem::rodape()
{
    QFETCH(int, orientacao);
    QFETCH(QVariant, direita);
    QFETCH(QString, data);
    QFETCH(QString, linhaData);
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    FixedClock relogio(QDate(2026, 1, 5), QTime(14, 7, 5));
    auto d = apoio::documentoFixo();
    cPrinter p;
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"), orientacao);
    // Size 12 bold is set first so that the footer's own font shows in the checks.
    p.PFont({}, 12.0, true);
    const int B = p.mY();
    Imprime_RodapeListagem(p, direita, 10, data, QStringLiteral("fim"));
    Imprime_RodapeListagem(p, direita, 10, data, QStringLiteral("fim")); // a second time on the page
    // The expected height makes the same trip to twips and back, so both sides carry the same
    // rounding.
    QCOMPARE(p.JumpLine(), cPrinter::ConvertTWmm(cPrinter::ConvertmmTW(B - 14)));
    const auto &itens = p.registo().itens();
    QCOMPARE(itens.size(), size_t(6));
    QCOMPARE(itens[0].tp, 2);
    QCOMPARE(itens[0].posX, 10.f);
    QCOMPARE(itens[0].posY, float(B - 14));
    QCOMPARE(itens[0].x2, orientacao == 1 ? 270.f : 190.f);
    QCOMPARE(itens[0].y2, float(B - 14));
    QCOMPARE(itens[0].fonteTamanho, qint16(7));
    QVERIFY(!itens[0].negrito);
    QCOMPARE(itens[1].valor.toString(), linhaVersaoRodape(ADataBase::VersaoPrograma()));
    QCOMPARE(itens[1].posY, float(B - 10));
    QCOMPARE(itens[1].posX, 10.f);
    QCOMPARE(itens[2].valor.toString(), linhaData);
    QCOMPARE(itens[2].posY, float(B - 7));
    // The footer leaves its size 8, not bold, in force: a caller that goes on printing must set
    // its font again.
    QCOMPARE(d->fonte.tamanho, 8.0);
    QVERIFY(!d->fonte.negrito);
    const auto linhas = apoio::itensDe<relatorio::ItemLinha>(d->pagina(1));
    QCOMPARE(linhas[0].caneta.largura, double(cPrinter::ConvertmmTW(0.1)));
    // On the page the end lies 369 units right of the converted column, while the log keeps the
    // plain column.
    QCOMPARE(linhas[0].fim.x(), double(cPrinter::ConvertmmTW(orientacao == 1 ? 270 : 190)) + 369);
}

ZELVANI_TEST_MAIN(TstRodapeListagem)
#include "tst_rodape_listagem.moc"
