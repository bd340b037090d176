// A restore's XML files made to cost what their author wants (deep nesting, a row of 100,000
// values, a DTD of tens of megabytes, a value far past its column) are refused, naming the
// file, each read in a child process under a memory limit; the time and memory each refusal
// took are printed, not asserted.

#include "apoio_limitado.h"
#include "backup/ficheiro_tabela_cabecalho.h"
#include "backup/ficheiro_tabela_xml.h"
#include "backup/info_empresa_xml.h"
#include "util/runtime_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using FicheiroTabelaDat::Genero;

enum class Caso { Aninhado, ValoresNaLinha, AtributosNoElemento, Dtd, ColunasDeclaradas, ValorEnorme, ValorLongo,
                  Texto, NomeLongo };

TransferenciaDados::TabelaBd hoteis()
{
    TransferenciaDados::TabelaBd t;
    t.nome = QStringLiteral("TabHoteis");
    t.nomePg = QStringLiteral("tabhoteis");
    t.identidade = QStringLiteral("numregisto");
    t.colunas = {{QStringLiteral("Codigo"), QStringLiteral("codigo"), Genero::Varchar, 10, true},
                 {QStringLiteral("Designacao"), QStringLiteral("designacao"), Genero::Varchar, 50, false}};
    return t;
}

QByteArray cabecalho(const QList<QByteArray> &colunas)
{
    QByteArray x = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                   "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                   "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
                   "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>";
    for (const QByteArray &c : colunas)
        x += "<s:AttributeType name='" + c + "'><s:datatype dt:type='string'/></s:AttributeType>";
    return x + "</s:ElementType></s:Schema>";
}

// The hostile file; `controlo` for the company's control file, else the hotels' table.
QByteArray hostil(Caso caso, bool controlo)
{
    const QList<QByteArray> colunas = controlo ? QList<QByteArray>{"codigo", "Nome"}
                                               : QList<QByteArray>{"NumRegisto", "Codigo", "Designacao"};
    const QByteArray longa = controlo ? "Nome" : "Designacao";
    const QByteArray fim = "</rs:data></xml>";
    switch (caso) {
    case Caso::Aninhado: // a million levels
        return "<xml>" + QByteArray("<a>").repeated(1000000) + QByteArray("</a>").repeated(1000000) + "</xml>";
    case Caso::ValoresNaLinha: {
        QByteArray linha = "<z:row";
        for (int i = 0; i < 100000; ++i)
            linha += " a" + QByteArray::number(i) + "='1'";
        return cabecalho(colunas) + "<rs:data>" + linha + "/>" + fim;
    }
    case Caso::AtributosNoElemento: {
        QByteArray x = "<xml";
        for (int i = 0; i < 100000; ++i)
            x += " a" + QByteArray::number(i) + "='1'";
        return x + "/>";
    }
    case Caso::Dtd: { // an internal subset of about 38 MB
        QByteArray dtd = "<?xml version='1.0'?><!DOCTYPE xml [";
        const QByteArray texto(370, 'x');
        for (int i = 0; i < 100000; ++i)
            dtd += "<!ENTITY e" + QByteArray::number(i) + " '" + texto + "'>";
        return dtd + "]>" + cabecalho(colunas) + "<rs:data/></xml>";
    }
    case Caso::ColunasDeclaradas: {
        QList<QByteArray> muitas;
        for (int i = 0; i < 100000; ++i)
            muitas << "c" + QByteArray::number(i);
        return cabecalho(muitas) + "<rs:data/></xml>";
    }
    case Caso::ValorEnorme:
        return cabecalho(colunas) + "<rs:data><z:row " + longa + "='" + QByteArray(10 << 20, 'x') + "'/>" + fim;
    case Caso::ValorLongo: // one character past the column, written as references
        return cabecalho(colunas) + "<rs:data><z:row " + longa + "='" + QByteArray("&#234;").repeated(controlo ? 101 : 51)
               + "'/>" + fim;
    case Caso::Texto:
        return cabecalho(colunas) + "<rs:data>" + QByteArray(10 << 20, 'x') + fim;
    case Caso::NomeLongo:
        return cabecalho(colunas) + "<rs:data><z:row " + QByteArray(1 << 20, 'n') + "='1'/>" + fim;
    }
    return {};
}

void escreve(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(conteudo), conteudo.size());
}

// What reading the file to its end says: the refusal, or "lido".
QString leTabela(const QString &caminho)
{
    try {
        FicheiroTabelaXml::Leitor leitor(caminho, FicheiroTabelaCabecalho::limitesXml(hoteis()));
        QList<QVariant> valores;
        while (leitor.linha(valores)) {
        }
        return QStringLiteral("lido");
    } catch (const RuntimeError &e) {
        return e.info().description;
    }
}

QString leControlo(const QString &caminho)
{
    InfoEmpresaXML::Empresa e;
    QString motivo;
    const auto r = InfoEmpresaXML::le(caminho, e, &motivo);
    return r == InfoEmpresaXML::Leitura::Invalida ? motivo : QStringLiteral("lido");
}

} // namespace

class TstXmlHostil : public QObject {
    Q_OBJECT
private slots:
    void recusado_data();
    void recusado();
    void utf16Lido();
};

void TstXmlHostil::recusado_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<bool>("controlo");
    QTest::addColumn<QString>("mensagem");
    const auto casos = [](bool controlo) {
        const QString f = controlo ? QStringLiteral("O ficheiro OSTRELEXInfo.xml") : QStringLiteral("O ficheiro ZelvaniTabHoteis.xml");
        const QString n = controlo ? QStringLiteral("2") : QStringLiteral("3");
        const QString coluna = controlo ? QStringLiteral("na coluna Nome um valor mais longo do que os 100 caracteres")
                                        : QStringLiteral("na coluna Designacao um valor mais longo do que os 50 caracteres");
        const char *qual = controlo ? "controlo" : "tabela";
        const auto linha = [&](const char *nome, Caso c, const QString &texto) {
            QTest::addRow("%s: %s", qual, nome) << int(c) << controlo << f + u' ' + texto;
        };
        linha("1e6 níveis", Caso::Aninhado,
              QStringLiteral("tem elementos encaixados em mais de 5 níveis, o que uma cópia de tabelas nunca tem."));
        linha("linha de 100000 valores", Caso::ValoresNaLinha,
              QStringLiteral("tem uma linha com mais valores do que as %1 colunas da tabela.").arg(n));
        linha("elemento de 100000 atributos", Caso::AtributosNoElemento,
              QStringLiteral("tem um elemento com mais de 32 atributos, o que uma cópia de tabelas nunca tem."));
        linha("DTD de 38 MB", Caso::Dtd, QStringLiteral("contém uma declaração DTD, que uma cópia de tabelas nunca traz."));
        if (!controlo)
            linha("100000 colunas declaradas", Caso::ColunasDeclaradas,
                  QStringLiteral("declara mais colunas do que as 3 da tabela."));
        linha("valor de 10 MB", Caso::ValorEnorme, QStringLiteral("tem %1 que a coluna aceita.").arg(coluna));
        linha("valor um carácter longo demais", Caso::ValorLongo,
              QStringLiteral("tem %1 que a coluna aceita.").arg(coluna));
        linha("texto de 10 MB", Caso::Texto,
              QStringLiteral("tem um texto com mais de 65536 caracteres fora dos valores das linhas, o que uma cópia de "
                             "tabelas nunca tem."));
        linha("nome de 1 MB", Caso::NomeLongo,
              QStringLiteral("tem um nome de elemento ou atributo com mais de 256 caracteres."));
    };
    casos(false);
    casos(true);
}

void TstXmlHostil::recusado()
{
    QFETCH(int, caso);
    QFETCH(bool, controlo);
    QFETCH(QString, mensagem);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(controlo ? InfoEmpresaXML::NomeFicheiro : QStringLiteral("ZelvaniTabHoteis.xml"));
    const QByteArray conteudo = hostil(static_cast<Caso>(caso), controlo);
    escreve(caminho, conteudo);
    const apoio_limitado::Medida m = apoio_limitado::corre([&] { return controlo ? leControlo(caminho) : leTabela(caminho); });
    qInfo("%s (%.1f MB): %.3f s, %ld kB", QTest::currentDataTag(), double(conteudo.size()) / (1 << 20), m.segundos,
          m.memoriaKb);
    QCOMPARE(m.saida, mensagem);
}

// A file in UTF-16 is looked over as its characters, not its bytes, and reads as always.
void TstXmlHostil::utf16Lido()
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("ZelvaniTabHoteis.xml");
    const QString texto = QString::fromUtf8(cabecalho({"NumRegisto", "Codigo", "Designacao"})
                                            + "<rs:data><z:row NumRegisto='7' Codigo='H1' Designacao='Hotel Avenida &amp; "
                                              "Cª'/></rs:data></xml>");
    QByteArray utf16("\xff\xfe", 2);
    utf16.append(reinterpret_cast<const char *>(texto.utf16()), texto.size() * 2);
    escreve(caminho, utf16);
    FicheiroTabelaXml::Leitor leitor(caminho, FicheiroTabelaCabecalho::limitesXml(hoteis()));
    QList<QVariant> valores;
    QVERIFY(leitor.linha(valores));
    QCOMPARE(valores, (QList<QVariant>{QStringLiteral("7"), QStringLiteral("H1"), QStringLiteral("Hotel Avenida & Cª")}));
    QVERIFY(!leitor.linha(valores));
}

QTEST_GUILESS_MAIN(TstXmlHostil)
#include "tst_xml_hostil.moc"
