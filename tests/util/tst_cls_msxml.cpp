// The XML document wrapper: texts XML cannot carry, silent failures, text and file output.
#include "support/main_teste.h"
#include "support/regionais_guard.h"
#include "util/cls_msxml.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The texts of every element, in document order, as a parser reads them; a refusal fails.
QStringList lerTextos(const QString &xml, QString *erro = nullptr)
{
    // Texts are added at end tags, so a child comes before its parent and entry 0 belongs to the
    // first element that closes. A parent with no text after its children repeats the last child's
    // text, since only a start tag clears the buffer.
    QStringList textos;
    QXmlStreamReader r(xml);
    QString actual;
    // atEnd() also turns true after a parse error, so a refused document ends the loop here and is
    // told apart by hasError() below.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement())
            actual.clear();
        else if (r.isCharacters())
            actual += r.text();
        else if (r.isEndElement())
            textos << actual;
    }
    if (r.hasError() && erro)
        *erro = r.errorString();
    return textos;
}

QString comSurrogado(char16_t c) { return QStringLiteral("a") + QChar(c) + QStringLiteral("b"); }

} // namespace

class TstClsMsxml : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textoDoElemento_data();
    void textoDoElemento();
    void todoOCaracterAcabaLegivel();
    void valoresNaoTexto();
    void falhasSilenciosas();
    void nomesQueOLeitorAceita();
    void atributos();
    void xmlSemDeclaracao();
    void gravar();
};

void TstClsMsxml::textoDoElemento_data()
{
    // "valor" goes into the element; "esperado" is what both the DOM and a parser of the written
    // text must give back.
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("esperado");

    QTest::newRow("simples") << QStringLiteral("Lisboa") << QStringLiteral("Lisboa");
    // The literal is split because "\x01cd" would be read as one longer hex escape.
    QTest::newRow("controlo 1") << QStringLiteral("ab\x01" "cd") << QStringLiteral("ab cd");
    // Once a text holds a character XML refuses, its § turns into a blank as well: six units in,
    // six out. The next row has nothing to refuse, so its § stays.
    QTest::newRow("vários e §") << QStringLiteral("\x02x§y\x1f\x0b") << QStringLiteral(" x y  ");
    QTest::newRow("§ aceite fica") << QStringLiteral("§ 12 <&> \"'") << QStringLiteral("§ 12 <&> \"'");
    QTest::newRow("tab lf") << QStringLiteral("a\tb\nc") << QStringLiteral("a\tb\nc");
    QTest::newRow("FFFE FFFF") << QStringLiteral("a\uFFFE\uFFFF§") << QStringLiteral("a   ");
    QTest::newRow("surrogado alto só") << comSurrogado(0xD800) << QStringLiteral("a b");
    QTest::newRow("surrogado baixo só") << comSurrogado(0xDC00) << QStringLiteral("a b");
    QTest::newRow("par fora do BMP") << QStringLiteral("a\U0001F600b") << QStringLiteral("a\U0001F600b");
    // Both halves are there but in the wrong order, so each counts as unpaired and gives its own
    // blank.
    QTest::newRow("par invertido") << (QStringLiteral("x") + QChar(0xDC00) + QChar(0xD800))
                                   << QStringLiteral("x  ");
    QTest::newRow("fim ]]>") << QStringLiteral("]]>") << QStringLiteral("]]>");
    QTest::newRow("vazio") << QString() << QString();
}

void TstClsMsxml::textoDoElemento()
{
    QFETCH(QString, valor);
    QFETCH(QString, esperado);
    clsMSXML x;
    QDomElement raiz = x.AddElement(QStringLiteral("raiz"));
    const QDomElement e = x.AddElement(QStringLiteral("item"), valor, raiz);
    QCOMPARE(e.text(), esperado);
    // Replacement is one unit for one unit, so the length stays the same.
    QCOMPARE(e.text().size(), valor.size());
    QString erro;
    const QStringList lidos = lerTextos(x.XML(), &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    // Entry 0 is "item", which closes before "raiz".
    QCOMPARE(lidos.value(0), esperado);
}

// Every UTF-16 unit, alone in a text, gives a document that a parser reads to the end.
void TstClsMsxml::todoOCaracterAcabaLegivel()
{
    clsMSXML x;
    QDomElement raiz = x.AddElement(QStringLiteral("r"));
    // The counter is wider than 16 bits because a char16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const QString t = QStringLiteral("<") + QChar(char16_t(c)) + QStringLiteral("&");
        QDomElement e = x.AddElement(QStringLiteral("c"), t, raiz);
        x.SetAttribute(QStringLiteral("v"), t, e);
    }
    QString erro;
    const QStringList lidos = lerTextos(x.XML(), &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    // One entry for each of the 65536 children plus the root, which closes last. The children were
    // added in code order, so an index into the list is also the code unit: 'A' is entry 65.
    QCOMPARE(lidos.size(), 0x10000 + 1);
    QCOMPARE(lidos.at(u'A'), QStringLiteral("<A&"));
    QCOMPARE(lidos.at(1), QStringLiteral("< &"));
}

void TstClsMsxml::valoresNaoTexto()
{
    // The expected decimal comma and the dd-MM-yyyy date below depend on these regional settings,
    // so they must be in place before the first value is converted.
    RegionaisGuard guarda(RegionaisGuard::diaMesAno());
    clsMSXML x;
    QDomElement raiz = x.AddElement(QStringLiteral("r"));
    QCOMPARE(x.AddElement(QStringLiteral("a"), 12.5, raiz).text(), QStringLiteral("12,5"));
    QCOMPARE(x.AddElement(QStringLiteral("b"), 1234567.0, raiz).text(), QStringLiteral("1234567"));
    QCOMPARE(x.AddElement(QStringLiteral("c"), 42, raiz).text(), QStringLiteral("42"));
    QCOMPARE(x.AddElement(QStringLiteral("d"), true, raiz).text(), QStringLiteral("True"));
    QCOMPARE(x.AddElement(QStringLiteral("e"), QDate(2024, 3, 5), raiz).text(), QStringLiteral("05-03-2024"));
    QCOMPARE(x.AddElement(QStringLiteral("f"), QVariant(QMetaType(QMetaType::QString)), raiz).text(), QString());
    QCOMPARE(x.AddElement(QStringLiteral("g"), 0.5f, raiz).text(), QStringLiteral("0,5"));
}

void TstClsMsxml::falhasSilenciosas()
{
    clsMSXML x;
    QVERIFY(x.AddElement(QStringLiteral("1abc")).isNull());
    QVERIFY(x.AddElement(QStringLiteral("a b")).isNull());
    QVERIFY(x.AddElement(QString()).isNull());
    QVERIFY(x.AddElement(QStringLiteral("p:q")).isNull());
    // The refused names left nothing behind, so the next element can still become the root.
    QVERIFY(x.objXML().documentElement().isNull());

    const QDomElement raiz = x.AddElement(QStringLiteral("raiz"), QStringLiteral("t"));
    const QDomElement segunda = x.AddElement(QStringLiteral("outra"));
    // A second root is handed back as a usable element but stays outside the document: the root is
    // still "raiz" and the text does not show "outra".
    QVERIFY(!segunda.isNull());
    QCOMPARE(x.objXML().documentElement().tagName(), QStringLiteral("raiz"));
    QVERIFY(!x.XML().contains(QStringLiteral("outra")));

    QDomElement nula;
    QVERIFY(x.SetAttribute(QStringLiteral("a"), 1, nula).isNull());
    QDomElement r = raiz;
    QVERIFY(x.SetAttribute(QStringLiteral("a b"), 1, r).isNull());
    // SetAttribute gives a null result on success too, as atributos() shows, so a refusal can be
    // seen only by looking for the attribute.
    QVERIFY(!r.hasAttribute(QStringLiteral("a b")));
    QVERIFY(x.XML().contains(QStringLiteral("<raiz>t</raiz>")));
}

// A name that some XML reader refuses is no name: the element is not made, so no document
// ever carries it ("Ĳ" is a name letter in the newer rules only).
void TstClsMsxml::nomesQueOLeitorAceita()
{
    clsMSXML x;
    QDomElement raiz = x.AddElement(QStringLiteral("r"));
    QVERIFY(x.AddElement(QStringLiteral("a\u0132"), QStringLiteral("t"), raiz).isNull());
    QVERIFY(x.SetAttribute(QStringLiteral("\u0132"), 1, raiz).isNull());
    QVERIFY(!raiz.hasAttribute(QStringLiteral("\u0132")));
    QVERIFY(!x.AddElement(QStringLiteral("Designação_Ü"), QStringLiteral("t"), raiz).isNull());
    int aceites = 0;
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        const QString ch = QString::fromUcs4(&c, 1);
        // Each character is tried after a letter and in first place, since the rules differ: a
        // digit may follow a letter but may not open a name.
        for (const QString &nome : {QStringLiteral("a") + ch, ch + QStringLiteral("a")})
            if (QDomElement e = x.AddElement(nome, QString(), raiz); !e.isNull()) {
                x.SetAttribute(nome, 1, e);
                ++aceites;
            }
    }
    // Without this floor the test would also pass if every name were refused, because a document
    // with only its root parses cleanly.
    QVERIFY(aceites > 1000);
    QString erro;
    lerTextos(x.XML(), &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
}

void TstClsMsxml::atributos()
{
    clsMSXML x;
    QDomElement raiz = x.AddElement(QStringLiteral("raiz"));
    // In an attribute the § survives beside a control character, unlike in element text: only \x01
    // becomes a blank.
    QVERIFY(x.SetAttribute(QStringLiteral("nome"), QStringLiteral("a\"b'<\x01§"), raiz).isNull());
    QVERIFY(x.SetAttribute(QStringLiteral("n"), 7, raiz).isNull());
    QXmlStreamReader r(x.XML());
    while (!r.atEnd() && !r.isStartElement())
        r.readNext();
    QVERIFY(!r.hasError());
    QCOMPARE(r.attributes().value(QStringLiteral("nome")).toString(), QStringLiteral("a\"b'< §"));
    QCOMPARE(r.attributes().value(QStringLiteral("n")).toString(), QStringLiteral("7"));
}

void TstClsMsxml::xmlSemDeclaracao()
{
    clsMSXML x;
    QDomElement raiz = x.AddElement(QStringLiteral("raiz"));
    x.AddElement(QStringLiteral("a"), QStringLiteral("1"), raiz);
    x.AddElement(QStringLiteral("b"), QVariant(), raiz);
    // The text has no declaration and no indentation, and an empty value gives the short form
    // <b/>.
    QCOMPARE(x.XML(), QStringLiteral("<raiz><a>1</a><b/></raiz>"));
}

void TstClsMsxml::gravar()
{
    QTemporaryDir pasta;
    clsMSXML x;
    QDomElement raiz = x.AddElement(QStringLiteral("raiz"));
    x.AddElement(QStringLiteral("a"), QStringLiteral("ação €"), raiz);

    const QString ficheiro = pasta.filePath(QStringLiteral("doc.xml"));
    {
        // The old file is longer than the new document, so a save that did not truncate would
        // leave trailing x's. The block closes the file before Save writes to it.
        QFile antigo(ficheiro);
        QVERIFY(antigo.open(QIODevice::WriteOnly));
        antigo.write(QByteArray(5000, 'x'));
    }
    x.Save(ficheiro);
    QFile f(ficheiro);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), x.XML().toUtf8());

    const QString semPasta = pasta.filePath(QStringLiteral("nao/existe/doc.xml"));
    // Saving into a folder that does not exist neither raises an error nor creates the folder.
    x.Save(semPasta);
    QVERIFY(!QFile::exists(semPasta));
    QVERIFY(!QFileInfo::exists(pasta.filePath(QStringLiteral("nao"))));
}

ZELVANI_TEST_GUILESS_MAIN(TstClsMsxml)
#include "tst_cls_msxml.moc"
