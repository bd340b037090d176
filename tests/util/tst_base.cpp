// The Windows-1252 table, the exact amount type and the regional-values loader.
#include "support/main_teste.h"
#include "util/cp1252.h"
#include "util/moeda.h"
#include "util/regionais.h"

#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TstBase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cp1252RoundTripsEveryByte();
    void cp1252RefusesOutsideCharacters();
    void moedaExactText_data();
    void moedaExactText();
    void regionaisFromSettings();
};

void TstBase::cp1252RoundTripsEveryByte()
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) {
        const char16_t u = cp1252::paraUnicode(static_cast<unsigned char>(b));
        const auto back = cp1252::deUnicode(u);
        QVERIFY2(back && *back == b, qPrintable(QString::number(b)));
    }
    QCOMPARE(cp1252::paraUnicode(0x80), char16_t(0x20AC));
    // Windows-1252 assigns no character to 0x81. It maps to the control code of the same number,
    // without which the round trip above would fail for that byte.
    QCOMPARE(cp1252::paraUnicode(0x81), char16_t(0x0081));
    QCOMPARE(cp1252::paraUnicode(0x9F), char16_t(0x0178));
}

void TstBase::cp1252RefusesOutsideCharacters()
{
    long fora = 0;
    const std::string bytes = cp1252::codificar(u"aç€Ω😀", &fora);
    // The count is in UTF-16 units, not characters: the omega is one and the emoji, a surrogate
    // pair, is two. The output still gets one question mark for each character, hence two marks
    // against a count of three.
    QCOMPARE(fora, 3L);
    QCOMPARE(bytes, std::string("a\xE7\x80??"));
    QCOMPARE(cp1252::descodificar("\xE7\x80"), std::u16string(u"ç€"));
}

void TstBase::moedaExactText_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<qint64>("bruto");
    QTest::addColumn<QString>("devolta");
    // The raw value counts ten-thousandths, so 1234 is 12340000 and the largest 64-bit integer
    // reads as 922337203685477.5807. A fifth decimal is refused rather than rounded, and so is a
    // decimal comma. For refused texts the last two columns are never compared.
    QTest::newRow("inteiro") << "1234" << true << qint64(12340000) << "1234";
    QTest::newRow("quatro decimais") << "1234.5678" << true << qint64(12345678) << "1234.5678";
    QTest::newRow("zeros finais") << "12.5000" << true << qint64(125000) << "12.5";
    QTest::newRow("negativo") << "-0.0001" << true << qint64(-1) << "-0.0001";
    QTest::newRow("maximo") << "922337203685477.5807" << true << qint64(9223372036854775807LL) << "922337203685477.5807";
    QTest::newRow("demasiado") << "922337203685478" << false << qint64(0) << "";
    QTest::newRow("cinco decimais") << "1.00001" << false << qint64(0) << "";
    QTest::newRow("vazio") << "" << false << qint64(0) << "";
    QTest::newRow("lixo") << "1,5" << false << qint64(0) << "";
}

void TstBase::moedaExactText()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(qint64, bruto);
    QFETCH(QString, devolta);
    const auto m = Moeda::deTextoExacto(texto);
    QCOMPARE(m.has_value(), valido);
    // A refused text leaves the optional empty, so it may be dereferenced only on the valid rows.
    if (valido) {
        QCOMPARE(m->bruto(), bruto);
        QCOMPARE(m->textoPonto(), devolta);
    }
}

void TstBase::regionaisFromSettings()
{
    QTemporaryDir dir;
    // Stored in a temporary folder, so the user's own settings are neither read nor changed. The
    // first comparison has to come before any setValue, since it checks what an empty store gives.
    QSettings s(dir.filePath(QStringLiteral("z.ini")), QSettings::IniFormat);
    // The C locale stands for Portugal's values.
    QCOMPARE(DefRegionais::ler(s, QLocale::c()), DefRegionais::portugal());
    s.setValue(QStringLiteral("international/sShortDate"), QStringLiteral("MM/dd/yyyy"));
    s.setValue(QStringLiteral("international/sDate"), QStringLiteral("/"));
    s.setValue(QStringLiteral("international/sThousand"), QString());
    // Reads through the same QSettings object, which already sees the values just set, so no sync
    // is needed first.
    const DefRegionais r = DefRegionais::ler(s, QLocale::c());
    QCOMPARE(r.FormatoDataCurta, QStringLiteral("MM/dd/yyyy"));
    QCOMPARE(r.SeparadorData, QStringLiteral("/"));
    QCOMPARE(r.SeparadorMilhares, QString());         // present but empty stays empty
    QCOMPARE(r.SeparadorDecimal, QStringLiteral(",")); // absent: the locale's
    QCOMPARE(r.SeparadorDataOriginal, QStringLiteral("/"));
}

ZELVANI_TEST_GUILESS_MAIN(TstBase)
#include "tst_base.moc"
