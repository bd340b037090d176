// The item log: its file name, the data types and value texts, and the XML written whole.
#include "apoio_relatorio.h"
#include "support/fixed_clock.h"
#include "support/regionais_guard.h"

#include "report/cprinter.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlField>
#include <QtTest>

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
};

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
    QTest::newRow("montante a direita") << QVariant(QStringLiteral("1.234,56")) << 2 << "Currency";
    QTest::newRow("montante a esquerda") << QVariant(QStringLiteral("1.234,56")) << 0 << "String";
    QTest::newRow("texto a direita") << QVariant(QStringLiteral("abc")) << 2 << "String";
    QTest::newRow("texto a esquerda") << QVariant(QStringLiteral("abc")) << 0 << "String";
    QTest::newRow("vazio a direita") << QVariant(QStringLiteral("")) << 2 << "String";
    QTest::newRow("nunca definido a direita") << QVariant() << 2 << "Currency";
    QTest::newRow("numero a direita") << QVariant(12.5) << 2 << "Currency";
    QTest::newRow("numero ao centro") << QVariant(12) << 1 << "String";
    QTest::newRow("verdade a direita") << QVariant(true) << 2 << "Currency";
    // Date-like needs the stored-date check and dashes at 3 or 6 and at 5 or 8: neither the
    // regional nor the stored form passes both.
    QTest::newRow("data regional") << QVariant(QStringLiteral("31-05-2024")) << 0 << "String";
    QTest::newRow("data e hora") << QVariant(QStringLiteral("31-05-2024 10:00")) << 0 << "String";
    QTest::newRow("data guardada nao parece data") << QVariant(QStringLiteral("2024-05-31")) << 0 << "String";
    QTest::newRow("data como valor") << QVariant(QDate(2024, 5, 31)) << 0 << "Date";
    QTest::newRow("nulo") << QVariant(QMetaType::fromType<QString>()) << 0 << "Null";
    QTest::newRow("campo") << QVariant::fromValue(QSqlField(QStringLiteral("x"), QMetaType::fromType<QString>()))
                           << 0 << "Field";
    QTest::newRow("milhares seguidos") << QVariant(QStringLiteral("1..2")) << 2 << "String";
    QTest::newRow("dois decimais") << QVariant(QStringLiteral("1,2,3")) << 2 << "String";
    QTest::newRow("sinal e milhares") << QVariant(QStringLiteral("-1.23,4")) << 2 << "Currency";
    QTest::newRow("sinal mais") << QVariant(QStringLiteral(" +12 ")) << 2 << "Currency";
}

void TstRegistoItens::tipoDados()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    QFETCH(QVariant, valor);
    QFETCH(int, alinhamento);
    QFETCH(QString, tipo);
    QCOMPARE(RegistoItens::tipoDados(valor, alinhamento), tipo);
}

void TstRegistoItens::chaves()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    QCOMPARE(RegistoItens::chaveOrdem(12.5f), QStringLiteral("0012,50"));
    QVERIFY(!RegistoItens::pareceData(QStringLiteral("31-05-2024")));
    QVERIFY(!RegistoItens::pareceData(QStringLiteral("2024-05-31")));
    QCOMPARE(RegistoItens::chaveOrdem(45.f), QStringLiteral("0045,00"));
    QCOMPARE(RegistoItens::chaveOrdem(12345.5f), QStringLiteral("12345,5")); // cut to 7
    QCOMPARE(RegistoItens::textoSimples(12.5f), QStringLiteral("12,5"));
    QCOMPARE(RegistoItens::textoSimples(cPrinter::ConvertTWmm(369)), QStringLiteral("6,507936"));
    RegionaisGuard p(RegionaisGuard::mesDiaAno());
    QCOMPARE(RegistoItens::chaveOrdem(12.5f), QStringLiteral("0012.50"));
}

void TstRegistoItens::xmlDeUmDocumentoPequeno_data()
{
    QTest::addColumn<bool>("virgula");
    QTest::addColumn<QString>("esperado");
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
    const QString r3 = QStringLiteral(
        "<R><PosX>0</PosX><PosY>12</PosY><datatype>String</datatype><value></value>"
        "<FontName>Times New Roman</FontName><FontSize>8</FontSize><FontUnderline>False</FontUnderline>"
        "<FontBold>True</FontBold><FontItalic>False</FontItalic><Final_Line>0</Final_Line>"
        "<Final_Column>0</Final_Column><Alignment>0</Alignment><SortC>%1</SortC><SortL>%2</SortL><Tp>2</Tp>"
        "<X2>190</X2><Y2>12</Y2><PI>%3</PI><PE>0</PE><PNu>1</PNu><Idx>2</Idx></R>");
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
    auto d = apoio::documentoFixo();
    cPrinter p;
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    p.setInicialLine(40);
    p.PFont({}, {}, true);
    p.l(QStringLiteral("Código"), 10, 12.5);
    p.r(virgula ? QStringLiteral("1.234,56") : QStringLiteral("1,234.56"), 10, 190);
    p.pLine(12, 0, 12, 190);
    QCOMPARE(QString::fromUtf8(p.registo().xml()), esperado);
}

// Every document has a private folder of its own, so two documents started in the same second
// never share the file.
void TstRegistoItens::pastaPropriaPorDocumento()
{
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
    QVERIFY(p.registo().grava());
    QFile f(p.GetFilenameExportExcel());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<ExportExcel/>"));
}

QTEST_MAIN(TstRegistoItens)
#include "tst_registo_itens.moc"
