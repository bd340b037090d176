// Every process starts as the program does: the environment's locale for everything but the C
// runtime's numbers, which stay "C". This test program itself runs under the tests' locale
// (pt_PT.UTF-8, tests/CMakeLists.txt) and started through ZELVANI_TEST_MAIN; the sources are
// read so that a new main, in the program or in a test, cannot start another way.
#include "support/main_teste.h"
#include "support/raiz_fontes.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

class TstMainTeste : public QObject {
    Q_OBJECT

private slots:
    void numerosNoLocaleC();
    void mainsFixamOsNumeros();

public:
    // What in `texto` (a source file) starts a process otherwise: QtTest's own mains, an
    // application object not followed by the fix, a main of the program that never calls it.
    static QStringList desvios(const QString &texto, bool doPrograma)
    {
        static const QRegularExpression mainQt(QStringLiteral(R"(^\s*QTEST_(GUILESS_)?MAIN\s*\()"));
        static const QRegularExpression aplicacao(QStringLiteral(R"(^\s*Q(Core|Gui)?Application\s+\w+\s*\()"));
        QStringList r;
        const QStringList linhas = texto.split(u'\n');
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            if (linhas[i].contains(mainQt))
                r << QStringLiteral("%1: %2").arg(i + 1).arg(linhas[i].trimmed());
            if (linhas[i].contains(aplicacao) && !linhas.value(i + 1).trimmed().startsWith(u"FixaLocaleNumerico();"))
                r << QStringLiteral("%1: %2 (sem FixaLocaleNumerico() a seguir)").arg(i + 1).arg(linhas[i].trimmed());
        }
        if (doPrograma && texto.contains(QRegularExpression(QStringLiteral(R"(\bint\s+main\s*\()")))
            && !texto.contains(QStringLiteral("FixaLocaleNumerico();")))
            r << QStringLiteral("main sem FixaLocaleNumerico()");
        return r;
    }
};

void TstMainTeste::numerosNoLocaleC()
{
    QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
    QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray("."));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f|%g", 168.35, 72.15);
    QCOMPARE(QByteArray(buf), QByteArray("168.35|72.15"));
    QCOMPARE(std::strtod("455.35", nullptr), 455.35);
    // The rest of the environment's locale is applied, as in the program: under the tests' locale
    // this also tells that the machine has it (scripts/deps.sh), or the run would be in "C".
    const QByteArray ambiente = qgetenv("LC_ALL");
    if (ambiente.isEmpty())
        QSKIP("LC_ALL is not set: the rest of the locale is the environment's own");
    QCOMPARE(QByteArray(std::setlocale(LC_CTYPE, nullptr)), ambiente);
    QCOMPARE(QByteArray(std::setlocale(LC_TIME, nullptr)), ambiente);
}

void TstMainTeste::mainsFixamOsNumeros()
{
    const QString raiz = apoio::raizFontes();
    QVERIFY2(!raiz.isEmpty(), "the source tree was not found");
    QStringList encontrados;
    int mains = 0;
    for (const char *pasta : {"src", "tests"}) {
        const QDir base(QDir(raiz).filePath(QString::fromLatin1(pasta)));
        const bool doPrograma = std::strcmp(pasta, "src") == 0;
        QDirIterator it(base.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString caminho = it.next();
            QFile f(caminho);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(caminho));
            const QString texto = QString::fromUtf8(f.readAll());
            mains += texto.contains(QStringLiteral("ZELVANI_TEST_")) || texto.contains(QStringLiteral("int main("));
            for (const QString &d : desvios(texto, doPrograma))
                encontrados << QDir(raiz).relativeFilePath(caminho) + u':' + d;
        }
    }
    QVERIFY2(mains > 200, qPrintable(QString::number(mains)));
    QVERIFY2(encontrados.isEmpty(), qPrintable(encontrados.join(u'\n')));
    // The rule itself finds each way of starting otherwise.
    QCOMPARE(desvios(QStringLiteral("QTEST_MAIN(TstX)\n"), false).size(), 1);
    QCOMPARE(desvios(QStringLiteral("QTEST_GUILESS_MAIN(TstX)\n"), false).size(), 1);
    QCOMPARE(desvios(QStringLiteral("    QApplication app(argc, argv);\n    TstX t;\n"), false).size(), 1);
    QCOMPARE(desvios(QStringLiteral("    QCoreApplication app(argc, argv);\n    FixaLocaleNumerico();\n"), false).size(), 0);
    QCOMPARE(desvios(QStringLiteral("int main(int argc, char **argv)\n{\n    return 0;\n}\n"), true).size(), 1);
}

ZELVANI_TEST_MAIN(TstMainTeste)
#include "tst_main_teste.moc"
