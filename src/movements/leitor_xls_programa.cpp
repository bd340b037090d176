/*
 * Builds the path of the .xls reader from the running program's own folder, with a compiled-in
 * path as the fallback.
 */
#include "movements/leitor_xls_programa.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString programaLeitorXls()
{
    const QString nome = QStringLiteral("zelvani_leitor_xls");
    // applicationDirPath() needs the application object; before one exists, the /proc link gives
    // the folder.
    const QString pasta = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                       : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString aoLado = QDir(pasta).filePath(nome);
#ifdef ZELVANI_LEITOR_XLS_CONSTRUIDO
    if (!QFileInfo(aoLado).isExecutable())
        return QStringLiteral(ZELVANI_LEITOR_XLS_CONSTRUIDO);
#endif
    return aoLado;
}
