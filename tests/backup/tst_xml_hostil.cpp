// A restore's XML files made to cost what their author wants (deep nesting, a row of 100,000
// values, a DTD of tens of megabytes, a value far past its column, markup hidden in an encoding
// other than the one the limits read) are refused, naming the
// file, each read in a child process under a memory limit; the time and memory each refusal
// took are printed, not asserted.

#include "apoio_limitado.h"
#include "backup/ficheiro_tabela_cabecalho.h"
#include "backup/ficheiro_tabela_xml.h"
#include "backup/info_empresa_xml.h"
#include "support/main_teste.h"
#include "util/runtime_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using FicheiroTabelaDat::Genero;

// One value for each kind of file hostil() can build. It goes through the test table as an int and
// is cast back in recusado().
enum class Caso { Aninhado, ValoresNaLinha, AtributosNoElemento, Dtd, ColunasDeclaradas, ValorEnorme, ValorLongo,
                  Texto, NomeLongo, Utf7Aninhado, Utf16Declarado, Ebcdic };

// The table the limits are taken from. The identity is not among colunas but counts as a column of
// the file, which makes the 3 named in the messages: NumRegisto, Codigo and Designacao.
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

// Writes the opening of a rowset file, with one declared attribute for each name given. The xml
// element is left open: the caller adds the data and closes it.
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
    // The column whose width the long values go past: 100 characters for Nome, 50 for Designacao.
    const QByteArray longa = controlo ? "Nome" : "Designacao";
    // Closes both the data element and the xml element left open by cabecalho(). Cases without
    // rows write an empty data element and close only the xml.
    const QByteArray fim = "</rs:data></xml>";
    switch (caso) {
    case Caso::Aninhado: // a million levels
        // Every level is closed again, so the file is well formed and its depth is the one reason
        // to refuse it.
        return "<xml>" + QByteArray("<a>").repeated(1000000) + QByteArray("</a>").repeated(1000000) + "</xml>";
    // The names a0 to a99999 are all different. A repeated attribute would break the XML's own
    // rules, and the file could be refused for that instead of for its number of values.
    case Caso::ValoresNaLinha: {
        QByteArray linha = "<z:row";
        for (int i = 0; i < 100000; ++i)
            linha += " a" + QByteArray::number(i) + "='1'";
        return cabecalho(colunas) + "<rs:data>" + linha + "/>" + fim;
    }
    // Here the attributes are on the root element, not on a row, so the general bound of 32 per
    // element applies and not the table's number of columns.
    case Caso::AtributosNoElemento: {
        QByteArray x = "<xml";
        for (int i = 0; i < 100000; ++i)
            x += " a" + QByteArray::number(i) + "='1'";
        return x + "/>";
    }
    // None of the entities is used, and what follows is an ordinary empty table: the declaration
    // alone has to be enough for the refusal.
    case Caso::Dtd: { // an internal subset of about 38 MB
        QByteArray dtd = "<?xml version='1.0'?><!DOCTYPE xml [";
        const QByteArray texto(370, 'x');
        for (int i = 0; i < 100000; ++i)
            dtd += "<!ENTITY e" + QByteArray::number(i) + " '" + texto + "'>";
        return dtd + "]>" + cabecalho(colunas) + "<rs:data/></xml>";
    }
    // Takes no notice of controlo, as recusado_data() uses this case for the table only.
    case Caso::ColunasDeclaradas: {
        QList<QByteArray> muitas;
        for (int i = 0; i < 100000; ++i)
            muitas << "c" + QByteArray::number(i);
        return cabecalho(muitas) + "<rs:data/></xml>";
    }
    // 10 << 20 is 10,485,760 characters, against the 50 or 100 that the column takes.
    case Caso::ValorEnorme:
        return cabecalho(colunas) + "<rs:data><z:row " + longa + "='" + QByteArray(10 << 20, 'x') + "'/>" + fim;
    // Each reference is six bytes but one character. For the table, 51 of them make 306 bytes and
    // 51 characters, one above 50; the width is therefore counted in characters after the
    // references are resolved.
    case Caso::ValorLongo: // one character past the column, written as references
        return cabecalho(colunas) + "<rs:data><z:row " + longa + "='" + QByteArray("&#234;").repeated(controlo ? 101 : 51)
               + "'/>" + fim;
    // The text lies between the rows, where no column's width bounds it; the limit it meets is the
    // 65,536 characters allowed outside the values.
    case Caso::Texto:
        return cabecalho(colunas) + "<rs:data>" + QByteArray(10 << 20, 'x') + fim;
    // The attribute's name has 1,048,576 characters, where 256 are allowed.
    case Caso::NomeLongo:
        return cabecalho(colunas) + "<rs:data><z:row " + QByteArray(1 << 20, 'n') + "='1'/>" + fim;
    case Caso::Utf7Aninhado: // 11 MB: in UTF-7 "+ADw-a+AD4-" is "<a>", a million levels; every thousand a plain
                             // "<b/>" ends what the bytes alone show as one run of text
        return "<?xml version=\"1.0\" encoding=\"UTF-7\"?><xml>"
               + (QByteArray("+ADw-a+AD4-").repeated(1000) + "<b/>").repeated(1000) + "</xml>";
    case Caso::Utf16Declarado: // bytes that are not UTF-16, said to be
        return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + cabecalho(colunas) + "<rs:data/></xml>";
    case Caso::Ebcdic: // <?xml version="1.0" encoding="IBM037"?><xml/> in EBCDIC (code page 037)
        return QByteArray::fromHex("4c6fa7949340a58599a28996957e7ff14bf07f4085958396848995877e7fc9c2d4f0f3f77f6f6e"
                                   "4ca79493616e");
    }
    // Every enumerator returns above. As the switch has no default, a compiler can warn when a new
    // Caso is added without its branch.
    return {};
}

// The check macros return from this function only, without a value: a failed write is recorded
// against the running test, but the caller carries on.
void escreve(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(conteudo), conteudo.size());
}

// What reading the file to its end says: the refusal, or "lido".
QString leTabela(const QString &caminho)
{
    // The reader is built inside the try, so a refusal made on opening is caught just like one
    // made at a later row. The loop's body is empty because only reaching the end matters.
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

// The control file's reader reports through a result and a reason, not an exception. Only Invalida
// gives the reason back; any other result counts as "lido".
QString leControlo(const QString &caminho)
{
    InfoEmpresaXML::Empresa e;
    QString motivo;
    const auto r = InfoEmpresaXML::le(caminho, e, &motivo);
    return r == InfoEmpresaXML::Leitura::Invalida ? motivo : QStringLiteral("lido");
}

} // namespace

// Refusals are read under apoio_limitado, which measures time and memory; the files meant to be
// read are opened in the test itself.
class TstXmlHostil : public QObject {
    Q_OBJECT
private slots:
    void recusado_data();
    void recusado();
    void lido_data();
    void lido();
};

void TstXmlHostil::recusado_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<bool>("controlo");
    QTest::addColumn<QString>("mensagem");
    // Run once for each kind of file, so both readers must refuse the same content with the same
    // wording; only the file's name, the column and the number of columns change. That makes 12
    // rows for the table and 11 for the control file.
    const auto casos = [](bool controlo) {
        const QString f = controlo ? QStringLiteral("O ficheiro OSTRELEXInfo.xml") : QStringLiteral("O ficheiro ZelvaniTabHoteis.xml");
        const QString n = controlo ? QStringLiteral("2") : QStringLiteral("3");
        const QString coluna = controlo ? QStringLiteral("na coluna Nome um valor mais longo do que os 100 caracteres")
                                        : QStringLiteral("na coluna Designacao um valor mais longo do que os 50 caracteres");
        const char *qual = controlo ? "controlo" : "tabela";
        const auto linha = [&](const char *nome, Caso c, const QString &texto) {
            // The kind goes in front of the row's name, or both passes would add rows with the
            // same names.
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
        // The same sentence as for the value of 10 MB: one character too many is refused just like
        // millions.
        linha("valor um carácter longo demais", Caso::ValorLongo,
              QStringLiteral("tem %1 que a coluna aceita.").arg(coluna));
        linha("texto de 10 MB", Caso::Texto,
              QStringLiteral("tem um texto com mais de 65536 caracteres fora dos valores das linhas, o que uma cópia de "
                             "tabelas nunca tem."));
        linha("nome de 1 MB", Caso::NomeLongo,
              QStringLiteral("tem um nome de elemento ou atributo com mais de 256 caracteres."));
        linha("1e6 níveis em UTF-7", Caso::Utf7Aninhado,
              QStringLiteral("declara a codificação UTF-7; uma cópia de tabelas só se lê em UTF-8."));
        linha("UTF-16 declarado em bytes de UTF-8", Caso::Utf16Declarado,
              QStringLiteral("declara a codificação UTF-16; uma cópia de tabelas só se lê em UTF-8."));
        // The message is about the bytes, not a declared encoding. The third byte, a7, cannot
        // begin a character in UTF-8, so the declaration is never readable as text.
        linha("EBCDIC", Caso::Ebcdic, QStringLiteral("não é texto UTF-8 válido; uma cópia de tabelas só se lê em UTF-8."));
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
    // The messages name the file, so it must be saved under the name that the expected text begins
    // with.
    const QString caminho = pasta.filePath(controlo ? InfoEmpresaXML::NomeFicheiro : QStringLiteral("ZelvaniTabHoteis.xml"));
    // Built and written before the measured call, so that the cost of making the file is not
    // counted as the reader's.
    const QByteArray conteudo = hostil(static_cast<Caso>(caso), controlo);
    escreve(caminho, conteudo);
    // Each refusal within 50 MB more than the reader held before it.
    const apoio_limitado::Medida m = apoio_limitado::corre(
        [&] { return controlo ? leControlo(caminho) : leTabela(caminho); }, qint64(50) << 20);
    qInfo("%s (%.1f MB): %.3f s, %ld kB", QTest::currentDataTag(), double(conteudo.size()) / (1 << 20), m.segundos,
          m.memoriaKb);
    QCOMPARE(m.saida, mensagem);
}

// A file in UTF-8, or in UTF-16 told by its byte-order mark, is looked over as its characters,
// not its bytes, and reads as always, declared or not; a UTF-16 file declared UTF-8 is refused.
void TstXmlHostil::lido_data()
{
    // declaracao is the text put at the front and codificacao the encoding the bytes are written
    // in. They are set apart so that a row can make them disagree, as the last one does.
    QTest::addColumn<QByteArray>("declaracao");
    QTest::addColumn<QString>("codificacao");
    QTest::addColumn<QString>("resultado");
    QTest::newRow("UTF-8") << QByteArray() << "UTF-8" << "lido";
    QTest::newRow("UTF-8 declarado, com marca") << QByteArray("\xef\xbb\xbf<?xml version='1.0' encoding='utf-8'?>")
                                                << "UTF-8" << "lido";
    QTest::newRow("UTF-16") << QByteArray() << "UTF-16LE" << "lido";
    QTest::newRow("UTF-16 declarado") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") << "UTF-16BE"
                                      << "lido";
    QTest::newRow("UTF-16 declarado UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << "UTF-16LE"
                                            << "O ficheiro ZelvaniTabHoteis.xml declara a codificação UTF-8, mas está "
                                               "escrito em UTF-16LE.";
}

void TstXmlHostil::lido()
{
    QFETCH(QByteArray, declaracao);
    QFETCH(QString, codificacao);
    QFETCH(QString, resultado);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("ZelvaniTabHoteis.xml");
    // The escaped ampersand and the "ª", which takes two bytes in UTF-8, show whether references
    // and characters outside ASCII come through in each encoding.
    const QString texto = QString::fromUtf8(declaracao + cabecalho({"NumRegisto", "Codigo", "Designacao"})
                                            + "<rs:data><z:row NumRegisto='7' Codigo='H1' Designacao='Hotel Avenida &amp; "
                                              "Cª'/></rs:data></xml>");
    const QByteArray nome = codificacao.toLatin1();
    QStringEncoder codificador(nome.constData(), QStringEncoder::Flag::WriteBom);
    // UTF-8 goes round the encoder, which was told to write a byte-order mark; the UTF-16 files
    // get theirs from it.
    escreve(caminho, codificacao == u"UTF-8" ? texto.toUtf8() : QByteArray(codificador(texto)));
    QCOMPARE(leTabela(caminho), resultado);
    // A refused file has no rows to compare. The others are opened again, since leTabela() gives
    // only the outcome and not the values.
    if (resultado != u"lido")
        return;
    FicheiroTabelaXml::Leitor leitor(caminho, FicheiroTabelaCabecalho::limitesXml(hoteis()));
    QList<QVariant> valores;
    QVERIFY(leitor.linha(valores));
    // The values come as text in the order of the declared columns, the identity included, with
    // the reference resolved to "&". The next call returns false: there was one row.
    QCOMPARE(valores, (QList<QVariant>{QStringLiteral("7"), QStringLiteral("H1"), QStringLiteral("Hotel Avenida & Cª")}));
    QVERIFY(!leitor.linha(valores));
}

ZELVANI_TEST_GUILESS_MAIN(TstXmlHostil)
#include "tst_xml_hostil.moc"
