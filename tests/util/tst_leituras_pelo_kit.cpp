// Every row of a query in the program is read through Consulta::proxima, which raises the
// error of a read that stops half-way. A loop that calls next() on a query itself takes such a
// failure for the end of the rows; this test finds one anywhere in src/ and names its file and
// line. (Only the kit calls next(); other iterators in src/ use range-for.)
#include "support/main_teste.h"
#include "support/varre_fontes.h"

#include <QRegularExpression>
#include <QTest>

class TstLeiturasPeloKit : public QObject {
    Q_OBJECT

private slots:
    void soOKitLeLinhas();
    void encontraUmDesvio_data();
    void encontraUmDesvio();

public:
    // Where `texto` calls next() outside a comment: "line: text" each.
    static QStringList chamadas(const QString &texto)
    {
        static const QRegularExpression chamada(QStringLiteral(R"((\.|->)\s*next\s*\(\s*\))"));
        return apoio::linhasQueCasam(texto, chamada);
    }
};

void TstLeiturasPeloKit::soOKitLeLinhas()
{
    const QString raiz = apoio::raizFontes();
    QVERIFY2(!raiz.isEmpty(), "the source tree was not found");
    QStringList desvios;
    const int ficheiros = apoio::paraCadaFonte(raiz, [&](const QString &relativo, const QString &texto) {
        if (relativo != u"util/consulta.cpp")
            for (const QString &c : chamadas(texto))
                desvios << relativo + u':' + c;
    });
    QVERIFY2(ficheiros > 100, qPrintable(QStringLiteral("%1 source files read under %2").arg(ficheiros).arg(raiz)));
    QVERIFY2(desvios.isEmpty(),
             qPrintable(QStringLiteral("rows read without Consulta::proxima:\n") + desvios.join(u'\n')));
}

void TstLeiturasPeloKit::encontraUmDesvio_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("achadas");
    QTest::newRow("loop") << "    while (q.next()) {\n        n++;\n    }" << 1;
    QTest::newRow("spaced, pointer") << "if (!q -> next ( ))\n return;\nwhile (p->next())" << 2;
    QTest::newRow("through the kit") << "while (Consulta::proxima(q))\n    ++n;" << 0;
    QTest::newRow("in a comment") << "x = 1; // was while (q.next())" << 0;
    QTest::newRow("other names") << "it.hasNext(); std::next(i); q.nextResult();" << 0;
}

// The search itself finds what it must and nothing else.
void TstLeiturasPeloKit::encontraUmDesvio()
{
    QFETCH(QString, texto);
    QFETCH(int, achadas);
    QCOMPARE(chamadas(texto).size(), achadas);
}

ZELVANI_TEST_GUILESS_MAIN(TstLeiturasPeloKit)
#include "tst_leituras_pelo_kit.moc"
