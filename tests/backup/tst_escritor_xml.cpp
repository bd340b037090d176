// The table XML writer: what XML can carry reads back as written; a character it cannot carry
// is refused by name, never written half or reported as an unknown error.
#include "backup/ficheiro_tabela_xml.h"
#include "support/main_teste.h"
#include "util/runtime_error.h"

#include <QTemporaryDir>
#include <QtTest>

class TstEscritorXml : public QObject {
    Q_OBJECT
private slots:
    void valores_data();
    void valores();
};

void TstEscritorXml::valores_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("recusado"); // the character refused, -1 when it is written
    QTest::newRow("tab, linhas e acentos") << QStringLiteral("a\tb\r\nç € 𝄞") << -1;
    QTest::newRow("controlo 1") << QStringLiteral("a\x01z") << 1;
    QTest::newRow("escape") << QStringLiteral("\x1b[0m") << 0x1b;
    QTest::newRow("U+FFFE") << QStringLiteral("x") + QChar(0xFFFE) << 0xFFFE;
}

void TstEscritorXml::valores()
{
    QFETCH(QString, valor);
    QFETCH(int, recusado);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("T.xml");
    FicheiroTabelaXml::Escritor escritor(caminho, {{QStringLiteral("Nome"), FicheiroTabelaDat::Genero::Varchar, 50}});
    try {
        escritor.linha({valor.toUtf8()}, {false});
        escritor.fecha();
        QCOMPARE(recusado, -1);
    } catch (const RuntimeError &e) {
        QCOMPARE(e.info().description,
                 QStringLiteral("%1: o valor da coluna Nome tem um carácter de controlo (código %2) que um ficheiro "
                                "XML não pode guardar.")
                     .arg(caminho)
                     .arg(recusado));
        return;
    }
    FicheiroTabelaXml::Leitor leitor(caminho);
    QList<QVariant> linha;
    QVERIFY(leitor.linha(linha));
    QCOMPARE(linha.value(0).toString(), valor);
    QVERIFY(!leitor.linha(linha));
}

ZELVANI_TEST_GUILESS_MAIN(TstEscritorXml)
#include "tst_escritor_xml.moc"
