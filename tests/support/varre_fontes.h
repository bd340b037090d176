#pragma once
// The program's sources read as text, for tests that find a construct used outside the one place
// meant for it.

#include "support/raiz_fontes.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

namespace apoio {

// Where `padrao` matches `texto` outside a // comment: "line: text" each.
inline QStringList linhasQueCasam(const QString &texto, const QRegularExpression &padrao)
{
    QStringList r;
    const QStringList linhas = texto.split(u'\n');
    for (qsizetype i = 0; i < linhas.size(); ++i)
        if (linhas[i].section(QStringLiteral("//"), 0, 0).contains(padrao))
            r << QStringLiteral("%1: %2").arg(i + 1).arg(linhas[i].trimmed());
    return r;
}

// Calls `cada` with each .cpp and .h under `raiz`/src (its path relative to src/, its text);
// the number of files read, or -1 when one could not be read.
inline int paraCadaFonte(const QString &raiz, const std::function<void(const QString &, const QString &)> &cada)
{
    const QDir fontes(QDir(raiz).filePath(QStringLiteral("src")));
    int ficheiros = 0;
    QDirIterator it(fontes.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        ++ficheiros;
        cada(fontes.relativeFilePath(f.fileName()), QString::fromUtf8(f.readAll()));
    }
    return ficheiros;
}

} // namespace apoio
