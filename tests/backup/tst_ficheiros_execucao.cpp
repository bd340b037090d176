// The run's own files: the control file and the archive's copy to its destination.
#include "backup/info_empresa_xml.h"
#include "support/main_teste.h"
#include "transferencia/pasta_execucao.h"
#include "transferencia/pastas_abandonadas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void escreve(const QString &caminho, const QByteArray &b)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

QByteArray le(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstFicheirosExecucao : public QObject {
    Q_OBJECT
private slots:
    void controloIdaEVolta_data();
    void controloIdaEVolta();
    void controloDeOutroEscritor();
    void controloInvalido_data();
    void controloInvalido();
    void pastaDaExecucao();
    void pastasAbandonadas_data();
    void pastasAbandonadas();
    void copiaSubstituiSoQuandoCompleta();
    void discoCheioDeixaOAnterior();
};

void TstFicheirosExecucao::controloIdaEVolta_data()
{
    QTest::addColumn<QString>("nome");
    QTest::newRow("simples") << "Empresa de Viagens";
    QTest::newRow("apóstrofo e marcas") << "Caixa d'Água & <Filhos> \"Lda\"";
    QTest::newRow("vazio") << "";
}

void TstFicheirosExecucao::controloIdaEVolta()
{
    QFETCH(QString, nome);
    QTemporaryDir pasta;
    const QString f = pasta.filePath(InfoEmpresaXML::NomeFicheiro);
    QVERIFY(InfoEmpresaXML::escreve(f, {"Zelvani", nome}));
    const QByteArray xml = le(f);
    QVERIFY(xml.contains("xmlns:rs=\"urn:schemas-microsoft-com:rowset\""));
    QVERIFY(xml.contains("<s:Schema id=\"RowsetSchema\">"));
    InfoEmpresaXML::Empresa e;
    QCOMPARE(InfoEmpresaXML::le(f, e), InfoEmpresaXML::Leitura::Lida);
    QCOMPARE(e.codigo, QStringLiteral("Zelvani"));
    QCOMPARE(e.nome, nome);
}

void TstFicheirosExecucao::controloDeOutroEscritor()
{
    // Other prefixes, attribute names in another case, a missing attribute.
    QTemporaryDir pasta;
    const QString f = pasta.filePath("x.xml");
    escreve(f, "<xml xmlns:a='urn:schemas-microsoft-com:rowset' xmlns:b='#RowsetSchema'>"
               "<a:data><b:row CODIGO='Zelvani'/><b:row Codigo='outra' NOME='x'/></a:data></xml>");
    InfoEmpresaXML::Empresa e{"?", "?"};
    QCOMPARE(InfoEmpresaXML::le(f, e), InfoEmpresaXML::Leitura::Lida);
    QCOMPARE(e.codigo, QStringLiteral("Zelvani"));
    QCOMPARE(e.nome, QString());
}

void TstFicheirosExecucao::controloInvalido_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<int>("leitura");
    QTest::newRow("sem linhas") << QByteArray("<xml xmlns:rs='urn:schemas-microsoft-com:rowset'><rs:data/></xml>")
                                << int(InfoEmpresaXML::Leitura::SemLinhas);
    QTest::newRow("linha fora dos dados") << QByteArray("<xml xmlns:z='#RowsetSchema'><z:row codigo='a'/></xml>")
                                          << int(InfoEmpresaXML::Leitura::SemLinhas);
    QTest::newRow("não é XML") << QByteArray("PK\x03\x04 lixo") << int(InfoEmpresaXML::Leitura::Invalida);
}

void TstFicheirosExecucao::controloInvalido()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(int, leitura);
    QTemporaryDir pasta;
    escreve(pasta.filePath("x.xml"), conteudo);
    InfoEmpresaXML::Empresa e;
    QCOMPARE(int(InfoEmpresaXML::le(pasta.filePath("x.xml"), e)), leitura);
    QCOMPARE(int(InfoEmpresaXML::le(pasta.filePath("nada.xml"), e)), int(InfoEmpresaXML::Leitura::Invalida));
}

void TstFicheirosExecucao::pastaDaExecucao()
{
    QTemporaryDir base;
    qputenv("TEMP", base.path().toUtf8());
    QString caminho;
    {
        const auto p = PastaExecucao::nova();
        QVERIFY(p->isValid());
        caminho = p->path();
        QCOMPARE(QFileInfo(caminho).absolutePath(), base.path());
        escreve(QDir(caminho).filePath(InfoEmpresaXML::NomeFicheiro), "x");
        // Each run its own folder.
        QVERIFY(PastaExecucao::nova()->path() != caminho);
    }
    QVERIFY(!QFileInfo::exists(caminho)); // nothing left behind
    qunsetenv("TEMP");
}

void TstFicheirosExecucao::pastasAbandonadas_data()
{
    // A process that has ended: its number is free again.
    QProcess acabado;
    acabado.start("true", {});
    QVERIFY(acabado.waitForFinished());
    const qint64 morto = acabado.processId() > 0 ? acabado.processId() : 999999;
    const qint64 eu = QCoreApplication::applicationPid();
    const qint64 inicio = PastasAbandonadas::inicioDoProcesso(eu);
    QVERIFY(inicio > 0);

    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("removida");
    QTest::newRow("dono terminado") << QStringLiteral("Zelvani-execucao-%1-%2-a1B2c3").arg(morto).arg(inicio) << true;
    QTest::newRow("dono a correr") << QStringLiteral("Zelvani-execucao-%1-%2-a1B2c3").arg(eu).arg(inicio) << false;
    QTest::newRow("número reaproveitado") << QStringLiteral("Zelvani-execucao-%1-%2-a1B2c3").arg(eu).arg(inicio - 1) << true;
    QTest::newRow("outro nome") << QStringLiteral("Zelvani-%1-a1B2c3").arg(morto) << false;
    QTest::newRow("sem marca completa") << QStringLiteral("Zelvani-execucao-%1-a1B2c3").arg(morto) << false;
}

void TstFicheirosExecucao::pastasAbandonadas()
{
    QFETCH(QString, nome);
    QFETCH(bool, removida);
    QTemporaryDir base;
    QVERIFY(QDir(base.path()).mkpath(nome + "/sub"));
    escreve(base.filePath(nome + "/sub/ZelvaniTabHoteis.dat"), "x");
    QCOMPARE(PastasAbandonadas::remove(base.path()), removida ? 1 : 0);
    QCOMPARE(QFileInfo::exists(base.filePath(nome)), !removida);
    // A new run's folder carries its owner, so the next run's sweep leaves it alone.
    qputenv("TEMP", base.path().toUtf8());
    const auto p = PastaExecucao::nova();
    qunsetenv("TEMP");
    QVERIFY(p->isValid());
    QVERIFY(QFileInfo(p->path()).fileName().startsWith(
        QStringLiteral("Zelvani-execucao-%1-").arg(QCoreApplication::applicationPid())));
    QCOMPARE(PastasAbandonadas::remove(base.path()), 0);
    QVERIFY(QFileInfo::exists(p->path()));
}

void TstFicheirosExecucao::copiaSubstituiSoQuandoCompleta()
{
    QTemporaryDir a, b;
    escreve(a.filePath("novo.zip"), QByteArray(100000, 'n'));
    escreve(b.filePath("Exporta.zip"), "anterior");
    QCOMPARE(PastaExecucao::copiaCompleta(a.filePath("novo.zip"), b.filePath("Exporta.zip")), QString());
    QCOMPARE(le(b.filePath("Exporta.zip")), QByteArray(100000, 'n'));
    QVERIFY(!QFile::exists(b.filePath("Exporta.zip.part")));
    // A source that is gone: the destination keeps what it had.
    QVERIFY(!PastaExecucao::copiaCompleta(a.filePath("nada.zip"), b.filePath("Exporta.zip")).isEmpty());
    QCOMPARE(le(b.filePath("Exporta.zip")), QByteArray(100000, 'n'));
}

void TstFicheirosExecucao::discoCheioDeixaOAnterior()
{
    QTemporaryDir a, montagem;
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", montagem.path()}) != 0)
        QSKIP("no small file system can be mounted here");
    const auto desmonta = qScopeGuard([&] { QProcess::execute("umount", {montagem.path()}); });
    escreve(montagem.filePath("Exporta.zip"), "anterior");
    escreve(a.filePath("novo.zip"), QByteArray(200000, 'n'));
    const QString erro = PastaExecucao::copiaCompleta(a.filePath("novo.zip"), montagem.filePath("Exporta.zip"));
    QVERIFY(!erro.isEmpty());
    QCOMPARE(le(montagem.filePath("Exporta.zip")), QByteArray("anterior"));
    QVERIFY(!QFile::exists(montagem.filePath("Exporta.zip.part")));
}

ZELVANI_TEST_GUILESS_MAIN(TstFicheirosExecucao)
#include "tst_ficheiros_execucao.moc"
