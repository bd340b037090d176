// The sheet reader on workbooks the test writes: both formats, the cell kinds, the used range,
// every file it must refuse with its message, and the format's limits on crafted workbooks.
#include "movements/apoio_folhas.h"
#include "movements/leitor_folha.h"
#include "support/main_teste.h"
#include "util/regionais.h"
#include "util/runtime_error.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <QtEndian>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace apoio_folhas;

namespace {

// A FORMULA record in row 1 holds the value last calculated: a number, or, under 0xFFFF in its
// last two bytes, a kind (0 a text, in the STRING record that follows; 1 a boolean; 2 an error;
// 3 an empty text) and its value; then the formula's tokens (here 1, unless given).
QByteArray formula(quint16 coluna, quint16 xf, const QByteArray &resultado, quint16 opcoes = 0,
                   const QByteArray &fichas = QByteArray("\x1e\x01\x00", 3))
{
    using namespace biff;
    // The parts are joined in the record's own byte order: 8 bytes of result, 2 of options, 4 of
    // zeros, the tokens' length, the tokens. `resultado` has to be exactly 8 bytes, from `f64` or
    // `especial`, or the fields after it shift. The row is fixed at 0, so each case puts its
    // formulas side by side in row 1. The default tokens are given with an explicit length of 3
    // because they end in a zero byte, which a plain C string would drop.
    return celula(0x0006, 0, coluna, xf, resultado + u16(opcoes) + u32(0) + u16(quint16(fichas.size())) + fichas);
}
QByteArray especial(char tipo, char valor)
{
    // Builds the 8 bytes in place of a double: kind, zero, value, three zeros, then 0xFFFF. For
    // example `especial(2, 0x07)` gives 02 00 07 00 00 00 FF FF. Read as a double those last two
    // bytes make a NaN, so no ordinary number can be mistaken for this form.
    return QByteArray(1, tipo) + char(0) + char(valor) + QByteArray(3, '\0') + biff::u16(0xFFFF);
}
// Takes the record's body whole, count included, because its layout depends on the format: BIFF8
// callers pass `texto8(...)` or a count, a width flag and the characters, while the BIFF5 case
// passes a count and bytes with no flag.
QByteArray registoString(const QByteArray &dados) { return biff::registo(0x0207, dados); }

} // namespace

// Qt Test calls each `X` slot once for every row that `X_data` adds, so a slot that always writes
// the same file name overwrites the file of the row before. All files made here go into `m_pasta`,
// which is deleted with its contents when the object is destroyed. The expected messages quote
// file names, so a name changed in a slot must change in its messages too.
class TstLeitorFolha : public QObject {
    Q_OBJECT
    QTemporaryDir m_pasta;

    // The name passes through Latin-1, which is enough for the plain ASCII names used here. Slots
    // whose file name comes from a data row already have a `QString` and call `m_pasta.filePath`
    // themselves.
    QString caminho(const char *nome) const { return m_pasta.filePath(QLatin1String(nome)); }

    // The failure's description, or "<leu>" when the file was read.
    static QString erroDe(const QString &caminho)
    {
        // Only `RuntimeError` is turned into text; any other exception escapes and fails the test,
        // so a crash-like failure cannot pass for a refusal. The helper is static and touches no
        // member, which lets `naoRegular` run it on another thread.
        try {
            // Nothing is asked of the reader after construction, so every refusal tested through
            // this helper has to happen in the constructor, not later when a cell is read.
            LeitorFolha l(caminho);
            // No expected message looks like this, so a workbook that is read when it should be
            // refused fails the comparison, and the output shows plainly that it was read.
            return QStringLiteral("<leu>");
        } catch (const RuntimeError &e) {
            return e.info().description;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        // `initTestCase` runs before any other slot, so the regional settings are fixed once for
        // the whole run. The texts expected below are written with a decimal comma and
        // day-month-year dates.
        DefRegionais::definir(DefRegionais::portugal());
    }

    void textoNumero_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("inteiro") << 123456789.0 << "123456789";
        QTest::newRow("decimal") << 1.5 << "1,5";
        QTest::newRow("negativo") << -0.25 << "-0,25";
        QTest::newRow("zero") << 0.0 << "0";
        // In binary the sum is 0.30000000000000004; cut to 15 significant digits it becomes
        // 0.300000000000000, and the trailing zeros are dropped.
        QTest::newRow("15 algarismos") << (0.1 + 0.2) << "0,3";
        // The value has 16 significant digits, 7 before the point and 9 after. Fifteen leave 8
        // after it, and ...891234567 rounds to ...89123457.
        QTest::newRow("arredonda ao 15.º") << 1234567.891234567 << "1234567,89123457";
        // A general format with 15 digits would turn to an exponent here, as it would for 1.23e-5
        // in the next row, since both are outside the range it prints plainly. The digits have to
        // be written out with their zeros.
        QTest::newRow("grande, sem expoente") << 1e20 << "100000000000000000000";
        QTest::newRow("pequeno, sem expoente") << 1.23e-5 << "0,0000123";
    }
    void textoNumero()
    {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(LeitorFolha::textoNumero(valor), texto);
    }

    void textoSerial_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("sistema1904");
        QTest::addColumn<QString>("texto");
        QTest::newRow("data") << 45356.0 << false << "05-03-2024";
        // The fraction is a part of the day: 0.75 × 86400 = 64800 seconds, which is 18:00:00. A
        // whole serial, as in the row before, gives the date with no time.
        QTest::newRow("data e hora") << 45356.75 << false << "05-03-2024 18:00:00";
        // Under 1 the 1900 system has no day to show, so only the time is given. The 1904 rows
        // below differ, because there day 0 is a real date.
        QTest::newRow("hora só") << 0.5 << false << "12:00:00";
        QTest::newRow("dia 1") << 1.0 << false << "01-01-1900";
        // The 1900 system counts a 29 February 1900 that never existed, as day 60. January and
        // February give 31 + 28 = 59, so day 59 is the 28th and day 61 is 1 March. Serials before
        // and after the gap therefore need starting dates one day apart; a single one would break
        // either this row or the next.
        QTest::newRow("dia 59") << 59.0 << false << "28-02-1900";
        QTest::newRow("dia 61") << 61.0 << false << "01-03-1900";
        // 59.9999 seconds round to 60, which must carry into the minute and give 00:01:00, not a
        // 59 or a 60 in the seconds.
        QTest::newRow("segundos arredondados") << (45356.0 + 59.9999 / 86400) << false << "05-03-2024 00:01:00";
        QTest::newRow("1904") << 0.0 << true << "01-01-1904";
        // The two systems are 1462 days apart: 43894 + 1462 = 45356, the serial that gives the
        // same date in the first row.
        QTest::newRow("1904 data") << 43894.0 << true << "05-03-2024";
        // No date lies before the start of the calendar, so a negative serial falls back to the
        // text of the number instead of failing.
        QTest::newRow("negativo: número") << -3.0 << false << "-3";
    }
    void textoSerial()
    {
        QFETCH(double, serial);
        QFETCH(bool, sistema1904);
        QFETCH(QString, texto);
        QCOMPARE(LeitorFolha::textoSerial(serial, sistema1904), texto);
    }

    // What libxlsxwriter writes: shared strings, numbers, dates and date-times by format,
    // formulas with their cached value, booleans, merged and formatted empty cells, columns past
    // 26, a blank first column and a second sheet.
    void xlsxEscritoPorBiblioteca()
    {
        // The library counts rows and columns from 0 and the reader from 1, so what is written at
        // (1, 11) is read back at (2, 12).
        const QString f = caminho("biblioteca.xlsx");
        QVERIFY(xlsx(f, [](lxw_workbook *wb, lxw_worksheet *ws) {
            lxw_format *data = workbook_add_format(wb);
            format_set_num_format(data, "dd/mm/yyyy");
            lxw_format *dataHora = workbook_add_format(wb);
            format_set_num_format(dataHora, "yyyy-mm-dd hh:mm");
            lxw_format *moeda = workbook_add_format(wb);
            // The quoted word holds a `d` and an `s`, letters that would mean a date or a time
            // outside quotes. The 1.5 written with this format must still come back as a number.
            format_set_num_format(moeda, "#,##0.00 \"dias\"");
            lxw_format *cor = workbook_add_format(wb);
            // The colour only serves to give D6 a format: libxlsxwriter ignores a blank cell
            // without one, and the row would then not be in the file at all.
            format_set_bg_color(cor, LXW_COLOR_YELLOW);
            worksheet_write_string(ws, 0, 0, "Nome", nullptr);
            worksheet_write_string(ws, 0, 25, "Obs", nullptr);
            // `&`, `<` and `>` are escaped in the XML and `á` takes two bytes in UTF-8, so this
            // one text checks both decodings.
            worksheet_write_string(ws, 1, 0, "Rui Sá & Filhos <Lda>", nullptr);
            worksheet_write_number(ws, 1, 1, 123456789, nullptr);
            worksheet_write_number(ws, 1, 2, 1.5, moeda);
            lxw_datetime d = {2024, 3, 5, 0, 0, 0};
            worksheet_write_datetime(ws, 1, 11, &d, data);
            lxw_datetime dh = {2024, 3, 5, 14, 30, 0};
            worksheet_write_datetime(ws, 1, 12, &dh, dataHora);
            // The library does not calculate; the last argument is stored as the cached value. The
            // reader must return that value, 2 here and `ab` for the next formula, and not the
            // formula's text.
            worksheet_write_formula_num(ws, 1, 3, "=1+1", nullptr, 2);
            worksheet_write_formula_str(ws, 1, 4, "=\"a\"&\"b\"", nullptr, "ab");
            worksheet_write_boolean(ws, 1, 5, 1, nullptr);
            // The text goes to the range's first cell, G2. The checks on H2 and G3 below make sure
            // that it is not repeated over the rest of the range.
            worksheet_merge_range(ws, 1, 6, 2, 7, "junto", nullptr);
            // Column index 26 is AA, the 27th. The reader accepts the workbook but gives an empty
            // text for that column, as the check on (2, 27) shows.
            worksheet_write_string(ws, 1, 26, "coluna 27", nullptr);
            worksheet_write_string(ws, 2, 1, "sem nome", nullptr);
            worksheet_write_blank(ws, 5, 3, cor);
            // The second sheet reaches row 21, so mixing it into the first would show in the last
            // row as well as in A1.
            lxw_worksheet *outra = workbook_add_worksheet(wb, "Outra");
            worksheet_write_string(outra, 0, 0, "não", nullptr);
            worksheet_write_string(outra, 20, 0, "não", nullptr);
        }));
        const LeitorFolha l(f);
        // The 6 comes from the blank formatted cell D6; the last cell with a text is in row 3. A
        // formatted cell counts towards the used range although it reads empty.
        QCOMPARE(l.ultimaLinha(), 6);
        QCOMPARE(l.texto(1, 1), QStringLiteral("Nome"));
        QCOMPARE(l.texto(1, 26), QStringLiteral("Obs"));
        QCOMPARE(l.texto(2, 1), QStringLiteral("Rui Sá & Filhos <Lda>"));
        QCOMPARE(l.texto(2, 2), QStringLiteral("123456789"));
        QCOMPARE(l.texto(2, 3), QStringLiteral("1,5"));
        QCOMPARE(l.texto(2, 4), QStringLiteral("2"));
        QCOMPARE(l.texto(2, 5), QStringLiteral("ab"));
        // Booleans from an .xlsx read as words; those from an .xls read as 1 and 0, as the cases
        // of `xlsRegistos` expect.
        QCOMPARE(l.texto(2, 6), QStringLiteral("True"));
        QCOMPARE(l.texto(2, 7), QStringLiteral("junto"));
        QCOMPARE(l.texto(2, 8), QString());
        QCOMPARE(l.texto(3, 7), QString());
        QCOMPARE(l.texto(2, 12), QStringLiteral("05-03-2024"));
        QCOMPARE(l.texto(2, 13), QStringLiteral("05-03-2024 14:30:00"));
        QCOMPARE(l.texto(2, 27), QString());
        QCOMPARE(l.texto(3, 1), QString());
        QCOMPARE(l.texto(3, 2), QStringLiteral("sem nome"));
        QCOMPARE(l.texto(6, 4), QString());
        // Asking beyond the last row is allowed and gives an empty text, so callers need no range
        // check of their own there.
        QCOMPARE(l.texto(7, 1), QString());
    }

    // A used range starting below row 1 still reads from row 1.
    void xlsxComecaAbaixoDaLinha1()
    {
        const QString f = caminho("abaixo.xlsx");
        QVERIFY(xlsx(f, [](lxw_workbook *, lxw_worksheet *ws) {
            worksheet_write_string(ws, 3, 2, "c4", nullptr);
            worksheet_write_string(ws, 4, 0, "a5", nullptr);
        }));
        const LeitorFolha l(f);
        // The rows written are indices 3 and 4, so the last is row 5. Numbering from the first
        // used row would give 2 here and would put "c4" in row 1.
        QCOMPARE(l.ultimaLinha(), 5);
        QCOMPARE(l.texto(1, 1), QString());
        QCOMPARE(l.texto(4, 3), QStringLiteral("c4"));
        QCOMPARE(l.texto(5, 1), QStringLiteral("a5"));
    }

    // Cell kinds and layouts the library above never writes, in archives built by hand.
    void xlsxManual_data()
    {
        // Each byte column is a fragment of one part of the workbook: the rows, the styles, the
        // shared texts and the workbook's properties. An empty one stands for a workbook that says
        // nothing there, so a case gives only what it needs.
        QTest::addColumn<QByteArray>("dados");
        QTest::addColumn<QByteArray>("estilos");
        QTest::addColumn<QByteArray>("partilhadas");
        QTest::addColumn<QByteArray>("propriedades");
        QTest::addColumn<int>("ultima");
        QTest::addColumn<QStringList>("linha1"); // columns 1..3 of row 1
        // A cell's `s` counts from 0 in `cellXfs` alone: 1 is dd/mm, 2 and 3 are number formats, 4
        // is the built-in 14 and 5 the built-in 21. The `xf` in `cellStyleXfs` is there to catch a
        // reader that counts it too: `s="1"` would then land on format 0 and give 45356 instead of
        // a date. Formats 165 and 166 have a `d` in brackets, in quotes and after a backslash,
        // none of which makes a date.
        const QByteArray estilosData = R"(<numFmts count="3"><numFmt numFmtId="164" formatCode="dd/mm"/>)"
                                       R"(<numFmt numFmtId="165" formatCode="[Red]0.00"/>)"
                                       R"(<numFmt numFmtId="166" formatCode="&quot;dias&quot; 0\d"/></numFmts>)"
                                       R"(<cellStyleXfs><xf numFmtId="14"/></cellStyleXfs>)"
                                       R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/>)"
                                       R"(<xf numFmtId="166"/><xf numFmtId="14"/><xf numFmtId="21"/></cellXfs>)";
        // The formula's own text, `A1`, must not be joined to the value `calculado`. An error cell
        // in an .xlsx keeps its text, while in an .xls it reads empty.
        QTest::newRow("inlineStr, str, e")
            << QByteArray(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>dentro</t></is></c>)"
                          R"(<c r="B1" t="str"><f>A1</f><v>calculado</v></c><c r="C1" t="e"><v>#N/A</v></c></row>)")
            << QByteArray() << QByteArray() << QByteArray() << 1
            << QStringList{"dentro", "calculado", "#N/A"};
        // A cell without a reference takes the column after the previous one, so the 2 goes to B1,
        // and a row without a number follows the one before. The 9 is thus in A2, which makes the
        // last row 2 and leaves the third column of row 1 with its 3.
        QTest::newRow("sem r: a coluna e a linha seguintes")
            << QByteArray(R"(<row><c t="inlineStr"><is><t>a</t></is></c><c><v>2</v></c><c r="C1"><v>3</v></c></row>)"
                          R"(<row><c><v>9</v></c></row>)")
            << QByteArray() << QByteArray() << QByteArray() << 2 << QStringList{"a", "2", "3"};
        // The format only decides that the number is a date, not how it is laid out: dd/mm has no
        // year, yet the text comes back whole as 05-03-2024.
        QTest::newRow("formatos de data e outros")
            << QByteArray(R"(<row r="1"><c r="A1" s="1"><v>45356</v></c><c r="B1" s="2"><v>45356</v></c>)"
                          R"(<c r="C1" s="3"><v>45356</v></c></row>)")
            << estilosData << QByteArray() << QByteArray() << 1 << QStringList{"05-03-2024", "45356", "45356"};
        // Formats 14 and 21 are used without being declared in `numFmts`, so the reader has to
        // know the built-in ones. A quarter of a day is 06:00:00. The `s="99"` points past the six
        // formats, and its cell reads as a plain number instead of being refused.
        QTest::newRow("formatos embutidos: data, hora")
            << QByteArray(R"(<row r="1"><c r="A1" s="4"><v>45356</v></c><c r="B1" s="5"><v>0.25</v></c>)"
                          R"(<c r="C1" s="99"><v>7</v></c></row>)")
            << estilosData << QByteArray() << QByteArray() << 1 << QStringList{"05-03-2024", "06:00:00", "7"};
        // A hair before midnight is the next day whatever the format, as on the .xls side.
        QTest::newRow("quase meia-noite")
            << QByteArray(R"(<row r="1"><c r="A1" s="4"><v>45000.99999999</v></c><c r="B1" s="1"><v>45000.99999999</v></c>)"
                          R"(</row>)")
            << estilosData << QByteArray() << QByteArray() << 1 << QStringList{"16-03-2023", "16-03-2023", ""};
        QTest::newRow("date1904")
            << QByteArray(R"(<row r="1"><c r="A1" s="4"><v>43894</v></c></row>)") << estilosData << QByteArray()
            << QByteArray(R"(<workbookPr date1904="1"/>)") << 1 << QStringList{"05-03-2024", "", ""};
        // The indices are taken out of order, A1 using text 1 and B1 text 0. Text 1 is made of the
        // runs `Jo` and `ão `, joined with the last space kept; the phonetic reading in `rPh` has
        // a `t` of its own, which must be left out.
        QTest::newRow("partilhados com fonética e runs")
            << QByteArray(R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>0</v></c></row>)")
            << QByteArray()
            << QByteArray(R"(<si><t>um</t></si><si><r><t>Jo</t></r><r><t xml:space="preserve">ão </t></r>)"
                          R"(<rPh sb="0" eb="1"><t>JO</t></rPh></si>)")
            << QByteArray() << 1 << QStringList{"João ", "um", ""};
        // A date stored as ISO text comes out in the same form as a serial date with its time. A
        // cell type the reader does not know gives its raw value instead of an error.
        QTest::newRow("d, b e tipo desconhecido")
            << QByteArray(R"(<row r="1"><c r="A1" t="d"><v>2024-03-05T08:30:00</v></c><c r="B1" t="b"><v>0</v></c>)"
                          R"(<c r="C1" t="zz"><v>raro</v></c></row>)")
            << QByteArray() << QByteArray() << QByteArray() << 1
            << QStringList{"05-03-2024 08:30:00", "False", "raro"};
        QTest::newRow("célula vazia conta na última linha")
            << QByteArray(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="40"><c r="B40" s="1"/></row>)")
            << QByteArray() << QByteArray() << QByteArray() << 40 << QStringList{"1", "", ""};
        // A sheet with no cells has 1 as its last row, not 0, and its cells read empty.
        QTest::newRow("sem células") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << 1
                                     << QStringList{"", "", ""};
        // XML turns a literal CR LF or a lone CR into LF, inside CDATA as well, but leaves a CR
        // written as `&#13;` alone. These are ordinary string literals, not raw ones, so that the
        // escapes put real CR and LF bytes in the file.
        QTest::newRow("fins de linha como o XML os lê")
            << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a\r\nb\rc</t></is></c>"
                          "<c r=\"B1\" t=\"str\"><v>a&#13;b</v></c>"
                          "<c r=\"C1\" t=\"str\"><v><![CDATA[x\r\ny<z>]]></v></c></row>")
            << QByteArray() << QByteArray() << QByteArray() << 1 << QStringList{"a\nb\nc", "a\rb", "x\ny<z>"};
        // Editing tools leave texts no cell uses in the table: read past, the others in place.
        QTest::newRow("textos partilhados que nenhuma célula usa")
            << QByteArray(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>2</v></c>)"
                          R"(<c r="AB1" t="s"><v>3</v></c></row>)")
            << QByteArray() << QByteArray("<si><t>a</t></si><si><t>sem uso</t></si><si><t>b</t></si><si><t>c</t></si>"
                                          "<si><t>sem uso no fim</t></si><si><t>outro</t></si>")
            << QByteArray() << 1 << QStringList{"a", "b", ""};
        // One cell in the format's last row: the empty rows before it must still read as empty,
        // and Z is the 26th column, the last one in use.
        QTest::newRow("só a última linha da folha")
            << QByteArray(R"(<row r="1048576"><c r="Z1048576"><v>1</v></c></row>)") << QByteArray() << QByteArray()
            << QByteArray() << 1048576 << QStringList{"", "", ""};
    }
    void xlsxManual()
    {
        QFETCH(QByteArray, dados);
        QFETCH(QByteArray, estilos);
        QFETCH(QByteArray, partilhadas);
        QFETCH(QByteArray, propriedades);
        QFETCH(int, ultima);
        QFETCH(QStringList, linha1);
        const QString f = caminho("manual.xlsx");
        // Qualified because this slot has the helper's name: inside the class the plain name would
        // find the slot, which takes no arguments.
        QVERIFY(apoio_folhas::xlsxManual(f, dados, estilos, partilhadas, propriedades));
        const LeitorFolha l(f);
        QCOMPARE(l.ultimaLinha(), ultima);
        // The outer parentheses are needed: the preprocessor does not see braces as grouping and
        // would split the list at its commas into extra macro arguments.
        QCOMPARE((QStringList{l.texto(1, 1), l.texto(1, 2), l.texto(1, 3)}), linha1);
    }

    // The first sheet that is a worksheet, found through the relationships (a chart sheet
    // first, an absolute target, parts in unusual places).
    void xlsxFolhaPelasRelacoes()
    {
        const QString f = caminho("relacoes.xlsx");
        // The order in the workbook is chart, F, H, so F is the answer, and its target starts with
        // a slash, which counts from the archive's root and not from `xl/`. The decoy is
        // `xl/worksheets/sheet1.xml`: it has the usual name and comes before F among the
        // relationships, so a reader that goes by either finds `errada`.
        QVERIFY(arquivo(
            f, {{QStringLiteral("[Content_Types].xml"), TiposConteudo},
                {QStringLiteral("xl/workbook.xml"),
                 livro(R"(<sheet name="G" sheetId="1" r:id="rId9"/><sheet name="F" sheetId="2" r:id="rId7"/>)"
                       R"(<sheet name="H" sheetId="3" r:id="rId8"/>)")},
                {QStringLiteral("xl/_rels/workbook.xml.rels"),
                 relacoesLivro(relacao("rId9", "chartsheet", "chartsheets/sheet1.xml")
                               + relacao("rId8", "worksheet", "worksheets/sheet1.xml")
                               + relacao("rId7", "worksheet", "/outra/folha.xml"))},
                {QStringLiteral("xl/chartsheets/sheet1.xml"), "<chartsheet/>"},
                {QStringLiteral("xl/worksheets/sheet1.xml"),
                 folha(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>errada</t></is></c></row>)")},
                {QStringLiteral("outra/folha.xml"),
                 folha(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>certa</t></is></c></row>)")}}));
        QCOMPARE(LeitorFolha(f).texto(1, 1), QStringLiteral("certa"));
    }

    // What python3-xlwt writes; its formulas keep no value calculated (an empty text), so their
    // cells read empty.
    void xls()
    {
        const QString f = caminho("velho.xls");
        // The script uses `wb`, `xlwt` and `datetime` without defining them, so the helper has to
        // supply them. Rows and columns count from 0 here too: `fora` is in the 28th column and
        // must not disturb the others, and the second sheet reaches row 10, so a last row of 3
        // shows that it was left out.
        QVERIFY(apoio_folhas::xls(f, QStringLiteral(
                                         "ws = wb.add_sheet('Viagens')\n"
                                         "ws.write(0, 0, 'Nome')\n"
                                         "ws.write(2, 0, 'Rui Sá')\n"
                                         "ws.write(2, 1, 1.5)\n"
                                         "ws.write(2, 2, 123456789)\n"
                                         "ws.write(2, 3, xlwt.Formula('1+1'))\n"
                                         "ws.write(2, 11, datetime.date(2024, 3, 5), xlwt.easyxf(num_format_str='dd/mm/yyyy'))\n"
                                         "ws.write(2, 12, datetime.datetime(2024, 3, 5, 14, 30), "
                                         "xlwt.easyxf(num_format_str='dd/mm/yyyy hh:mm'))\n"
                                         "ws.write(2, 27, 'fora')\n"
                                         "wb.add_sheet('Outra').write(9, 0, 'não')\n")));
        const LeitorFolha l(f);
        QCOMPARE(l.ultimaLinha(), 3);
        QCOMPARE(l.texto(1, 1), QStringLiteral("Nome"));
        // Row 2 was never written, so it has no record in the file; it reads empty and does not
        // pull row 3 up.
        QCOMPARE(l.texto(2, 1), QString());
        QCOMPARE(l.texto(3, 1), QStringLiteral("Rui Sá"));
        QCOMPARE(l.texto(3, 2), QStringLiteral("1,5"));
        QCOMPARE(l.texto(3, 3), QStringLiteral("123456789"));
        QCOMPARE(l.texto(3, 4), QString());
        QCOMPARE(l.texto(3, 12), QStringLiteral("05-03-2024"));
        QCOMPARE(l.texto(3, 13), QStringLiteral("05-03-2024 14:30:00"));
    }

    // Dates as python3-xlwt writes them, in both date systems, by built-in and own formats: a
    // number reads as a date only when its format has a date's or a time's letters outside
    // quotes and brackets.
    void xlsDatas_data()
    {
        QTest::addColumn<bool>("sistema1904");
        QTest::addColumn<QString>("formato");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        // The fraction .7 is dropped because the format has only a date's letters; with a time in
        // the format, as in the next row, the time of day is kept.
        QTest::newRow("data") << false << "dd/mm/yyyy" << 45000.7 << "15-03-2023";
        QTest::newRow("data e hora") << false << "yyyy-mm-dd hh:mm:ss" << 45000.75 << "15-03-2023 18:00:00";
        QTest::newRow("hora") << false << "hh:mm" << 0.5 << "12:00:00";
        // `mm` next to `ss` means minutes, and the text has hours all the same: a quarter of a day
        // is written 06:00:00, whatever parts the format would show.
        QTest::newRow("minutos e segundos") << false << "mm:ss" << 0.25 << "06:00:00";
        QTest::newRow("quase meia-noite") << false << "dd/mm/yyyy hh:mm" << 45000.9999999999 << "16-03-2023";
        // 0.99999999 of a day is 86399.999136 seconds, which rounds to 86400, a whole day. The
        // serial becomes 45001, 16-03-2023, even though the format shows no time. Dropping the
        // fraction before rounding would give the 15th.
        QTest::newRow("quase meia-noite, só a data") << false << "dd/mm/yyyy" << 45000.99999999 << "16-03-2023";
        QTest::newRow("1 de janeiro de 1900") << false << "dd/mm/yyyy" << 1.0 << "01-01-1900";
        QTest::newRow("1 de março de 1900") << false << "dd/mm/yyyy" << 61.0 << "01-03-1900";
        // 1 January 2100 is day 73051; 31 + 28 = 59 days later comes 1 March, day 73110. A
        // calendar that took 2100 for a leap year would give 29 February.
        QTest::newRow("2100 não é bissexto") << false << "dd/mm/yyyy" << 73110.0 << "01-03-2100";
        QTest::newRow("31 de dezembro de 9999") << false << "dd/mm/yyyy" << 2958465.0 << "31-12-9999";
        // The bracketed part names a region and is skipped, and the letters after it still make
        // the format a date.
        QTest::newRow("com região") << false << "[$-816]dd/mm/yyyy" << 45000.0 << "15-03-2023";
        // 43000 + 1462 = 44462 in the 1900 system, which is 23-09-2021. Ignoring the workbook's
        // flag would give a date some four years earlier.
        QTest::newRow("1904") << true << "dd/mm/yyyy" << 43000.0 << "23-09-2021";
        // The same 0.5 gives only a time in the 1900 system; here the day part, 0, is 1 January
        // 1904 and is shown.
        QTest::newRow("1904, dia zero") << true << "dd/mm/yyyy hh:mm" << 0.5 << "01-01-1904 12:00:00";
        QTest::newRow("letras entre aspas") << false << "0 \"Meses\"" << 12.0 << "12";
        QTest::newRow("cor") << false << "[Red]0.00" << 2.5 << "2,5";
        QTest::newRow("moeda") << false << "#,##0.00 \"€\"" << 1234.5 << "1234,5";
    }
    void xlsDatas()
    {
        QFETCH(bool, sistema1904);
        QFETCH(QString, formato);
        QFETCH(double, valor);
        QFETCH(QString, texto);
        const QString f = caminho("datas.xls");
        // The value is written with 17 significant digits, enough to carry any double unchanged:
        // with 6, 45000.99999999 would reach the script as 45001 and the rounding would go
        // untested. The format stands between single quotes in the script because some formats
        // hold double quotes themselves.
        QVERIFY(apoio_folhas::xls(f, QStringLiteral("wb.dates_1904 = %1\n"
                                                    "ws = wb.add_sheet('D')\n"
                                                    "ws.write(0, 0, %2, xlwt.easyxf(num_format_str=%3))\n")
                                         .arg(sistema1904 ? "True" : "False")
                                         .arg(valor, 0, 'g', 17)
                                         .arg(QStringLiteral("'%1'").arg(formato))));
        QCOMPARE(LeitorFolha(f).texto(1, 1), texto);
    }

    // Records python3-xlwt does not write, as other programs do: numbers packed several to a
    // record, shared texts cut across records, the older BIFF5 format with its code page, rich
    // text, booleans and error values, a sheet that leaves out its dimensions, formulas with the
    // value last calculated (their texts in a STRING record, shared formulas, arrays, tables).
    void xlsRegistos_data()
    {
        using namespace apoio_folhas::biff;
        QTest::addColumn<QByteArray>("livro");
        QTest::addColumn<QStringList>("textos"); // row 1, columns A to D
        QTest::addColumn<int>("ultima");
        // An RK packs a number in 32 bits: bit 1 says that the upper 30 bits are an integer, bit 0
        // that the value is to be divided by 100. So 7 becomes 7 × 4 + 2 = 30, and 1234 in
        // hundredths becomes 1234 × 4 + 3 = 4939, read back as 12.34.
        const auto rk = [](qint32 n) { return u32(quint32(n) << 2 | 2); };
        const auto rkCentesimas = [](qint32 n) { return u32(quint32(n) << 2 | 3); };
        // Styles: general, date (14), date and time (22), time (20).
        const QByteArray estilos = xf(0) + xf(14) + xf(22) + xf(20);
        // After the row and the first column come pairs of style and RK, and at the end the last
        // column, 3. The value 0x40040000 has both low bits clear, so it is the upper half of a
        // double, 2.5. The fourth pair has style 1, a date, which shows that each number takes its
        // own style and not the first one.
        QTest::newRow("MULRK") << contentorOle({{"Workbook", fluxo(estilos, dimensoes8(1, 4)
                                                                + registo(0x00BD, u16(0) + u16(0) + u16(0) + rk(7) + u16(0)
                                                                                     + u32(0x40040000) + u16(0)
                                                                                     + rkCentesimas(1234) + u16(1)
                                                                                     + rk(45000) + u16(3)))}})
                               << QStringList{"7", "2,5", "12,34", "15-03-2023"} << 1;

        // "Olá " in one byte a character, "mundo" in two after the cut; "Rico" with a run of
        // formatting and phonetic text cut in the middle.
        const QByteArray sst = registo(0x00FC, u32(2) + u32(2) + u16(9) + char(0) + QByteArray("Ol\xe1 ", 4))
                               + registo(0x003C, char(1) + texto8("mundo").mid(3) + u16(4) + char(0x0C) + u16(1)
                                                     + u32(4) + "Rico" + u16(0))
                               + registo(0x003C, u16(0) + "fone");
        // Two cells, A1 and D1, point at texts 0 and 1. After a cut inside the characters the next
        // record opens with a new width flag, hence the `char(1)` before `mundo`. The second cut
        // falls after the characters of `Rico`, in its formatting run, so that record has no flag;
        // reading one there would shift everything that follows.
        const QByteArray partilhados = dimensoes8(1, 4) + celula(0x00FD, 0, 0, 0, u32(0)) + celula(0x00FD, 0, 3, 0, u32(1));
        QTest::newRow("SST em partes") << contentorOle({{"Workbook", fluxo(estilos + sst, partilhados)}})
                                       << QStringList{"Olá mundo", "", "", "Rico"} << 1;
        // The count is a claim to stop at, never room to make.
        QByteArray sstEnorme = sst;
        // Offset 8 is past the record's 4-byte header and the first count, at the number of
        // distinct texts. The two texts present must still be read, and the missing billions must
        // not count as an error.
        sstEnorme.replace(8, 4, u32(0xFFFFFFFF));
        QTest::newRow("SST com contagem enorme")
            << contentorOle({{"Workbook", fluxo(estilos + sstEnorme, partilhados)}}) << QStringList{"Olá mundo", "", "", "Rico"} << 1;

        // The code page comes first, because the bytes of later texts mean nothing without it. The
        // format's length is a single byte here, 10 for `dd/mm/yyyy`, and the `false` passed to
        // the helpers asks for the older layout.
        const QByteArray biff5 = registo(0x0042, u16(1252)) + registo(0x041E, u16(164) + char(10) + "dd/mm/yyyy")
                                 + xf(0, false) + xf(164, false);
        // In this version the rows in the dimensions are 16 bits wide, and texts are a count
        // followed by code page bytes, without a width flag: `\xe1` is `á` in 1252. The third cell
        // carries a formatting run after its text, which must not become part of `Rico`.
        const QByteArray folha5 = registo(0x0200, u16(0) + u16(1) + u16(0) + u16(4) + u16(0))
                                  + celula(0x0204, 0, 0, 0, u16(2) + "S\xe1") + numero(0, 1, 1, 45000.5)
                                  + celula(0x00D6, 0, 2, 0, u16(4) + "Rico" + char(1) + char(0) + u16(0))
                                  + numero(0, 3, 0, 3.25);
        QTest::newRow("BIFF5") << contentorOle({{"Book", fluxo(biff5, folha5, false)}})
                               << QStringList{"Sá", "15-03-2023", "Rico", "3,25"} << 1;

        // The two bytes of a boolean cell are the value and a flag that marks an error. So 01 00
        // is true and reads 1, while 07 01 is an error and reads empty. The last formula has no
        // tokens at all and still gives its stored value.
        QTest::newRow("booleanos, erros e fórmulas")
            << contentorOle({{"Workbook", fluxo(estilos, dimensoes8(1, 4) + celula(0x0205, 0, 0, 0, u16(1))
                                                             + celula(0x0205, 0, 1, 0, u16(0))
                                                             + celula(0x0205, 0, 2, 0, QByteArray("\x07\x01", 2))
                                                             + celula(0x0006, 0, 3, 0, f64(2) + QByteArray(8, '\0')))}})
            << QStringList{"1", "0", "", "2"} << 1;
        // The only cell is in the fourth column, so the sheet's width has to come from the cell
        // itself, and the three before it read empty.
        QTest::newRow("sem dimensões") << contentorOle({{"Workbook", fluxo(estilos, celula(0x0204, 0, 3, 0, texto8("último")))}})
                                       << QStringList{"", "", "", "último"} << 1;
        // Without dimensions the sheet reaches as far as its cells: a MULRK's last one, and a
        // MULBLANK's rows and columns, count as a DIMENSIONS record would.
        QTest::newRow("MULRK e MULBLANK sem dimensões")
            << contentorOle({{"Workbook", fluxo(estilos, registo(0x00BD, u16(0) + u16(1) + u16(0) + rk(7) + u16(0) + rk(8)
                                                                          + u16(1) + rk(45000) + u16(3))
                                                             + registo(0x00BE, u16(2) + u16(0) + u16(0).repeated(5) + u16(4)))}})
            << QStringList{"", "7", "8", "15-03-2023"} << 3;

        // One value, one day: rounded to the second before the day is taken, whatever the format.
        QTest::newRow("quase meia-noite")
            << contentorOle({{"Workbook", fluxo(estilos, dimensoes8(1, 4) + numero(0, 0, 1, 45000.99999999)
                                                             + numero(0, 1, 2, 45000.99999999)
                                                             + numero(0, 2, 3, 45000.99999999)
                                                             + numero(0, 3, 0, 45000.99999999))}})
            << QStringList{"16-03-2023", "16-03-2023", "00:00:00", "45000,99999999"} << 1;

        // Each of the four cells takes its value by a different way: a double, a double under a
        // date style, a text from the record after it, and a boolean held in the result's own
        // bytes. The date must go through the same rounding as a plain number cell.
        QTest::newRow("fórmulas: número, data, texto, booleano")
            << contentorOle({{"Workbook", fluxo(estilos, dimensoes8(1, 4) + formula(0, 0, f64(2.5))
                                                             + formula(1, 1, f64(45000.99999999))
                                                             + formula(2, 0, especial(0, 0)) + registoString(texto8("calculado"))
                                                             + formula(3, 0, especial(1, 1)))}})
            << QStringList{"2,5", "16-03-2023", "calculado", "1"} << 1;
        // A STRING record after another cell belongs to no formula.
        QTest::newRow("fórmulas: erro, texto vazio, texto que não vem, falso")
            << contentorOle({{"Workbook", fluxo(estilos, dimensoes8(1, 4) + formula(0, 0, especial(2, 0x07))
                                                             + formula(1, 0, especial(3, 0))
                                                             + formula(2, 0, especial(0, 0)) + formula(3, 0, especial(1, 0))
                                                             + registoString(texto8("órfão")))}})
            << QStringList{"", "", "", "0"} << 1;
        // "Olá " one byte a character, "mundo" two after the cut; "Jo" two bytes, "ão" one.
        QTest::newRow("texto de fórmula cortado por CONTINUE")
            << contentorOle({{"Workbook", fluxo(estilos, dimensoes8(1, 4) + formula(0, 0, especial(0, 0))
                                                             + registoString(u16(9) + char(0) + QByteArray("Ol\xe1 ", 4))
                                                             + registo(0x003C, char(1) + texto8("mundo").mid(3))
                                                             + formula(1, 0, especial(0, 0))
                                                             + registoString(texto8("Jo").replace(0, 2, u16(4)))
                                                             + registo(0x003C, char(0) + QByteArray("\xe3o", 2))
                                                             + formula(3, 0, f64(-1)))}})
            << QStringList{"Olá mundo", "João", "", "-1"} << 1;
        // A long text runs through several records of at most 8,224 bytes, as the format has them.
        QTest::newRow("texto de fórmula longo, em três CONTINUE")
            << contentorOle({{"Workbook", fluxo(estilos, dimensoes8(1, 4) + formula(0, 0, especial(0, 0))
                                                             + registoString(u16(20000) + char(0) + QByteArray(8000, 'a'))
                                                             + registo(0x003C, char(0) + QByteArray(8000, 'b'))
                                                             + registo(0x003C, char(1) + u16('c').repeated(4000)))}})
            << QStringList{QString(8000, u'a') + QString(8000, u'b') + QString(4000, u'c'), "", "", ""} << 1;
        // A shared formula's first cell is followed by its SHRFMLA (before the STRING of a text
        // result), an array formula's by ARRAY, a data table's by TABLE; every cell keeps its
        // value in its own FORMULA record, whose tokens only point at the shared ones.
        const auto aponta = [](quint8 ptg) { return QByteArray(1, char(ptg)) + u16(0) + u16(0); };
        // In A1 the SHRFMLA stands between the formula and its text, so the reader must go on
        // waiting for the STRING across it. B1 and D1 have tokens that only point elsewhere, yet
        // their stored values, 4 and 45000, are all that is needed. The ARRAY and TABLE records
        // after C1 hold no cell and must not disturb the 5.
        QTest::newRow("fórmula partilhada, de matriz e de tabela")
            << contentorOle({{"Workbook", fluxo(estilos, dimensoes8(1, 4) + formula(0, 0, especial(0, 0), 0x0008)
                                                             + registo(0x04BC, u16(0) + u16(0) + char(0) + char(1)
                                                                                   + u16(0) + u16(3) + QByteArray("\x1e\x01\x00", 3))
                                                             + registoString(texto8("partilhada"))
                                                             + formula(1, 0, f64(4), 0x0008, aponta(0x01))
                                                             + formula(2, 0, f64(5))
                                                             + registo(0x0221, u16(0) + u16(0) + char(2) + char(2) + u16(0)
                                                                                   + u32(0) + u16(0))
                                                             + registo(0x0236, u16(0) + u16(0) + char(3) + char(3)
                                                                                   + u16(0) + u32(0))
                                                             + formula(3, 1, f64(45000), 0, aponta(0x02)))}})
            << QStringList{"partilhada", "4", "5", "15-03-2023"} << 1;
        // A formula's text here has no width flag, only a count and code page bytes, so a reader
        // using the newer layout would take `S` for the flag. The error in the last cell reads
        // empty, as in the newer format.
        const QByteArray folha5Formulas = registo(0x0200, u16(0) + u16(1) + u16(0) + u16(4) + u16(0))
                                          + formula(0, 0, especial(0, 0)) + registoString(u16(2) + "S\xe1")
                                          + formula(1, 1, f64(45000.5)) + formula(2, 0, especial(1, 1))
                                          + formula(3, 0, especial(2, 0x2A));
        QTest::newRow("BIFF5: fórmulas") << contentorOle({{"Book", fluxo(biff5, folha5Formulas, false)}})
                                         << QStringList{"Sá", "15-03-2023", "1", ""} << 1;
    }
    void xlsRegistos()
    {
        QFETCH(QByteArray, livro);
        QFETCH(QStringList, textos);
        QFETCH(int, ultima);
        const QString f = caminho("registos.xls");
        QVERIFY(apoio_folhas::grava(f, livro));
        const LeitorFolha l(f);
        // Checked apart from the texts, since several cases are about how far the sheet reaches:
        // the MULBLANK in row 3 has nothing to read but still makes the last row 3.
        QCOMPARE(l.ultimaLinha(), ultima);
        for (int c = 0; c < textos.size(); ++c)
            QCOMPARE(l.texto(1, c + 1), textos.at(c));
    }

    // Broken and hostile workbooks are refused by name, whatever they point at or claim.
    void xlsRecusado_data()
    {
        using namespace apoio_folhas::biff;
        QTest::addColumn<QByteArray>("livro");
        QTest::addColumn<QString>("mensagem");
        // The messages quote the file's name, so they hold only while `xlsRecusado` writes to
        // `recusado.xls`. The same opening is shared by the broken structure and the unreadable
        // text; only the reason after it differs.
        const QString invalida = QStringLiteral("O ficheiro recusado.xls não é uma folha de cálculo válida: ");
        const QString estrutura = invalida + QStringLiteral("estrutura interna inconsistente.");
        const QString codificacao = invalida + QStringLiteral("texto numa codificação que não é possível ler.");
        const QByteArray estilos = xf(0);
        const auto livro = [](const QByteArray &globais, const QByteArray &folha) {
            return contentorOle({{"Workbook", fluxo(globais, folha)}});
        };
        // The 0x002F record in the workbook's globals marks the book as encrypted. It has to be
        // noticed before the sheet is read, because what follows would otherwise be taken as plain
        // data.
        QTest::newRow("protegido") << livro(registo(0x002F, QByteArray(54, '\x01')) + estilos, dimensoes8(1, 1))
                                   << "O ficheiro recusado.xls está protegido por palavra-passe e não pode ser lido.";
        // The container and the stream's name are right, but the stream opens with the BOF of an
        // older version. The refusal says that it is not a valid book, not that it is damaged.
        QTest::newRow("BIFF4") << contentorOle({{"Workbook", registo(0x0409, u16(0) + u16(0x10) + u32(0))}})
                               << "O ficheiro recusado.xls não é um livro .xls ou .xlsx válido.";
        // The dimensions declare one row and one column and the cell is in column C. Declared
        // dimensions are binding, here for columns and in the next case for rows; without them the
        // sheet grows with its cells.
        QTest::newRow("célula fora das dimensões") << livro(estilos, dimensoes8(1, 1) + numero(0, 2, 0, 1)) << estrutura;
        QTest::newRow("linha fora das dimensões") << livro(estilos, dimensoes8(1, 1) + numero(5, 0, 0, 1)) << estrutura;
        // The table has one text and the cell asks for index 5. The index comes from the file and
        // must be checked against the texts really read.
        QTest::newRow("texto partilhado inexistente")
            << livro(estilos + registo(0x00FC, u32(1) + u32(1) + u16(1) + char(0) + "a"),
                     dimensoes8(1, 1) + celula(0x00FD, 0, 0, 0, u32(5)))
            << estrutura;
        // Only the record's header is there, claiming 65,535 bytes at the end of the stream. The
        // length has to be compared with what is left before any of it is read.
        QTest::newRow("registo que passa o fim") << livro(estilos, dimensoes8(1, 1) + u16(0x0203) + u16(0xFFFF)) << estrutura;
        // 500 characters of two bytes need 1000 bytes, and the record has 2. The count inside the
        // text is checked as well as the record's length.
        QTest::newRow("texto maior que o registo")
            << livro(estilos, dimensoes8(1, 1) + celula(0x0204, 0, 0, 0, u16(500) + char(1) + "ab")) << estrutura;
        // 0xD800 is the first half of a surrogate pair with no second half. The record is well
        // formed, so the failure is one of text encoding and not of structure.
        QTest::newRow("meio carácter") << livro(estilos, dimensoes8(1, 1) + celula(0x0204, 0, 0, 0, texto8(QString(QChar(0xD800)))))
                                       << codificacao;
        QTest::newRow("página de código desconhecida")
            << contentorOle({{"Book", fluxo(registo(0x0042, u16(12345)) + xf(0, false),
                                            registo(0x0200, u16(0) + u16(1) + u16(0) + u16(1) + u16(0))
                                                + celula(0x0204, 0, 0, 0, u16(1) + "a"),
                                            false)}})
            << codificacao;
        QByteArray foraDoFicheiro = livro(estilos, dimensoes8(1, 1));
        // The FAT is the first sector after the 512-byte header, with 4 bytes for each sector, so
        // entry 2 is at offset 520. The value put there is a sector far beyond the end of the
        // file.
        qToLittleEndian(quint32(0x7FFFFF), foraDoFicheiro.data() + 512 + 4 * 2); // the stream's first sector goes on there
        QTest::newRow("sector fora do ficheiro") << foraDoFicheiro << estrutura;
        QByteArray ciclo = contentorOle({{"Outro", QByteArray(10, 'x')}});
        // Entry 1 of the FAT points back at sector 1, so following the chain without a bound would
        // never end.
        qToLittleEndian(quint32(1), ciclo.data() + 512 + 4 * 1); // the directory's sector follows itself
        QTest::newRow("directório em ciclo") << ciclo << estrutura;
        QByteArray fat = livro(estilos, dimensoes8(1, 1));
        // The header's field at offset 44 now claims 268,435,456 FAT sectors, 128 GiB at 512 bytes
        // each. The claim must be held against the file's size before room is made for it.
        qToLittleEndian(quint32(0x10000000), fat.data() + 44); // FAT sectors, more than the file has
        QTest::newRow("FAT maior que o ficheiro") << fat << estrutura;
        // With dimensions, they hold: a MULRK's later cells are no exception.
        QTest::newRow("MULRK além das dimensões")
            << livro(estilos, dimensoes8(1, 2) + registo(0x00BD, u16(0) + u16(0) + (u16(0) + f64(0).left(4)).repeated(3) + u16(2)))
            << estrutura;
        // A formula's text ends before any other record, and on a whole character.
        QTest::newRow("texto de fórmula que não acaba")
            << livro(estilos, dimensoes8(1, 2) + formula(0, 0, especial(0, 0)) + registoString(u16(10) + char(0) + "abc")
                                  + numero(0, 1, 0, 1))
            << estrutura;
        // The count asks for two characters of two bytes. The first record ends after one byte,
        // and the next opens with its own flag before the other byte, so the cut is inside a
        // character. The two halves must not be glued together.
        QTest::newRow("texto de fórmula com meio carácter")
            << livro(estilos, dimensoes8(1, 2) + formula(0, 0, especial(0, 0)) + registoString(u16(2) + char(1) + "a")
                                  + registo(0x003C, char(1) + "b"))
            << estrutura;
    }
    void xlsRecusado()
    {
        QFETCH(QByteArray, livro);
        QFETCH(QString, mensagem);
        const QString f = caminho("recusado.xls");
        QVERIFY(apoio_folhas::grava(f, livro));
        QCOMPARE(erroDe(f), mensagem);
    }

    // An ordinary 10,000-row sheet, written as .xls and as .xlsx, comes back cell for cell:
    // texts, numbers, whole numbers, dates, an empty column.
    void dezMilLinhas_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::newRow("xls") << "dez_mil.xls";
        QTest::newRow("xlsx") << "dez_mil.xlsx";
    }
    void dezMilLinhas()
    {
        QFETCH(QString, nome);
        constexpr int Linhas = 10000;
        // Gives the text expected in a cell, with row and column counted from 0 and row 0 as the
        // headings. It is also the source of the text cells written to the .xlsx, but the numbers
        // and dates there, and the whole Python script for the .xls, repeat its formulas by hand:
        // a change here has to be made in all three places.
        const auto esperado = [](int r, int c) -> QString {
            if (r == 0)
                return QStringLiteral("Coluna %1").arg(c + 1);
            switch (c) {
            case 0: return QStringLiteral("Passageiro %1").arg(1 + r % 1000);
            // The second column has a heading and nothing below it, so it checks that an empty
            // column does not shift those to its right.
            case 1: return QString();
            case 2: return QStringLiteral("BI%1").arg(1 + r % 1000);
            // Fifteen significant digits, as `textoNumero` gives. The values are exact in binary,
            // so nothing hangs on rounding: row 1 gives 5,25 and row 4 gives 9.
            case 3: return QString::number(r * 1.25 + 4, 'g', 15).replace(u'.', u',');
            case 4: return QString::number(r);
            // The day goes from 1 to 28, so the date is valid in every month.
            case 5: return QDate(2025, 1 + r % 12, 1 + r % 28).toString(QStringLiteral("dd-MM-yyyy"));
            case 25: return QStringLiteral("Viagem importada número %1").arg(r);
            default: return QStringLiteral("C%1-%2").arg(c).arg(r % 97);
            }
        };
        const QString f = m_pasta.filePath(nome);
        if (nome.endsWith(u".xls")) {
            // Only the `%1` of the `range` is meant for `arg`. The Python code has a space after
            // its other `%` signs when a digit follows: written as `r %1000`, it would be taken
            // for a placeholder and the script would break.
            QVERIFY(apoio_folhas::xls(f, QStringLiteral(
                                             "ws = wb.add_sheet('Viagens')\n"
                                             "d = xlwt.easyxf(num_format_str='dd/mm/yyyy')\n"
                                             "for c in range(26):\n"
                                             "    ws.write(0, c, 'Coluna %d' % (c + 1))\n"
                                             "for r in range(1, %1 + 1):\n"
                                             "    ws.write(r, 0, 'Passageiro %d' % (1 + r % 1000))\n"
                                             "    ws.write(r, 2, 'BI%d' % (1 + r % 1000))\n"
                                             "    ws.write(r, 3, r * 1.25 + 4)\n"
                                             "    ws.write(r, 4, r)\n"
                                             "    ws.write(r, 5, datetime.date(2025, 1 + r % 12, 1 + r % 28), d)\n"
                                             "    for c in range(6, 25):\n"
                                             "        ws.write(r, c, 'C%d-%d' % (c, r % 97))\n"
                                             "    ws.write(r, 25, 'Viagem importada número %d' % r)\n")
                                             .arg(Linhas)));
        } else {
            QVERIFY(xlsx(f, [&](lxw_workbook *wb, lxw_worksheet *ws) {
                lxw_format *data = workbook_add_format(wb);
                format_set_num_format(data, "dd/mm/yyyy");
                for (int r = 0; r <= Linhas; ++r) {
                    for (int c = 0; c < 26; ++c) {
                        // The numeric branches leave out row 0, so its headings fall through to
                        // the text branch in every column. That last branch skips empty texts,
                        // which leaves the second column without cells below its heading.
                        if (r > 0 && c == 3) {
                            worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), r * 1.25 + 4, nullptr);
                        } else if (r > 0 && c == 4) {
                            worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), r, nullptr);
                        } else if (r > 0 && c == 5) {
                            lxw_datetime d = {2025, 1 + r % 12, 1 + r % 28, 0, 0, 0};
                            worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &d, data);
                        } else if (const QString t = esperado(r, c); !t.isEmpty()) {
                            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), t.toUtf8().constData(), nullptr);
                        }
                    }
                }
            }));
        }
        const LeitorFolha l(f);
        // The 10,000 data rows plus the headings.
        QCOMPARE(l.ultimaLinha(), Linhas + 1);
        // Compared by hand, with a failure at the first difference, so that the message gives the
        // row and column; a bare comparison over 260,026 cells would not say where it failed.
        for (int r = 0; r <= Linhas; ++r)
            for (int c = 0; c < 26; ++c)
                if (l.texto(r + 1, c + 1) != esperado(r, c))
                    QFAIL(qPrintable(QStringLiteral("linha %1, coluna %2: \"%3\" em vez de \"%4\"")
                                         .arg(r + 1)
                                         .arg(c + 1)
                                         .arg(l.texto(r + 1, c + 1), esperado(r, c))));
    }

    // Workbooks past the format's limits (and one past what its size can hold) are refused with
    // a message naming the file, however small they are on disk.
    void limites_data()
    {
        QTest::addColumn<QByteArray>("dados");
        QTest::addColumn<QByteArray>("partilhadas");
        QTest::addColumn<QString>("motivo");
        // The big ones are made in the test itself, one at a time: `repetido` `vezes` times after
        // the sheet's data (or after the shared texts when `nasPartilhadas`).
        QTest::addColumn<QByteArray>("repetido");
        QTest::addColumn<int>("vezes");
        QTest::addColumn<bool>("nasPartilhadas");
        // One character past the limit of 32,767. The limit is tested from both sides: `noLimite`
        // has the largest texts that are still read.
        const QByteArray x(32768, 'x');
        // Each emoji takes two UTF-16 units, so 16,384 of them make 32,768 units, one over,
        // although the characters alone are only half the limit.
        const QByteArray emoji = QStringLiteral("😀").toUtf8().repeated(16384);
        QTest::newRow("célula de 32.768 caracteres")
            << QByteArray(R"(<row r="3"><c r="B3" t="inlineStr"><is><t>)" + x + "</t></is></c></row>") << QByteArray()
            << "a célula da linha 3, coluna 2 tem mais de 32.767 caracteres."
            << QByteArray() << 0 << false;
        // 20,000 + 12,768 = 32,768: neither run is too long alone, so the count has to go on
        // across the runs of a cell.
        QTest::newRow("célula de runs que juntos passam o limite")
            << QByteArray(R"(<row r="2"><c r="A2" t="inlineStr"><is><r><t>)" + x.left(20000) + "</t></r><r><t>"
                          + x.left(12768) + "</t></r></is></c></row>")
            << QByteArray() << "a célula da linha 2, coluna 1 tem mais de 32.767 caracteres."
            << QByteArray() << 0 << false;
        // AD is the 30th column, whose content the reader does not keep. The limit is still
        // applied to it, and the message names the cell.
        QTest::newRow("célula longa fora das 26 colunas")
            << QByteArray(R"(<row r="1"><c r="AD1" t="str"><v>)" + x + "</v></c></row>") << QByteArray()
            << "a célula da linha 1, coluna 30 tem mais de 32.767 caracteres."
            << QByteArray() << 0 << false;
        QTest::newRow("16.384 caracteres de 4 bytes: 32.768 unidades")
            << QByteArray(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + emoji + "</t></is></c></row>")
            << QByteArray() << "a célula da linha 1, coluna 1 tem mais de 32.767 caracteres."
            << QByteArray() << 0 << false;
        // The limit counts decoded characters, 40,000 here, and not the 200,000 bytes of the XML.
        // Since each entity gives a single character, a check on each piece by itself would see
        // nothing wrong.
        QTest::newRow("40.000 entidades, um carácter cada")
            << QByteArray(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + QByteArray("&amp;").repeated(40000)
                          + "</t></is></c></row>")
            << QByteArray() << "a célula da linha 1, coluna 1 tem mais de 32.767 caracteres."
            << QByteArray() << 0 << false;
        // The message counts from 1, so the text with index 1 is called the second. A shared text
        // has no cell of its own, hence a message by position and not by row and column.
        QTest::newRow("texto partilhado de 32.768 caracteres")
            << QByteArray(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)")
            << QByteArray("<si><t>curto</t></si><si><t>" + x + "</t></si>")
            << "o 2.º texto partilhado tem mais de 32.767 caracteres."
            << QByteArray() << 0 << false;
        QTest::newRow("linha 1.048.577")
            << QByteArray(R"(<row r="1048577"><c><v>1</v></c></row>)") << QByteArray()
            << "a folha tem mais de 1.048.576 linhas."
            << QByteArray() << 0 << false;
        // No row says its number, so the limit has to be checked on the rows counted and not only
        // on the `r` attribute.
        QTest::newRow("1.048.577 linhas sem número")
            << QByteArray() << QByteArray() << "a folha tem mais de 1.048.576 linhas." << QByteArray("<row/>")
            << 1048577 << false;
        // The row says 7 but the cell's own reference says 1,048,577, and the reference is what is
        // held to the limit.
        QTest::newRow("célula na linha 1.048.577")
            << QByteArray(R"(<row r="7"><c r="C1048577"><v>1</v></c></row>)") << QByteArray()
            << "a folha tem mais de 1.048.576 linhas."
            << QByteArray() << 0 << false;
        // XFE is 24 × 676 + 6 × 26 + 5 = 16,385; the last valid column is XFD, 16,384.
        QTest::newRow("coluna 16.385")
            << QByteArray(R"(<row r="4"><c r="XFE4"><v>1</v></c></row>)") << QByteArray()
            << "a linha 4 tem mais de 16.384 colunas." << QByteArray() << 0 << false;
        // The cells are empty and have no reference, so the columns must be counted even for cells
        // that hold nothing.
        QTest::newRow("16.385 células sem referência")
            << QByteArray("<row>" + QByteArray("<c/>").repeated(16385) + "</row>") << QByteArray()
            << "a linha 1 tem mais de 16.384 colunas."
            << QByteArray() << 0 << false;
        // Each text takes 21 bytes of XML, so three million make 63 million, past the 48 MB
        // (50,331,648 bytes). The only cell uses a text that is at the very start; what is refused
        // is the size once decompressed.
        QTest::newRow("três milhões de textos partilhados para uma célula")
            << QByteArray(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)") << QByteArray()
            << "o conteúdo descomprimido passa de 48 MB, desproporcionado ao tamanho do ficheiro."
            << QByteArray("<si><t>texto</t></si>") << 3000000 << true;
        // 49 pieces of 1 MiB of blanks after the only row. They hold no cell or text, so no other
        // limit stops them, and the count must be of decompressed bytes and not of what is kept.
        QTest::newRow("49 MB de brancos em poucos KB")
            << QByteArray(R"(<row r="1"><c r="A1"><v>1</v></c></row>)") << QByteArray()
            << "o conteúdo descomprimido passa de 48 MB, desproporcionado ao tamanho do ficheiro."
            << QByteArray(1 << 20, ' ') << 49 << false;
    }
    void limites()
    {
        QFETCH(QByteArray, dados);
        QFETCH(QByteArray, partilhadas);
        QFETCH(QString, motivo);
        QFETCH(QByteArray, repetido);
        QFETCH(int, vezes);
        QFETCH(bool, nasPartilhadas);
        (nasPartilhadas ? partilhadas : dados) += repetido.repeated(vezes);
        const QString f = caminho("limite.xlsx");
        QVERIFY(apoio_folhas::xlsxManual(f, dados, {}, partilhadas));
        // The whole message is compared, which also makes sure that the first limit met is the one
        // reported.
        QCOMPARE(erroDe(f), QStringLiteral("O ficheiro limite.xlsx não é uma folha de cálculo válida: ") + motivo);
    }

    // Up to the limits everything is read.
    void noLimite()
    {
        const QString f = caminho("no_limite.xlsx");
        const QByteArray x(32767, 'x');
        // 16,383 emojis make 32,766 units, the most that fits, since one more would take the text
        // to 32,768.
        const QByteArray emoji = QStringLiteral("😀").toUtf8().repeated(16383);
        // Everything is at its largest at once: texts of 32,767 characters in the cell and in the
        // shared table, the last column, XFD, and the last row. The shared text is written in
        // entities, four bytes for each character, so a limit counted in bytes would refuse it.
        QVERIFY(apoio_folhas::xlsxManual(
            f,
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + x + R"(</t></is></c><c r="B1" t="s"><v>0</v></c>)"
                R"(<c r="C1" t="inlineStr"><is><t>)" + emoji + R"(</t></is></c><c r="XFD1"><v>1</v></c></row>)"
                R"(<row r="1048576"><c r="A1048576"><v>2</v></c></row>)",
            {}, "<si><t>" + QByteArray("&lt;").repeated(32767) + "</t></si>"));
        const LeitorFolha l(f);
        QCOMPARE(l.texto(1, 1), QString::fromLatin1(x));
        QCOMPARE(l.texto(1, 2), QString(32767, u'<'));
        QCOMPARE(l.texto(1, 3), QString::fromUtf8(emoji));
        QCOMPARE(l.ultimaLinha(), 1048576);
        QCOMPARE(l.texto(1048576, 1), QStringLiteral("2"));
    }

    // Rows out of order or given twice are joined as a sheet shows them; texts shared with
    // cells of another worksheet count among the texts the workbook can use.
    void linhasForaDeOrdemEOutraFolha()
    {
        const QString f = caminho("ordem.xlsx");
        // Row 5 is given first and again after row 2, and its A5 appears twice: first with text 2,
        // `dois`, then with text 0, `zero`. The later one wins and B5 joins the same row. Text 1
        // is used only by the second sheet, so the table has a text that no cell of the sheet
        // being read points at.
        QVERIFY(arquivo(
            f, {{QStringLiteral("[Content_Types].xml"), TiposConteudo},
                {QStringLiteral("xl/workbook.xml"),
                 livro(R"(<sheet name="F" sheetId="1" r:id="rId1"/><sheet name="G" sheetId="2" r:id="rId2"/>)")},
                {QStringLiteral("xl/_rels/workbook.xml.rels"),
                 relacoesLivro(relacao("rId1", "worksheet", "worksheets/sheet1.xml")
                               + relacao("rId2", "worksheet", "worksheets/sheet2.xml")
                               + relacao("rId3", "sharedStrings", "sharedStrings.xml"))},
                {QStringLiteral("xl/worksheets/sheet1.xml"),
                 folha(R"(<row r="5"><c r="A5" t="s"><v>2</v></c></row><row r="2"><c r="A2"><v>1</v></c></row>)"
                       R"(<row r="5"><c r="B5"><v>7</v></c><c r="A5" t="s"><v>0</v></c></row>)")},
                {QStringLiteral("xl/worksheets/sheet2.xml"),
                 folha(R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>1</v></c></row>)")},
                {QStringLiteral("xl/sharedStrings.xml"),
                 R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                 "<si><t>zero</t></si><si><t>um</t></si><si><t>dois</t></si></sst>"}}));
        const LeitorFolha l(f);
        // The highest row, not the last one met nor the number of rows given, which is 3.
        QCOMPARE(l.ultimaLinha(), 5);
        QCOMPARE(l.texto(2, 1), QStringLiteral("1"));
        QCOMPARE(l.texto(5, 1), QStringLiteral("zero"));
        QCOMPARE(l.texto(5, 2), QStringLiteral("7"));
    }

    // The .xls side keeps the same row and column limits (a dimension record claiming more).
    void xlsLimites_data()
    {
        QTest::addColumn<int>("campo"); // offset in the DIMENSIONS record
        QTest::addColumn<int>("valor");
        QTest::addColumn<QString>("motivo");
        // Offsets count from the record's 4-byte header: after it come the first row in 4 bytes,
        // then at 8 the row after the last, in 4 bytes, then the first column in 2 bytes and at 14
        // the column after the last, in 2 bytes.
        QTest::newRow("linhas") << 8 << 1048577 << "a folha tem mais de 1.048.576 linhas.";
        QTest::newRow("colunas") << 14 << 16385 << "a folha tem mais de 16.384 colunas.";
    }
    void xlsLimites()
    {
        QFETCH(int, campo);
        QFETCH(int, valor);
        QFETCH(QString, motivo);
        const QString f = caminho("dimensoes.xls");
        QVERIFY(apoio_folhas::xls(f, QStringLiteral("ws = wb.add_sheet('V')\nws.write(0, 0, 'Nome')\n")));
        QFile x(f);
        QVERIFY(x.open(QIODevice::ReadWrite));
        QByteArray b = x.readAll();
        // These are the record's identifier, 0x0200, and its length, 14, both little-endian. The
        // search goes over the whole file, which works because the container stores the stream's
        // bytes as they are.
        const qsizetype i = b.indexOf(QByteArray("\x00\x02\x0e\x00", 4));
        QVERIFY(i > 0);
        if (campo == 8)
            qToLittleEndian(quint32(valor), b.data() + i + campo);
        else
            qToLittleEndian(quint16(valor), b.data() + i + campo);
        QVERIFY(x.seek(0));
        // The fields are overwritten in place and the file keeps its size, so the container's
        // sector tables still hold and the claimed dimensions are the only thing changed.
        QCOMPARE(x.write(b), b.size());
        // Closed before the reader opens it, so that what is still in the buffer reaches the file.
        x.close();
        QCOMPARE(erroDe(f), QStringLiteral("O ficheiro dimensoes.xls não é uma folha de cálculo válida: ") + motivo);
    }

    void recusa_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("não existe") << "nao_existe.xlsx" << "Não foi possível abrir o ficheiro nao_existe.xlsx.";
        QTest::newRow("vazio") << "vazio.xlsx" << "O ficheiro vazio.xlsx está vazio.";
        QTest::newRow("texto") << "texto.xlsx" << "O ficheiro texto.xlsx não é um livro .xls ou .xlsx válido.";
        QTest::newRow("zip sem livro") << "sem_livro.xlsx" << "O ficheiro sem_livro.xlsx não é um livro .xls ou .xlsx válido.";
        // libzip's own English never reaches the user.
        QTest::newRow("zip cortado")
            << "cortado.xlsx"
            << "O ficheiro cortado.xlsx está danificado: o arquivo zip do livro está cortado ou inconsistente.";
        // Only the opening of the message is given here and in the next rows; the detail that
        // follows is left free, since `recusa` compares beginnings.
        QTest::newRow("XML estragado") << "xml.xlsx" << "O ficheiro xml.xlsx está danificado: ";
        QTest::newRow("DTD") << "dtd.xlsx" << "O ficheiro dtd.xlsx está danificado: ";
        QTest::newRow("texto partilhado inexistente") << "indice.xlsx" << "O ficheiro indice.xlsx está danificado: ";
        // The byte 0xE1 would open a sequence of three bytes in UTF-8, but a `<` follows it, so
        // the text cannot be decoded and must not be patched over.
        QTest::newRow("texto que não é UTF-8") << "latin1.xlsx" << "O ficheiro latin1.xlsx está danificado: ";
        // A password turns an .xlsx into an OLE container with the encrypted package inside, so
        // the kind of file has to be told from its content and not from its extension.
        QTest::newRow("protegido por palavra-passe")
            << "cifrado.xlsx" << "O ficheiro cifrado.xlsx está protegido por palavra-passe e não pode ser lido.";
        QTest::newRow("contentor sem livro") << "ole.xls" << "O ficheiro ole.xls não é um livro .xls ou .xlsx válido.";
    }
    void recusa()
    {
        QFETCH(QString, nome);
        QFETCH(QString, mensagem);
        const QString f = m_pasta.filePath(nome);
        // `nao_existe.xlsx` matches none of these branches, so nothing is written and the reader
        // meets a missing file.
        if (nome == u"vazio.xlsx")
            QVERIFY(grava(f, {}));
        else if (nome == u"texto.xlsx")
            QVERIFY(grava(f, "Nome;BI\nRui;1\n"));
        else if (nome == u"sem_livro.xlsx")
            QVERIFY(arquivo(f, {{QStringLiteral("a.txt"), "nada"}}));
        else if (nome == u"cortado.xlsx") {
            QVERIFY(xlsxTextos(f, {{"a", "b"}}));
            QFile z(f);
            QVERIFY(z.open(QIODevice::ReadWrite));
            // A zip keeps its directory at the end, so half the file loses it while the signature
            // at the start stays. The `QFile` goes out of scope with this branch and is closed
            // before the file is read.
            QVERIFY(z.resize(z.size() / 2));
        } else if (nome == u"xml.xlsx")
            QVERIFY(apoio_folhas::xlsxManual(f, "<row r=\"1\"><c r=\"A1\"><v>1</v></row>"));
        else if (nome == u"dtd.xlsx") {
            // The entity is declared and never used, so there is nothing to expand in the
            // document.
            QVERIFY(arquivo(f, {{QStringLiteral("xl/workbook.xml"),
                                 "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaa\">]><workbook/>"}}));
        } else if (nome == u"indice.xlsx")
            QVERIFY(apoio_folhas::xlsxManual(f, R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)", {},
                                             "<si><t>só um</t></si>"));
        else if (nome == u"latin1.xlsx")
            QVERIFY(apoio_folhas::xlsxManual(f, "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>S\xe1</t></is></c></row>"));
        else if (nome == u"cifrado.xlsx")
            QVERIFY(grava(f, contentorCifrado()));
        else if (nome == u"ole.xls") {
            QByteArray c = contentorCifrado();
            // The directory is in the second sector after the header, at 1024, with 128 bytes for
            // each entry. Clearing the first three removes the names that would mark the file as
            // encrypted, and the next line writes `Root Entry` back in UTF-16. What remains is
            // still a container, with no book in it.
            c.replace(512 + 512, 128 * 3, QByteArray(128 * 3, '\0')); // directory emptied
            c.replace(512 + 512, 20, QByteArray("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0", 20));
            QVERIFY(grava(f, c));
        }
        const QString e = erroDe(f);
        // `QVERIFY2` prints the message received, which a bare check of the beginning would hide.
        QVERIFY2(e.startsWith(mensagem), qPrintable(e));
    }

    // Anything but a plain file is refused by name before it is opened: a pipe used to block
    // the program in its open for as long as nobody wrote into it.
    void naoRegular_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("canal") << "canal";
        QTest::newRow("pasta") << "pasta";
        QTest::newRow("dispositivo") << "dispositivo";
    }
    void naoRegular()
    {
        QFETCH(QString, tipo);
        QString f;
        if (tipo == u"canal") {
            f = m_pasta.filePath(QStringLiteral("canal.xlsx"));
            // Nobody opens the other end of the pipe, so an ordinary open for reading would wait
            // without end. It has a workbook's extension, as the folder below does, so the name
            // gives no reason for refusing it.
            QCOMPARE(::mkfifo(QFile::encodeName(f).constData(), 0600), 0);
        } else if (tipo == u"pasta") {
            f = m_pasta.filePath(QStringLiteral("pasta.xls"));
            QVERIFY(QDir().mkpath(f));
        } else {
            f = QStringLiteral("/dev/null");
        }
        // Read on another thread so that this one can give up waiting. The future returned by
        // `std::async` waits for its thread when destroyed, so after a time-out it is not enough
        // to leave the slot: the blocked open has to be released first. The path is captured by
        // value, so the thread depends on no local.
        auto leitura = std::async(std::launch::async, [f] { return erroDe(f); });
        // Only a hang bound: the refusal comes at once.
        if (leitura.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Frees the blocked open, so that the test can end.
            const int fd = ::open(QFile::encodeName(f).constData(), O_RDWR);
            leitura.wait();
            ::close(fd);
            QFAIL("the reading blocked");
        }
        // The message begins with the name without its folder, which for `/dev/null` is `null`.
        QCOMPARE(leitura.get(), QFileInfo(f).fileName()
                                    + QStringLiteral(" não é um ficheiro que possa ser lido (é uma pasta, um "
                                                     "dispositivo ou um canal)."));
    }
};

// The class with `Q_OBJECT` is declared in this .cpp and not in a header, so the code that moc
// generates has to be included after it, as the last line does.
ZELVANI_TEST_GUILESS_MAIN(TstLeitorFolha)
#include "tst_leitor_folha.moc"
