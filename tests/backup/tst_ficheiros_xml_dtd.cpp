// The XML files a restore reads (a table's rows, the company's control file) never carry a
// DTD: one that does is refused before any row, so its entities are never expanded.

#include "backup/ficheiro_tabela_xml.h"
#include "backup/info_empresa_xml.h"
#include "support/main_teste.h"
#include "util/runtime_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// "&c;" expands to 4000 characters, under the stream reader's own limit for one entity: many
// references to it make one value of many millions.
QByteArray bombaDeEntidades()
{
    QByteArray dtd = "<!DOCTYPE xml [<!ENTITY a \"" + QByteArray(40, 'x') + "\">";
    dtd += "<!ENTITY b \"" + QByteArray("&a;").repeated(10) + "\">";
    return dtd + "<!ENTITY c \"" + QByteArray("&b;").repeated(10) + "\">]>";
}

// The control file's rowset with a DTD before it; the name is `nome` as written.
QByteArray rowset(const QByteArray &dtd, const QByteArray &nome)
{
    return "<?xml version=\"1.0\"?>\n" + dtd
           + "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
             "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
             "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
             "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
             "<s:AttributeType name='codigo' rs:number='1'><s:datatype dt:type='string'/></s:AttributeType>"
             "<s:AttributeType name='Nome' rs:number='2'><s:datatype dt:type='string'/></s:AttributeType>"
             "</s:ElementType></s:Schema><rs:data><z:row codigo='Zelvani' Nome='"
           + nome + "'/></rs:data></xml>";
}

} // namespace

class TstFicheirosXmlDtd : public QObject {
    Q_OBJECT
private slots:
    void recusados_data();
    void recusados();
    void semDtdLido();
};

void TstFicheirosXmlDtd::recusados_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    const int referencias = 20000; // 80 million characters once expanded
    QTest::newRow("entidades que incham")
        << rowset(bombaDeEntidades(), QByteArray("&c;").repeated(referencias));
    QTest::newRow("DTD sem entidades") << rowset("<!DOCTYPE xml>", "Agência");
    QTest::newRow("DTD externo") << rowset("<!DOCTYPE xml SYSTEM \"http://exemplo.invalid/x.dtd\">", "Agência");
    QTest::newRow("entidade num nome") << rowset("<!DOCTYPE xml [<!ENTITY n \"Agência\">]>", "&n;");
}

void TstFicheirosXmlDtd::recusados()
{
    QFETCH(QByteArray, conteudo);
    QTemporaryDir pasta;
    const QString tabela = pasta.filePath("ZelvaniTabHoteis.xml");
    const QString controlo = pasta.filePath(InfoEmpresaXML::NomeFicheiro);
    for (const QString &caminho : {tabela, controlo}) {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }

    try {
        FicheiroTabelaXml::Leitor leitor(tabela);
        QFAIL("the table file was read");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.info().description, QStringLiteral("O ficheiro ZelvaniTabHoteis.xml contém uma declaração DTD, que "
                                                      "uma cópia de tabelas nunca traz."));
    }

    InfoEmpresaXML::Empresa empresa{QStringLiteral("antes"), QStringLiteral("antes")};
    QCOMPARE(InfoEmpresaXML::le(controlo, empresa), InfoEmpresaXML::Leitura::Invalida);
    QCOMPARE(empresa.codigo, QStringLiteral("antes"));
    QCOMPARE(empresa.nome, QStringLiteral("antes"));
}

// The same files without the DTD read as always.
void TstFicheirosXmlDtd::semDtdLido()
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("ZelvaniTabHoteis.xml");
    {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(rowset(QByteArray(), "Ag&#234;ncia &amp; C&#xEA;"));
    }
    FicheiroTabelaXml::Leitor leitor(caminho);
    QCOMPARE(leitor.colunas(), (QList<QString>{"codigo", "Nome"}));
    QList<QVariant> valores;
    QVERIFY(leitor.linha(valores));
    QCOMPARE(valores, (QList<QVariant>{QStringLiteral("Zelvani"), QStringLiteral("Agência & Cê")}));
    QVERIFY(!leitor.linha(valores));

    InfoEmpresaXML::Empresa empresa;
    QCOMPARE(InfoEmpresaXML::le(caminho, empresa), InfoEmpresaXML::Leitura::Lida);
    QCOMPARE(empresa.codigo, QStringLiteral("Zelvani"));
    QCOMPARE(empresa.nome, QStringLiteral("Agência & Cê"));
}

ZELVANI_TEST_GUILESS_MAIN(TstFicheirosXmlDtd)
#include "tst_ficheiros_xml_dtd.moc"
