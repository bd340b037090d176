// The listing's spreadsheet, read back from the .xlsx: rows and columns as printed, amounts and
// dates as typed cells with their formats, bold, size and alignment, the clean variant without
// headers and footers, and failures that leave an existing file as it was.

#include "leitor_xlsx.h"
#include "registo_itens_fixture.h"
#include "report/exporta_folha.h"
#include "report/exporta_folha_leitura.h"
#include "report/registo_itens.h"
#include "support/main_teste.h"
#include "support/regionais_guard.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// What a log reads as: every item's fields and value, the PI and PE found, or the error.
QStringList lido(const QString &caminho, size_t pedaco)
{
    QString erro;
    // A failed read becomes a list with the error as its single line, so that comparing two lists
    // compares failures as well as items.
    const std::optional<RegistoFolha> r = leRegistoFolha(caminho, erro, pedaco);
    if (!r)
        return {QStringLiteral("erro: ") + erro};
    // The two limits come from the whole log and not from one item, so they are compared too: a
    // reader working in stretches has to bring them together across all of them.
    QStringList l{QStringLiteral("PI %1 PE %2").arg(r->maiorPI100).arg(r->menorPE100)};
    for (const ItemFolha &i : r->itens)
        l << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                 .arg(i.pagina)
                 .arg(i.y100)
                 .arg(i.x100)
                 .arg(i.tamanho)
                 .arg(i.alinhamento)
                 .arg(i.negrito)
                 .arg(int(i.tipo))
                 .arg(QString::fromUtf8(r->valor(i).data(), qsizetype(r->valor(i).size())));
    return l;
}

// A two-page listing: title and column heads above PI (25 mm), a footer and the page number at
// or below PE (270 mm).
QList<ItemFixture> listagem()
{
    QList<ItemFixture> r;
    for (int p = 1; p <= 2; ++p) {
        ItemFixture titulo{10, 10, "String", "Listagem de Viagens", p};
        titulo.negrito = true;
        titulo.tamanho = 12;
        r << titulo;
        r << ItemFixture{10, 20, "String", "Código", p} << ItemFixture{60, 20, "String", "Valor", p, 2};
        // At 5 mm it lies above everything else on the page, so taking it for a cell would add a
        // row to each page and shift all the cell names the tests use.
        r << ItemFixture{10, 5, "", "", p, 0, false, 8, 2}; // a rule: never a cell
        r << ItemFixture{100, 280, "String", QStringLiteral("Página: %1 / 2").arg(p), p, 1};
        r << ItemFixture{10, 272, "String", "Rodapé", p};
    }
    // Body lines, logged out of order: rows come by page, then Y.
    r << ItemFixture{10, 30, "String", "003", 2} << ItemFixture{60, 30, "Currency", "7", 2, 2};
    // 60.04 is meant for the same column as the 60 of the other lines. Positions that differ by a
    // few hundredths must not open a column of their own.
    r << ItemFixture{10, 35.5, "String", "002", 1} << ItemFixture{60.04, 35.5, "Currency", "-12,3456", 1, 2};
    r << ItemFixture{10, 30, "String", "001", 1} << ItemFixture{60, 30, "Currency", "1.234,50", 1, 2};
    // The pieces at 140.02 and 140.04 share a row and a column, so they end up in one cell, joined
    // by a space.
    r << ItemFixture{100, 30, "Date", "31-05-2024", 1, 1} << ItemFixture{140.02, 30, "String", "Lisboa", 1};
    r << ItemFixture{140.04, 30, "String", "Porto", 1};
    for (ItemFixture &i : r) {
        // Only body lines carry PI and only footers carry PE; the title and the column heads have
        // 0 for both. The clean variant therefore has to find the limits over the whole log, 25
        // and 270, and then apply them to every item: the title at 10 is above 25 and goes, a line
        // at 30 stays, the footer at 272 goes.
        i.pi = i.y >= 30 && i.y < 270 ? 25 : 0;
        i.pe = i.y >= 270 ? 270 : 0;
    }
    return r;
}

} // namespace

class TstExportaFolha : public QObject {
    Q_OBJECT
private slots:
    // Held from before each test until after it, so that texts such as "31-05-2024" are read day
    // first whatever the machine's own settings are.
    void init() { m_regionais.emplace(RegionaisGuard::diaMesAno()); }
    void cleanup() { m_regionais.reset(); }
    void converte();
    void converteClean();
    void registoDaSuperficie();
    void textosDoRegisto();
    void lidoEmPedacosComoDeUmaVez_data();
    void lidoEmPedacosComoDeUmaVez();
    void falhas_data();
    void falhas();
    void nomeFolha_data();
    void nomeFolha();

private:
    std::optional<RegionaisGuard> m_regionais;
};

void TstExportaFolha::converte()
{
    QTemporaryDir pasta;
    const QString registo = pasta.filePath("registo.xml");
    escreveRegisto(registo, listagem());
    // The sheet takes its name from this file name without the extension.
    const QString alvo = pasta.filePath("Viagens de Maio.xlsx");
    ExportaFolha conversor;
    conversor.Converte(registo, alvo);
    QCOMPARE(conversor.LastErrorNum(), 0);

    const auto folha = FolhaLida::ler(alvo);
    QVERIFY(folha);
    QCOMPARE(folha->nome, QStringLiteral("Viagens de Maio"));
    // Rows: p1 10, 20, 30, 35.5, 272, 280; p2 10, 20, 30, 272, 280. Columns: 10, 60, 100, 140.
    QCOMPARE(folha->linhas, 11);
    const CelulaLida a1 = folha->celulas.value("A1");
    QCOMPARE(a1.valor, QStringLiteral("Listagem de Viagens"));
    QVERIFY(a1.negrito);
    QCOMPARE(a1.tamanho, 12.0);
    QCOMPARE(folha->celulas.value("B2").valor, QStringLiteral("Valor"));
    QCOMPARE(folha->celulas.value("B2").alinhamento, QStringLiteral("right"));

    // The text "1.234,50" has to become the number 1234.5, with the point read as the thousands
    // mark and the comma as the decimal one. The format keeps as many decimals as were printed:
    // two here, four for "-12,3456" and none for "7".
    const CelulaLida valor = folha->celulas.value("B3");
    QCOMPARE(valor.tipo, QStringLiteral("n"));
    QCOMPARE(valor.valor.toDouble(), 1234.5);
    QCOMPARE(valor.formato, QStringLiteral("#,##0.00"));
    QCOMPARE(folha->celulas.value("B4").valor.toDouble(), -12.3456);
    QCOMPARE(folha->celulas.value("B4").formato, QStringLiteral("#,##0.0000"));
    const CelulaLida data = folha->celulas.value("C3");
    QCOMPARE(data.tipo, QStringLiteral("n"));
    QCOMPARE(data.valor.toDouble(), 45443.0); // 2024-05-31 as a day number
    QCOMPARE(data.formato, QStringLiteral("dd-mm-yyyy"));
    QCOMPARE(data.alinhamento, QStringLiteral("center"));
    // Two log items in one cell, in the order of their positions.
    QCOMPARE(folha->celulas.value("D3").valor, QStringLiteral("Lisboa Porto"));
    // Logged as a String, so it stays text. Read as a number it would lose its leading zeros.
    QCOMPARE(folha->celulas.value("A4").valor, QStringLiteral("002"));
    QCOMPARE(folha->celulas.value("C6").valor, QStringLiteral("Página: 1 / 2"));
    // Rows go on counting across pages: page 1 fills rows 1 to 6, so the line at 30 on page 2 is
    // the third of its page and lands in row 9.
    QCOMPARE(folha->celulas.value("A9").valor, QStringLiteral("003"));
    QCOMPARE(folha->celulas.value("B9").formato, QStringLiteral("#,##0"));
    // Row 11 holds only the page number, which stands in column C, so A11 is empty.
    QCOMPARE(folha->celulas.value("A11").valor, QString());
    // Column A must be wide enough for its longest text, 19 characters, while column B has only
    // short amounts and must stay narrower.
    QVERIFY(folha->larguras.value(1) >= QStringLiteral("Listagem de Viagens").size());
    QVERIFY(folha->larguras.value(2) < folha->larguras.value(1));
    // Hidden files are counted too, so a temporary workbook left beside the result would be
    // noticed.
    QVERIFY(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden).filter(".xlsx").size() == 1);
}

void TstExportaFolha::converteClean()
{
    QTemporaryDir pasta;
    const QString registo = pasta.filePath("registo.xml");
    escreveRegisto(registo, listagem());
    ExportaFolha conversor;
    // This variant takes a title instead of a target path, picks the place itself and returns the
    // full path, which is empty on failure.
    const QString caminho = conversor.ConverteClean(registo, "servidor", "zelvani", "SQL", "ana", "segredo",
                                                    "Viagens: 2024/05", "ana");
    QCOMPARE(conversor.LastErrorNum(), 0);
    // The colon and the slash each become a space, so "Viagens: 2024/05" has two spaces after the
    // first word.
    QCOMPARE(QFileInfo(caminho).fileName(), QStringLiteral("Viagens  2024 05.xlsx"));
    // The workbook is written outside the test's temporary folder, so nothing cleans it up but the
    // remove at the end of the test.
    QVERIFY(!caminho.startsWith(pasta.path()));
    QFile escrito(caminho);
    QVERIFY(escrito.open(QIODevice::ReadOnly));
    QVERIFY(!escrito.readAll().contains("segredo"));

    const auto folha = FolhaLida::ler(caminho);
    QVERIFY(folha);
    QCOMPARE(folha->nome, QStringLiteral("Viagens  2024 05"));
    // Title, column heads and footers are gone from both pages, and what is left closes up to rows
    // 1 to 3. The columns keep their letters because the body itself uses all four positions.
    QCOMPARE(folha->linhas, 3); // p1 30, 35.5; p2 30
    QCOMPARE(folha->celulas.value("A1").valor, QStringLiteral("001"));
    QCOMPARE(folha->celulas.value("A2").valor, QStringLiteral("002"));
    QCOMPARE(folha->celulas.value("A3").valor, QStringLiteral("003"));
    QCOMPARE(folha->celulas.value("D1").valor, QStringLiteral("Lisboa Porto"));
    QFile::remove(caminho);
}

// A log as the report surface writes it: its numbers, truth values and types read back.
void TstExportaFolha::registoDaSuperficie()
{
    // inicia() comes before the items and grava() before ficheiro() is handed to the converter,
    // which reads the log from disk and not from this object.
    RegistoItens registo;
    registo.inicia();
    auto item = [](const QVariant &v, float x, float y, int alinhamento, bool negrito = false) {
        ItemRegisto i;
        i.valor = v;
        i.posX = x;
        i.posY = y;
        i.pagina = 1;
        i.fonteNome = QStringLiteral("Arial");
        i.fonteTamanho = 9;
        i.negrito = negrito;
        i.alinhamento = alinhamento;
        return i;
    };
    // 12.5 and 20.25 are exact in a float, so the positions are not blurred before they are
    // written.
    registo.adiciona(item(QStringLiteral("Passageiro"), 12.5f, 20.25f, 0, true));
    // Passed as a string, yet it must come back as the number 1234.56 with two decimals.
    registo.adiciona(item(QStringLiteral("1.234,56"), 80.0f, 20.25f, 2));
    // These characters mean something in XML, so they come back unchanged only if the log escapes
    // them and the reader undoes it.
    registo.adiciona(item(QStringLiteral("A & B <C>"), 12.5f, 30.0f, 0));
    QVERIFY(registo.grava());
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath("superficie.xlsx");
    ExportaFolha conversor;
    conversor.Converte(registo.ficheiro(), alvo);
    QCOMPARE(conversor.LastErrorNum(), 0);
    const auto folha = FolhaLida::ler(alvo);
    QVERIFY(folha);
    QCOMPARE(folha->celulas.value("A1").valor, QStringLiteral("Passageiro"));
    QVERIFY(folha->celulas.value("A1").negrito);
    QCOMPARE(folha->celulas.value("A1").tamanho, 9.0);
    QCOMPARE(folha->celulas.value("B1").valor.toDouble(), 1234.56);
    QCOMPARE(folha->celulas.value("B1").formato, QStringLiteral("#,##0.00"));
    QCOMPARE(folha->celulas.value("A2").valor, QStringLiteral("A & B <C>"));
}

// Values as the log holds them (entities, a CDATA section, bytes that are not UTF-8), and
// elements and comments longer than the block the log is read in.
void TstExportaFolha::textosDoRegisto()
{
    // Builds one log item whose row is set by its Y. The extra text goes between the value and the
    // closing fields, so that something unknown or very long can stand inside an item that must
    // still be read whole.
    const auto item = [](const QByteArray &y, const QByteArray &valor, const QByteArray &extra = {}) {
        return "<R><PosX>10</PosX><PosY>" + y + "</PosY><datatype>String</datatype><value>" + valor + "</value>"
               + extra + "<Tp>1</Tp><PNu>1</PNu></R>";
    };
    // 5 << 20 is 5242880 bytes, used once inside an element and once in a comment.
    const QByteArray grande(5 << 20, 'm'); // the two together run past the first block read
    QByteArray log = "<?xml version=\"1.0\"?><ExportExcel>";
    log += item("10", "A &amp; B &lt;C&gt; &#233;&#x20AC;");
    log += item("20", "<![CDATA[<x> & y]]>");
    // 0xFF is not valid in UTF-8. It becomes a single replacement character and the text around it
    // is kept, instead of failing the whole log.
    log += item("30", "mau \xff byte");
    // The reader has to skip the unknown element and still find the fields after it, or this row
    // would be missing from the sheet.
    log += item("40", "depois", "<Memo>" + grande + "</Memo>");
    log += "<!--" + grande + "-->";
    log += item("50", QStringLiteral("Último").toUtf8());
    log += "</ExportExcel>";

    QTemporaryDir pasta;
    const QString registo = pasta.filePath("registo.xml");
    {
        QFile f(registo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(log);
    }
    const QString alvo = pasta.filePath("textos.xlsx");
    ExportaFolha conversor;
    conversor.Converte(registo, alvo);
    QCOMPARE(conversor.LastErrorNum(), 0);
    const auto folha = FolhaLida::ler(alvo);
    QVERIFY(folha);
    QCOMPARE(folha->linhas, 5);
    QCOMPARE(folha->celulas.value("A1").valor, QStringLiteral("A & B <C> é€"));
    QCOMPARE(folha->celulas.value("A2").valor, QStringLiteral("<x> & y"));
    QCOMPARE(folha->celulas.value("A3").valor, QStringLiteral("mau \uFFFD byte"));
    QCOMPARE(folha->celulas.value("A4").valor, QStringLiteral("depois"));
    QCOMPARE(folha->celulas.value("A5").valor, QStringLiteral("Último"));

    // Cut inside the long element: damaged, however far the block reaches.
    {
        QFile f(registo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file ends before the closing tag, inside the long element. Opening it for writing
        // has emptied the earlier log first.
        f.write(log.left(log.indexOf("</Memo>")));
    }
    // The same converter succeeded just before, so this also shows that its error number follows
    // the latest call.
    conversor.Converte(registo, alvo);
    QCOMPARE(conversor.LastErrorNum(), ExportaFolha::ErroRegisto);
}

void TstExportaFolha::lidoEmPedacosComoDeUmaVez_data()
{
    QTest::addColumn<QByteArray>("log");
    // Every field is worked out from n, so a lost, repeated or swapped item shows in the
    // comparison. For n = 5: X 110, Y "15,5", String, value "5,25", size 10, bold, alignment 1, Tp
    // 2, PI 5, PE 265, page 1. Every 13th item has PE 0, and a new page starts every 50 items.
    const auto item = [](int n, const QByteArray &valor = {}, const QByteArray &extra = {}) {
        const QByteArray y = QByteArray::number(10 + n % 50) + ",5";
        return "<R><PosX>" + QByteArray::number(10 + n % 7 * 20) + "</PosX><PosY>" + y
               + "</PosY><datatype>" + (n % 3 ? "String" : "Currency") + "</datatype><value>"
               + (valor.isEmpty() ? QByteArray::number(n) + ",25" : valor) + "</value><FontSize>" + QByteArray::number(8 + n % 3)
               + "</FontSize><FontBold>" + (n % 2 ? "True" : "False") + "</FontBold><Alignment>" + QByteArray::number(n % 4)
               + "</Alignment>" + extra + "<Tp>" + (n % 11 == 5 ? "2" : "1") + "</Tp><PI>" + QByteArray::number(n % 30)
               + "</PI><PE>" + QByteArray::number(n % 13 ? 260 + n % 9 : 0) + "</PE><PNu>" + QByteArray::number(1 + n / 50)
               + "</PNu></R>\n";
    };
    // Puts the odd piece between items 59 and 60, with ordinary items on both sides, so that a
    // wrong cut there also disturbs what follows.
    const auto log = [&](const QByteArray &meio) {
        QByteArray l = "<?xml version=\"1.0\"?>\n<ExportExcel>\n";
        for (int n = 0; n < 60; ++n)
            l += item(n);
        l += meio;
        for (int n = 60; n < 120; ++n)
            l += item(n);
        return l + "</ExportExcel>\n";
    };
    QTest::addRow("itens simples") << log({});
    // The closing tag is only text here. A reader that looks for "</R>" to decide where a stretch
    // ends would cut the value in two.
    QTest::addRow("</R> num CDATA") << log(item(500, "<![CDATA[a</R><R>b</R>]]>"));
    QTest::addRow("</R> num comentário") << log("<!-- </R><R><PosX>1</PosX></R> -->\n");
    // The inner item is not a direct child of the root. Whether it counts must not depend on where
    // a stretch begins.
    QTest::addRow("R dentro de outro elemento") << log("<Grupo><R><value>dentro</value></R></Grupo>\n");
    // The long element is 300 bytes, more than many of the stretch lengths tried, so some
    // stretches lie wholly inside it.
    QTest::addRow("R vazio e elemento longo") << log("<R/>" + item(501, {}, "<Memo>" + QByteArray(300, 'm') + "</Memo>"));
    QTest::addRow("entidades e bytes soltos") << log(item(502, "A &amp; B &lt;/R&gt; \xff \xc3\xa9"));
    // This item comes after the root has closed, which a stretch starting there cannot see from
    // its own text.
    QTest::addRow("depois da raiz") << log({}) + "<R><value>fora</value></R>";
    // The closing tag and its line break are exactly 15 bytes, so every item is whole and only the
    // end of the root is missing.
    QTest::addRow("sem fim da raiz") << log({}).chopped(15);
    QTest::addRow("cortado num item") << log({}).left(3000);
    // The blanks after the empty root leave later stretches with no item in them.
    QTest::addRow("raiz vazia") << QByteArray("<ExportExcel/>") + QByteArray(4000, ' ');
}

// However the log is cut into stretches read side by side, it reads as in one pass: the same
// items in the same order, the same values, or the same error.
void TstExportaFolha::lidoEmPedacosComoDeUmaVez()
{
    QFETCH(QByteArray, log);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("registo.xml");
    {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(log);
    }
    // A stretch length of 0 reads the log in one pass and serves as the reference. The lengths
    // tried against it are 1, 14, 27, 40 and then every seventh up to 1195.
    const QStringList deUmaVez = lido(caminho, 0);
    // Stretches of many lengths, so that some end right inside each odd spot.
    for (size_t pedaco = 1; pedaco < 1200; pedaco += pedaco < 40 ? 13 : 7)
        QCOMPARE(lido(caminho, pedaco), deUmaVez);
    // Last comes the length named by PedacoLeitura, so that it is covered beside the small ones.
    QCOMPARE(lido(caminho, PedacoLeitura), deUmaVez);
}

void TstExportaFolha::falhas_data()
{
    QTest::addColumn<QByteArray>("conteudo"); // empty: no log file at all
    QTest::addRow("missing log") << QByteArray();
    // Well-formed, with a familiar item inside, but the root is not ExportExcel. It must be
    // refused and not turned into a sheet.
    QTest::addRow("foreign XML") << QByteArray("<Outro><R><PosX>1</PosX></R></Outro>");
    QTest::addRow("broken XML") << QByteArray("<ExportExcel><R><PosX>1</Pos");
}

void TstExportaFolha::falhas()
{
    QFETCH(QByteArray, conteudo);
    QTemporaryDir pasta;
    const QString registo = pasta.filePath("registo.xml");
    if (!conteudo.isEmpty()) {
        QFile f(registo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    const QString alvo = pasta.filePath("antigo.xlsx");
    {
        // A file already stands at the target. It must still hold these bytes after the failed
        // conversion, so the converter may replace it only once the new workbook is complete.
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("o ficheiro anterior");
    }
    ExportaFolha conversor;
    conversor.Converte(registo, alvo);
    QCOMPARE(conversor.LastErrorNum(), ExportaFolha::ErroRegisto);
    QVERIFY(!conversor.LastErrorMessage().isEmpty());
    QFile f(alvo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("o ficheiro anterior"));
    // One file, hidden ones included: the failure leaves no half-written workbook beside the old
    // one.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden).filter(".xlsx").size(), 1);

    // The clean variant reports the same error number, and its empty path tells the caller that
    // there is no file to open.
    QCOMPARE(conversor.ConverteClean(registo, {}, {}, {}, {}, {}, "Listagem", {}), QString());
    QCOMPARE(conversor.LastErrorNum(), ExportaFolha::ErroRegisto);
}

void TstExportaFolha::nomeFolha_data()
{
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("nome");
    // Each forbidden character becomes one space and nothing is squeezed or trimmed: "]", ":" and
    // the blank after them give the three spaces before "a".
    QTest::addRow("forbidden characters") << "[Mapa]: a*b?c/d\\e" << " Mapa   a b c d e";
    // Excel allows a sheet name of at most 31 characters, and the cut falls there even in the
    // middle of a word, right after the "d" of "de".
    QTest::addRow("cut to 31") << "Relação de viagens por centro de custo" << "Relação de viagens por centro d";
    QTest::addRow("blank") << "  " << "Listagem";
    // Both brackets turn into spaces, which leaves a blank name. The default must therefore be
    // chosen after the replacement, not before it.
    QTest::addRow("only forbidden") << "[]" << "Listagem";
}

void TstExportaFolha::nomeFolha()
{
    QFETCH(QString, titulo);
    QFETCH(QString, nome);
    QCOMPARE(ExportaFolha::nomeFolha(titulo), nome);
}

ZELVANI_TEST_GUILESS_MAIN(TstExportaFolha)
#include "tst_exporta_folha.moc"
