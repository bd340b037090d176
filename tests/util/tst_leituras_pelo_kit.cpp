// Every row of a query in the program is read through Consulta::proxima, which raises the
// error of a read that stops half-way. A loop that calls next() on a query itself takes such a
// failure for the end of the rows; this test finds one anywhere in src/ and names its file and
// line. (Only the kit calls next(); other iterators in src/ use range-for.)
#include "support/main_teste.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace {

bool eRaiz(const QDir &d)
{
    return QFileInfo::exists(d.filePath(QStringLiteral("src/util/consulta.cpp")));
}

// The sources' root: above the test program (the build folder lies in the source tree), else
// from this file's own path. The program's place comes first: a file compiled in another clone
// and taken from the compiler cache names that clone.
QString raizFontes()
{
    for (QDir acima(QCoreApplication::applicationDirPath()); !acima.isRoot(); acima.cdUp())
        if (eRaiz(acima))
            return acima.absolutePath();
    QDir d = QFileInfo(QStringLiteral(__FILE__)).dir();
    if (d.isRelative())
        d = QDir(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("..")))
                .filePath(d.path());
    if (d.cd(QStringLiteral("../..")) && eRaiz(d))
        return d.absolutePath();
    return QString();
}

} // namespace

class TstLeiturasPeloKit : public QObject {
    Q_OBJECT

private slots:
    void soOKitLeLinhas();
    void encontraUmDesvio_data();
    void encontraUmDesvio();

public:
    // Where `texto` calls next() outside a comment: "line: text" each.
    static QStringList chamadas(const QString &texto)
    {
        static const QRegularExpression chamada(QStringLiteral(R"((\.|->)\s*next\s*\(\s*\))"));
        QStringList r;
        const QStringList linhas = texto.split(u'\n');
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            const QString codigo = linhas[i].section(QStringLiteral("//"), 0, 0);
            if (codigo.contains(chamada))
                r << QStringLiteral("%1: %2").arg(i + 1).arg(linhas[i].trimmed());
        }
        return r;
    }
};

void TstLeiturasPeloKit::soOKitLeLinhas()
{
    const QString raiz = raizFontes();
    QVERIFY2(!raiz.isEmpty(), "the source tree was not found");
    const QDir fontes(QDir(raiz).filePath(QStringLiteral("src")));
    QStringList desvios;
    int ficheiros = 0;
    QDirIterator it(fontes.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        const QString relativo = fontes.relativeFilePath(caminho);
        if (relativo == u"util/consulta.cpp")
            continue;
        QFile f(caminho);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(caminho));
        ++ficheiros;
        for (const QString &c : chamadas(QString::fromUtf8(f.readAll())))
            desvios << relativo + u':' + c;
    }
    QVERIFY2(ficheiros > 100, qPrintable(QStringLiteral("only %1 source files under %2").arg(ficheiros).arg(fontes.path())));
    QVERIFY2(desvios.isEmpty(),
             qPrintable(QStringLiteral("rows read without Consulta::proxima:\n") + desvios.join(u'\n')));
}

void TstLeiturasPeloKit::encontraUmDesvio_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("achadas");
    QTest::newRow("loop") << "    while (q.next()) {\n        n++;\n    }" << 1;
    QTest::newRow("spaced, pointer") << "if (!q -> next ( ))\n return;\nwhile (p->next())" << 2;
    QTest::newRow("through the kit") << "while (Consulta::proxima(q))\n    ++n;" << 0;
    QTest::newRow("in a comment") << "x = 1; // was while (q.next())" << 0;
    QTest::newRow("other names") << "it.hasNext(); std::next(i); q.nextResult();" << 0;
}

// The search itself finds what it must and nothing else.
void TstLeiturasPeloKit::encontraUmDesvio()
{
    QFETCH(QString, texto);
    QFETCH(int, achadas);
    QCOMPARE(chamadas(texto).size(), achadas);
}

ZELVANI_TEST_GUILESS_MAIN(TstLeiturasPeloKit)
#include "tst_leituras_pelo_kit.moc"
