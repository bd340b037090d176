#pragma once
// The source tree's root, for tests that read the sources themselves: above the test program
// (the build folder lies in the source tree), else from the calling file's own path. The
// program's place comes first: a file compiled in another clone and taken from the compiler
// cache names that clone.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace apoio {

inline QString raizFontes(const char *ficheiro = __builtin_FILE())
{
    const auto eRaiz = [](const QDir &d) {
        return QFileInfo::exists(d.filePath(QStringLiteral("src/main.cpp")))
               && QFileInfo::exists(d.filePath(QStringLiteral("tests/CMakeLists.txt")));
    };
    for (QDir acima(QCoreApplication::applicationDirPath()); !acima.isRoot(); acima.cdUp())
        if (eRaiz(acima))
            return acima.absolutePath();
    QDir d = QFileInfo(QString::fromLocal8Bit(ficheiro)).dir();
    if (d.isRelative())
        d = QDir(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(".."))).filePath(d.path());
    for (int i = 0; i < 3 && !eRaiz(d); ++i)
        if (!d.cdUp())
            break;
    return eRaiz(d) ? d.absolutePath() : QString();
}

} // namespace apoio
