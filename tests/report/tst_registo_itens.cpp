// The item log: its file name, the data types and value texts, and the XML written whole.
#include "apoio_relatorio.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/regionais_guard.h"

#include "report/cprinter.h"
#include "util/cls_msxml.h"
#include "util/ediv.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlField>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {

// The log as a general XML writer puts it: the file must stay byte for byte this.
QByteArray xmlDeReferencia(const ItensRegisto &itens)
{
    // A database field is unwrapped to the value it carries, and anything else passes through
    // unchanged. Only the text uses this, because the data type is worked out from the field
    // itself.
    auto valorDe = [](const QVariant &v) {
        return v.typeId() == qMetaTypeId<QSqlField>() ? v.value<QSqlField>().value() : v;
    };
    // Invalid and null variants become an empty text here, before textoDeValor sees them. The "0"
    // rule further down depends on that empty text.
    auto texto = [](const QVariant &v) {
        return (!v.isValid() || v.isNull()) ? QString() : clsMSXML::textoDeValor(v);
    };
    QByteArray saida;
    QXmlStreamWriter w(&saida);
    // Each text goes through textoAceite first and the stream writer then escapes the markup, so
    // "Fonte & <Ç>" reaches the file with its ampersand and angle brackets as entities.
    auto el = [&w](const char *nome, const QString &t) {
        w.writeTextElement(QLatin1StringView(nome), clsMSXML::textoAceite(t));
    };
    auto verdade = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    w.writeStartElement(QLatin1StringView("ExportExcel"));
    int idx = 0;
    for (const ItemRegisto &i : itens) {
        // The type comes from the raw value, so a QSqlField is typed as a field even though the
        // text below comes from the value inside it.
        const QString tipo = RegistoItens::tipoDados(i.valor, i.alinhamento);
        QString valor = texto(valorDe(i.valor));
        const QStringList numeros = {"currency", "integer", "long", "single", "double"};
        // An empty text is written as 0 when the type is numeric. An unset QVariant with alignment
        // 2 is "Currency" and gives 0, while an empty string with the same alignment is "String"
        // and stays empty. The list is in lower case, hence toLower.
        if (valor.isEmpty() && numeros.contains(tipo.toLower()))
            valor = QStringLiteral("0");
        w.writeStartElement(QLatin1StringView("R"));
        el("PosX", RegistoItens::textoSimples(i.posX));
        el("PosY", RegistoItens::textoSimples(i.posY));
        el("datatype", tipo);
        el("value", valor);
        el("FontName", i.fonteNome);
        el("FontSize", QString::number(i.fonteTamanho));
        el("FontUnderline", verdade(i.sublinhado));
        el("FontBold", verdade(i.negrito));
        el("FontItalic", verdade(i.italico));
        el("Final_Line", QStringLiteral("0"));
        el("Final_Column", QStringLiteral("0"));
        el("Alignment", QString::number(i.alinhamento));
        el("SortC", RegistoItens::chaveOrdem(i.posX));
        // The page padded to four digits goes in front of the vertical key, so the text order is
        // by page first and then by height: page 1 at 10 gives "0001" and "0010,00", that is
        // "00010010,00".
        el("SortL", EDiv::Zerar(QString::number(i.pagina), 4, u'0', true) + RegistoItens::chaveOrdem(i.posY));
        el("Tp", QString::number(i.tp));
        // The end point exists only for items of tp 2, and its place is between Tp and PI. Element
        // order is part of the byte comparison.
        if (i.tp == 2) {
            el("X2", RegistoItens::textoSimples(i.x2));
            el("Y2", RegistoItens::textoSimples(i.y2));
        }
        el("PI", RegistoItens::textoSimples(i.pi));
        el("PE", RegistoItens::textoSimples(i.pe));
        el("PNu", QString::number(i.pagina));
        // Idx counts from 0 through the whole log and does not restart on a new page.
        el("Idx", QString::number(idx++));
        w.writeEndElement();
    }
    // With no items the writer collapses the root to <ExportExcel/>. An empty text element keeps
    // both its tags, as in <value></value>, because writeTextElement still writes its empty
    // characters.
    w.writeEndElement();
    return saida;
}

// Runs the writer under test into memory. QBuffer works directly on saida, so the bytes are there
// as soon as escreveXml returns.
QByteArray escrito(const ItensRegisto &itens)
{
    QByteArray saida;
    QBuffer b(&saida);
    b.open(QIODevice::WriteOnly);
    RegistoItens::escreveXml(itens, b);
    return saida;
}

// Awkward values: every kind the surface logs, texts XML must escape or clean, empty ones.
QVariantList valoresDificeis()
{
    // Four entries carry no text in different ways: an empty string, an invalid variant, a null of
    // string type and a field holding a null. The surrogates come once as a valid pair and once
    // alone, and 0xFFFE is a character XML 1.0 does not allow. The two date-times differ in having
    // a time of day or midnight.
    return {QStringLiteral("Código ção Ílhavo €"),
            QStringLiteral("< > & \" ' &amp;"),
            QStringLiteral("tab\tlinha\nretorno\r"),
            QStringLiteral("controlo\x01\x0b\x1f e §"),
            QStringLiteral("só § sem controlo"),
            QString(QChar(0xD83D)) + QChar(0xDE00) + QStringLiteral(" par"),
            QString(QChar(0xD800)) + QStringLiteral(" sozinho"),
            QString(QChar(0xFFFE)),
            QStringLiteral(""),
            QVariant(),
            QVariant(QMetaType::fromType<QString>()),
            QVariant::fromValue(QSqlField(QStringLiteral("c"), QMetaType::fromType<QString>())),
            QStringLiteral("1.234,56"),
            QStringLiteral("-1.234,5"),
            QStringLiteral("31-05-2024"),
            12.5,
            -0.000123456789,
            1e21,
            QVariant(42),
            QVariant(qint64(-9000000000)),
            QVariant(1.5f),
            QVariant(true),
            QDate(2024, 5, 31),
            QDateTime(QDate(2024, 5, 31), QTime(10, 30)),
            QDateTime(QDate(2024, 5, 31), QTime(0, 0))};
}

// Builds one item per value and repetition. The running counter n drives the other fields through
// remainders of different sizes, so the combinations vary along the log yet are the same on every
// run.
ItensRegisto itensDe(const QVariantList &valores, int repeticoes)
{
    ItensRegisto itens;
    // Covers zero, a negative, a value of seven digits, one too wide for the sort key and one
    // small enough to tempt a formatter into an exponent.
    const float posicoes[] = {0.f, 12.5f, -3.25f, 190.f, 6.507936f, 12345.5f, 1e-7f};
    int n = 0;
    for (int r = 0; r < repeticoes; ++r)
        for (const QVariant &v : valores) {
            ItemRegisto i;
            i.valor = v;
            i.posX = posicoes[n % 7];
            // The height moves to the next position every seven items, and r shifts it by one for
            // each repetition: items 0 to 6 of the first pass sit at 0 and item 7 at 12.5.
            i.posY = posicoes[(n / 7) % 7] + float(r);
            // Forty items share a page, so n = 39 is still on page 1 and n = 40 opens page 2.
            i.pagina = 1 + n / 40;
            i.fonteNome = (n % 3 == 0) ? QStringLiteral("Times New Roman") : QStringLiteral("Fonte & <Ç>");
            i.fonteTamanho = qint16(8 + n % 5);
            i.sublinhado = n % 2;
            i.negrito = n % 3 == 1;
            i.italico = n % 5 == 2;
            // Remainders 0, 1, 2 and 3 give tp 2, 0, 1 and 1, so every fourth item takes the
            // branch that writes X2 and Y2.
            i.tp = n % 4 == 0 ? 2 : n % 4 == 1 ? 0 : 1;
            // This uses the same remainder as tp, so the two move together: tp 2 comes with
            // alignment 0 here. A test that needs other pairs has to set the alignment itself.
            i.alinhamento = n % 4;
            i.x2 = posicoes[(n + 3) % 7];
            i.y2 = posicoes[(n + 5) % 7];
            i.pi = n % 2 ? 40.f : 0.f;
            i.pe = n % 6 ? 0.f : 277.5f;
            itens.push_back(i);
            ++n;
        }
    return itens;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot with the _data suffix
// exists. The early slots check names, types and keys one at a time, the middle ones compare whole
// XML texts, and the last two cover writing in the background. Tests whose result depends on
// separators hold a RegionaisGuard for their whole length.
class TstRegistoItens : public QObject {
    Q_OBJECT
private slots:
    void nomeFicheiro_data();
    void nomeFicheiro();
    void tipoDados_data();
    void tipoDados();
    void chaves();
    void xmlDeUmDocumentoPequeno_data();
    void xmlDeUmDocumentoPequeno();
    void pastaPropriaPorDocumento();
    void documentoSemItensSoTemARaiz();
    void xmlIgualAoDeReferencia_data();
    void xmlIgualAoDeReferencia();
    void registoLongoEmBlocos();
    void gravacaoEmFundo();
    void pastaLargadaParaAGravacao();
};

// The name is the prefix, the hour, an underscore, then minute and second with no zero padding.
// 14:01:15 and 14:11:05 therefore give the same 14_115, so the name alone does not tell two logs
// apart.
void TstRegistoItens::nomeFicheiro_data()
{
    QTest::addColumn<QTime>("hora");
    QTest::addColumn<QString>("nome");
    QTest::newRow("14:07:05") << QTime(14, 7, 5) << "Zelvani14_75.xml";
    QTest::newRow("14:01:15") << QTime(14, 1, 15) << "Zelvani14_115.xml";
    QTest::newRow("14:11:05") << QTime(14, 11, 5) << "Zelvani14_115.xml";
    QTest::newRow("0:00:00") << QTime(0, 0, 0) << "Zelvani0_00.xml";
}

void TstRegistoItens::nomeFicheiro()
{
    QFETCH(QTime, hora);
    QFETCH(QString, nome);
    QCOMPARE(RegistoItens::nomeFicheiro(QStringLiteral("Zelvani"), hora), nome);
}

void TstRegistoItens::tipoDados_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<int>("alinhamento");
    QTest::addColumn<QString>("tipo");
    // The same amount is Currency with alignment 2 and String with alignment 0: alignment decides
    // whether a text is considered as a number at all.
    QTest::newRow("montante a direita") << QVariant(QStringLiteral("1.234,56")) << 2 << "Currency";
    QTest::newRow("montante a esquerda") << QVariant(QStringLiteral("1.234,56")) << 0 << "String";
    QTest::newRow("texto a direita") << QVariant(QStringLiteral("abc")) << 2 << "String";
    QTest::newRow("texto a esquerda") << QVariant(QStringLiteral("abc")) << 0 << "String";
    QTest::newRow("vazio a direita") << QVariant(QStringLiteral("")) << 2 << "String";
    // An unset value counts as a number with alignment 2, unlike the empty string above. This is
    // the case that ends up as 0 in the XML.
    QTest::newRow("nunca definido a direita") << QVariant() << 2 << "Currency";
    QTest::newRow("numero a direita") << QVariant(12.5) << 2 << "Currency";
    // Even a true integer is String when it is not aligned with 2.
    QTest::newRow("numero ao centro") << QVariant(12) << 1 << "String";
    QTest::newRow("verdade a direita") << QVariant(true) << 2 << "Currency";
    // Date-like needs the stored-date check and dashes at 3 or 6 and at 5 or 8: neither the
    // regional nor the stored form passes both.
    QTest::newRow("data regional") << QVariant(QStringLiteral("31-05-2024")) << 0 << "String";
    QTest::newRow("data e hora") << QVariant(QStringLiteral("31-05-2024 10:00")) << 0 << "String";
    QTest::newRow("data guardada nao parece data") << QVariant(QStringLiteral("2024-05-31")) << 0 << "String";
    // A real QDate is Date, while the date texts above stay String.
    QTest::newRow("data como valor") << QVariant(QDate(2024, 5, 31)) << 0 << "Date";
    QTest::newRow("nulo") << QVariant(QMetaType::fromType<QString>()) << 0 << "Null";
    QTest::newRow("campo") << QVariant::fromValue(QSqlField(QStringLiteral("x"), QMetaType::fromType<QString>()))
                           << 0 << "Field";
    // Two thousands separators in a row, or a second decimal separator, make the text a String.
    // The size of the groups is not checked, so -1.23,4 below is still Currency, and blanks around
    // a signed number are accepted.
    QTest::newRow("milhares seguidos") << QVariant(QStringLiteral("1..2")) << 2 << "String";
    QTest::newRow("dois decimais") << QVariant(QStringLiteral("1,2,3")) << 2 << "String";
    QTest::newRow("sinal e milhares") << QVariant(QStringLiteral("-1.23,4")) << 2 << "Currency";
    QTest::newRow("sinal mais") << QVariant(QStringLiteral(" +12 ")) << 2 << "Currency";
}

void TstRegistoItens::tipoDados()
{
    // The separators are read during the call, so the guard has to be in place before tipoDados
    // runs: these rows take the comma as the decimal sign.
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    QFETCH(QVariant, valor);
    QFETCH(int, alinhamento);
    QFETCH(QString, tipo);
    QCOMPARE(RegistoItens::tipoDados(valor, alinhamento), tipo);
}

void TstRegistoItens::chaves()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    // The key has four digits, the separator and two decimals. Padding makes text order follow
    // numeric order: 0045,00 sorts before 0190,00, whereas plain "190" would sort before "45".
    QCOMPARE(RegistoItens::chaveOrdem(12.5f), QStringLiteral("0012,50"));
    QVERIFY(!RegistoItens::pareceData(QStringLiteral("31-05-2024")));
    QVERIFY(!RegistoItens::pareceData(QStringLiteral("2024-05-31")));
    QCOMPARE(RegistoItens::chaveOrdem(45.f), QStringLiteral("0045,00"));
    // Formatted in full this would be 12345,50, eight characters long, so the last decimal is
    // lost. Keys of 10000 and above no longer line up with the padded ones.
    QCOMPARE(RegistoItens::chaveOrdem(12345.5f), QStringLiteral("12345,5")); // cut to 7
    QCOMPARE(RegistoItens::textoSimples(12.5f), QStringLiteral("12,5"));
    QCOMPARE(RegistoItens::textoSimples(cPrinter::ConvertTWmm(369)), QStringLiteral("6,507936"));
    // The second guard takes over while the first is still alive, and the same number now gets a
    // point. The key follows the settings at the time of the call.
    RegionaisGuard p(RegionaisGuard::mesDiaAno());
    QCOMPARE(RegistoItens::chaveOrdem(12.5f), QStringLiteral("0012.50"));
}

void TstRegistoItens::xmlDeUmDocumentoPequeno_data()
{
    QTest::addColumn<bool>("virgula");
    QTest::addColumn<QString>("esperado");
    // The markers stand for PosX, SortC, SortL and PI. The four-text form of arg replaces them in
    // one pass, so a value is never searched for markers itself.
    const QString r1 = QStringLiteral(
        "<R><PosX>%1</PosX><PosY>10</PosY><datatype>String</datatype><value>Código</value>"
        "<FontName>Times New Roman</FontName><FontSize>8</FontSize><FontUnderline>False</FontUnderline>"
        "<FontBold>True</FontBold><FontItalic>False</FontItalic><Final_Line>0</Final_Line>"
        "<Final_Column>0</Final_Column><Alignment>0</Alignment><SortC>%2</SortC><SortL>%3</SortL><Tp>1</Tp>"
        "<PI>%4</PI><PE>0</PE><PNu>1</PNu><Idx>0</Idx></R>");
    const QString r2 = QStringLiteral(
        "<R><PosX>190</PosX><PosY>10</PosY><datatype>Currency</datatype><value>%1</value>"
        "<FontName>Times New Roman</FontName><FontSize>8</FontSize><FontUnderline>False</FontUnderline>"
        "<FontBold>True</FontBold><FontItalic>False</FontItalic><Final_Line>0</Final_Line>"
        "<Final_Column>0</Final_Column><Alignment>2</Alignment><SortC>%2</SortC><SortL>%3</SortL><Tp>1</Tp>"
        "<PI>%4</PI><PE>0</PE><PNu>1</PNu><Idx>1</Idx></R>");
    // The rule is logged with an empty value and tp 2, so it is the only record of the three with
    // X2 and Y2.
    const QString r3 = QStringLiteral(
        "<R><PosX>0</PosX><PosY>12</PosY><datatype>String</datatype><value></value>"
        "<FontName>Times New Roman</FontName><FontSize>8</FontSize><FontUnderline>False</FontUnderline>"
        "<FontBold>True</FontBold><FontItalic>False</FontItalic><Final_Line>0</Final_Line>"
        "<Final_Column>0</Final_Column><Alignment>0</Alignment><SortC>%1</SortC><SortL>%2</SortL><Tp>2</Tp>"
        "<X2>190</X2><Y2>12</Y2><PI>%3</PI><PE>0</PE><PNu>1</PNu><Idx>2</Idx></R>");
    // Both rows describe the same drawing. Only the separators change, in the position, the amount
    // and the sort keys; whole numbers such as 190 and 40 read alike in both.
    QTest::newRow("virgula") << true
                             << QStringLiteral("<ExportExcel>") + r1.arg("12,5", "0012,50", "00010010,00", "40")
                                    + r2.arg("1.234,56", "0190,00", "00010010,00", "40")
                                    + r3.arg("0000,00", "00010012,00", "40") + QStringLiteral("</ExportExcel>");
    QTest::newRow("ponto") << false
                           << QStringLiteral("<ExportExcel>") + r1.arg("12.5", "0012.50", "00010010.00", "40")
                                  + r2.arg("1,234.56", "0190.00", "00010010.00", "40")
                                  + r3.arg("0000.00", "00010012.00", "40") + QStringLiteral("</ExportExcel>");
}

void TstRegistoItens::xmlDeUmDocumentoPequeno()
{
    QFETCH(bool, virgula);
    QFETCH(QString, esperado);
    RegionaisGuard r(virgula ? RegionaisGuard::diaMesAno() : RegionaisGuard::mesDiaAno());
    // The printer receives only a raw pointer to the document, so d is declared first and
    // destroyed last.
    auto d = apoio::documentoFixo();
    cPrinter p;
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    p.setInicialLine(40);
    // The empty name and size leave Times New Roman 8 in force, as the expected text shows, and
    // only the bold changes.
    p.PFont({}, {}, true);
    // The line comes before the column in these calls: 10 ends up in PosY and 12.5 in PosX. In
    // pLine the order is the same for both ends, so 12, 0, 12, 190 runs from (0, 12) to (190, 12).
    p.l(QStringLiteral("Código"), 10, 12.5);
    p.r(virgula ? QStringLiteral("1.234,56") : QStringLiteral("1,234.56"), 10, 190);
    p.pLine(12, 0, 12, 190);
    QCOMPARE(QString::fromUtf8(p.registo().xml()), esperado);
}

// Every document has a private folder of its own, so two documents started in the same second
// never share the file.
void TstRegistoItens::pastaPropriaPorDocumento()
{
    // With the clock held still both printers build the same file name, so the difference between
    // the two paths can only come from the folder.
    FixedClock relogio(QDate(2026, 1, 5), QTime(14, 1, 15));
    auto d1 = apoio::documentoFixo();
    auto d2 = apoio::documentoFixo();
    cPrinter a;
    cPrinter b;
    a.initPrint(d1.get(), QStringLiteral("a"), 1, QStringLiteral("S"));
    b.initPrint(d2.get(), QStringLiteral("b"), 1, QStringLiteral("S"));
    QCOMPARE(QFileInfo(a.GetFilenameExportExcel()).fileName(), QFileInfo(b.GetFilenameExportExcel()).fileName());
    QVERIFY(QFileInfo(a.GetFilenameExportExcel()).fileName().endsWith(QStringLiteral("14_115.xml")));
    QVERIFY(a.GetFilenameExportExcel() != b.GetFilenameExportExcel());
}

void TstRegistoItens::documentoSemItensSoTemARaiz()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    QCOMPARE(p.registo().xml(), QByteArray("<ExportExcel/>"));
    // grava writes before it returns, so the file can be read straight away and must match the
    // text that xml() gave in memory.
    QVERIFY(p.registo().grava());
    QFile f(p.GetFilenameExportExcel());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<ExportExcel/>"));
}

void TstRegistoItens::xmlIgualAoDeReferencia_data()
{
    QTest::addColumn<bool>("virgula");
    QTest::newRow("virgula") << true;
    QTest::newRow("ponto") << false;
}

void TstRegistoItens::xmlIgualAoDeReferencia()
{
    QFETCH(bool, virgula);
    RegionaisGuard r(virgula ? RegionaisGuard::diaMesAno() : RegionaisGuard::mesDiaAno());
    const QVariantList valores = valoresDificeis();
    // Each value on its own, so a difference names it.
    for (const QVariant &v : valores) {
        // The alignment can change the type, and through it an empty text into 0, so each value is
        // tried with 0 to 3.
        for (int alinhamento = 0; alinhamento < 4; ++alinhamento) {
            // A single value gives the item for n = 0, which has alignment 0 and tp 2. The copy
            // overrides the alignment, and every one of these small logs also writes X2 and Y2.
            ItensRegisto itens = itensDe({v}, 1);
            ItemRegisto i = itens[0];
            i.alinhamento = alinhamento;
            ItensRegisto um;
            um.push_back(i);
            QCOMPARE(escrito(um), xmlDeReferencia(um));
        }
    }
    // The mixed log has 75 items over two pages, which brings in the fonts, styles, tp values and
    // indexes that the single items do not reach.
    const ItensRegisto todos = itensDe(valores, 3);
    QCOMPARE(escrito(todos), xmlDeReferencia(todos));
}

// Past one block of items and one buffer of output: the same bytes, every index in order.
void TstRegistoItens::registoLongoEmBlocos()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    const QVariantList valores = valoresDificeis();
    // The 25 values repeated 500 times make 12500 items.
    const ItensRegisto itens = itensDe(valores, 500);
    QVERIFY(itens.size() > 3 * ItensRegisto::PorBloco);
    QCOMPARE(itens.size(), size_t(500 * valores.size()));
    // Looks at two items on each side of the first block boundary, where a wrong split of the
    // index into block and offset would show. The values repeat in order, so item i holds the
    // value at i modulo 25.
    for (size_t i = ItensRegisto::PorBloco - 2; i < ItensRegisto::PorBloco + 2; ++i)
        QCOMPARE(itens[i].valor, valores[qsizetype(i) % valores.size()]);
    QCOMPARE(itens.back().pagina, itens[itens.size() - 1].pagina);
    // Pages start at 1, so each item visited adds one. An iterator that stopped or skipped at a
    // block boundary would leave the count short.
    size_t contados = 0;
    for (const ItemRegisto &i : itens)
        contados += i.pagina > 0 ? 1 : 0;
    QCOMPARE(contados, itens.size());
    const QByteArray xml = escrito(itens);
    // 2 << 20 is 2 MiB, about 168 bytes for each of the 12500 items. It makes sure the output is
    // long enough before the bytes are compared.
    QVERIFY(xml.size() > (qsizetype(2) << 20));
    QCOMPARE(xml, xmlDeReferencia(itens));
}

// The preview's road: the file is there at once and holds the whole log once the write is
// over; items added meanwhile do not reach it.
void TstRegistoItens::gravacaoEmFundo()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    RegistoItens registo;
    registo.inicia();
    const ItensRegisto itens = itensDe(valoresDificeis(), 800);
    for (const ItemRegisto &i : itens)
        registo.adiciona(i);
    // Taken before the write starts, this is the state the file must hold whatever is added later.
    const QByteArray esperado = registo.xml();
    registo.gravaEmFundo();
    QVERIFY(QFile::exists(registo.ficheiro()));
    registo.adiciona(itens[0]);
    // The log has the late item at once, 20001 in all, while the file compared below must still
    // have 20000.
    QCOMPARE(registo.contagem(), int(itens.size()) + 1);
    const std::shared_ptr<FicheiroRegisto> pasta = registo.pasta();
    // The file exists from the start but may be incomplete, so it is only read after espera() has
    // returned. True means the write ran to its end.
    QVERIFY(pasta->espera());
    QVERIFY(!pasta->emCurso());
    QFile f(registo.ficheiro());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), esperado);
}

// A preview closed while the log is still being written: the write stops and the folder goes.
void TstRegistoItens::pastaLargadaParaAGravacao()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    // 100000 items keep the write going long enough to be interrupted. The shared pointer lets
    // both halves of the test use the one list.
    auto itens = std::make_shared<ItensRegisto>(itensDe(valoresDificeis(), 4000));
    QString pastaDoFicheiro;
    QElapsedTimer relogio;
    {
        FicheiroRegisto pasta(QStringLiteral("registo.xml"));
        // The path is kept outside the block because the object that knows it is gone by the time
        // the folder is checked.
        pastaDoFicheiro = QFileInfo(pasta.caminho()).absolutePath();
        pasta.gravaEmFundo(itens);
        // Without a write still running at this point, the destructor would have nothing to stop
        // and the test would prove nothing.
        QVERIFY(pasta.emCurso());
        // Started as the last statement of the block, the timer measures the destructor alone and
        // not the building of the items.
        relogio.start();
    }
    // Only a hang is caught here: the write stops within milliseconds.
    QVERIFY2(relogio.elapsed() < 20000, qPrintable(QString::number(relogio.elapsed())));
    QVERIFY(!QDir(pastaDoFicheiro).exists());
    // apaga() stops it as well, and leaves no file behind.
    FicheiroRegisto outra(QStringLiteral("registo.xml"));
    outra.gravaEmFundo(itens);
    outra.apaga();
    // apaga() returns only with the write ended, so the file cannot reappear after the check
    // below. espera() then answers false, because the log was not written whole.
    QVERIFY(!outra.emCurso());
    QVERIFY(!QFile::exists(outra.caminho()));
    QVERIFY(!outra.espera());
}

// The class with Q_OBJECT lives in a .cpp, so its moc output has to be included after it here;
// without that the test would not link.
ZELVANI_TEST_MAIN(TstRegistoItens)
#include "tst_registo_itens.moc"
