// The listing's spreadsheet, read back from the .xlsx: rows and columns as printed, amounts and
// dates as typed cells with their formats, bold, size and alignment, the clean variant without
// headers and footers, and failures that leave an existing file as it was.

#include "leitor_xlsx.h"
#include "registo_itens_fixture.h"
#include "report/exporta_folha.h"
#include "report/registo_itens.h"
#include "support/regionais_guard.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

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
        r << ItemFixture{10, 5, "", "", p, 0, false, 8, 2}; // a rule: never a cell
        r << ItemFixture{100, 280, "String", QStringLiteral("Página: %1 / 2").arg(p), p, 1};
        r << ItemFixture{10, 272, "String", "Rodapé", p};
    }
    // Body lines, logged out of order: rows come by page, then Y.
    r << ItemFixture{10, 30, "String", "003", 2} << ItemFixture{60, 30, "Currency", "7", 2, 2};
    r << ItemFixture{10, 35.5, "String", "002", 1} << ItemFixture{60.04, 35.5, "Currency", "-12,3456", 1, 2};
    r << ItemFixture{10, 30, "String", "001", 1} << ItemFixture{60, 30, "Currency", "1.234,50", 1, 2};
    r << ItemFixture{100, 30, "Date", "31-05-2024", 1, 1} << ItemFixture{140.02, 30, "String", "Lisboa", 1};
    r << ItemFixture{140.04, 30, "String", "Porto", 1};
    for (ItemFixture &i : r) {
        i.pi = i.y >= 30 && i.y < 270 ? 25 : 0;
        i.pe = i.y >= 270 ? 270 : 0;
    }
    return r;
}

} // namespace

class TstExportaFolha : public QObject {
    Q_OBJECT
private slots:
    void init() { m_regionais.emplace(RegionaisGuard::diaMesAno()); }
    void cleanup() { m_regionais.reset(); }
    void converte();
    void converteClean();
    void registoDaSuperficie();
    void textosDoRegisto();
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
    QCOMPARE(folha->celulas.value("D3").valor, QStringLiteral("Lisboa Porto"));
    QCOMPARE(folha->celulas.value("A4").valor, QStringLiteral("002"));
    QCOMPARE(folha->celulas.value("C6").valor, QStringLiteral("Página: 1 / 2"));
    QCOMPARE(folha->celulas.value("A9").valor, QStringLiteral("003"));
    QCOMPARE(folha->celulas.value("B9").formato, QStringLiteral("#,##0"));
    QCOMPARE(folha->celulas.value("A11").valor, QString());
    QVERIFY(folha->larguras.value(1) >= QStringLiteral("Listagem de Viagens").size());
    QVERIFY(folha->larguras.value(2) < folha->larguras.value(1));
    QVERIFY(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden).filter(".xlsx").size() == 1);
}

void TstExportaFolha::converteClean()
{
    QTemporaryDir pasta;
    const QString registo = pasta.filePath("registo.xml");
    escreveRegisto(registo, listagem());
    ExportaFolha conversor;
    const QString caminho = conversor.ConverteClean(registo, "servidor", "zelvani", "SQL", "ana", "segredo",
                                                    "Viagens: 2024/05", "ana");
    QCOMPARE(conversor.LastErrorNum(), 0);
    QCOMPARE(QFileInfo(caminho).fileName(), QStringLiteral("Viagens  2024 05.xlsx"));
    QVERIFY(!caminho.startsWith(pasta.path()));
    QFile escrito(caminho);
    QVERIFY(escrito.open(QIODevice::ReadOnly));
    QVERIFY(!escrito.readAll().contains("segredo"));

    const auto folha = FolhaLida::ler(caminho);
    QVERIFY(folha);
    QCOMPARE(folha->nome, QStringLiteral("Viagens  2024 05"));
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
    registo.adiciona(item(QStringLiteral("Passageiro"), 12.5f, 20.25f, 0, true));
    registo.adiciona(item(QStringLiteral("1.234,56"), 80.0f, 20.25f, 2));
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
    const auto item = [](const QByteArray &y, const QByteArray &valor, const QByteArray &extra = {}) {
        return "<R><PosX>10</PosX><PosY>" + y + "</PosY><datatype>String</datatype><value>" + valor + "</value>"
               + extra + "<Tp>1</Tp><PNu>1</PNu></R>";
    };
    const QByteArray grande(5 << 20, 'm'); // the two together run past the first block read
    QByteArray log = "<?xml version=\"1.0\"?><ExportExcel>";
    log += item("10", "A &amp; B &lt;C&gt; &#233;&#x20AC;");
    log += item("20", "<![CDATA[<x> & y]]>");
    log += item("30", "mau \xff byte");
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
        f.write(log.left(log.indexOf("</Memo>")));
    }
    conversor.Converte(registo, alvo);
    QCOMPARE(conversor.LastErrorNum(), ExportaFolha::ErroRegisto);
}

void TstExportaFolha::falhas_data()
{
    QTest::addColumn<QByteArray>("conteudo"); // empty: no log file at all
    QTest::addRow("missing log") << QByteArray();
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
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden).filter(".xlsx").size(), 1);

    QCOMPARE(conversor.ConverteClean(registo, {}, {}, {}, {}, {}, "Listagem", {}), QString());
    QCOMPARE(conversor.LastErrorNum(), ExportaFolha::ErroRegisto);
}

void TstExportaFolha::nomeFolha_data()
{
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("nome");
    QTest::addRow("forbidden characters") << "[Mapa]: a*b?c/d\\e" << " Mapa   a b c d e";
    QTest::addRow("cut to 31") << "Relação de viagens por centro de custo" << "Relação de viagens por centro d";
    QTest::addRow("blank") << "  " << "Listagem";
    QTest::addRow("only forbidden") << "[]" << "Listagem";
}

void TstExportaFolha::nomeFolha()
{
    QFETCH(QString, titulo);
    QFETCH(QString, nome);
    QCOMPARE(ExportaFolha::nomeFolha(titulo), nome);
}

QTEST_GUILESS_MAIN(TstExportaFolha)
#include "tst_exporta_folha.moc"
