/*
 * Judges a path by its file information without opening it; a path that does not exist gets no
 * refusal here, just like a regular file.
 */
#include "util/ficheiro_normal.h"

#include <QFileInfo>

namespace FicheiroNormal {

QString recusa(const QString &caminho, const QString &nome)
{
    const QFileInfo info(caminho);
    if (!info.exists() || info.isFile())
        return QString();
    return texto(nome.isEmpty() ? info.fileName() : nome);
}

QString texto(const QString &nome)
{
    return QStringLiteral("%1 não é um ficheiro que possa ser lido (é uma pasta, um dispositivo ou um canal).")
        .arg(nome);
}

} // namespace FicheiroNormal
